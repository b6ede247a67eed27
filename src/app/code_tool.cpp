// `battlesim code REPLAY`: the battle code of a replay's set-up, to paste into a chat.
#include <cstdio>

#include "app/command_line.h"
#include "app/tools.h"
#include "battle/battle_code.h"
#include "battle/replay.h"

namespace bs {

int runCodeTool(int argc, char** argv, int first) {
  std::string file;
  CommandLine line("battlesim code", "Prints the battle code of a replay's set-up.");
  line.word("REPLAY", file, "The replay file");
  if (auto status = line.parse(argc, argv, first)) return *status;
  if (file.empty()) return line.fail("give the replay file: battlesim code REPLAY");
  std::string error;
  const auto replay = loadReplayFile(file, &error);
  if (!replay) {
    std::fprintf(stderr, "battlesim code: %s\n", error.c_str());
    return 2;
  }
  std::printf("%s\n", battleCode(replay->setup).c_str());
  return 0;
}

}  // namespace bs
