#pragma once
// Fallen ragdolls become still pictures: a body that has come to rest costs the physics nothing.
#include "platform/core/component.h"

namespace bs {

/// On a ragdoll's root: once every limb sleeps, or `settleLimit` seconds after set-up unless a
/// limb is still falling, switches off the joints, bodies and colliders under the root; the
/// meshes stay where they lie.
class RagdollRest : public Behaviour {
  BS_COMPONENT(RagdollRest)

 public:
  /// Game seconds a ragdoll may keep moving before it is stilled anyway (a fall takes 1 to 2).
  float settleLimit = 3.0f;

  /// Whether the ragdoll has been stilled.
  bool resting() const { return resting_; }

  void fixedUpdate() override;
  void describe(nlohmann::json& out) const override;

 private:
  void still();
  float elapsed_ = 0;
  float sinceCheck_ = 0;
  bool resting_ = false;
};

}  // namespace bs
