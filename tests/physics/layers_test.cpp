// Collision masks: colliders meet only the layers in their masks, for contacts, triggers and the
// waking of sleeping bodies.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/core/workers.h"
#include "platform/physics/joints.h"
#include "support/components.h"

namespace bs {
namespace {

using test::PhysicsFixture;

// Builds small scenes of boxes and balls, gives their colliders layers and masks, steps the world
// and judges the outcome by resting height, noted trigger names, sleep state or log lines. Layers
// are set on the collider after the fixture helper has made it and before the next step, so that
// step already runs with them. The tests of the separate layer also reuse the ball layer, and one
// pair of runs builds its own world so that the number of worker threads can be chosen.
constexpr int kFloorLayer = 3;
constexpr int kBallLayer = 5;
constexpr uint32_t kAll = 0xffffffffu;
// Takes a layer from 0 to 31. bit(5) is 32, so kAll & ~bit(5) is every layer except 5.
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
  // Falling freely for 1.5 s covers about 11 m, so a ball that misses the floor ends far below -2,
  // while one that lands has its centre one radius, 0.25, above the floor's top at 0.
  seconds(1.5, 0.02);
  const float y = rb.gameObject().transform().position().y;
  if (c.meet)
    EXPECT_NEAR(y, 0.25f, 0.05f) << "rests on the floor";
  else
    EXPECT_LT(y, -2.0f) << "falls through";
  // Ray casts still see both, whatever their masks.
  EXPECT_EQ(physics.raycast(Ray{Vec3(3, 5, 0), Vec3(0, -1, 0)})->gameObject, &floor);
}

// The two one-sided cases show that consent from a single mask is not enough, and in the last case
// each mask holds just its own layer.
INSTANTIATE_TEST_SUITE_P(
    Masks, CollisionMask,
    testing::Values(MaskCase{"Defaults", kAll, kAll, true},
                    MaskCase{"EachNamesTheOther", bit(kBallLayer), bit(kFloorLayer), true},
                    MaskCase{"FloorIgnoresBalls", kAll & ~bit(kBallLayer), kAll, false},
                    MaskCase{"BallIgnoresFloors", kAll, kAll & ~bit(kFloorLayer), false},
                    MaskCase{"NeitherNamesTheOther", bit(kFloorLayer), bit(kBallLayer), false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsFixture, MaskChangedInFlightTakesEffect) {
  test::need<Collider>(box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10))).setLayer(kFloorLayer);
  Rigidbody& rb = ball("Ball", Vec3(0, 1, 0));
  seconds(1, 0.02);
  // Stops the test unless the ball has landed, since the later fall would otherwise prove nothing
  // about the mask change.
  ASSERT_NEAR(rb.gameObject().transform().position().y, 0.25f, 0.05f);
  // The ball already rests on the floor here, so the new mask has to end a contact in place, not
  // just prevent a new one.
  test::need<Collider>(rb.gameObject()).setCollisionMask(kAll & ~bit(kFloorLayer));
  seconds(1, 0.02);
  EXPECT_LT(rb.gameObject().transform().position().y, -1.0f);
}

// Notes trigger contacts by the other object's name.
class Touches : public Behaviour {
  BS_COMPONENT(Touches)
 public:
  // Adds an entry per call, so a contact reported twice would show as a repeated name.
  void onTriggerEnter(Collider& other) override { names.push_back(other.gameObject().name()); }
  std::vector<std::string> names;
};

TEST_F(PhysicsFixture, TriggersReportOnlyLayersTheyMeet) {
  GameObject& seen = box("Seen", Vec3(2, 0, 0), Vec3(1, 1, 1));
  GameObject& unseen = box("Unseen", Vec3(4, 0, 0), Vec3(1, 1, 1));
  test::need<Collider>(unseen).setLayer(kFloorLayer);
  Rigidbody& rb = ball("Probe", Vec3(0, 0, 0), 0.25f, false);
  auto* probe = rb.gameObject().getComponent<Collider>();
  probe->setTrigger(true);
  // Only the probe refuses the layer; the mask of the unseen box is left as it was.
  probe->setCollisionMask(kAll & ~bit(kFloorLayer));
  auto& touches = rb.gameObject().addComponent<Touches>();
  // 5 m/s for 1.2 s carries the probe 6 m, right through both boxes, the further of which ends at
  // x 4.5.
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
  // Layer and mask are both set before the next step, while the ghost is still 3 m away, so the
  // two do not touch under the old settings.
  test::need<Collider>(ghost).setLayer(kBallLayer);
  test::need<Collider>(rb.gameObject()).setCollisionMask(kAll & ~bit(kBallLayer));
  seconds(1, 0.02);  // the mask change itself may wake it; let it settle again
  seconds(3, 0.02);
  ASSERT_TRUE(rb.isSleeping());
  // Sixty strides of 0.1 m take the ghost from x -3 to 3, straight through the ball at 0.
  for (int i = 0; i < 60; ++i) {
    ghost.transform().translate(Vec3(0.1f, 0, 0));
    steps();
    EXPECT_TRUE(rb.isSleeping()) << "step " << i;
  }
  // One it meets wakes it.
  GameObject& pusher = box("Pusher", Vec3(-1, 0.25f, 0), Vec3(0.5f, 0.5f, 0.5f));
  // The pusher's front face reaches the ball's side at -0.25 after about five of the ten strides,
  // and the rest drive it further in.
  for (int i = 0; i < 10; ++i) {
    pusher.transform().translate(Vec3(0.1f, 0, 0));
    steps();
  }
  EXPECT_FALSE(rb.isSleeping());
}

TEST_F(PhysicsFixture, JointBetweenTheSeparateLayerAndTheRestIsRefusedOnce) {
  physics.setSeparateLayer(kBallLayer);
  Rigidbody& apart = ball("Apart", Vec3(0, 2, 0));
  test::need<Collider>(apart.gameObject()).setLayer(kBallLayer);
  // Without gravity the anchor stays put, so a joint that was built after all would hold the other
  // ball up.
  Rigidbody& anchor = ball("Anchor", Vec3(0, 3, 0), 0.25f, false);
  auto& joint = apart.gameObject().addComponent<HingeJoint>();
  joint.setConnectedBody(&anchor);
  ball("Later", Vec3(5, 2, 0));  // a new body retries waiting joints
  steps(20);
  // Counts the message instead of just finding it, because the retry caused by the later body must
  // not log it again.
  EXPECT_EQ(log.count("physics: joint on 'Apart' joins bodies of worlds stepped apart (the "
                      "separate layer); not built"),
            1u);
  EXPECT_LT(apart.gameObject().transform().position().y, 1.5f) << "falls freely";
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

// Balls of a separate layer, dropped in pairs at the same spot, onto a floor and onto a platform
// that moves under them after set-up; where everything ends up.
std::vector<Vec3> dropSeparateBalls(int threads) {
  World world;
  // The thread count is used nowhere else, so two runs differ only in their pool.
  world.provide(std::make_shared<WorkerPool>(threads));
  world.addScene("Test", [](World&) {});
  world.start();
  PhysicsWorld& physics = world.addSystem<PhysicsWorld>();
  physics.setSeparateLayer(kBallLayer);
  world.createObject("Floor").addComponent<BoxCollider>(Vec3(40, 1, 40), Vec3(0, -0.5f, 0));
  GameObject& platform = world.createObject("Platform");
  platform.addComponent<BoxCollider>(Vec3(2, 0.2f, 2));
  // Starts beyond the floor, whose edge is at x 20, and away from the balls.
  platform.transform().setPosition(Vec3(30, 1, 0));
  std::vector<Rigidbody*> balls;
  for (int i = 0; i < 24; ++i) {
    GameObject& o = world.createObject("Ball " + std::to_string(i));
    // Both balls of a pair share x and z and start at heights 1 and 2. Ball 5 belongs to pair 2
    // and starts at (-5, 2, 2).
    o.transform().setPosition(Vec3(float(i / 2) * 1.5f - 8, 1 + float(i % 2), float(i / 2 % 3)));
    auto& c = o.addComponent<SphereCollider>(0.25f);
    c.setLayer(kBallLayer);
    c.setCollisionMask(kAll & ~bit(kBallLayer));
    balls.push_back(&o.addComponent<Rigidbody>(1.0f));
  }
  // One frame runs with the platform at its first place, so the move below is a change to a static
  // collider already in use.
  world.frame(0.02);
  // The platform's top is now at 0.6, still below the first ball, and its edge at x -7 stays clear
  // of the next pair at -6.5.
  platform.transform().setPosition(Vec3(balls[0]->gameObject().transform().position().x, 0.5f,
                                        balls[0]->gameObject().transform().position().z));
  for (int i = 0; i < 100; ++i) world.frame(0.02);
  std::vector<Vec3> out;
  for (Rigidbody* b : balls) out.push_back(b->gameObject().transform().position());
  // Rays find the balls wherever they are simulated.
  const Vec3 top = out[5] + Vec3(0, 3, 0);
  // Ball 4 lies at the same spot, so either may be hit; a body in the hit is enough to rule out
  // the floor, which has none.
  const auto hit = physics.raycast(Ray{top, Vec3(0, -1, 0)});
  EXPECT_TRUE(hit && hit->rigidbody) << "a ball, not the floor below";
  return out;
}

TEST(SeparateLayer, BodiesMeetTheStaticsOnlyAndEndTheSameOnEveryPool) {
  const std::vector<Vec3> one = dropSeparateBalls(1);
  for (size_t i = 0; i < one.size(); ++i) {
    // Pairs at one spot pass through each other; the first pair lands on the moved platform.
    const float floor = i < 2 ? 0.6f : 0.0f;
    EXPECT_NEAR(one[i].y, floor + 0.25f, 0.05f) << "ball " << i;
  }
  // Compares positions exactly, with no tolerance, so even a rounding difference between pool
  // sizes fails.
  EXPECT_EQ(dropSeparateBalls(4), one);
}

}  // namespace
}  // namespace bs
