#include "units/ragdoll_rest.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigidbody.h"

namespace bs {

namespace {
// Limbs need a couple of seconds of calm before they sleep; looking four times a second is enough.
constexpr float kCheckInterval = 0.25f;
// A limb sinking faster than this is still falling (off a ledge): the limit waits for it.
constexpr float kFallingSpeed = 2.0f;
}  // namespace

void RagdollRest::fixedUpdate() {
  const auto dt = static_cast<float>(world().time().fixedDeltaTime);
  elapsed_ += dt;
  sinceCheck_ += dt;
  if (sinceCheck_ < kCheckInterval && elapsed_ < settleLimit) return;
  sinceCheck_ = 0;
  bool asleep = true;
  bool falling = false;
  for (Rigidbody* limb : gameObject().getComponentsInChildren<Rigidbody>()) {
    if (limb->isKinematic() || limb->isSleeping()) continue;
    asleep = false;
    falling = falling || limb->velocity().y < -kFallingSpeed;
  }
  // Lying limbs of heavy bodies may twitch at their joint limits for seconds; the limit ends it.
  if (asleep || (elapsed_ >= settleLimit && !falling)) still();
}

void RagdollRest::still() {
  // Joints before bodies, bodies before colliders: nothing is woken or rebuilt on the way out.
  for (Joint* j : gameObject().getComponentsInChildren<Joint>()) j->setEnabled(false);
  for (Rigidbody* rb : gameObject().getComponentsInChildren<Rigidbody>()) rb->setEnabled(false);
  for (Collider* c : gameObject().getComponentsInChildren<Collider>()) c->setEnabled(false);
  resting_ = true;
  setEnabled(false);
}

void RagdollRest::describe(nlohmann::json& out) const {
  out["settleLimit"] = settleLimit;
  out["resting"] = resting_;
}

}  // namespace bs
