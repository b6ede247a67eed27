#pragma once
// UI rectangles: anchors, pivot and offsets relative to the parent rectangle, and the screen
// rectangle they give through the parent chain up to the canvas.
#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

/// An axis-aligned rectangle from `min` (lower-left) to `max` (upper-right).
struct Rect {
  Vec2 min{0};
  Vec2 max{0};
  static Rect fromPosSize(Vec2 pos, Vec2 size) { return {pos, pos + size}; }
  Vec2 size() const { return max - min; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 center() const { return (min + max) * 0.5f; }
  /// Inclusive on every edge.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect&) const = default;
};

/// Where a UI element sits in its parent's rectangle. Sizes are in canvas units; the canvas
/// scaler turns them into pixels. The element's local scale (x, y) scales it about its pivot.
class RectTransform : public Component {
  BS_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  /// The pivot's offset from the anchor reference point.
  Vec2 anchoredPosition{0};
  /// Size minus the anchors' spread of the parent's size.
  Vec2 sizeDelta{100, 100};

  /// Lower-left corner relative to the lower-left anchor.
  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  /// Upper-right corner relative to the upper-right anchor.
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1) - pivot); }
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  /// Stretches over the whole parent (anchors 0..1, offsets 0).
  void stretchToParent();
  /// Sets the size along x (axis 0) or y (axis 1) keeping anchors and pivot.
  void setSizeWithCurrentAnchors(int axis, float size);
  void setSize(Vec2 size) {
    setSizeWithCurrentAnchors(0, size.x);
    setSizeWithCurrentAnchors(1, size.y);
  }

  /// The rectangle in its own units, relative to the pivot (min = -pivot * size). In a tree
  /// without a canvas the root's sizeDelta is taken as its size.
  Rect rect() const;
  /// The rectangle in screen pixels (origin bottom-left); empty when not under a canvas.
  Rect screenRect() const;
  /// Screen pixels per own unit (canvas scale factor times the scales of the chain).
  Vec2 pixelScale() const;
  /// The size of the parent's rectangle in the parent's units (the screen when at the root).
  Vec2 parentSize() const;
  /// Adds "screenRect": [minX, minY, maxX, maxY] in pixels.
  void describe(nlohmann::json& out) const override;
};

/// The screen point as a point of the rectangle's local space (relative to its pivot, in its
/// units). nullopt when the element is not under a screen-space canvas or has zero scale.
std::optional<Vec2> screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen);
/// Whether the screen point lies within the element's screen rectangle.
bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen);

}  // namespace bs
