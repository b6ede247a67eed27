/*
 * Resolves UI rectangles by recursing up the parent chain to a root canvas, then placing each
 * level inside the one above. A level uses its anchors and offsets, or a grid cell when an enabled
 * grid drives it, and then its local scale about the pivot. Size, screen and hit-test queries take
 * this path and store no result, so a change to an ancestor shows at the next call.
 * childPlacements does one level at a time for callers that already hold the parent's placement.
 */
#include "platform/ui/rect_transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/placement.h"

namespace bs {

const Canvas* rootCanvasOf(const GameObject& obj) {
  const Canvas* found = nullptr;
  // The walk goes on past the first canvas, so the topmost one wins; `obj` itself counts too.
  for (const GameObject* o = &obj; o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) found = c;
  return found;
}

namespace {

// A canvas nested under another is not a root and is placed like an ordinary rectangle.
bool isRootCanvas(const GameObject& obj) {
  const GameObject* parent = obj.parent();
  return obj.getComponent<Canvas>() && (!parent || !rootCanvasOf(*parent));
}

// The enabled grid that drives `parent`'s children, if any.
const GridLayoutGroup* drivingGrid(const GameObject& parent) {
  auto* grid = parent.getComponent<GridLayoutGroup>();
  return grid && grid->enabled() ? grid : nullptr;
}

// `obj` (with its rectangle `rt`, if any) placed in its parent's placement `up`; `cell` is its
// grid cell when a grid drives it.
UiPlacement placeIn(const GameObject& obj, const RectTransform* rt, const UiPlacement& up,
                    const Rect* cell) {
  // Without a RectTransform the object takes its parent's whole area and scales about the centre.
  Rect local{Vec2(0), up.size};
  Vec2 pivot(0.5f);
  if (rt) {
    pivot = rt->pivot;
    if (cell) {
      local = *cell;
    } else {
      // In a parent 200 wide, anchors 0.25 and 0.75 with offsets 10 and -10 give an extent from 60
      // to 140.
      local.min = up.size * rt->anchorMin + rt->offsetMin();
      local.max = up.size * rt->anchorMax + rt->offsetMax();
    }
  }
  const Vec3 s3 = obj.transform().localScale();
  const Vec2 scale(s3.x, s3.y);
  // Scaling keeps the pivot point still. A 100-unit rectangle at 0 with pivot 0.5 and scale 2
  // starts at 50 + (0 - 50) * 2 = -50; its size stays 100 own units, as the scale is carried
  // separately.
  const Vec2 pivotPoint = local.min + local.size() * pivot;
  const Vec2 scaledMin = pivotPoint + (local.min - pivotPoint) * scale;

  UiPlacement p = up;
  p.origin = up.origin + up.scale * scaledMin;
  p.scale = up.scale * scale;
  p.size = local.size();
  return p;
}

bool laidOut(const GameObject& child, const RectTransform* rt) { return rt && child.activeSelf(); }
bool laidOut(const GameObject& child) { return laidOut(child, child.getComponent<RectTransform>()); }

}  // namespace

UiPlacement canvasPlacement(const Canvas& canvas) {
  UiPlacement p;
  p.canvas = &canvas;
  p.overlay = canvas.renderMode == Canvas::RenderMode::ScreenSpaceOverlay;
  if (p.overlay) {
    const float s = canvas.scaleFactor();
    p.scale = Vec2(s);
    // Size is in canvas units: 1920 pixels at factor 2 are 960 units. The test avoids dividing by
    // zero.
    p.size = s > 0 ? canvas.screenSize() / s : Vec2(0);
  } else if (auto* rt = canvas.gameObject().getComponent<RectTransform>()) {
    p.size = rt->sizeDelta;
  }
  return p;
}

std::optional<UiPlacement> placementOf(const GameObject& obj) {
  if (isRootCanvas(obj)) return canvasPlacement(*obj.getComponent<Canvas>());
  const GameObject* parent = obj.parent();
  if (!parent) {
    // A detached tree (a fresh template copy): the root's own size stands in for the canvas, so
    // sizes inside it are known before it is parented; it has no place on the screen.
    auto* rt = obj.getComponent<RectTransform>();
    if (!rt) return std::nullopt;
    UiPlacement p;
    p.size = rt->sizeDelta;
    return p;
  }
  auto up = placementOf(*parent);
  if (!up) return std::nullopt;
  const GridLayoutGroup* grid = drivingGrid(*parent);
  const auto* rt = obj.getComponent<RectTransform>();
  if (!grid || !laidOut(obj, rt)) return placeIn(obj, rt, *up, nullptr);
  // The index counts only laid-out siblings, and the loop runs on after finding `obj` because its
  // cell also depends on the total.
  int index = 0;
  int count = 0;
  for (const Transform* t : parent->transform().children()) {
    if (!laidOut(t->gameObject())) continue;
    if (&t->gameObject() == &obj) index = count;
    ++count;
  }
  const Rect cell = grid->cellRectIn(index, count, up->size);
  return placeIn(obj, rt, *up, &cell);
}

// Gives each child the placement placementOf would, but counts the grid's children once. Children
// the grid skips still get an entry, so results line up with the child list.
std::vector<UiPlacement> childPlacements(const GameObject& parent, const UiPlacement& placement) {
  const auto& children = parent.transform().children();
  std::vector<UiPlacement> out;
  out.reserve(children.size());
  const GridLayoutGroup* grid = drivingGrid(parent);
  int count = 0;
  if (grid)
    for (const Transform* t : children) count += laidOut(t->gameObject());
  int index = 0;
  for (const Transform* t : children) {
    const GameObject& child = t->gameObject();
    const auto* rt = child.getComponent<RectTransform>();
    if (grid && laidOut(child, rt)) {
      const Rect cell = grid->cellRectIn(index++, count, placement.size);
      out.push_back(placeIn(child, rt, placement, &cell));
    } else {
      out.push_back(placeIn(child, rt, placement, nullptr));
    }
  }
  return out;
}

// Moves the lower-left corner and keeps the upper-right one. With width 100 and pivot 0.5, raising
// the offset by 10 makes the width 90 and shifts the position by 5, so the right edge stays at 50.
void RectTransform::setOffsetMin(Vec2 v) {
  const Vec2 offset = v - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += offset * (Vec2(1) - pivot);
}

void RectTransform::setOffsetMax(Vec2 v) {
  const Vec2 offset = v - offsetMax();
  sizeDelta += offset;
  // Weighted by the pivot, so that the lower-left corner stays in place as the size changes.
  anchoredPosition += offset * pivot;
}

void RectTransform::stretchToParent() {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  anchoredPosition = Vec2(0);
  sizeDelta = Vec2(0);
}

void RectTransform::setSizeWithCurrentAnchors(int axis, float size) {
  if (axis != 0 && axis != 1) return;
  // The anchors already span part of the parent: with parent width 200 and anchors 0.25 and 0.75,
  // a size of 120 needs a sizeDelta of 120 - 100 = 20.
  sizeDelta[axis] = size - parentSize()[axis] * (anchorMax[axis] - anchorMin[axis]);
}

Vec2 RectTransform::parentSize() const {
  if (const GameObject* parent = gameObject().parent())
    if (auto p = placementOf(*parent)) return p->size;
  if (auto* c = gameObject().getComponent<Canvas>()) return c->screenSize();
  return Vec2(0);
}

Rect RectTransform::rect() const {
  auto p = placementOf(gameObject());
  // The resolved size includes anchor stretch and grid cells, which sizeDelta alone does not.
  const Vec2 size = p ? p->size : sizeDelta;
  return {-pivot * size, (Vec2(1) - pivot) * size};
}

Rect RectTransform::screenRect() const {
  auto p = placementOf(gameObject());
  // A detached tree has a placement with sizes but no canvas, hence no screen rectangle.
  if (!p || !p->canvas) return {};
  const Vec2 a = p->origin;
  const Vec2 b = p->origin + p->scale * p->size;
  // A negative scale puts the far corner before the origin, so the corners are sorted.
  return {glm::min(a, b), glm::max(a, b)};
}

Vec2 RectTransform::pixelScale() const {
  auto p = placementOf(gameObject());
  return p ? p->scale : Vec2(1);
}

void RectTransform::describe(nlohmann::json& out) const {
  const Rect r = screenRect();
  out["screenRect"] = {r.min.x, r.min.y, r.max.x, r.max.y};
}

std::optional<Vec2> screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen) {
  auto p = placementOf(rect.gameObject());
  if (!p || !p->overlay || p->scale.x == 0 || p->scale.y == 0) return std::nullopt;
  // The result is relative to the pivot, like rect(). With origin 100, scale 2, size 50 and pivot
  // 0.5, screen x 150 gives 50 / 2 - 25 = 0.
  return (screen - p->origin) / p->scale - rect.pivot * p->size;
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen) {
  auto p = placementOf(rect.gameObject());
  // Under a canvas that is not an overlay, no point counts as inside.
  return p && p->overlay && rect.screenRect().contains(screen);
}

}  // namespace bs
