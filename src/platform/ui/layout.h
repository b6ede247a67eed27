#pragma once
// Grid layout: places the active children of a rectangle in cells of one size.
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

/// Inner margins of a layout, in canvas units.
struct Padding {
  int left = 0, right = 0, top = 0, bottom = 0;
};

/// Lays the active children with a RectTransform out in a grid of `cellSize` cells, `spacing`
/// apart, filling from `startCorner` along `startAxis`. The children's rectangles are driven by
/// the group: their screen rectangles always follow its settings, and apply() writes the
/// placement back into their anchors, position and size.
class GridLayoutGroup : public Component {
  BS_COMPONENT(GridLayoutGroup)
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Padding padding;
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  /// Where the block of cells sits when the rectangle is larger than it.
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  /// Columns (FixedColumnCount) or rows (FixedRowCount); at least 1.
  int constraintCount = 2;

  /// The cell of the child at `layoutIndex` (among the laid-out children) in this rectangle's
  /// local space relative to its lower-left corner, for `count` laid-out children.
  Rect cellRect(int layoutIndex, int count) const;
  /// The columns and rows used for `count` children.
  std::pair<int, int> gridSize(int count) const;
  /// The child's cell relative to this rectangle's lower-left corner, when the child is laid out.
  std::optional<Rect> cellOf(const RectTransform& child) const;
  /// Writes every laid-out child's placement into its RectTransform.
  void apply();
  /// cellRect for a rectangle of `size` units.
  Rect cellRectIn(int layoutIndex, int count, Vec2 size) const;
  std::pair<int, int> gridSizeIn(int count, Vec2 size) const;
  /// Cells along the start axis before a new line begins.
  int lineLength(int count, Vec2 size) const;
  /// The children that the group places, in sibling order.
  std::vector<RectTransform*> laidOutChildren() const;
};

}  // namespace bs
