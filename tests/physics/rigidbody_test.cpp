// Rigid bodies: forces, gravity, kinematic following, sleeping and removal.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "support/components.h"

namespace bs {
namespace {

using test::PhysicsFixture;

// Puts bodies into small scenes, steps the world and compares velocity, position, sleep state and
// physics counts with values worked out by hand. Tests of forces run a counted number of steps of
// 0.02 s, so a force on a known mass gives an exact change of speed, while tests of resting bodies
// run for seconds to let them settle. Those about waking or disturbing a sleeper start from the
// shared sleeping crate. The last test builds its own world, because there the physics system has
// to arrive after the objects.
class Bodies : public PhysicsFixture {
 protected:
  /// A 1 m crate resting asleep on a ground of `groundSize` metres.
  Rigidbody& sleepingCrate(float groundSize) {
    box("Ground", Vec3(0, -0.5f, 0), Vec3(groundSize, 1, groundSize));
    auto& rb = box("Crate", Vec3(0, 1, 0), Vec3(1, 1, 1)).addComponent<Rigidbody>();
    // The crate drops half a metre in about 0.3 s; the rest of the time lets it settle and fall
    // asleep.
    seconds(4, 0.02);
    // An EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; a
    // caller goes on even if the crate is awake.
    EXPECT_TRUE(rb.isSleeping());
    return rb;
  }
};

void expectVec(const Vec3& actual, const Vec3& expected, float eps = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

struct RelativeForceCase {
  const char* name;
  Vec3 euler;
  Vec3 scale;
};

class RelativeForce : public PhysicsFixture,
                      public testing::WithParamInterface<RelativeForceCase> {};

// An arrow's launch: (0, 120, 550) in the shooter's axes, applied once as an ordinary force.
TEST_P(RelativeForce, ActsOverOneStepInTheObjectsAxes) {
  Rigidbody& arrow = ball("Arrow", Vec3(0, 5, 0), 0.05f, false);
  Transform& t = arrow.gameObject().transform();
  t.setEulerAngles(GetParam().euler);
  // The scale must not leak into the force: the expected value below uses the rotation alone.
  t.setLocalScale(GetParam().scale);
  arrow.addRelativeForce(Vec3(0, 120, 550));
  // The ball weighs 1 kg, so one step of 0.02 s turns the force into a velocity; unrotated that is
  // (0, 2.4, 11) m/s.
  const Vec3 expected = quatFromEuler(GetParam().euler) * Vec3(0, 120, 550) * 0.02f;
  steps(1);
  expectVec(arrow.velocity(), expected);
  steps(3);  // the force does not linger
  expectVec(arrow.velocity(), expected);
  // Four steps make 0.08 s of flight at constant speed, so the unrotated arrow ends near (0, 5.19,
  // 0.88).
  expectVec(t.position(), Vec3(0, 5, 0) + expected * 0.08f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Facings, RelativeForce,
                         testing::Values(RelativeForceCase{"Unrotated", Vec3(0), Vec3(1)},
                                         RelativeForceCase{"FacingRight", Vec3(0, 90, 0), Vec3(1)},
                                         RelativeForceCase{"FacingBack", Vec3(0, 180, 0), Vec3(1)},
                                         RelativeForceCase{"Tilted", Vec3(30, -60, 10), Vec3(1)},
                                         RelativeForceCase{"ScaledUp", Vec3(0, 45, 0),
                                                           Vec3(3, 0.5f, 2)}),
                         [](const auto& param) { return std::string(param.param.name); });

struct ModeCase {
  ForceMode mode;
  Vec3 expectedVelocity;  // after one step, 2 kg, input (10, 0, 0)
};

TEST_F(Bodies, ForceModesChangeVelocityAsDocumented) {
  // Force is scaled by the step and divided by the mass, acceleration only scaled by the step,
  // impulse only divided by the mass, and a velocity change is taken as it is: 0.1, 0.2, 5 and 10
  // m/s.
  const ModeCase cases[] = {
      {ForceMode::Force, Vec3(10 * 0.02f / 2, 0, 0)},
      {ForceMode::Acceleration, Vec3(10 * 0.02f, 0, 0)},
      {ForceMode::Impulse, Vec3(5, 0, 0)},
      {ForceMode::VelocityChange, Vec3(10, 0, 0)},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Rigidbody& rb = ball("Body", Vec3(0, 0, 0), 0.5f, false);
    rb.setMass(2);
    rb.addForce(Vec3(10, 0, 0), c.mode);
    steps(1);
    expectVec(rb.velocity(), c.expectedVelocity);
    // The next case puts its body at the same spot, so this one has to be gone, with a step to
    // take that in, or the two would overlap.
    world.destroy(rb.gameObject());
    steps(1);
  }
}

TEST_F(Bodies, ForceOnABodyNotYetSimulatedWaitsForItsFirstStep) {
  GameObject& o = world.createObject("Late");
  // Switched off before the body is added, so the force below is given while the body is out of
  // the simulation.
  o.setActive(false);
  o.addComponent<SphereCollider>(0.2f);
  auto& rb = o.addComponent<Rigidbody>(1.0f);
  rb.setUseGravity(false);
  rb.addForce(Vec3(0, 0, 100));
  // These steps must neither use up the waiting force nor drop it.
  steps(2);
  o.setActive(true);
  steps(1);
  // 100 N on 1 kg for one step of 0.02 s gives 2 m/s.
  expectVec(rb.velocity(), Vec3(0, 0, 2));
}

TEST_F(Bodies, GravityPullsAndTheBodyMovesItsObject) {
  Rigidbody& rb = ball("Stone", Vec3(0, 50, 0));
  steps(50);
  EXPECT_NEAR(rb.velocity().y, -9.81f, 0.05f);
  // One second of falling covers about 4.9 m; the tolerance leaves room for the error of moving in
  // discrete steps.
  EXPECT_NEAR(rb.gameObject().transform().position().y, 50 - 0.5f * 9.81f, 0.2f);
  Rigidbody& floating = ball("Balloon", Vec3(5, 50, 0), 0.25f, false);
  steps(10);
  // Compared exactly: without gravity the body must not drift at all.
  EXPECT_EQ(floating.gameObject().transform().position(), Vec3(5, 50, 0));
}

TEST_F(Bodies, DragSlowsAsConfigured) {
  Rigidbody& rb = ball("Puck", Vec3(0, 0, 0), 0.25f, false);
  rb.setDrag(2);
  rb.setVelocity(Vec3(10, 0, 0));
  steps(1);
  // Drag divides the speed, 10 / 1.04 = 9.615. Multiplying by 1 - 0.04 would give 9.6, which this
  // tolerance tells apart.
  EXPECT_NEAR(rb.velocity().x, 10 / (1 + 2 * 0.02f), 1e-3);
}

TEST_F(Bodies, KinematicChildFollowsItsMovingParent) {
  GameObject& cart = world.createObject("Cart");
  GameObject& rider = box("Rider", Vec3(0, 1, 0), Vec3(1, 1, 1), &cart);
  auto& rb = rider.addComponent<Rigidbody>();
  rb.setKinematic(true);
  // Stands in the rider's path, which runs from x 0 to 8 at the same height.
  Rigidbody& ballBody = ball("Ball", Vec3(3, 1, 0), 0.25f, false);
  for (int i = 0; i < 100; ++i) {  // 4 m/s along +x for 2 s
    cart.transform().translate(Vec3(0.08f, 0, 0));
    steps(1);
  }
  EXPECT_NEAR(rider.transform().position().x, 8, 1e-4);
  auto hit = physics.raycast(Ray{Vec3(8, 10, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, &rb);
  // The collider must have left its starting place, not only appear at the new one.
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}));
  // It pushed the ball it ran into, and was not pushed back.
  EXPECT_GT(ballBody.gameObject().transform().position().x, 8.5f);
  // The local position stays zero, so the collision did not write a new pose into the kinematic
  // child.
  EXPECT_NEAR(rider.transform().localPosition().x, 0, 1e-5);
}

TEST_F(Bodies, ColliderAddedBeforeOrAfterTheBodyMovesWithIt) {
  box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject& a = box("ColliderFirst", Vec3(-3, 3, 0), Vec3(1, 1, 1));
  a.addComponent<Rigidbody>();
  GameObject& b = world.createObject("BodyFirst");
  b.transform().setPosition(Vec3(3, 3, 0));
  // Here the body exists before it has a shape; the collider added next must still attach to it.
  b.addComponent<Rigidbody>();
  b.addComponent<BoxCollider>(Vec3(1, 1, 1));
  seconds(3, 0.02);
  EXPECT_NEAR(a.transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
  // Without its body the collider stays behind as a static one, where the body left it.
  test::need<Rigidbody>(b).setEnabled(false);
  // No step runs after the body is switched off, so the query itself has to see the collider
  // without it.
  EXPECT_EQ(physics.raycast(Ray{Vec3(3, 10, 0), Vec3(0, -1, 0)})->gameObject, &b);
  EXPECT_EQ(physics.raycast(Ray{Vec3(3, 10, 0), Vec3(0, -1, 0)})->rigidbody, nullptr);
}

TEST_F(Bodies, SettledBodySleepsAndWakesWhenPushedOrHit) {
  Rigidbody& rb = sleepingCrate(20);
  GameObject& crate = rb.gameObject();
  EXPECT_EQ(physics.stats().awakeBodies, 0u);
  const Vec3 rest = crate.transform().position();
  EXPECT_NEAR(rest.y, 0.5f, 0.02f);
  steps(10);
  // Compared exactly, since a sleeping body must not creep.
  EXPECT_EQ(crate.transform().position(), rest);
  // Still found by rays while asleep.
  EXPECT_EQ(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)})->rigidbody, &rb);

