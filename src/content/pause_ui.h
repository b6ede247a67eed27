#pragma once
// A level's pause menu: the panel, the settings window it opens, and the game panel's pause
// button bound to it.

namespace bs {

class CharacterPlacement;
class World;

/// Builds the pause menu over the level UI (buildLevelUi first): a canvas "Pause" above it with
/// the "Pause panel" and the settings window, and binds "Canvas/Game Panel/Pause button".
void buildPauseMenu(World& world, CharacterPlacement& controller);

}  // namespace bs
