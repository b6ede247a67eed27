// battlesim: the game, its headless runner and its command-line tools.
#include <string_view>

#include "app/tools.h"

#ifdef BS_JEMALLOC
// Read by jemalloc as it starts: its memory on transparent huge pages, since a big battle's
// objects lie scattered over hundreds of megabytes and on 4 KB pages most reads of them miss the
// TLB. Freed pages are kept, as glibc's allocator keeps them: handing them back breaks up huge
// pages that the next allocations fault in again, which stalled whole battles.
extern "C" {
const char* malloc_conf = "thp:always,metadata_thp:disabled,dirty_decay_ms:-1,muzzy_decay_ms:-1";
}
#endif

#ifdef __ANDROID__
// SDL's Java glue starts the game through SDL_main; this header renames main to it.
#include <SDL_main.h>
#endif

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "prefs") return bs::runPrefsTool(argc, argv, 2);
  if (argc >= 2 && std::string_view(argv[1]) == "ads") return bs::runAdsTool(argc, argv, 2);
  if (argc >= 2 && std::string_view(argv[1]) == "sim") return bs::runSimTool(argc, argv, 2);
  if (argc >= 2 && std::string_view(argv[1]) == "code") return bs::runCodeTool(argc, argv, 2);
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
