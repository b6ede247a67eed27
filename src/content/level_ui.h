#pragma once
// The level scenes' UI and the templates it copies: the troop panel, the set-up buttons, the
// 2D grid panel, the balance bar, the in-battle and end panels, the hint and the transition
// overlay, each with its animation controller; and the camera rig that shakes.
#include <vector>

#include "platform/core/math.h"

namespace bs {

class BattleResults;
class CharacterPlacement;
class GameObject;
class World;

/// Template names of the troop button, the 2D grid cell and the indicator tile.
inline constexpr const char* kTroopButtonTemplate = "Troop Button";
inline constexpr const char* kGridCellTemplate = "Grid Cell";
inline constexpr const char* kIndicatorTemplate = "Indicator";

/// Registers the troop button, grid cell and indicator templates (kept when registered).
void registerLevelTemplates(World& world);
/// Builds the level UI under a root "Canvas", gives the main camera its "shake" and points the
/// controller's fields at them. In mobile mode (the scene holds the touch joystick) the grid
/// panel starts shown.
void buildLevelUi(World& world, CharacterPlacement& controller, bool mobile);

/// The lines of a battle's account under `parent` (time, both sides' survivors, coins left),
/// one under the other from its top, 38 units apart, with the behaviour that fills them.
BattleResults& addBattleResults(World& world, GameObject& parent);

/// The paths a player clicks in a level scene, from the canvas root.
std::vector<const char*> levelControlPaths();

}  // namespace bs
