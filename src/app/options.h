#pragma once
// Command-line options of a game run, reachable by game code as a world service.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bs {

/// What the command line asked of this run.
struct LaunchOptions {
  bool headless = false;
  std::string script;     // file, "-" for standard input, empty for none
  std::string scene;      // first scene; empty for build index 0
  std::string prefsPath;  // empty for the default file
  uint64_t seed = 1;
  bool seedGiven = false;
  bool android = false;   // the platform reports Android; Java calls are recorded
  bool mobile = false;    // level scenes hold the touch camera joystick (mobile mode)
  std::string channel;    // ad channel override
  std::string adRecords;  // folder of per-channel ad record folders
  std::string adEditor;   // ad editor record file
  int screenWidth = 1280;
  int screenHeight = 720;
  double frameMs = 1000.0 / 60.0;
  std::string assetsRoot;    // empty for the default
  bool gles = false;         // the window renders through OpenGL ES 3.0 (as on the phones)
  bool offscreen = false;    // the window draws without any display (screenshots on servers)
  int threads = 0;           // the engine's worker threads; 0 for the machine's cores, at most 8
  std::string record;        // file each battle's replay is written to; empty for none
  std::string replay;        // replay file to play; empty for none
  int level = -1;            // the level opened directly (its scene), or -1 for the campaign's
  std::string placements;    // with a level: the army set down in its set-up
  bool startBattle = false;  // with a level: the battle starts once the army stands
  bool adDebug = false;      // the live ad debugger is there whatever the editor record says
  bool noReload = false;     // saved data files are not reloaded while the game runs
};

/// Largest `--threads` accepted.
inline constexpr int kMaxThreads = 64;

class CommandLine;

/// Declares `--frame-ms MS` (0.01 to 1000 milliseconds), read into `ms`.
void addFrameMsOption(CommandLine& line, double& ms, const std::string& help);
/// Declares `--threads N` (1 to kMaxThreads), read into `threads`.
void addThreadsOption(CommandLine& line, int& threads);

/// Splits the game's own options (not the tools'): empty to go on, else the exit status.
std::optional<int> parseLaunchOptions(int argc, char** argv, int first, LaunchOptions& out);

}  // namespace bs
