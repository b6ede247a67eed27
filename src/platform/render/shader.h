#pragma once
// Shaders by name: the looks a material can take. Drawing code is attached by the GL renderer.
#include <string>
#include <string_view>
#include <vector>

namespace bs {

/// Draw order buckets; lower queues draw first.
namespace RenderQueue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kAlphaTest = 2450;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace RenderQueue

/// One shader of the program, found by name ("Standard", "Unlit/Color", ...).
struct Shader {
  std::string name;
  int renderQueue = RenderQueue::kGeometry;
  /// Blends with what is behind it (alpha from the material colour).
  bool transparent = false;
  /// Ignores lights.
  bool unlit = false;

  /// The shader with that name, or nullptr.
  static const Shader* find(std::string_view name);
  /// Adds or replaces a shader; built-ins are always there.
  static const Shader* add(Shader shader);
  /// Names of every known shader, built-ins first.
  static std::vector<std::string> names();
};

}  // namespace bs