  rb.addForce(Vec3(0, 0, 3), ForceMode::Impulse);
  // Checked before the next step: the push wakes the body at once.
  EXPECT_FALSE(rb.isSleeping());
  steps(5);
  EXPECT_GT(crate.transform().position().z, rest.z + 0.2f);
  seconds(6, 0.02);
  ASSERT_TRUE(rb.isSleeping());

  // A falling ball lands on the sleeping crate and wakes it.
  const Vec3 crateAt = crate.transform().position();
  Rigidbody& stone = ball("Stone", crateAt + Vec3(0.3f, 3, 0), 0.2f);
  // The heavy stone makes sure that its off-centre landing shifts the crate.
  stone.setMass(20);
  // The stone has 2.3 m to fall, which takes about 0.7 s, so 40 steps or 0.8 s are enough for it
  // to land.
  steps(40);
  EXPECT_NE(crate.transform().position(), crateAt);
}

TEST_F(Bodies, ResizingASleepingBodysColliderWakesItWithTheNewShape) {
  Rigidbody& rb = sleepingCrate(20);
  // With its centre still at 0.5 the larger box reaches half a metre into the ground, so it has to
  // wake and be pushed up to 1.
  test::need<BoxCollider>(rb.gameObject()).setSize(Vec3(2, 2, 2));
  EXPECT_FALSE(rb.isSleeping());
  seconds(2, 0.02);
  EXPECT_NEAR(rb.gameObject().transform().position().y, 1.0f, 0.05f) << "stands on its new size";
}

TEST_F(Bodies, TeleportingASleepingBodyMovesIt) {
  // The larger ground is needed because the crate is moved to x 10, which would be the very edge
  // of a 20 m one.
  GameObject& crate = sleepingCrate(40).gameObject();
  crate.transform().setPosition(Vec3(10, 3, 0));
  seconds(2, 0.02);
  expectVec(crate.transform().position(), Vec3(10, 0.5f, 0), 0.02f);
}

TEST_F(Bodies, DestroyingAnObjectRemovesItsBody) {
  box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  std::vector<GameObject*> crates;
  for (int i = 0; i < 4; ++i) {
    // Centres 1.01 m apart leave gaps of 1 cm between the crates, so the stack does not start out
    // overlapping.
    crates.push_back(
        &box("Crate", Vec3(0, 0.5f + 1.01f * static_cast<float>(i), 0), Vec3(1, 1, 1)));
    crates.back()->addComponent<Rigidbody>();
  }
  steps(5);
  world.destroy(*crates[0]);  // the bottom of a stack, mid-simulation
  steps(1);
  EXPECT_EQ(physics.stats().bodies, 3u);
  seconds(4, 0.02);  // the others fall and settle, then sleep
  // Bodies are removed this time after settling, and the lower remaining crate goes last, after a
  // few steps without the others.
  world.destroy(*crates[2]);
  world.destroy(*crates[3]);
  steps(2);
  world.destroy(*crates[1]);
  steps(2);
  EXPECT_EQ(physics.stats().bodies, 0u);
  EXPECT_EQ(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)})->gameObject->name(), "Ground");
}

