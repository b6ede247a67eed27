#pragma once
// The level scenes "Forest" and "Desert" and the "End screen".
#include <array>
#include <string_view>

#include "platform/core/math.h"

namespace bs {

class World;

/// Where both level scenes put the enemy army spawner: even integer x and z, negative x, so
/// that the player's grid lies at positive x with cell centres on the snapping lattice.
inline constexpr Vec3 kEnemyArmyPosition{-16, 0, 0};
/// Name of the battle controller's object in a level scene.
inline constexpr const char* kBattleControllerObject = "CharacterPlacement";

/// The scenes a level of the level data may name, in build order.
inline constexpr std::array<std::string_view, 2> kLevelSceneNames{"Forest", "Desert"};

/// How level scenes are built for this run (a world service; absent means desktop).
struct LevelSceneOptions {
  /// Level scenes hold the touch camera joystick, so they run in mobile mode.
  bool mobile = false;
};

/// Which camera a battlefield gets: the campaign's (keys and mouse), the campaign's with the touch
/// joystick (mobile mode), or the sandbox's free camera.
enum class BattlefieldCamera { Campaign, Touch, Free };

/// Builds a level scene's battlefield without its battle: camera rig, light, ground, scenery and
/// walk area of the level scene `name` (the forest's for a name that is none).
void buildBattlefield(World& world, std::string_view name, BattlefieldCamera camera);

/// Adds "Forest", "Desert" and "End screen" to the build list, in that order.
void registerLevelScenes(World& world);

}  // namespace bs
