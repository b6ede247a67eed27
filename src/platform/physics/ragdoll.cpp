/*
 * Turns a set of body proportions into a jointed ragdoll under a root object. A table of limbs
 * laid out for one reference height is scaled, and each row becomes a child object with a capsule
 * and a rigid body. Once all the bodies exist, joints are added to the child limbs and tied to
 * their parent bodies, outward from the pelvis, which has no joint of its own. Registering a
 * template stores the proportions and repeats this build for each root the template is given.
 */
#include "platform/physics/ragdoll.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigidbody.h"

namespace bs {

namespace {

using Axis = CapsuleCollider::Axis;

// One row of the limb table, in unscaled reference units; makeLimb applies the scale. massShare is
// a fraction of the total mass, and the rows in buildRagdoll add up to 1.
struct Limb {
  const char* name;
  Vec3 position;  // centre, at height 1.8
  float radius;
  float length;   // full capsule length, caps included
  Axis axis;
  float massShare;
};

// T-pose at 1.8 m, facing +Z with +X to the right; neighbours overlap only where jointed.
constexpr float kReferenceHeight = 1.8f;

// Lengths and positions scale with s, but thickness affects the radius alone, so limbs get fatter
// without moving apart.
Rigidbody& makeLimb(GameObject& root, const Limb& l, float s, const RagdollProportions& p) {
  World& world = root.world();
  GameObject& obj = world.createObject(l.name, &root);
  obj.transform().setLocalPosition(l.position * s);
  const float r = l.radius * s * p.thickness;
  // A capsule can't be shorter than its two caps. At s = 1 and thickness 1.5 the head has r =
  // 0.165, so its length grows from 0.26 to 0.33 and it becomes a sphere.
  obj.addComponent<CapsuleCollider>(r, std::max(l.length * s, 2 * r), l.axis);
  // The floor keeps the mass above zero, as Rigidbody requires, even when the total is tiny or
  // zero.
  auto& rb = obj.addComponent<Rigidbody>(std::max(0.01f, p.mass * l.massShare));
  rb.setDrag(0.05f);
  rb.setAngularDrag(2.0f);
  // Jointed chains keep trembling a little at their limits; settle them at a coarser speed.
  rb.setSleepThresholds(1.6f, 143.0f);
  return rb;
}

void coneTwist(Rigidbody& child, Rigidbody& parent, const Vec3& anchor, const Vec3& axis,
               float swing1, float swing2, float twist) {
  auto& j = child.gameObject().addComponent<ConeTwistJoint>();
  j.setAnchor(anchor);
  j.setAxis(axis);
  // The swing axis must not run along the twist axis, so a mostly vertical axis takes kRight and a
  // sideways one takes kUp.
  j.setSwingAxis(std::abs(axis.y) > 0.5f ? kRight : kUp);
  j.setLimits(swing1, swing2, twist);
  j.setConnectedBody(&parent);
}

void hinge(Rigidbody& child, Rigidbody& parent, const Vec3& anchor, const Vec3& axis, float lo,
           float hi) {
  auto& j = child.gameObject().addComponent<HingeJoint>();
  j.setAnchor(anchor);
  j.setAxis(axis);
  j.setLimits(lo, hi);
  j.setConnectedBody(&parent);
}

}  // namespace

void buildRagdoll(GameObject& root, const RagdollProportions& p) {
  namespace n = ragdoll_parts;
  const float s = std::max(0.1f, p.height) / kReferenceHeight;
  // Dividing by s cancels the later scaling, so widths stay in real metres whatever the height. At
  // height 0.9, s is 0.5 and a hip width of 0.26 gives hip = 0.26, which makeLimb places at 0.13
  // m.
  const float hip = std::max(0.05f, p.hipWidth) / s * 0.5f;  // half hip width at reference height
  const float shoulder = std::max(0.1f, p.shoulderWidth) / s * 0.5f;
  const float armX = shoulder + 0.13f, foreX = shoulder + 0.41f;
  const Limb limbs[] = {
      {n::kPelvis, {0, 0.98f, 0}, 0.11f, 2 * hip + 0.22f, Axis::X, 0.15f},
      {n::kSpine, {0, 1.28f, 0}, 0.14f, 0.50f, Axis::Y, 0.30f},
      {n::kHead, {0, 1.68f, 0}, 0.11f, 0.26f, Axis::Y, 0.08f},
      {n::kLeftUpperArm, {-armX, 1.43f, 0}, 0.05f, 0.30f, Axis::X, 0.03f},
      {n::kLeftLowerArm, {-foreX, 1.43f, 0}, 0.045f, 0.28f, Axis::X, 0.02f},
      {n::kRightUpperArm, {armX, 1.43f, 0}, 0.05f, 0.30f, Axis::X, 0.03f},
      {n::kRightLowerArm, {foreX, 1.43f, 0}, 0.045f, 0.28f, Axis::X, 0.02f},
      {n::kLeftUpperLeg, {-hip, 0.68f, 0}, 0.075f, 0.46f, Axis::Y, 0.11f},
      {n::kLeftLowerLeg, {-hip, 0.25f, 0}, 0.06f, 0.44f, Axis::Y, 0.075f},
      {n::kRightUpperLeg, {hip, 0.68f, 0}, 0.075f, 0.46f, Axis::Y, 0.11f},
      {n::kRightLowerLeg, {hip, 0.25f, 0}, 0.06f, 0.44f, Axis::Y, 0.075f},
  };
  // The indices below follow the row order of limbs, so reordering the table means changing these
  // references too.
  Rigidbody* body[std::size(limbs)];
  for (size_t i = 0; i < std::size(limbs); ++i) body[i] = &makeLimb(root, limbs[i], s, p);
  Rigidbody &pelvis = *body[0], &spine = *body[1], &head = *body[2];
  Rigidbody &lUpperArm = *body[3], &lLowerArm = *body[4], &rUpperArm = *body[5],
            &rLowerArm = *body[6];
  Rigidbody &lUpperLeg = *body[7], &lLowerLeg = *body[8], &rUpperLeg = *body[9],
            &rLowerLeg = *body[10];

  // Anchors are in the child limb's local space, at the end that meets the parent.
  coneTwist(spine, pelvis, Vec3(0, -0.22f, 0) * s, kUp, 30, 30, 20);
  coneTwist(head, spine, Vec3(0, -0.13f, 0) * s, kUp, 40, 40, 45);
  coneTwist(lUpperArm, spine, Vec3(0.15f, 0, 0) * s, kRight, 70, 70, 30);
  coneTwist(rUpperArm, spine, Vec3(-0.15f, 0, 0) * s, kRight, 70, 70, 30);
  // Both elbows turn about kUp while the arms point opposite ways, so the right arm's limits are
  // the left's negated and swapped. The knees share one orientation and use the same limits.
  hinge(lLowerArm, lUpperArm, Vec3(0.14f, 0, 0) * s, kUp, -130, 10);
  hinge(rLowerArm, rUpperArm, Vec3(-0.14f, 0, 0) * s, kUp, -10, 130);
  coneTwist(lUpperLeg, pelvis, Vec3(0, 0.21f, 0) * s, kUp, 60, 30, 15);
  coneTwist(rUpperLeg, pelvis, Vec3(0, 0.21f, 0) * s, kUp, 60, 30, 15);
  hinge(lLowerLeg, lUpperLeg, Vec3(0, 0.21f, 0) * s, kRight, -10, 140);
  hinge(rLowerLeg, rUpperLeg, Vec3(0, 0.21f, 0) * s, kRight, -10, 140);
}

void registerRagdollTemplate(World& world, std::string name, const RagdollProportions& proportions) {
  // The proportions are captured by value because the lambda outlives this call, and a defaulted
  // argument is a temporary.
  world.registerTemplate(std::move(name),
                         [proportions](GameObject& root) { buildRagdoll(root, proportions); });
}

}  // namespace bs
