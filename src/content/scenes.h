#pragma once
// Scene builders in build order.

namespace bs {

class World;

/// Adds the game's scenes to the build list; index 0 is the start scene.
void registerScenes(World& world);

}  // namespace bs
