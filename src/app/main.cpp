// battlesim: the game, its headless runner and its command-line tools.
#include <string_view>

#include "app/tools.h"
#include "platform/core/huge_pages.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "prefs") return bs::runPrefsTool(argc, argv, 2);
  if (argc >= 2 && std::string_view(argv[1]) == "ads") return bs::runAdsTool(argc, argv, 2);
  // Battles, headless or drawn, read thousands of scattered objects a frame.
  bs::restartWithHugePageHeap(argv);
  if (argc >= 2 && std::string_view(argv[1]) == "sim") return bs::runSimTool(argc, argv, 2);
#ifndef BS_PLAYER_BUILD
  if (argc >= 2 && std::string_view(argv[1]) == "bench") {
    for (int i = 2; i < argc; ++i)
      if (std::string_view(argv[i]) == "--render") return bs::runRenderBench(argc, argv, 2);
    return bs::runBenchTool(argc, argv, 2);
  }
#endif
  if (argc >= 2 && std::string_view(argv[1]) == "balance") return bs::runBalanceTool(argc, argv, 2);
  return bs::runGame(argc, argv, 1);
}