TEST_F(Bodies, ComponentsLeavingAndComingBackKeepTheirOwnEntries) {
  box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Rigidbody& a = ball("A", Vec3(-3, 0.25f, 0));
  Rigidbody& b = ball("B", Vec3(3, 0.25f, 0));
  steps(1);
  // A's collider and body leave; C takes their places in the pools before A comes back.
  a.setEnabled(false);
  test::need<Collider>(a.gameObject()).setEnabled(false);
  Rigidbody& c = ball("C", Vec3(0, 0.25f, 3));
  // The collider returns before its body, so for a moment it stands alone and must then be joined
  // to the right body again.
  test::need<Collider>(a.gameObject()).setEnabled(true);
  a.setEnabled(true);
  steps(1);
  // Checks all three, since a mixed-up entry could show on any of them as a hit that names another
  // body.
  for (Rigidbody* rb : {&a, &b, &c}) {
    const Vec3 at = rb->gameObject().transform().position();
    const auto hit = physics.raycast(Ray{at + Vec3(0, 5, 0), Vec3(0, -1, 0)});
    ASSERT_TRUE(hit) << rb->gameObject().name();
    EXPECT_EQ(hit->rigidbody, rb) << rb->gameObject().name();
    EXPECT_EQ(test::need<Collider>(rb->gameObject()).attachedRigidbody(), rb);
  }
  EXPECT_EQ(physics.stats().bodies, 3u);
  // The ground and the three balls; an entry left over from switching off would make it more.
  EXPECT_EQ(physics.stats().colliders, 4u);
}

TEST(PhysicsAddedLate, TakesInWhatAlreadyExists) {
  World world;
  world.addScene("Test", [](World&) {});
  world.start();
  GameObject& ground = world.createObject("Ground");
  ground.transform().setPosition(Vec3(0, -0.5f, 0));
  ground.addComponent<BoxCollider>(Vec3(10, 1, 10));
  GameObject& crate = world.createObject("Crate");
  crate.transform().setPosition(Vec3(0, 3, 0));
  crate.addComponent<BoxCollider>(Vec3(1, 1, 1));
  crate.addComponent<Rigidbody>();
  // The objects already exist, so the system has to collect their colliders and bodies when it is
  // added.
  auto& physics = world.addSystem<PhysicsWorld>();
  // Three seconds, ample for the 2.5 m drop and for coming to rest.
  for (int i = 0; i < 150; ++i) world.frame(0.02);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(physics.stats().bodies, 1u);
}

}  // namespace
}  // namespace bs
