#pragma once
// The UI's frame step: pointer and touch input to pointer notifications and clicks, layouts,
// and the pointer queries that game code asks (is the pointer over the UI?).
#include <optional>
#include <unordered_map>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/ui/pointer.h"

namespace bs {

class Graphic;
class World;

/// Turns the Input system's mouse (button 0) and touches into pointer notifications each
/// frame. While any finger touches the screen the touches are the pointers; otherwise the mouse
/// is. Install after Input: world.addSystem<UiSystem>().
class UiSystem : public System {
 public:
  void beginFrame(World& world) override;
  void render(World& world) override;
  void sceneUnloading(World& world) override;

 private:
  struct PointerState {
    Handle pressed;  // object whose handler took the press
    Vec2 position{0};
    Vec2 pressPosition{0};
  };
  void pointerDown(World& w, int id, Vec2 p);
  void pointerMove(World& w, int id, Vec2 p);
  void pointerUp(World& w, int id, Vec2 p, bool canceled);
  std::unordered_map<int, PointerState> pointers_;
};

/// The topmost pointer target under a screen point: highest canvas sorting order first, then
/// the last drawn (last sibling, deepest). Inactive objects and disabled graphics take nothing.
Graphic* raycastUi(World& world, Vec2 screen);
/// The object that takes a press at `screen`: the first object up from the topmost target with
/// an active, enabled PointerHandler component; nullptr when none (or nothing is hit).
GameObject* pressTargetAt(World& world, Vec2 screen);
/// Whether the pointer (kMousePointerId) or the finger `pointerId` is over a pointer target.
bool isPointerOverUi(World& world, int pointerId = kMousePointerId);
/// Lays out every grid layout group now (UiSystem also does it every frame).
void applyUiLayouts(World& world);

}  // namespace bs
