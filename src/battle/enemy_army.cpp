/*
 * Turns the played level's flat list of unit templates into a square block of enemies standing on
 * the ground. A routine begun at start-up walks the cells and drops a ray at each occupied one,
 * and the battle controller freezes every copy made. The list of spawned handles links the two
 * phases: spawning fills it, and releasing the army walks it.
 */
#include "battle/enemy_army.h"

#include <nlohmann/json.hpp>

#include "battle/character_placement.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace bs {

void EnemyArmy::start() {
  levelData = loadLevelData(world());
  const int32_t stored = storedLevel(world());
  // Looked up before the routine begins, because spawnNew freezes its copies through this handle.
  characterPlacement = world().findObjectOfType<CharacterPlacement>();
  if (!levelData || bs::pastLastLevel(*levelData, stored)) {
    spawningDone_ = true;
    return;
  }
  startRoutine(spawnEnemies(playedLevelIndex(stored)));
}

Routine EnemyArmy::spawnEnemies(int levelIndex) {
  const EnemyArmyLevel& level = levelData->levels.at(static_cast<size_t>(levelIndex));
  const int g = level.gridSize;
  const float sizeGrid = kSizeGrid;
  const Vec3 p = gameObject().transform().position();
  // The walk starts at the high x and z corner and steps down: with g = 4 and p.x = 10, x runs 14,
  // 12, 10, 8.
  const Vec3 startPosition(p.x + static_cast<float>(g) * 0.5f * sizeGrid, kProbeHeight,
                           p.z + static_cast<float>(g) * 0.5f * sizeGrid);
  size_t currentPosition = 0;
  for (int x = 0; x < g; ++x) {
    for (int z = 0; z < g; ++z) {
      const Vec3 point(startPosition.x - static_cast<float>(x) * sizeGrid, startPosition.y,
                       startPosition.z - static_cast<float>(z) * sizeGrid);
      // The level data may have been edited since the routine began; a handle reads empty then.
      const GameObject* unit =
          currentPosition < level.units.size() ? level.units[currentPosition].get() : nullptr;
      if (unit) {
        spawnNew(point, *unit);
        co_await WaitSeconds{levelData->spawnDelay};
      }
      // Advances on empty cells too, so list entry x * g + z keeps its cell; only filled cells
      // cost a delay.
      ++currentPosition;
    }
  }
  spawningDone_ = true;
}

void EnemyArmy::spawnNew(const Vec3& position, const GameObject& unit) {
  const auto hit = raycast(world(), Ray{position, Vec3(0, -1, 0)});
  // With nothing below the cell, its unit is skipped.
  if (!hit) return;
  GameObject& copy = world().instantiate(unit, hit->point, quatFromEuler(Vec3(0, 90, 0)));
  spawnedEnemies.push_back(copy.handle());
  if (CharacterPlacement* controller = characterPlacement.get()) controller->disableUnit(copy);
}

void EnemyArmy::startEnemies() {
  CharacterPlacement* controller = characterPlacement.get();
  if (!controller) return;
  for (const Handle& h : spawnedEnemies)
    if (GameObject* enemy = h.get()) controller->enableUnit(*enemy);
}

void EnemyArmy::describe(nlohmann::json& out) const {
  out["EnemyArmy"] = {{"spawned", spawnedEnemies.size()}, {"spawningDone", spawningDone_}};
}

}  // namespace bs
