#pragma once
// Triangle meshes by name; the built-in shapes are made on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace bs {

/// One vertex: position, normal and texture coordinate.
struct Vertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0};
};

/// Indexed triangles in the object's local space. Seen from outside a triangle winds clockwise
/// in the left-handed engine axes, which is counter-clockwise (GL's front face) after the
/// camera's view matrix. Built-ins: "Cube" (1 unit), "Sphere" (diameter 1), "Capsule" (height 2,
/// diameter 1), "Cylinder" (height 2, diameter 1), "Plane" (10 x 10 on XZ, facing up), "Quad"
/// (1 x 1 on XY, facing -Z).
struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  /// A coarser version drawn instead beyond `lowDetailDistance` world units from the camera
  /// (times the object's scale, held to 0.25..1: small parts turn coarse sooner); none draws
  /// this mesh at every distance.
  std::shared_ptr<const Mesh> lowDetail;
  float lowDetailDistance = 30.0f;

  size_t triangleCount() const { return indices.size() / 3; }
  /// Smallest and largest corner of the vertices.
  std::pair<Vec3, Vec3> bounds() const;

  /// A built-in or added mesh by name, or nullptr.
  static std::shared_ptr<const Mesh> find(std::string_view name);
  /// Adds (or replaces) a named mesh.
  static std::shared_ptr<const Mesh> add(Mesh mesh);
};

using MeshPtr = std::shared_ptr<const Mesh>;

/// The level of detail of `mesh` drawn at `distance` from the camera for an object whose
/// largest axis is scaled by `scale` (see Mesh::lowDetail).
const MeshPtr& detailFor(const MeshPtr& mesh, float distance, float scale);

/// A surface of revolution about Y from (radius, height) profile points, bottom to top, with
/// `segments` steps round the axis (the built-in sphere, capsule and cylinder are made so).
Mesh latheMesh(std::string name, const std::vector<Vec2>& profile, int segments);

/// An RGBA image (8 bits a channel, rows bottom to top) that materials and UI images name.
struct TextureImage {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  /// Repeats beyond 0..1 (ground textures); otherwise clamps at the edges (sprites).
  bool repeat = false;
  /// Anisotropic filtering this texture asks for (1 = none), used unless quality settings turn
  /// it off or force it.
  int anisoLevel = 1;

  /// An added texture by name, or nullptr.
  static std::shared_ptr<const TextureImage> find(std::string_view name);
  /// Adds (or replaces) a named texture.
  static std::shared_ptr<const TextureImage> add(TextureImage image);
};

}  // namespace bs
