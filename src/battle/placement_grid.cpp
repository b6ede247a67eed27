// The placement grid: cells and ground points, the 2D grid panel and the 3D border.
#include <cmath>

#include "battle/character_placement.h"
#include "battle/placement_parts.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout.h"

namespace bs {

using namespace placement;

namespace {

// Rays start this far above the grid centre, so ground higher than that is not found.
constexpr float kProbeHeight = 100;

// Empty when the ray meets nothing; gridIndexToPosition then falls back to the world origin and
// createBorder leaves the cube out.
std::optional<Vec3> groundBelow(World& world, const Vec3& from) {
  const auto hit = raycast(world, Ray{from, Vec3(0, -1, 0)});
  if (!hit) return std::nullopt;
  return hit->point;
}

}  // namespace

// Cells are 2 world units wide and centred on offsets -(n - 1) to n - 1 from the grid centre. With
// n = 4 the offsets are -3, -1, 1 and 3, so index 6 (row 1, column 2) lies at x - 1, z + 1; the
// height comes from the ground below.
Vec3 CharacterPlacement::gridIndexToPosition(int index) {
  const int n = gridSize;
  if (n <= 0) return Vec3(0);
  const int r = index / n;
  const int k = index % n;
  const Vec3 c = gridCenter;
  const Vec3 origin(c.x + static_cast<float>(2 * r - (n - 1)), c.y + kProbeHeight,
                    c.z + static_cast<float>(2 * k - (n - 1)));
  return groundBelow(world(), origin).value_or(Vec3(0));
}

// Inverse of gridIndexToPosition, meant for cell centres: there the x offset from the first row is
// a multiple of 2, so the first term is a whole number of rows. With n = 4, offset (-1, 1) gives 2
// * 4 / 2 = 4 plus 4 / 2 = 2, index 6. Rounding first absorbs small drift around whole
// coordinates.
int CharacterPlacement::positionToGridIndex(const Vec3& position) const {
  const float n = static_cast<float>(gridSize);
  const float dx = std::nearbyint(position.x) - gridCenter.x;
  const float dz = std::nearbyint(position.z) - gridCenter.z;
  return static_cast<int>(std::trunc(std::abs(-(n - 1) - dx) * n * 0.5f)) +
         static_cast<int>(std::trunc(std::abs(-(n - 1) - dz) * 0.5f));
}

// Without grid mode every position is allowed. The edges count as inside: with n = 4 they lie 4
// from the centre, one beyond the outermost cell centres at 3.
bool CharacterPlacement::withinGrid(const Vec3& position) const {
  if (!levelData || !levelData->grid) return true;
  const float n = static_cast<float>(gridSize);
  const Vec3 c = gridCenter;
  return c.x - n <= position.x && position.x <= c.x + n && c.z - n <= position.z &&
         position.z <= c.z + n;
}

void CharacterPlacement::initializeGrid() {
  GridLayoutGroup* layout = gridPanel.get();
  const GameObject* cellTemplate = gridCell.get();
  if (!layout || !cellTemplate || gridSize <= 0) return;
  const float n = static_cast<float>(gridSize);
  layout->cellSize = Vec2(400 / n, 400 / n);
  layout->spacing = Vec2(2.6f / (n * 1.05f) * 20, 2.6f / (n * 1.1f) * 20);
  GameObject& panel = layout->gameObject();
  for (int i = 0; i < gridSize * gridSize; ++i) {
    GameObject& cell = world().instantiate(*cellTemplate, &panel);
    // The first child is the cell's picture; hidden, it marks the cell as free, which gridClick
    // later reads.
    if (!cell.transform().children().empty())
      cell.transform().child(0)->gameObject().setActive(false);
    cell.setName(std::to_string(i));
    if (Button* b = cell.getComponent<Button>()) {
      // Captures a handle, not a reference, so a click on a destroyed cell is ignored.
      b->onClick.addListener(*this, [h = cell.handle()](CharacterPlacement& cp) {
        GameObject* c = h.get();
        if (!c) return;
        if (auto index = parseIndex(c->name())) cp.gridClick(*index, *c);
      });
    }
  }
  // Moves the arrow behind the cells, since cellPicture takes child i of the panel for cell i.
  if (GameObject* arrow = gridArrow.get())
    arrow->transform().setSiblingIndex(static_cast<size_t>(gridSize * gridSize));
}

void CharacterPlacement::createBorder() {
  const int n = gridSize;
  GameObject& b = world().createObject(kBorderName);
  b.transform().setPosition(gridCenter);
  border = b.handle();
  auto material = std::make_shared<Material>("Grid border", kFadeShader,
                                             levelData ? levelData->borderColor : kWhite);
  const Vec3 p0 = gridCenter + Vec3(static_cast<float>(-n), kProbeHeight, static_cast<float>(-n));
  // Visits (n + 1) x (n + 1) points 2 units apart and keeps those on the rim: 16 of 25 for n = 4.
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const bool alongX = j == 0 || j == n;
      const bool alongZ = i == 0 || i == n;
      if (!alongX && !alongZ) continue;
      const Vec3 p = p0 + Vec3(static_cast<float>(2 * i), 0, static_cast<float>(2 * j));
      const auto hit = groundBelow(world(), p);
      if (!hit) continue;
      // A unit cube without its collider, so that it neither blocks rays nor units.
      GameObject& cube = world().createObject("Cube", &b);
      cube.transform().setPosition(*hit);
      cube.addComponent<MeshRenderer>(Mesh::find("Cube"), material);
      const Vec3 scale = alongX && alongZ ? Vec3(0.4f, 0.4f, 0.4f)
                         : alongX         ? Vec3(0.7f, 0.2f, 0.1f)
                                          : Vec3(0.1f, 0.2f, 0.7f);
      cube.transform().setLocalScale(scale);
    }
  }
}

GameObject* CharacterPlacement::cellPicture(int index) const {
  const GridLayoutGroup* layout = gridPanel.get();
  if (!layout || index < 0) return nullptr;
  const Transform& panel = layout->gameObject().transform();
  if (static_cast<size_t>(index) >= panel.childCount()) return nullptr;
  const Transform* cell = panel.child(static_cast<size_t>(index));
  if (cell->children().empty()) return nullptr;
  return &cell->child(0)->gameObject();
}

void CharacterPlacement::gridClick(int clickedIndex, GameObject& cell) {
  const Vec3 p = gridIndexToPosition(clickedIndex);
  const Transform& t = cell.transform();
  // The picture alone decides between erasing and placing, so it must be kept in step with the
  // units on the grid.
  const bool shown = !t.children().empty() && t.child(0)->gameObject().activeSelf();
  if (shown)
    eraseUnit(p, false, true);
  else
    placeUnit(p, true);
}

}  // namespace bs
