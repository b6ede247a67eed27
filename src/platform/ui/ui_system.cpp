/*
 * Turns each frame's mouse or touch input into press, drag, release and click calls on UI objects.
 * beginFrame applies the layouts first and then feeds pointerDown, pointerMove and pointerUp,
 * which share one PointerState per pointer id from press to release. A press finds its target
 * through raycastUi and pressTargetAt, and that object keeps receiving the drags wherever the
 * pointer goes. The target is held as a Handle and looked up again at each step, because it may be
 * gone by then.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/placement.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

bool graphicHit(const Graphic& g, const UiPlacement& p, Vec2 screen) {
  if (!g.raycastTarget || !g.isActiveAndEnabled() || !p.overlay) return false;
  const Vec2 a = p.origin;
  // A negative scale puts this corner below or left of the origin: origin 100, scale -1 and size
  // 50 give 50. The min and max below restore the order that contains() needs.
  const Vec2 b = p.origin + p.scale * p.size;
  return Rect{glm::min(a, b), glm::max(a, b)}.contains(screen);
}

// Last drawn first: later siblings and their subtrees cover earlier ones and the parent.
Graphic* hitInTree(const GameObject& obj, const UiPlacement& placement, Vec2 screen) {
  if (!obj.activeInHierarchy()) return nullptr;
  const auto& children = obj.transform().children();
  if (!children.empty()) {
    // Entry i belongs to children[i], so both are indexed together. The loop counts down by
    // testing before decrementing, which lets an unsigned index stop after 0 without wrapping.
    const auto placements = childPlacements(obj, placement);
    for (size_t i = children.size(); i-- > 0;)
      if (Graphic* g = hitInTree(children[i]->gameObject(), placements[i], screen)) return g;
  }
  // The object's own graphics are tried only after its children have missed, the last component
  // first.
  const auto& components = obj.components();
  for (auto it = components.rbegin(); it != components.rend(); ++it)
    if (auto* g = dynamic_cast<Graphic*>(it->get()); g && graphicHit(*g, placement, screen))
      return g;
  return nullptr;
}

// Collects the handlers before any is called, so a handler that adds a component does not disturb
// the loop that is notifying them.
std::vector<PointerHandler*> handlersOn(const GameObject& obj) {
  std::vector<PointerHandler*> out;
  for (const auto& c : obj.components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled())
      out.push_back(h);
  return out;
}

}  // namespace

Graphic* raycastUi(World& world, Vec2 screen) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : world.findObjectsOfType<Canvas>()) {
    const GameObject* parent = c->gameObject().parent();
    // A canvas nested under another is left out, because the walk from its root canvas already
    // descends into it.
    if (c->takesPointer() && (!parent || !rootCanvasOf(*parent))) canvases.push_back(c);
  }
  // Equal orders: the later canvas draws on top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder > b->sortingOrder; });
  // Takes canvases in runs [i, j) of equal sorting order and tests each run backwards. With orders
  // 5, 5, 0 the first run is 0 to 1, tested as 1 then 0, and canvas 2 follows only if both miss.
  for (size_t i = 0; i < canvases.size();) {
    size_t j = i;
    while (j < canvases.size() && canvases[j]->sortingOrder == canvases[i]->sortingOrder) ++j;
    for (size_t k = j; k-- > i;)
      if (Graphic* g = hitInTree(canvases[k]->gameObject(), canvasPlacement(*canvases[k]), screen))
        return g;
    i = j;
  }
  return nullptr;
}

GameObject* pressTargetAt(World& world, Vec2 screen) {
  Graphic* g = raycastUi(world, screen);
  for (GameObject* o = g ? &g->gameObject() : nullptr; o; o = o->parent())
    if (!handlersOn(*o).empty()) return o;
  return nullptr;
}

namespace {

// An open dropdown list lies over everything else.
bool overOpenList(World& world, Vec2 p) {
  for (Dropdown* d : world.findObjectsOfType<Dropdown>())
    if (d->expanded() && d->optionAt(p) >= 0) return true;
  return false;
}

}  // namespace

bool isPointerOverUi(World& world, int pointerId) {
  const Input& input = Input::of(world);
  if (pointerId == kMousePointerId)
    return overOpenList(world, input.mousePosition()) ||
           raycastUi(world, input.mousePosition()) != nullptr;
  const Touch* t = input.touchById(pointerId);
  // A finger id that is not currently touching gives a null touch and so false.
  return t && (overOpenList(world, t->position) || raycastUi(world, t->position) != nullptr);
}

void applyUiLayouts(World& world) {
  for (GridLayoutGroup* g : world.findObjectsOfType<GridLayoutGroup>())
    if (g->enabled()) g->apply();
}

void UiSystem::pointerDown(World& w, int id, Vec2 p) {
  PointerState& st = pointers_[id];
  st.position = st.pressPosition = p;
  // The press after a dropdown opened closes it, choosing the option under the pointer; it
  // reaches nothing else.
  bool closedList = false;
  for (Dropdown* d : w.findObjectsOfType<Dropdown>()) {
    if (!d->expanded()) continue;
    // The option is read while the list is still expanded, then the list is hidden before the
    // value changes. A press outside the options gives a negative index and only closes the list.
    const int option = d->optionAt(p);
    d->hide();
    if (option >= 0) d->setValue(option);
    closedList = true;
  }
  if (closedList) {
    // An empty handle makes the following drags and the release find no target, so this press
    // cannot end in a click.
    st.pressed = Handle();
    return;
  }
  GameObject* target = pressTargetAt(w, p);
  st.pressed = target ? target->handle() : Handle();
  if (!target) return;
  const PointerEvent e{id, p, Vec2(0), p};
  for (PointerHandler* h : handlersOn(*target)) h->onPointerDown(e);
}

void UiSystem::pointerMove(World&, int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerState& st = it->second;
  const Vec2 delta = p - st.position;
  // beginFrame calls this every frame while the mouse button is held, so a pointer at rest must be
  // filtered out here or onDrag would fire constantly.
  if (delta == Vec2(0)) return;
  st.position = p;
  GameObject* target = st.pressed.get();
  if (!target || !target->activeInHierarchy()) return;
  const PointerEvent e{id, p, delta, st.pressPosition};
  for (PointerHandler* h : handlersOn(*target)) h->onDrag(e);
}

void UiSystem::pointerUp(World& w, int id, Vec2 p, bool canceled) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  // Delivers the last stretch of movement as a drag before the release is notified.
  pointerMove(w, id, p);
  // Copied because the erase below destroys the entry that the iterator refers to.
  const PointerState st = it->second;
  pointers_.erase(it);
  GameObject* target = st.pressed.get();
  if (!target) return;
  const PointerEvent e{id, p, Vec2(0), st.pressPosition};
  for (PointerHandler* h : handlersOn(*target)) h->onPointerUp(e);
  // A click needs the release to land on the same target as the press. The handlers are gathered
  // again, so one disabled by onPointerUp gets no click.
  if (canceled || pressTargetAt(w, p) != target) return;
  for (PointerHandler* h : handlersOn(*target)) h->onPointerClick(e);
}

void UiSystem::beginFrame(World& world) {
  applyUiLayouts(world);
  const Input* input = world.system<Input>();
  if (!input) return;
  if (input->touchCount() > 0) {
    for (const Touch& t : input->touches()) {
      switch (t.phase) {
        case TouchPhase::Began:
          pointerDown(world, t.fingerId, t.position);
          break;
        case TouchPhase::Moved:
          pointerMove(world, t.fingerId, t.position);
          break;
        case TouchPhase::Stationary:
          break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
          pointerUp(world, t.fingerId, t.position, t.phase == TouchPhase::Canceled);
          break;
      }
    }
    return;
  }
  const Vec2 p = input->mousePosition();
  // Tested in this order so that a press and release within one frame still run as down, then up.
  // The move right after a press has zero delta and does nothing.
  if (input->getMouseButtonDown(0)) pointerDown(world, kMousePointerId, p);
  if (input->getMouseButton(0)) pointerMove(world, kMousePointerId, p);
  if (input->getMouseButtonUp(0)) pointerUp(world, kMousePointerId, p, false);
}

void UiSystem::render(World& world) {
  applyUiLayouts(world);
  for (Dropdown* d : world.findObjectsOfType<Dropdown>()) d->closeIfMoved();
}

// Later moves and releases of pointers held across the unload find no entry and are ignored.
void UiSystem::sceneUnloading(World&) { pointers_.clear(); }

}  // namespace bs
