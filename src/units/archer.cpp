/*
 * Times a ranged unit's visible shots by its attack animation. Near the end of a cycle the update
 * starts the shooting routine, which creates the arrow and raises a flag; the late update sees the
 * flag, pushes the arrow towards the unit's current target and clears it. A second flag holds back
 * further shots until the routine's pause is over.
 */
#include "units/archer.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "units/arrow.h"
#include "units/battle_index.h"
#include "units/unit.h"

namespace bs {

namespace {
constexpr float kShotProgress = 0.95f;
constexpr float kDrawProgress = 0.25f;
constexpr double kShotPause = 0.5;
const AnimParamId kAttacking = Animator::paramId("Attacking");
}  // namespace

ArrowCount& ArrowCount::of(World& world) { return world.serviceOrCreate<ArrowCount>(); }

// Lift grows with distance and height: a target 10 m away and 2 m up gives (0, 120 + 90, 550), and
// one 2 m down only 30 of lift.
Vec3 Archer::launchForce(float distance, float heightDiff) {
  return Vec3(0, 12 * distance + 45 * heightDiff, 55 * distance);
}

void Archer::start() { animator = gameObject().getComponent<Animator>(); }

void Archer::update() {
  const Animator* anim = animator_.own(animator, gameObject());
  if (!anim) return;
  const float t = anim->normalizedTime();
  // The whole part counts finished loops, so 3.96 means 0.96 of the way through the fourth cycle.
  const float progress = t - std::floor(t);
  // Without the shooting flag, every frame in the last 5% of the cycle would start another shot.
  if (anim->getBool(kAttacking) && progress >= kShotProgress && !shooting) startRoutine(shoot());
  if (GameObject* hand = animationArrow.get())
    hand->setActive(progress > kDrawProgress && progress < kShotProgress);
}

void Archer::lateUpdate() {
  if (!addArrowForce) return;
  const Unit* unit = gameObject().getComponent<Unit>();
  const GameObject* target = unit ? unit->currentTarget.get() : nullptr;
  GameObject* flying = newArrow.get();
  // The flag stays set on this return, so the launch is tried again next frame.
  if (!target || !flying || !arrowSpawner.get()) return;
  const Transform& self = gameObject().transform();
  const Vec3 targetPos = target->transform().position();
  const float d = targetDistance(self.position(), targetPos);
  shootingForce = d;
  const float h = targetPos.y - self.position().y;
  if (Rigidbody* body = flying->getComponent<Rigidbody>())
    body->addForce(self.rotation() * launchForce(d, h), ForceMode::Force);
  addArrowForce = false;
}

Routine Archer::shoot() {
  shooting = true;
  if (const GameObject* templ = arrow.get(); templ && arrowSpawner.get()) {
    const Transform& at = arrowSpawner.get()->transform();
    GameObject& copy = world().instantiate(*templ, at.position(), at.rotation());
    newArrow = copy.handle();
    if (Arrow* a = copy.getComponent<Arrow>()) {
      a->arrowOwner = gameObject().handle();
      // The side is known now: an archer killed before the arrow's set-up leaves it the same.
      a->archerTag = gameObject().tag();
      if (const Unit* unit = gameObject().getComponent<Unit>()) a->hitEffect = unit->hitEffect;
    }
    ++ArrowCount::of(world()).shot;
  }
  addArrowForce = true;
  co_await WaitSeconds{kShotPause};
  shooting = false;
}

void Archer::describe(nlohmann::json& out) const {
  out["shooting"] = shooting;
  out["addArrowForce"] = addArrowForce;
  out["shootingForce"] = shootingForce;
}

}  // namespace bs
