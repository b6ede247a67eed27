#pragma once
// Navigation input geometry: walkable surfaces and static obstacles, read when the mesh is baked.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

/// Walkable ground for the navigation mesh, in the object's local space (its world transform
/// applies at bake time).
class NavSurface : public Component {
  BS_COMPONENT(NavSurface)

 public:
  enum class Shape {
    Box,          // solid box of `size` around `center`; its top face is walked on
    Plane,        // flat rectangle `size.x` by `size.z` at `center`
    Heightfield,  // grid of `heights` (row-major, columns along x) with `cellSpacing`
    Mesh,         // triangles `vertices` / `indices`
  };

  Shape shape = Shape::Plane;
  Vec3 center{0};
  Vec3 size{10, 1, 10};
  /// Heightfield: number of samples along x and z (at least 2 each) and their spacing.
  int columns = 0;
  int rows = 0;
  float cellSpacing = 1;
  std::vector<float> heights;
  /// Triangle mesh: three indices per triangle; a face whose (b-a)x(c-a) points up is walkable.
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};

/// A static obstacle cut out of the navigation mesh (with the agents' radius as clearance).
class NavObstacle : public Component {
  BS_COMPONENT(NavObstacle)

 public:
  enum class Shape { Box, Cylinder };

  Shape shape = Shape::Box;
  Vec3 center{0};
  /// Box: full extent along the local axes.
  Vec3 size{1};
  /// Cylinder: radius and height (upright, scaled by the object's scale).
  float radius = 0.5f;
  float height = 2;
};

}  // namespace bs
