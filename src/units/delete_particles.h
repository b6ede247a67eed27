#pragma once
// Removes short-lived effect objects a fixed time after they were created.
#include "platform/core/component.h"

namespace bs {

/// Destroys its own object `lifetime` seconds after set-up.
class DeleteParticles : public Behaviour {
  BS_COMPONENT(DeleteParticles)

 public:
  /// Seconds of game time before the object goes.
  float lifetime = 1.0f;

  void start() override;
  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
