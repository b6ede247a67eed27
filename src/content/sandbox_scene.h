#pragma once
// The sandbox scene: a battlefield, the sandbox's controller and its UI.
#include <vector>

namespace bs {

class World;

/// Name of the object carrying the sandbox's controller.
inline constexpr const char* kSandboxObject = "Sandbox";

/// Adds the scene "Sandbox" to the build list.
void registerSandboxScene(World& world);
/// The paths a player clicks in the sandbox, from the canvas root.
std::vector<const char*> sandboxControlPaths();

}  // namespace bs
