/*
 * Turns the words of the command line into a LaunchOptions, stopping at the first word or value it
 * can't accept and handing back an error text. Flags set a bool, while the other options consume
 * the following word and, for numbers, check it against a range. Fields whose option is absent
 * keep the defaults they had on entry. After an error, options read earlier remain stored, so the
 * caller should not go on with the result.
 */
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/words.h"

namespace bs {

namespace {
// The limit is also written out in the --screen error text, so both must change together.
constexpr int64_t kMaxScreenSide = 16384;
// A frame shorter than this would not move the real-time clock of a long run; a longer one is
// beyond any display.
constexpr double kMinFrameMs = 0.01;
// Both frame limits are repeated in the --frame-ms error text.
constexpr double kMaxFrameMs = 1000;

}  // namespace

// Writes ms only on success, so a refused value leaves the earlier frame length in place.
bool parseFrameMs(std::string_view text, double& ms) {
  const auto v = parseReal(text, kMinFrameMs, kMaxFrameMs);
  if (v) ms = *v;
  return v.has_value();
}

// Starts at index first, so the caller decides how many leading words to skip. An option given
// twice takes its last value.
std::optional<std::string> parseLaunchOptions(int argc, char** argv, int first,
                                              LaunchOptions& out) {
  for (int i = first; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the next word and moves i onto it, so the loop doesn't read the value as an option. It
    // fails without touching dst when the option is the last word.
    auto value = [&](std::string& dst) -> bool {
      if (i + 1 >= argc) return false;
      dst = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--gles") {
      out.gles = true;
    } else if (a == "--android") {
      out.android = true;
    } else if (a == "--mobile") {
      out.mobile = true;
    } else if (a == "--script") {
      if (!value(out.script)) return "--script needs a file or -";
    } else if (a == "--scene") {
      if (!value(out.scene)) return "--scene needs a name";
    } else if (a == "--prefs") {
      if (!value(out.prefsPath)) return "--prefs needs a file";
    } else if (a == "--seed") {
      if (!value(v) || !parseNumber(v, out.seed)) return "--seed needs a non-negative integer";
      // Recorded separately because the default seed is 1: a run given `--seed 1` could not
      // otherwise be told from one given no seed.
      out.seedGiven = true;
    } else if (a == "--channel") {
      if (!value(out.channel)) return "--channel needs a name";
    } else if (a == "--ad-records") {
      if (!value(out.adRecords)) return "--ad-records needs a folder";
    } else if (a == "--ad-editor") {
      if (!value(out.adEditor)) return "--ad-editor needs a file";
    } else if (a == "--assets") {
      if (!value(out.assetsRoot)) return "--assets needs a folder";
    } else if (a == "--screen") {
      if (!value(v)) return "--screen needs WxH";
      // For "1280x720" the x is at index 4, giving "1280" and "720". Without an x both sides
      // become nullopt and end in the same error as a side out of range.
      const size_t x = v.find('x');
      const auto w = x == std::string::npos
                         ? std::nullopt
                         : parseWhole(std::string_view(v).substr(0, x), 1, kMaxScreenSide);
      const auto h = x == std::string::npos
                         ? std::nullopt
                         : parseWhole(std::string_view(v).substr(x + 1), 1, kMaxScreenSide);
      if (!w || !h) return "--screen needs WxH of 1 to 16384 pixels each, e.g. 1280x720";
      // Both sides are known to be valid by now, so the width is never changed without the height.
      out.screenWidth = static_cast<int>(*w);
      out.screenHeight = static_cast<int>(*h);
    } else if (a == "--threads") {
      const auto n = value(v) ? parseWhole(v, 1, kMaxThreads) : std::nullopt;
      if (!n) return "--threads needs a whole number from 1 to " + std::to_string(kMaxThreads);
      out.threads = static_cast<int>(*n);
    } else if (a == "--frame-ms") {
      if (!value(v) || !parseFrameMs(v, out.frameMs))
        return "--frame-ms needs milliseconds from 0.01 to 1000";
    } else {
      return "unknown option " + std::string(a);
    }
  }
  return std::nullopt;
}

}  // namespace bs
