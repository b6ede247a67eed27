// Collision masks: colliders meet only the layers in their masks, for contacts, triggers and the
// waking of sleeping bodies.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace bs {
namespace {

using test::PhysicsFixture;

constexpr int kFloorLayer = 3;
constexpr int kBallLayer = 5;
constexpr uint32_t kAll = 0xffffffffu;
constexpr uint32_t bit(int layer) { return 1u << layer; }

struct MaskCase {
  const char* name;
  uint32_t floorMask;
  uint32_t ballMask;
  bool meet;
};

class CollisionMask : public PhysicsFixture, public testing::WithParamInterface<MaskCase> {};

TEST_P(CollisionMask, BothMasksMustHoldTheOthersLayer) {
  const MaskCase& c = GetParam();
  GameObject& floor = box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  auto* floorCollider = floor.getComponent<Collider>();
  floorCollider->setLayer(kFloorLayer);
  floorCollider->setCollisionMask(c.floorMask);
  Rigidbody& rb = ball("Ball", Vec3(0, 1, 0));
  auto* ballCollider = rb.gameObject().getComponent<Collider>();
  ballCollider->setLayer(kBallLayer);
  ballCollider->setCollisionMask(c.ballMask);
  seconds(1.5, 0.02);
  const float y = rb.gameObject().transform().position().y;
  if (c.meet)
    EXPECT_NEAR(y, 0.25f, 0.05f) << "rests on the floor";
  else
    EXPECT_LT(y, -2.0f) << "falls through";
  // Ray casts still see both, whatever their masks.
  EXPECT_EQ(physics.raycast(Ray{Vec3(3, 5, 0), Vec3(0, -1, 0)})->gameObject, &floor);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CollisionMask,
    testing::Values(MaskCase{"Defaults", kAll, kAll, true},
                    MaskCase{"EachNamesTheOther", bit(kBallLayer), bit(kFloorLayer), true},
                    MaskCase{"FloorIgnoresBalls", kAll & ~bit(kBallLayer), kAll, false},
                    MaskCase{"BallIgnoresFloors", kAll, kAll & ~bit(kFloorLayer), false},
                    MaskCase{"NeitherNamesTheOther", bit(kFloorLayer), bit(kBallLayer), false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsFixture, MaskChangedInFlightTakesEffect) {
  box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10)).getComponent<Collider>()->setLayer(kFloorLayer);
  Rigidbody& rb = ball("Ball", Vec3(0, 1, 0));
  seconds(1, 0.02);
  ASSERT_NEAR(rb.gameObject().transform().position().y, 0.25f, 0.05f);
  rb.gameObject().getComponent<Collider>()->setCollisionMask(kAll & ~bit(kFloorLayer));
  seconds(1, 0.02);
  EXPECT_LT(rb.gameObject().transform().position().y, -1.0f);
}

// Notes trigger contacts by the other object's name.
class Touches : public Behaviour {
  BS_COMPONENT(Touches)
 public:
  void onTriggerEnter(Collider& other) override { names.push_back(other.gameObject().name()); }
  std::vector<std::string> names;
};

TEST_F(PhysicsFixture, TriggersReportOnlyLayersTheyMeet) {
  GameObject& seen = box("Seen", Vec3(2, 0, 0), Vec3(1, 1, 1));
  GameObject& unseen = box("Unseen", Vec3(4, 0, 0), Vec3(1, 1, 1));
  unseen.getComponent<Collider>()->setLayer(kFloorLayer);
  Rigidbody& rb = ball("Probe", Vec3(0, 0, 0), 0.25f, false);
  auto* probe = rb.gameObject().getComponent<Collider>();
  probe->setTrigger(true);
  probe->setCollisionMask(kAll & ~bit(kFloorLayer));
  auto& touches = rb.gameObject().addComponent<Touches>();
  rb.setVelocity(Vec3(5, 0, 0));
  seconds(1.2, 0.02);
  ASSERT_GT(rb.gameObject().transform().position().x, 5.0f);
  EXPECT_EQ(touches.names, std::vector<std::string>{"Seen"});
  (void)seen;
}

TEST_F(PhysicsFixture, SleepingBodyWakesOnlyForLayersItMeets) {
  box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Rigidbody& rb = ball("Ball", Vec3(0, 0.25f, 0));
  seconds(4, 0.02);
  ASSERT_TRUE(rb.isSleeping());
  // A collider it ignores sweeps through it: it sleeps on.
  GameObject& ghost = box("Ghost", Vec3(-3, 0.25f, 0), Vec3(0.5f, 0.5f, 0.5f));
  ghost.getComponent<Collider>()->setLayer(kBallLayer);
  rb.gameObject().getComponent<Collider>()->setCollisionMask(kAll & ~bit(kBallLayer));
  seconds(1, 0.02);  // the mask change itself may wake it; let it settle again
  seconds(3, 0.02);
  ASSERT_TRUE(rb.isSleeping());
  for (int i = 0; i < 60; ++i) {
    ghost.transform().translate(Vec3(0.1f, 0, 0));
    steps();
    EXPECT_TRUE(rb.isSleeping()) << "step " << i;
  }
  // One it meets wakes it.
  GameObject& pusher = box("Pusher", Vec3(-1, 0.25f, 0), Vec3(0.5f, 0.5f, 0.5f));
  for (int i = 0; i < 10; ++i) {
    pusher.transform().translate(Vec3(0.1f, 0, 0));
    steps();
  }
  EXPECT_FALSE(rb.isSleeping());
}

}  // namespace
}  // namespace bs
