// Joints hold their limits: a bar hanging from a pinned joint is kicked sideways.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/physics/joints.h"

namespace bs {
namespace {

using test::PhysicsFixture;

enum class Kind { Hinge, ConeTwist };

struct LimitCase {
  const char* name;
  Kind kind;
  bool limited;
  Vec3 kick;         // angular velocity, degrees per second
  float maxDegrees;  // largest swing away from hanging straight down (limits give a little)
  float minDegrees;  // the swing must reach at least this far
};

class JointLimits : public PhysicsFixture, public testing::WithParamInterface<LimitCase> {};

TEST_P(JointLimits, SwingStaysWithinTheLimit) {
  const LimitCase& c = GetParam();
  GameObject& bar = world.createObject("Bar");
  bar.transform().setPosition(Vec3(0, -0.5f, 0));
  bar.addComponent<CapsuleCollider>(0.05f, 1.0f);
  auto& rb = bar.addComponent<Rigidbody>(1.0f);
  rb.setAngularDrag(0);
  if (c.kind == Kind::Hinge) {
    auto& j = bar.addComponent<HingeJoint>();
    j.setAnchor(Vec3(0, 0.5f, 0));
    j.setAxis(Vec3(0, 0, 1));
    if (c.limited) j.setLimits(-20, 20);
  } else {
    auto& j = bar.addComponent<ConeTwistJoint>();
    j.setAnchor(Vec3(0, 0.5f, 0));
    j.setAxis(Vec3(0, -1, 0));
    j.setLimits(20, 20, 10);
  }
  rb.setAngularVelocity(c.kick);
  float widest = 0;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    const Vec3 down = bar.transform().rotation() * Vec3(0, -1, 0);
    widest = std::max(widest, glm::degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f))));
    // The pivot stays put.
    EXPECT_LT(glm::length(bar.transform().transformPoint(Vec3(0, 0.5f, 0))), 0.05f);
  }
  EXPECT_LE(widest, c.maxDegrees);
  EXPECT_GE(widest, c.minDegrees);
}

INSTANTIATE_TEST_SUITE_P(
    Kicks, JointLimits,
    testing::Values(LimitCase{"FreeHinge", Kind::Hinge, false, Vec3(0, 0, 1000), 180, 60},
                    LimitCase{"LimitedHinge", Kind::Hinge, true, Vec3(0, 0, 1000), 26, 15},
                    LimitCase{"ConeAboutZ", Kind::ConeTwist, true, Vec3(0, 0, 1000), 26, 15},
                    LimitCase{"ConeAboutX", Kind::ConeTwist, true, Vec3(1000, 0, 0), 26, 15}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace bs
