/*
 * Turns a child's index, the number of laid-out children and a rectangle size into a grid cell.
 * The line length decides the column and row, the grid size gives the block to align, and the cell
 * is then flipped into lower-left coordinates. Queries compute this afresh from the public
 * settings, while apply() writes the same cells into the children.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/world.h"

namespace bs {

namespace {

// Rounds up: 7 children in lines of 3 give (7 + 2) / 3 = 3 lines.
int ceilDiv(int n, int d) { return d <= 0 ? 1 : (n + d - 1) / d; }

// Cells of `cell` units that fit in `room` with `gap` between them; at least one.
int fitting(float room, float cell, float gap) {
  if (cell + gap <= 0) return INT_MAX;
  // The last cell needs no gap after it, so one gap is added to the room; 0.001 absorbs float
  // rounding. Room 320, cell 100 and gap 10 give 330.001 / 110, so 3 cells.
  const double n = std::floor((room + gap + 0.001) / (cell + gap));
  return n >= INT_MAX ? INT_MAX : std::max(1, static_cast<int>(n));
}

}  // namespace

// A position in this list is the layout index that cellRectIn expects, so skipped children leave
// no hole. placementOf and childPlacements repeat the same test; change them together, or indices
// and counts will disagree.
std::vector<RectTransform*> GridLayoutGroup::laidOutChildren() const {
  std::vector<RectTransform*> out;
  for (const Transform* t : gameObject().transform().children()) {
    const GameObject& child = t->gameObject();
    if (!child.activeSelf()) continue;
    if (auto* rt = child.getComponent<RectTransform>()) out.push_back(rt);
  }
  return out;
}

// When the fixed count runs across the start axis, the length follows from the number of children:
// 10 children in 4 fixed columns, filled downward, make lines of ceil(10 / 4) = 3.
int GridLayoutGroup::lineLength(int n, Vec2 size) const {
  const bool rowsFirst = startAxis == Axis::Horizontal;
  const int fixed = std::max(constraintCount, 1);
  switch (constraint) {
    case Constraint::FixedColumnCount:
      return rowsFirst ? fixed : ceilDiv(n, fixed);
    case Constraint::FixedRowCount:
      return rowsFirst ? ceilDiv(n, fixed) : fixed;
    case Constraint::Flexible:
      break;
  }
  return rowsFirst ? fitting(size.x - static_cast<float>(padding.left + padding.right), cellSize.x,
                             spacing.x)
                   : fitting(size.y - static_cast<float>(padding.top + padding.bottom), cellSize.y,
                             spacing.y);
}

std::pair<int, int> GridLayoutGroup::gridSizeIn(int count, Vec2 size) const {
  const int n = std::max(count, 1);
  int cols = 1;
  int rows = 1;
  switch (constraint) {
    case Constraint::FixedColumnCount:
      cols = std::max(constraintCount, 1);
      rows = ceilDiv(n, cols);
      break;
    case Constraint::FixedRowCount:
      rows = std::max(constraintCount, 1);
      cols = ceilDiv(n, rows);
      break;
    case Constraint::Flexible:
      cols = fitting(size.x - static_cast<float>(padding.left + padding.right), cellSize.x,
                     spacing.x);
      rows = fitting(size.y - static_cast<float>(padding.top + padding.bottom), cellSize.y,
                     spacing.y);
      break;
  }
  // Only as many lines as the children fill.
  if (startAxis == Axis::Horizontal) {
    // Kept before clamping, since the line count depends on the unclamped length. With room for 5
    // columns and 3 rows, 7 children use 5 columns and min(3, ceil(7 / 5)) = 2 rows.
    const int perLine = cols;
    cols = std::clamp(cols, 1, n);
    rows = std::clamp(rows, 1, ceilDiv(n, perLine));
  } else {
    const int perLine = rows;
    rows = std::clamp(rows, 1, n);
    cols = std::clamp(cols, 1, ceilDiv(n, perLine));
  }
  return {cols, rows};
}

Rect GridLayoutGroup::cellRectIn(int index, int count, Vec2 size) const {
  const int n = std::max(count, 1);
  const int perLine = lineLength(n, size);
  const auto [cols, rows] = gridSizeIn(n, size);
  // With 3 cells per line, index 5 lands at column 2, row 1 when filling across, and at column 1,
  // row 2 when filling down.
  int x = startAxis == Axis::Horizontal ? index % perLine : index / perLine;
  int y = startAxis == Axis::Horizontal ? index / perLine : index % perLine;
  // Relies on the order of Corner: odd values are right corners, and values from 2 up are lower
  // ones. Starting there mirrors the index, so column 0 of 3 becomes column 2.
  const int corner = static_cast<int>(startCorner);
  if (corner % 2 == 1) x = cols - 1 - x;
  if (corner / 2 == 1) y = rows - 1 - y;

  const Vec2 required(static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x,
                      static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y);
  // Relies on TextAnchor listing three anchors per row. MiddleRight is 5, so alignX is 2 * 0.5 = 1
  // and alignY is 1 * 0.5 = 0.5, the shares of spare room put before the block.
  const float alignX = static_cast<float>(static_cast<int>(childAlignment) % 3) * 0.5f;
  const float alignY = static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f;
  const float left = static_cast<float>(padding.left) +
                     (size.x - static_cast<float>(padding.left + padding.right) - required.x) * alignX;
  const float top = static_cast<float>(padding.top) +
                    (size.y - static_cast<float>(padding.top + padding.bottom) - required.y) * alignY;
  // Measured from the top edge downward, then turned into lower-left coordinates.
  const float cellLeft = left + (cellSize.x + spacing.x) * static_cast<float>(x);
  const float cellTop = top + (cellSize.y + spacing.y) * static_cast<float>(y);
  const Vec2 min(cellLeft, size.y - cellTop - cellSize.y);
  return {min, min + cellSize};
}

std::pair<int, int> GridLayoutGroup::gridSize(int count) const {
  auto* rt = gameObject().getComponent<RectTransform>();
  return gridSizeIn(count, rt ? rt->rect().size() : Vec2(0));
}

Rect GridLayoutGroup::cellRect(int index, int count) const {
  auto* rt = gameObject().getComponent<RectTransform>();
  return cellRectIn(index, count, rt ? rt->rect().size() : Vec2(0));
}

// Matches by address, so a child the grid skips, or one of another parent, gives nullopt.
std::optional<Rect> GridLayoutGroup::cellOf(const RectTransform& child) const {
  const auto children = laidOutChildren();
  auto it = std::find(children.begin(), children.end(), &child);
  if (it == children.end()) return std::nullopt;
  return cellRect(static_cast<int>(it - children.begin()), static_cast<int>(children.size()));
}

void GridLayoutGroup::apply() {
  auto* own = gameObject().getComponent<RectTransform>();
  if (!own) return;
  const Vec2 size = own->rect().size();
  const auto children = laidOutChildren();
  const int n = static_cast<int>(children.size());
  for (int i = 0; i < n; ++i) {
    RectTransform& rt = *children[static_cast<size_t>(i)];
    const Rect cell = cellRectIn(i, n, size);
    rt.anchorMin = rt.anchorMax = Vec2(0, 1);
    rt.sizeDelta = cellSize;
    // The position runs from the parent's top-left anchor to the child's pivot. In a rectangle 300
    // high, a 100-unit cell at (0, 200) with a centred pivot gives (0, 200) - (0, 300) + (50, 50)
    // = (50, -50).
    rt.anchoredPosition = cell.min - Vec2(0, size.y) + cellSize * rt.pivot;
  }
}

}  // namespace bs
