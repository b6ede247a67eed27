#pragma once
// The game's content: scenes in build order, templates and start-up hooks.

namespace bs {

class World;

/// Registers every scene (build index 0 first), template and start-up hook of the game.
void registerGame(World& world);

}  // namespace bs
