// Archers' shots and launch forces, arrows' contacts and lifetimes, and effect lifetimes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "support/components.h"
#include "units/archer.h"
#include "units/arrow.h"
#include "units/delete_particles.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Checks shots by putting an archer's attack animation at a chosen time and stepping the world,
// and checks flights by placing arrows directly with an owner and a velocity. The order of the
// steps matters for shots: one step for set-up, then the attack flag and animation time, one step
// for the shot and launch, and one more before the launch force shows as velocity. The arrow
// template has no gravity, so speeds and straight flights can be worked out by hand. Arrows are
// counted by name among the root objects, so one that sticks to something drops out of arrows().
class RangedTest : public UnitsFixture {
 protected:
  RangedTest() {
    arrowTemplate = &world.createTemplate("Arrow");
    buildArrow(*arrowTemplate, 1.0f);
    need<Rigidbody>(arrowTemplate).setUseGravity(false);
  }

  // An archer whose Unit stands still (disabled), so the test sets its target and attack state.
  GameObject& archer(Vec3 position = Vec3(0), float yaw = 0) {
    UnitBlueprint b;
    b.archer = true;
    b.arrow = arrowTemplate->handle();
    b.stoppingDistance = 20;
    GameObject& a = unit("Archer", "Knight", position, b);
    a.transform().setEulerAngles(Vec3(0, yaw, 0));
    unitOf(a).setEnabled(false);
    return a;
  }
  static Animator& animatorOf(GameObject& o) { return need<Animator>(o); }
  std::vector<GameObject*> arrows() {
    std::vector<GameObject*> out;
    for (GameObject* r : world.roots())
      if (r->name() == "Arrow(Clone)") out.push_back(r);
    return out;
  }

  GameObject* arrowTemplate = nullptr;
};

TEST_F(RangedTest, ACopiedArcherTemplateShootsFromItsOwnSpawner) {
  GameObject& templ = world.createTemplate("Archer template");
  UnitBlueprint b;
  b.archer = true;
  b.arrow = arrowTemplate->handle();
  buildUnit(templ, b);
  GameObject& copy = world.instantiate(templ, Vec3(4, 0, 0), Quat(1, 0, 0, 0));
  const Archer& a = need<Archer>(copy);
  // The spawner and hand arrow references must point into the copy, not back into the template;
  // the arrow template lies outside the copied tree, so that reference stays as it was.
  EXPECT_EQ(a.arrowSpawner.get(), copy.findChild("ArrowSpawner"));
  EXPECT_EQ(a.animationArrow.get(), copy.findChild("HandArrow"));
  EXPECT_EQ(a.arrow.get(), arrowTemplate);
}

// expectedLocal is a force with y up and z forward. The upward part changes by 45 for each unit of
// height: 120 + 45 * 2 = 210 and 120 - 45 * 2 = 30, while the forward part stays 550 at this
// distance.
struct LaunchCase {
  const char* label;
  float height;  // of the target relative to the archer, 10 away in 3D
  Vec3 expectedLocal;
};

TEST_F(RangedTest, LaunchForceFollowsDistanceAndHeightInTheArchersAxes) {
  const LaunchCase cases[] = {
      {"level target", 0, {0, 120, 550}},
      {"2 lower", -2, {0, 30, 550}},
      {"2 higher", 2, {0, 210, 550}},
  };
  for (float yaw : {0.0f, 90.0f}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " yaw " + std::to_string(yaw));
      clearWorld();
      GameObject& a = archer(Vec3(0), yaw);
      // The forward leg shrinks as the height grows so that the distance stays 10: for a height of
      // 2 it is sqrt(96), about 9.8.
      const Vec3 toTarget =
          a.transform().rotation() * Vec3(0, c.height, std::sqrt(100 - c.height * c.height));
      GameObject& target = unit("Target", "Enemy", toTarget);
      unitOf(a).currentTarget = target.handle();
      step();  // set-up
      animatorOf(a).setBool("Attacking", true);
      animatorOf(a).play("Attack", 0.96f);
      step();  // shot and launch
      ASSERT_EQ(arrows().size(), 1u);
      Archer& archerBehaviour = need<Archer>(a);
      // With a target set, the launch happens in the frame of the shot, which clears the flag.
      EXPECT_FALSE(archerBehaviour.addArrowForce);
      EXPECT_NEAR(archerBehaviour.shootingForce, 10, 1e-4f);
      step();  // the force acts over the next physics step: Δv = F·dt/m with m = 1
      // For the level target 550 * 0.02 gives 11 forward and 120 * 0.02 gives 2.4 up, turned by
      // the archer's yaw.
      const Vec3 expected = a.transform().rotation() * c.expectedLocal * float(kStep);
      const Vec3 v = need<Rigidbody>(arrows()[0]).velocity();
      EXPECT_NEAR(v.x, expected.x, 1e-2f);
      EXPECT_NEAR(v.y, expected.y, 1e-2f);
      EXPECT_NEAR(v.z, expected.z, 1e-2f);
    }
  }
}

