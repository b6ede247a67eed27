#pragma once
// Pointer notifications for behaviours that handle presses and drags on their own rectangle.
#include "platform/core/math.h"

namespace bs {

/// Pointer id of the mouse; fingers use their finger id (0, 1, ...).
inline constexpr int kMousePointerId = -1;

/// One pointer notification.
struct PointerEvent {
  int pointerId = kMousePointerId;
  Vec2 position{0};       // screen pixels, origin bottom-left
  Vec2 delta{0};          // movement since the last notification
  Vec2 pressPosition{0};  // where the press began
};

/// Mix into a component (next to Behaviour) to receive pointer notifications for the object's
/// rectangle: the topmost pointer target under the pointer on this object or a descendant.
/// Down goes to the first handler up the chain from the target; drag and up follow that press.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerDown(const PointerEvent& /*e*/) {}
  virtual void onPointerUp(const PointerEvent& /*e*/) {}
  /// The pressed pointer moved.
  virtual void onDrag(const PointerEvent& /*e*/) {}
  /// Released over the object that was pressed.
  virtual void onPointerClick(const PointerEvent& /*e*/) {}
};

}  // namespace bs
