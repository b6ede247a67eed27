/*
 * Declares the game's command line: each option is tied to a field of LaunchOptions with its help
 * text and, for numbers, its range, and the parser then fills the fields from the arguments. The
 * frame time and thread options are added by functions of their own, which other command lines can
 * call to offer the same option with the same limits. Only single values are judged here; which
 * options go together is left to checkLevelOpening.
 */
#include "app/options.h"

#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/version.h"
#include "app/words.h"

namespace bs {

namespace {
// The error text of `--screen` spells this number out, so the two must change together.
constexpr int64_t kMaxScreenSide = 16384;
// A frame shorter than this would not move the real-time clock of a long run; a longer one is
// beyond any display.
constexpr double kMinFrameMs = 0.01;
constexpr double kMaxFrameMs = 1000;
}  // namespace

// The caller words the help, while the name and the range stay the same wherever the option is
// offered.
void addFrameMsOption(CommandLine& line, double& ms, const std::string& help) {
  line.real("--frame-ms", ms, kMinFrameMs, kMaxFrameMs, "MS", help);
}

void addThreadsOption(CommandLine& line, int& threads) {
  line.whole("--threads", threads, 1, kMaxThreads, "N",
             "Worker threads of the engine (default: the machine's cores, at most 8)");
}

// `line` keeps ties to the fields of `out`, both directly and through the lambdas, so the two must
// live until the parse at the end. The range of `--level` is only a coarse limit: whether the
// level exists is settled by prepareLevelOpening.
std::optional<int> parseLaunchOptions(int argc, char** argv, int first, LaunchOptions& out) {
  CommandLine line("battlesim", "Battle Sim: buy and place troops, then watch the battle.");
  line.version(versionLine())
      .flag("--headless", out.headless, "Runs without a window, driven by --script")
      .text("--script", out.script, "FILE|-", "Runs the script commands of FILE (- for stdin)")
      .text("--scene", out.scene, "NAME", "Starts at the scene NAME of the build list")
      .whole("--level", out.level, 0, 9999, "N",
             "Opens level N's scene (the stored level stays; a win stores progress)")
      .text("--placements", out.placements, "FILE",
            "With --level: sets this army down in the set-up (a placements file)")
      .flag("--start", out.startBattle, "With --level: starts the battle once the army stands")
      .flag("--no-reload", out.noReload,
            "Saved data files (level data, troops, placements, ad records) do not reload")
      .text("--prefs", out.prefsPath, "FILE", "Stores the settings in FILE")
      .value("--seed", "N", "Seeds the game's random numbers",
             [&out](std::string_view v) -> std::optional<std::string> {
               // The upper bound is that of a signed 64-bit number, so the cast to unsigned below
               // cannot change the value.
               const auto n = parseWhole(v, 0, INT64_MAX);
               if (!n) return "a whole number of 0 or more";
               out.seed = static_cast<uint64_t>(*n);
               // Tells a given seed of 0 apart from no seed at all.
               out.seedGiven = true;
               return std::nullopt;
             })
      .flag("--android", out.android, "Reports Android and records the calls into Java")
      .text("--channel", out.channel, "NAME", "The ad channel instead of the editor record's")
      .folder("--ad-records", out.adRecords, "DIR", "The folder of per-channel ad records")
      .text("--ad-editor", out.adEditor, "FILE", "The ad editor record")
      .flag("--ad-debug", out.adDebug,
            "The live ad debugger (F9, four-finger tap) also with the record's isLog off")
      .value("--screen", "WxH", "The window's or the headless screen's size in pixels",
             [&out](std::string_view v) -> std::optional<std::string> {
               const size_t x = v.find('x');
               // Without the test for a missing x, "800" would pass as 800 by 800: substr up to
               // npos takes the whole text, and npos + 1 wraps to 0 and takes it again.
               const auto w = x == std::string_view::npos
                                  ? std::nullopt
                                  : parseWhole(v.substr(0, x), 1, kMaxScreenSide);
               const auto h = x == std::string_view::npos
                                  ? std::nullopt
                                  : parseWhole(v.substr(x + 1), 1, kMaxScreenSide);
               // Both sides must be good before either is stored. For "1280x720" the x is at 4, so
               // the width is read from the first four characters and the height from position 5
               // on.
               if (!w || !h) return "WxH of 1 to 16384 pixels each, e.g. 1280x720";
               out.screenWidth = static_cast<int>(*w);
               out.screenHeight = static_cast<int>(*h);
               return std::nullopt;
             });
  // The chain breaks off here because this function takes the line itself; the calls after it go
  // on with the same object.
  addFrameMsOption(line, out.frameMs, "Game time of a scripted frame (default 16.667)");
  line.text("--assets", out.assetsRoot, "DIR", "Reads the data assets from DIR")
      .flag("--mobile", out.mobile, "Level scenes run in mobile mode (touch camera joystick)");
  addThreadsOption(line, out.threads);
  line.flag("--gles", out.gles, "Draws through OpenGL ES 3.0 (EGL), as on the phones")
      .flag("--offscreen", out.offscreen,
            "Draws without any display, where no window shows (screenshots on servers)")
      .text("--record", out.record, "FILE",
            "Writes each battle's replay to FILE (the second and later numbered FILE-2 ...)")
      .text("--replay", out.replay, "FILE", "Plays the battle of the replay FILE");
  return line.parse(argc, argv, first);
}

}  // namespace bs