// The hand arrow is still hidden at 0.25, shown at 0.50 and 0.94, and hidden again at 0.95, where
// a shot comes if the unit is attacking. normalizedTime counts whole cycles too: 2.97 is 0.97 into
// the third cycle, past the same mark.
struct CycleCase {
  float normalizedTime;
  bool attacking;
  bool handShown;
  bool shot;
};

TEST_F(RangedTest, HandArrowFollowsTheDrawWindowAndShotsComeAtTheCycleEnd) {
  const CycleCase cases[] = {
      {0.20f, false, false, false}, {0.25f, false, false, false}, {0.50f, false, true, false},
      {0.94f, false, true, false},  {0.95f, false, false, false}, {0.97f, false, false, false},
      {0.94f, true, true, false},   {0.95f, true, false, true},   {2.97f, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "time " << c.normalizedTime << " attacking " << c.attacking);
    clearWorld();
    GameObject& a = archer();
    step();
    animatorOf(a).setBool("Attacking", c.attacking);
    animatorOf(a).play("Attack", c.normalizedTime);
    step();
    EXPECT_EQ(a.findChild("HandArrow")->activeSelf(), c.handShown);
    EXPECT_EQ(arrows().size(), c.shot ? 1u : 0u);
    if (c.shot) {
      EXPECT_EQ(need<Arrow>(arrows()[0]).arrowOwner, a.handle());
      EXPECT_EQ(need<Archer>(a).newArrow, arrows()[0]->handle());
      // No target: the launch waits, the arrow stays where it was made.
      EXPECT_TRUE(need<Archer>(a).addArrowForce);
      EXPECT_EQ(arrows()[0]->transform().position(),
                a.findChild("ArrowSpawner")->transform().position());
    }
  }
}

TEST_F(RangedTest, AnArrowKeepsItsSideWhenItsArcherIsGoneBeforeTheArrowsSetUp) {
  GameObject& a = archer();
  step();
  const uint64_t shotBefore = ArrowCount::of(world).shot;
  animatorOf(a).setBool("Attacking", true);
  animatorOf(a).play("Attack", 0.96f);
  world.destroy(a);  // at the end of the frame of the shot, before the arrow's set-up
  step();
  ASSERT_EQ(arrows().size(), 1u);
  GameObject& arrow = *arrows()[0];
  step();
  ASSERT_FALSE(need<Arrow>(arrow).arrowOwner);
  // The owner handle is empty by now, so the side must have been stored as a tag while the archer
  // still existed.
  EXPECT_EQ(need<Arrow>(arrow).archerTag, "Knight");
  EXPECT_EQ(ArrowCount::of(world).shot, shotBefore + 1);
  // It still passes through the archer's own side.
  GameObject& knight = world.createObject("Knight");
  knight.setTag("Knight");
  // The box is put right over the arrow, so they touch in the next steps; an arrow that took it
  // for a foe would become its child.
  knight.transform().setPosition(arrow.transform().position());
  knight.addComponent<BoxCollider>(Vec3(1));
  step(2);
  EXPECT_EQ(arrow.parent(), nullptr);
}

TEST_F(RangedTest, AtMostOneShotPerHalfSecond) {
  GameObject& a = archer();
  step();
  animatorOf(a).setBool("Attacking", true);
  std::vector<double> shotTimes;
  size_t seen = 0;
  for (int i = 0; i < 50; ++i) {
    // Putting the animation back past the shot mark in each frame leaves the half-second gap to
    // hold shots back. In 50 steps, 1 s, shots fit near the start and 0.5 s later, and a third
    // would come after the loop.
    animatorOf(a).play("Attack", 0.96f);
    step();
    // Arrows live 5 s, so none expires within the loop and a larger count means a new shot.
    const size_t now = arrows().size();
    if (now > seen) shotTimes.push_back(world.time().time);
    seen = now;
  }
  ASSERT_EQ(shotTimes.size(), 2u);
  EXPECT_GE(shotTimes[1] - shotTimes[0], 0.5 - 1e-9);
  EXPECT_LE(shotTimes[1] - shotTimes[0], 0.5 + 2 * kStep);
}

