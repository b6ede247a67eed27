#pragma once
// The scene "Ad test": the native ad test harness with controls for each of its show and close
// operations, and one SDK button of every kind (a 3D one among them).

namespace bs {

class World;

/// The name of the ad test scene.
inline constexpr const char* kAdTestScene = "Ad test";

/// Adds the scene "Ad test" to the build list.
void registerAdTestScene(World& world);

}  // namespace bs
