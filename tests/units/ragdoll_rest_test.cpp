// Fallen ragdolls become still pictures: once asleep, or at their settle limit unless falling.
#include "units/ragdoll_rest.h"

#include <gtest/gtest.h>

#include "platform/physics/joints.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"
#include "support/components.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Drops ragdolls onto the ground and checks when their physics is switched off. body()
// instantiates a tilted ragdoll from a template registered on first use and sets its settle limit;
// still() is true if no rigid body, collider or joint is enabled and RagdollRest reports rest too.
// One test sets a long limit so that sleep has to end the motion, the other a short one so that
// the limit does.
class RagdollRestTest : public UnitsFixture {
 protected:
  GameObject& body(Vec3 at, float settleLimit) {
    if (!world.findTemplate("Body")) {
      world.registerTemplate("Body", [](GameObject& root) {
        buildRagdoll(root);
        setRagdollLayers(root);
        root.addComponent<RagdollRest>();
      });
    }
    GameObject& b =
        world.instantiate(*world.findTemplate("Body"), at, quatFromEuler(Vec3(0, 0, 8)));
    need<RagdollRest>(b).settleLimit = settleLimit;
    return b;
  }
  static bool still(GameObject& b) {
    for (Rigidbody* rb : b.getComponentsInChildren<Rigidbody>(true))
      if (rb->enabled()) return false;
    for (Collider* c : b.getComponentsInChildren<Collider>(true))
      if (c->enabled()) return false;
    for (Joint* j : b.getComponentsInChildren<Joint>(true))
      if (j->enabled()) return false;
    return need<RagdollRest>(b).resting();
  }
  PhysicsWorld& physics() { return *world.system<PhysicsWorld>(); }
};

TEST_F(RagdollRestTest, SleepingBodyBecomesAPictureThatStaysWhereItLies) {
  ground();
  GameObject& b = body(Vec3(0), 60);
  step(25);
  EXPECT_FALSE(still(b));
  EXPECT_GT(physics().stats().awakeBodies, 0u);
  // Half a second plus at most 20 s stays well under the limit of 60 s, so it is sleep that has to
  // still the body here.
  for (int i = 0; i < 1000 && !still(b); ++i) step();
  ASSERT_TRUE(still(b));
  EXPECT_EQ(physics().stats().bodies, 0u);
  EXPECT_EQ(physics().stats().joints, 0u);
  const Vec3 head = b.findChild(ragdoll_parts::kHead)->transform().position();
  EXPECT_LT(head.y, 0.6f) << "lies on the ground";
  step(100);
  EXPECT_EQ(b.findChild(ragdoll_parts::kHead)->transform().position(), head);
}

TEST_F(RagdollRestTest, LimitStillsABodyThatKeepsMovingButNotOneStillFalling) {
  ground();
  GameObject& lying = body(Vec3(0), 2);
  // A 50 m drop takes about 3.2 s under Earth gravity, so after 2.2 s this body is past its 2 s
  // limit but still in the air.
  GameObject& falling = body(Vec3(5, 50, 0), 2);
  seconds(2.2, kStep);
  EXPECT_TRUE(still(lying)) << "at its limit, asleep or not";
  EXPECT_FALSE(still(falling)) << "still in the air";
  for (int i = 0; i < 300 && !still(falling); ++i) step();
  EXPECT_TRUE(still(falling));
  EXPECT_LT(falling.findChild(ragdoll_parts::kPelvis)->transform().position().y, 1.0f)
      << "landed before it was stilled";
}

}  // namespace
}  // namespace bs::test
