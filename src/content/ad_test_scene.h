#pragma once
// The scene "Ad test": the native ad test harness with controls for each of its show and close
// operations, and one SDK button of every kind (a 3D one among them).

namespace bs {

class World;

/// The name of the ad test scene.
inline constexpr const char* kAdTestScene = "Ad test";

/// Adds the scene "Ad test" to the build list.
void registerAdTestScene(World& world);

/// Adds the native ad test harness "VykTestAds" with its overlays (it keeps itself across scene
/// loads; a second one goes at its start).
void addTestAdHarness(World& world);

/// Adds the live ad debugger (toggled by F9 or a four-finger tap), kept across scene loads; its
/// test ads off Android show through a harness made when there is none.
void installAdDebugger(World& world);

}  // namespace bs
