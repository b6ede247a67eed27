#pragma once
// A level opened from the command line (`--level N`): its scene without the menu, the stored
// settings applied, and a designer's army set down in its set-up, the battle started at once
// when asked. Shared by the window and headless runs.
#include <optional>
#include <string>
#include <vector>

#include "app/sim.h"

namespace bs {

class GameSession;
struct LaunchOptions;
class World;

/// What a run opens (a world service): the level, the army of its set-up and whether the battle
/// starts at once. The army is set down again at every load of the level's scene (a retry, a
/// reload) while the opened level is still that level.
struct LevelOpening {
  int level = 0;
  /// The placements file, as given; empty for no army.
  std::string file;
  std::vector<SimPlacement> army;
  bool startBattle = false;
};

/// Checks a command line that opens a level before anything runs: `--placements` and `--start`
/// need `--level`, which excludes `--scene` and `--replay`; the level exists, the data passes the
/// content's checks and the placements file reads and names troops of the catalogue. Each problem
/// is one line on stderr; returns the exit status (2), or nothing to go on. Fills `opening`.
std::optional<int> checkLevelOpening(const LaunchOptions& options, LevelOpening& opening);

/// Makes `session`'s world open `opening`: the opened level, the stored settings applied
/// without the menu's reset, its army set down at each load of its scene, and its scene the
/// first. Returns false with the reason in `error` when the level data has no such level.
bool prepareLevelOpening(GameSession& session, LevelOpening opening, std::string& error);

}  // namespace bs
