// Ragdolls: template copies with joints between their own limbs, falling, settling, sleeping.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/physics/joints.h"
#include "platform/physics/ragdoll.h"

namespace bs {
namespace {

using test::PhysicsFixture;

// Builds jointed bodies from a registered template, drops them on a flat ground and checks their
// joints, resting poses and removal. SetUp has to register "Body" before drop() can look it up and
// instantiate it. A copy is 11 rigid bodies tied by 10 joints, and the tests derive their expected
// counts from that. The ground has no rigid body, so the body count leaves it out.
class Ragdoll : public PhysicsFixture {
 protected:
  void SetUp() override {
    box("Battle ground", Vec3(0, -0.5f, 0), Vec3(60, 1, 60));
    registerRagdollTemplate(world, "Body");
  }
  GameObject& drop(const Vec3& at, const Vec3& euler = Vec3(0)) {
    return world.instantiate(*world.findTemplate("Body"), at, quatFromEuler(euler));
  }
};

TEST_F(Ragdoll, CopiesJoinTheirOwnLimbs) {
  GameObject& a = drop(Vec3(-5, 0, 0));
  GameObject& b = drop(Vec3(5, 0, 0));
  EXPECT_EQ(a.name(), "Body(Clone)");
  for (GameObject* copy : {&a, &b}) {
    auto joints = copy->getComponentsInChildren<Joint>();
    ASSERT_EQ(joints.size(), 10u);
    // The limbs are direct children of their copy, so the parent check catches a joint still tied
    // to the template or to the other copy.
    for (Joint* j : joints) {
      Rigidbody* other = j->connectedBody().get();
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other->gameObject().parent(), copy) << j->gameObject().name();
    }
  }
  // Two copies give 2 * 10 joints and 2 * 11 bodies; no step has run yet, so the counts must be
  // right straight after instantiating.
  EXPECT_EQ(physics.stats().joints, 20u);
  EXPECT_EQ(physics.stats().bodies, 22u);
}

TEST_F(Ragdoll, LimbsFallSettleAndSleep) {
  std::vector<GameObject*> copies = {&drop(Vec3(0, 0.5f, 0)), &drop(Vec3(4, 2, 3), Vec3(0, 90, 20))};
  seconds(1, 0.02);
  // Proves that the limbs were simulated at all, so that zero awake bodies later means they
  // settled.
  EXPECT_GT(physics.stats().awakeBodies, 0u);
  seconds(11, 0.02);
  EXPECT_EQ(physics.stats().awakeBodies, 0u);
  for (GameObject* copy : copies)
    for (Rigidbody* limb : copy->getComponentsInChildren<Rigidbody>()) {
      SCOPED_TRACE(limb->gameObject().name());
      EXPECT_TRUE(limb->isSleeping());
      const Vec3 p = limb->gameObject().transform().position();
      EXPECT_GT(p.y, 0.0f);
      EXPECT_LT(p.y, 0.7f);  // a forearm may stay propped on a body lying on its side
    }
  // Lying on the ground, not standing.
  for (GameObject* copy : copies)
    for (const char* trunk : {ragdoll_parts::kPelvis, ragdoll_parts::kSpine, ragdoll_parts::kHead})
      EXPECT_LT(copy->findChild(trunk)->transform().position().y, 0.4f) << trunk;
  // The joints held: the head is still next to the spine.
  for (GameObject* copy : copies) {
    const Vec3 head = copy->findChild(ragdoll_parts::kHead)->transform().position();
    const Vec3 spine = copy->findChild(ragdoll_parts::kSpine)->transform().position();
    EXPECT_LT(glm::length(head - spine), 0.6f);
  }
}

TEST_F(Ragdoll, ProportionsScaleTheBody) {
  RagdollProportions small;
  small.height = 0.9f;
  small.mass = 20;
  registerRagdollTemplate(world, "Child", small);
  GameObject& child = world.instantiate(*world.findTemplate("Child"));
  // top is the highest limb centre, not the top of the head, so it lies below the full height of
  // 0.9. No step runs, so the body still stands as it was built.
  float top = 0, mass = 0;
  for (Rigidbody* limb : child.getComponentsInChildren<Rigidbody>()) {
    mass += limb->mass();
    top = std::max(top, limb->gameObject().transform().position().y);
  }
  EXPECT_NEAR(mass, 20, 1e-3);
  EXPECT_LT(top, 0.9f);
  EXPECT_GT(top, 0.7f);
}

TEST_F(Ragdoll, DestroyingLimbsOrWholeCopiesLeavesNothingBehind) {
  GameObject& a = drop(Vec3(0, 0, 0));
  GameObject& b = drop(Vec3(3, 0, 0));
  steps(10);
  world.destroy(*a.findChild(ragdoll_parts::kSpine));  // mid-fall, joints on both sides
  steps(10);
  // Only the spine is gone: 22 - 1 = 21. The limbs it was joined to stay as bodies of their own.
  EXPECT_EQ(physics.stats().bodies, 21u);
  seconds(10, 0.02);  // b sleeps
  // One copy lacks its spine and the other is whole and has had time to sleep, so removal is tried
  // on both kinds.
  world.destroy(a);
  world.destroy(b);
  steps(2);
  EXPECT_EQ(physics.stats().bodies, 0u);
  EXPECT_EQ(physics.stats().joints, 0u);
  EXPECT_EQ(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)})->gameObject->name(), "Battle ground");
}

}  // namespace
}  // namespace bs