// Sticks means the arrow lives on as a kinematic child of what it hit, Passes that it flies on as
// a root object, and Destroyed that its handle goes empty.
struct ContactCase {
  const char* label;
  const char* archerTag;
  const char* otherTag;
  enum { Sticks, Passes, Destroyed } outcome;
};

TEST_F(RangedTest, ArrowsStickInTheOtherSidePassTheirOwnAndVanishOnTheGround) {
  const ContactCase cases[] = {
      {"player arrow into an enemy", "Knight", "Enemy", ContactCase::Sticks},
      {"enemy arrow into a knight", "Enemy", "Knight", ContactCase::Sticks},
      {"player arrow past a knight", "Knight", "Knight", ContactCase::Passes},
      {"past scenery", "Knight", "Untagged", ContactCase::Passes},
      {"into the ground", "Knight", "Battle ground", ContactCase::Destroyed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    GameObject& owner = world.createObject("Owner");
    owner.setTag(c.archerTag);
    GameObject& other = world.createObject("Other");
    other.setTag(c.otherTag);
    other.transform().setPosition(Vec3(0, 1, 3));
    other.addComponent<BoxCollider>(Vec3(1));
    GameObject& arrow = world.instantiate(*arrowTemplate, Vec3(0, 1, 0), Quat(1, 0, 0, 0));
    need<Arrow>(arrow).arrowOwner = owner.handle();
    need<Rigidbody>(arrow).setVelocity(Vec3(0, 0, 10));
    const Handle h = arrow.handle();
    for (int i = 0; i < 30; ++i) step();  // 0.6 s: 6 m of flight if nothing stops it
    switch (c.outcome) {
      case ContactCase::Sticks: {
        ASSERT_TRUE(h);
        EXPECT_EQ(arrow.parent(), &other);
        Rigidbody& body = need<Rigidbody>(arrow);
        EXPECT_TRUE(body.isKinematic());
        EXPECT_EQ(body.velocity(), Vec3(0));
        const Vec3 before = arrow.transform().position();
        EXPECT_LT(before.z, 3);
        other.transform().translate(Vec3(5, 0, 0));
        step();
        EXPECT_NEAR(arrow.transform().position().x, before.x + 5, 1e-4f);
        break;
      }
      case ContactCase::Passes:
        ASSERT_TRUE(h);
        EXPECT_EQ(arrow.parent(), nullptr);
        EXPECT_GT(arrow.transform().position().z, 5);
        break;
      case ContactCase::Destroyed:
        EXPECT_FALSE(h);
        break;
    }
  }
}

TEST_F(RangedTest, ArrowsAndEffectsRemoveThemselvesAfterTheirLifetime) {
  struct Case {
    const char* label;
    float lifetime;  // < 0: a flying arrow
    double expectedSeconds;
  };
  const Case cases[] = {
      {"arrow", -1, 5.0},
      {"effect with the default lifetime", 0, 1.0},
      {"effect with 0.3 s", 0.3f, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    GameObject* o = nullptr;
    if (c.lifetime < 0) {
      o = &world.instantiate(*arrowTemplate, Vec3(0, 50, 0), Quat(1, 0, 0, 0));
    } else {
      o = &world.createObject("Sparks");
      auto& d = o->addComponent<DeleteParticles>();
      if (c.lifetime > 0) d.lifetime = c.lifetime;
    }
    const Handle h = o->handle();
    // The wait stops about one step early to see the object still there, then three more steps
    // must remove it. For 0.3 s the wait ends at 0.28 s, and by 0.34 s the object must be gone.
    const double born = world.time().time;
    while (world.time().time - born < c.expectedSeconds - 1.5 * kStep) step();
    EXPECT_TRUE(h);
    step(3);
    EXPECT_FALSE(h);
  }
}

}  // namespace
}  // namespace bs::test
