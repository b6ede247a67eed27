#pragma once
// The enemy army spawner: lays the current level's army out on its grid, one unit after
// another, each frozen until the battle starts.
#include <memory>
#include <vector>

#include "battle/level_data.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace bs {

class CharacterPlacement;

/// Anchors the enemy grid at its object's position; its x mirrored is the player's grid.
class EnemyArmy : public Behaviour {
  BS_COMPONENT(EnemyArmy)
  BS_HANDLES(spawnedEnemies, characterPlacement)

 public:
  /// Cell spacing of the enemy grid, world units.
  static constexpr float kSizeGrid = 2.0f;
  /// Absolute world height the cells are probed down from.
  static constexpr float kProbeHeight = 100.0f;

  /// The loaded level data.
  std::shared_ptr<LevelData> levelData;
  /// Enemy units created so far, in spawning order (dead ones read as empty).
  std::vector<Handle> spawnedEnemies;
  /// The scene's battle controller, found before the first frame.
  Ref<CharacterPlacement> characterPlacement;

  /// Loads the level data and starts spawning the current level's army.
  void start() override;
  /// The spawning routine: every cell of level `levelIndex`, `spawnDelay` after each unit.
  Routine spawnEnemies(int levelIndex);
  /// Creates one enemy unit, frozen and facing +x, on the ground below `position`.
  void spawnNew(const Vec3& position, const GameObject& unit);
  /// Releases every enemy unit spawned so far.
  void startEnemies();

  /// Whether the spawning routine has visited every cell (or had nothing to spawn).
  bool spawningDone() const { return spawningDone_; }

  void describe(nlohmann::json& out) const override;

 private:
  bool spawningDone_ = false;
};

}  // namespace bs
