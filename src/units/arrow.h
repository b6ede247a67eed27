#pragma once
// A flying arrow: sticks into the first unit of the other side it touches, vanishes on the
// ground, and removes itself after a few seconds in any case. It deals no damage.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

/// Behaviour of each flying arrow.
class Arrow : public Behaviour {
  BS_COMPONENT(Arrow)
  BS_HANDLES(arrowOwner, hitEffect)

 public:
  /// Seconds after its set-up at which an arrow removes itself.
  static constexpr float kLifetime = 5.0f;

  /// The archer that shot it.
  Handle arrowOwner;
  /// The owner's tag, taken at set-up.
  std::string archerTag;
  /// Effect template left where the arrow sticks into a unit, if any (the archer's).
  Handle hitEffect;

  /// Set-up: takes the owner's tag and schedules the arrow's removal.
  void start() override;
  /// Sticks into units of the other side (leaving `hitEffect` there); destroyed by the battle
  /// ground.
  void onTriggerEnter(Collider& other) override;

  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
