// Static colliders that move every step (the living units' capsules): rays, triggers and waking
// find them exactly where their transforms are, however they move and on any pool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/core/workers.h"
#include "platform/physics/joints.h"
#include "support/components.h"

namespace bs {
namespace {

using test::PhysicsFixture;

constexpr float kHalf = 0.5f;  // the mover: a 1 m cube
constexpr float kProbeRadius = 0.25f;

// Notes the step of every trigger contact start.
class StartLog : public Behaviour {
  BS_COMPONENT(StartLog)
 public:
  void onTriggerEnter(Collider& other) override { starts.push_back(other.gameObject().name()); }
  std::vector<std::string> starts;
};

struct MoveCase {
  const char* name;
  Vec3 stride;  // added to the mover's position every step
  int every;    // steps between strides
};

class MovingStatic : public PhysicsFixture, public testing::WithParamInterface<MoveCase> {};

// The mover crosses a resting trigger probe; at every step a ray from above must meet its top
// where it is now, rays just beside it must miss it, and the probe must hear of it exactly on
// the first step that the two overlap.
TEST_P(MovingStatic, IsFoundWhereItIsEveryStep) {
  const MoveCase& c = GetParam();
  GameObject& mover = box("Mover", Vec3(-6.03f, 0, 0), Vec3(2 * kHalf, 2 * kHalf, 2 * kHalf));
  Rigidbody& probe = ball("Probe", Vec3(0, 0, 0), kProbeRadius, false);
  test::need<Collider>(probe.gameObject()).setTrigger(true);
  auto& heard = probe.gameObject().addComponent<StartLog>();
  seconds(3, 0.02);  // the probe falls asleep and leaves the simulation
  ASSERT_TRUE(probe.isSleeping());

  int heardAt = -1, overlapFrom = -1;
  for (int step = 0; step < 700; ++step) {
    if (step % c.every == 0) mover.transform().translate(c.stride);
    steps();
    const Vec3 at = mover.transform().position();
    if (at.x > 7) break;
    const auto top = physics.raycast(Ray{at + Vec3(0.1f, 5, 0.2f), Vec3(0, -1, 0)});
    ASSERT_TRUE(top && top->gameObject == &mover) << "step " << step << " at x " << at.x;
    EXPECT_NEAR(top->point.y, at.y + kHalf, 1e-4f) << "step " << step;
    for (float side : {-1.0f, 1.0f}) {
      const auto beside =
          physics.raycast(Ray{at + Vec3(side * (kHalf + 0.05f), 5, 0), Vec3(0, -1, 0)});
      EXPECT_FALSE(beside && beside->gameObject == &mover) << "step " << step << " side " << side;
    }
    // The cube and the ball overlap once the ball's centre is within half + radius on x (the
    // strides keep clear of that edge by a few millimetres).
    if (overlapFrom < 0 && std::abs(at.x) < kHalf + kProbeRadius) overlapFrom = step;
    if (heardAt < 0 && !heard.starts.empty()) heardAt = step;
  }
  ASSERT_GE(overlapFrom, 0) << "the mover never reached the probe";
  EXPECT_EQ(heardAt, overlapFrom);
  EXPECT_EQ(heard.starts, std::vector<std::string>{"Mover"});
}

INSTANTIATE_TEST_SUITE_P(
    Motions, MovingStatic,
    testing::Values(MoveCase{"Walks", Vec3(0.07f, 0, 0), 1},  // out of its room every few steps
                    MoveCase{"Creeps", Vec3(0.0123f, 0, 0.0007f), 1},  // long within its room
                    MoveCase{"Teleports", Vec3(2.0f, 0, 0), 20},       // jumps, then stands
                    MoveCase{"Climbs", Vec3(0.05f, 0.002f, 0), 1}),    // rises a little as it goes
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsFixture, MovedBackAndForthInsideItsRoomKeepsNoStalePlace) {
  GameObject& mover = box("Mover", Vec3(0, 0, 0), Vec3(1, 1, 1));
  for (int i = 0; i < 8; ++i) {
    mover.transform().setPosition(Vec3(i % 2 ? 0.1f : -0.1f, 0, 0));
    steps();
    const float x = mover.transform().position().x;
    const auto hit = physics.raycast(Ray{Vec3(x + 0.45f, 5, 0), Vec3(0, -1, 0)});
    ASSERT_TRUE(hit) << i;
    EXPECT_EQ(hit->gameObject, &mover);
    EXPECT_FALSE(physics.raycast(Ray{Vec3(x + 0.55f, 5, 0), Vec3(0, -1, 0)})) << i;
  }
}

// A body held by a joint to a kinematic one sleeps in the simulation instead of leaving it; a
// moving collider still meets it there.
TEST_F(PhysicsFixture, MovingStaticMeetsABodyAsleepInTheSimulation) {
  GameObject& mover = box("Mover", Vec3(-4.03f, 0, 0), Vec3(1, 1, 1));
  Rigidbody& holder = ball("Holder", Vec3(0, 3, 0), 0.1f, false);
  holder.setKinematic(true);
  Rigidbody& probe = ball("Probe", Vec3(0, 0, 0), kProbeRadius, false);
  test::need<Collider>(probe.gameObject()).setTrigger(true);
  auto& hinge = probe.gameObject().addComponent<HingeJoint>();
  hinge.setConnectedBody(&holder);
  auto& heard = probe.gameObject().addComponent<StartLog>();
  seconds(3, 0.02);
  ASSERT_TRUE(probe.isSleeping());
  int heardAt = -1;
  for (int step = 0; step < 60 && heardAt < 0; ++step) {
    mover.transform().translate(Vec3(0.07f, 0, 0));
    steps();
    if (!heard.starts.empty()) heardAt = step;
  }
  // -4.03 + 0.07 * 47 = -0.74: the first step within half + radius of the probe.
  EXPECT_EQ(heardAt, 46);
}

// Many capsules walk and jump about (enough to be synced side by side) while trigger darts fly
// through them; the trigger starts and ray hits, in order.
std::vector<std::string> crowdRun(int threads) {
  World world;
  world.provide(std::make_shared<WorkerPool>(threads));
  world.addScene("Test", [](World&) {});
  world.start();
  PhysicsWorld& physics = world.addSystem<PhysicsWorld>();
  std::vector<GameObject*> walkers;
  // Some walk in a squad that moves them as one: their poses are read through the parent.
  GameObject& squad = world.createObject("Squad");
  for (int i = 0; i < 400; ++i) {
    GameObject& o = world.createObject("Walker " + std::to_string(i), i % 10 ? nullptr : &squad);
    o.transform().setPosition(Vec3(float(i % 20) * 1.2f, 0, float(i / 20) * 1.2f));
    o.addComponent<CapsuleCollider>(0.4f, 1.8f, CapsuleCollider::Axis::Y, Vec3(0, 0.9f, 0));
    walkers.push_back(&o);
  }
  std::vector<std::string> out;
  for (int i = 0; i < 12; ++i) {
    GameObject& o = world.createObject("Dart " + std::to_string(i));
    o.transform().setPosition(Vec3(-3, 0.5f + 0.1f * float(i), 1.2f * float(i) + 0.3f));
    o.addComponent<SphereCollider>(0.1f).setTrigger(true);
    auto& rb = o.addComponent<Rigidbody>(0.1f);
    rb.setUseGravity(false);
    rb.setVelocity(Vec3(6 + 0.5f * float(i), 0, 0));
    o.addComponent<StartLog>();
  }
  for (int step = 0; step < 150; ++step) {
    squad.transform().translate(Vec3(0.03f, 0, 0));
    for (size_t i = 0; i < walkers.size(); ++i) {
      Transform& t = walkers[i]->transform();
      if ((step + i) % 37 == 0)
        t.translate(Vec3(i % 2 ? 3.0f : -3.0f, 0, 0));  // a jump far out of its room
      else
        t.translate(Vec3(0.02f * std::sin(0.1f * float(step + i)), 0, 0.06f));
      t.setRotation(quatFromEuler(Vec3(0, float(step * 3 + i), 0)));
    }
    world.frame(0.02);
    if (step % 10 == 0)
      for (size_t i = 0; i < walkers.size(); i += 23) {
        const Vec3 at = walkers[i]->transform().position();
        const auto hit = physics.raycast(Ray{at + Vec3(0, 5, 0), Vec3(0, -1, 0)});
        EXPECT_TRUE(hit && hit->gameObject == walkers[i]) << walkers[i]->name() << " step " << step;
        if (hit) {
          EXPECT_NEAR(hit->point.y, at.y + 1.8f, 1e-4f) << walkers[i]->name();
        }
      }
  }
  for (StartLog* log : world.findObjectsOfType<StartLog>())
    for (const std::string& s : log->starts) out.push_back(log->gameObject().name() + " < " + s);
  return out;
}

TEST(MovingStatics, SameContactsOnEveryPool) {
  const std::vector<std::string> one = crowdRun(1);
  EXPECT_GT(one.size(), 12u) << "the darts meet walkers";
  EXPECT_EQ(crowdRun(4), one);
}

}  // namespace
}  // namespace bs
