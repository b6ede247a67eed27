#pragma once
// The headless balance runner behind `battlesim sim`: one level, one army, one battle.
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "battle/army_file.h"
#include "battle/battle_setup.h"
#include "battle/replay.h"

namespace bs {

/// One unit the player sets down: troop index, ground position and turn about the vertical
/// (the player's side; a level's enemies come from the level data).
using SimPlacement = ArmyPlacement;

/// What one run plays.
struct SimRequest {
  int level = 0;
  /// Placements to set down, or (with autoArmy) none: an army is drawn from the seed.
  std::vector<SimPlacement> placements;
  bool autoArmy = false;
  uint64_t seed = 1;
  /// Stored settings to start from (copied; the file is never written). Empty for none.
  std::string prefsPath;
  /// Assets folder; empty for the default.
  std::string assetsRoot;
  /// Real seconds per frame, the game's own frame time by default; the physics steps every
  /// 0.02 s of game time whatever the frame length.
  double frameSeconds = 1.0 / 60.0;
  /// The engine's worker threads (0: the machine's cores, at most 8); the battle is the same
  /// for every count.
  int threads = 0;
  /// A battle still running after this many game seconds counts as lost.
  double timeLimit = 300;
  /// False: no hit or fall effects are made (they never change the battle).
  bool effects = true;
  /// A set-up to fight instead of level, placements and seed (a battle code).
  std::optional<BattleSetup> setup;
  /// A replay to play instead (its set-up, each frame's length, its speed changes).
  std::optional<Replay> replay;
};

/// How one run ended.
struct SimResult {
  enum class Status { Played, Refused, BadRequest };
  Status status = Status::Played;
  /// Why a request was refused or could not be played.
  std::string error;
  bool win = false;
  /// Game seconds from the release to the end of the battle.
  double time = 0;
  size_t knights = 0;
  size_t enemies = 0;
  /// Hash of the survivors' tags, rounded positions and lives.
  uint64_t hash = 0;
  /// Flying arrows the archers of both sides shot during the battle.
  uint64_t arrows = 0;
  /// Hit and fall effects made during the battle, by effect template.
  std::map<std::string, uint64_t> effects;
  /// Game seconds of the longest time a unit stood still next to a living target beyond its
  /// reach, and who that was.
  double longestStandStill = 0;
  std::string standStill;
  /// The army that was set down (the drawn one with autoArmy).
  std::vector<SimPlacement> army;
  /// The battle as it was played, from its scene's load, once it was released.
  std::optional<Replay> replay;
};

/// "placement I (troop T at x=X z=Z)", as refusals name an entry of a placements file.
std::string describePlacement(size_t index, const SimPlacement& p);
/// Reads a placements file: a JSON list of {"troop", "x", "z", "rotation"[, "side"]} objects.
std::optional<std::vector<SimPlacement>> loadPlacements(const std::string& file,
                                                        std::string* error);
/// The same for JSON already loaded from `file`.
std::optional<std::vector<SimPlacement>> readPlacements(const std::string& file,
                                                        const nlohmann::json& data,
                                                        std::string* error);
/// `placements` in the placements file format: a JSON list, its entries joined by `between`
/// (one entry a line by default).
std::string placementsJson(const std::vector<SimPlacement>& placements,
                           const std::string& between = ",\n ");
/// What a level designer must fix before any battle of these assets (empty: the default) can
/// be played: the content's checks of the level data, the troop catalogue and the level scenes,
/// one line each naming file and field. Each is also logged once.
std::vector<std::string> contentErrors(const std::string& assetsRoot);
/// The first placement of `file` naming a troop past the catalogue of `assetsRoot`, as one line
/// naming file, field and the valid indices; empty when every index is in the catalogue.
std::string troopIndexError(const std::string& assetsRoot, const std::string& file,
                            const std::vector<SimPlacement>& placements);
/// Plays one battle in a fresh world seeded with `request.seed`.
SimResult runSimBattle(const SimRequest& request);
/// The `result ...` line of a played run.
std::string formatSimResult(const SimRequest& request, const SimResult& result);

}  // namespace bs
