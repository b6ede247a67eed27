// Reach, continuous damage, audio switching, death into a ragdoll and the health bar.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"
#include "support/components.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Places one or two units in a world, advances it by physics steps or whole frames, and reads back
// lives, animator flags, audio clips, navigation and the health bar. The fixture creates the audio
// clips and the ragdoll template first, because every blueprint from fighter() refers to them.
// Tests that loop over cases clear the world between them and then build new fighters, so clips
// and template have to survive the clearing.
class CombatTest : public UnitsFixture {
 protected:
  CombatTest() {
    attackClip = AudioClips::of(world).add("attack", 1);
    runClip = AudioClips::of(world).add("run", 1);
    ragdollTemplate = &world.createTemplate("Ragdoll");
  }
  // Lives are left at the blueprint's default, which the tests take to be 100. With a damage of 0
  // the unit still acts as an opponent but drains nothing, so the numbers come from one side only.
  UnitBlueprint fighter(float damage = 10) {
    UnitBlueprint b;
    b.damage = damage;
    b.stoppingDistance = 1.5f;
    b.attackAudio = attackClip;
    b.runAudio = runClip;
    b.ragdoll = ragdollTemplate->handle();
    return b;
  }
  static bool attacking(GameObject& o) { return need<Animator>(o).getBool("Attacking"); }
  // Looks only at top-level objects bearing the clone's name, so the template, named plain
  // "Ragdoll", is not counted.
  size_t ragdolls() {
    size_t n = 0;
    for (GameObject* r : world.roots()) n += r->name() == "Ragdoll(Clone)";
    return n;
  }

  AudioClipPtr attackClip, runClip;
  GameObject* ragdollTemplate = nullptr;
};

struct ReachCase {
  const char* label;
  float distance;
  bool attacks;
};

TEST_F(CombatTest, AttacksAtExactlyTheStoppingDistanceAndNotBeyond) {
  // nextafter gives the smallest float above 1.5, so the comparison with the stopping distance
  // must include equality and allow no slack beyond it.
  const ReachCase cases[] = {
      {"inside", 1.0f, true},
      {"exactly at the stopping distance", 1.5f, true},
      {"just beyond", std::nextafter(1.5f, 2.0f), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    GameObject& k = unit("K", "Knight", Vec3(0), fighter());
    GameObject& e = unit("E", "Enemy", Vec3(c.distance, 0, 0), fighter(0));
    step();
    EXPECT_EQ(attacking(k), c.attacks);
    // A single step must cover set-up, finding the target and the first drain of lives.
    EXPECT_EQ(unitOf(e).lives < 100, c.attacks);
    EXPECT_EQ(need<AudioSource>(k).clip, c.attacks ? attackClip : runClip);
    if (c.attacks) {
      // Turned about the vertical axis only, towards the target.
      EXPECT_NEAR(k.transform().forward().x, 1.0f, 1e-5f);
      EXPECT_NEAR(k.transform().forward().y, 0.0f, 1e-5f);
    }
  }
}

TEST_F(CombatTest, DamageIsDrainedContinuouslyAtDamageTimesStep) {
  GameObject& k = unit("K", "Knight", Vec3(0), fighter(10));
  GameObject& e = unit("E", "Enemy", Vec3(1, 0, 0), fighter(0));
  float expected = 100;
  for (int i = 0; i < 25; ++i) {
    step();
    // Subtracted step by step in float, as the unit does, so that rounding builds up in the same
    // way; one product over all the steps could round differently.
    expected -= 10 * static_cast<float>(kStep);
    ASSERT_FLOAT_EQ(unitOf(e).lives, expected) << "step " << i;
  }
  // Several physics steps in one frame each drain their share.
  frames(1, 4 * kStep);
  EXPECT_NEAR(unitOf(e).lives, expected - 4 * 10 * static_cast<float>(kStep), 1e-4f);
  EXPECT_EQ(unitOf(k).lives, 100);
}

TEST_F(CombatTest, AGameSecondInReachCostsTheAttackersDamageAtAnyFrameLengthAndSpeed) {
  // Long frames need more physics steps than a frame may run; the game clock then advances
  // only by the steps that ran, so damage per game second stays the attacker's damage.
  const struct {
    double frame;
    float speed;
  } cases[] = {{1.0 / 60, 1}, {1.0 / 60, 2}, {0.1, 1},     {0.1, 2},
               {0.2, 1},      {0.2, 2},      {1.0 / 3, 1}, {1.0 / 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " s at speed " << c.speed);
    clearWorld();
    unit("K", "Knight", Vec3(0), fighter(10));
    GameObject& e = unit("E", "Enemy", Vec3(1, 0, 0), fighter(0));
    step();  // set-up and the first step of reach
    world.setTimeScale(c.speed);
    const float before = unitOf(e).lives;
    const double began = world.time().time;
    const double stepsBegan = world.time().fixedTime;
    while (world.time().time - began < 1 - 1e-9) frames(1, c.frame);
    // Back to normal speed before the next case, whose set-up step runs ahead of its own
    // setTimeScale().
    world.setTimeScale(1);
    const double elapsed = world.time().time - began;
    // The game clock and the physics clock must advance by the same amount, or damage per game
    // second would depend on frame length.
    EXPECT_NEAR(world.time().fixedTime - stepsBegan, elapsed, 1e-6);
    // The loop ends only after a whole frame, so it can run past one second; up to eight steps of
    // overshoot are accepted.
    EXPECT_LE(elapsed, 1 + 8 * kStep);
    // Scaled by the time that really passed: if 1.04 game seconds went by, 10.4 lives must be
    // gone.
    EXPECT_NEAR(before - unitOf(e).lives, 10 * elapsed, 1e-3);
  }
}

TEST_F(CombatTest, LeavingReachStopsTheAttackAndSwitchesToTheRunClip) {
  GameObject& k = unit("K", "Knight", Vec3(0), fighter());
  GameObject& e = unit("E", "Enemy", Vec3(1, 0, 0), fighter(0));
  step();
  ASSERT_TRUE(attacking(k));
  AudioSource& source = need<AudioSource>(k);
  EXPECT_EQ(source.clip, attackClip);
  EXPECT_TRUE(source.isPlaying());
  // Just 0.1 outside the reach of 1.5, so a single step is enough to end the attack.
  e.transform().setPosition(Vec3(1.6f, 0, 0));
  step();
  EXPECT_FALSE(attacking(k));
  EXPECT_EQ(source.clip, runClip);
  // The pursuit resumes towards the target's current position with the unit's own reach.
  NavMeshAgent& agent = need<NavMeshAgent>(k);
  EXPECT_FALSE(agent.isStopped());
  // The destination is the target's own position; the agent's stopping distance, not a nearer
  // point, is what halts the unit short of it.
  EXPECT_EQ(agent.destination(), Vec3(1.6f, 0, 0));
  EXPECT_EQ(agent.stoppingDistance(), 1.5f);
}

TEST_F(CombatTest, AFrozenUnitSetsUpAtItsRelease) {
  GameObject& k = unit("K", "Knight", Vec3(0), fighter());
  Unit& u = unitOf(k);
  // Disabled before its first step, so set-up has not run and startLives stays 0 through the three
  // steps below.
  u.setEnabled(false);
  u.lives = 80;  // whatever the unit holds when it is released is its maximum
  step(3);
  EXPECT_EQ(u.startLives, 0);
  u.setEnabled(true);
  // Shown by hand so that finding it hidden afterwards proves that set-up did it.
  k.findChild("Health")->setActive(true);
  step();
  EXPECT_EQ(u.startLives, 80);
  EXPECT_EQ(u.defaultStoppingDistance, 1.5f);
  EXPECT_FALSE(k.findChild("Health")->activeSelf());
  EXPECT_EQ(need<Slider>(k.findChild("Health")->findChild("Healthbar")).maxValue(), 80);
}

struct DeathCase {
  const char* label;
  float lives;
  bool dies;
};

TEST_F(CombatTest, DiesBelowOneOnceIntoARagdollAndIsGoneByTheEndOfTheFrame) {
  // The limit is 1, not 0: a unit with 0.999 lives left dies although its lives are still
  // positive.
  const DeathCase cases[] = {
      {"exactly 1 lives on", 1.0f, false},
      {"just below 1", 0.999f, true},
      {"0.5 from the template", 0.5f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    UnitBlueprint b = fighter();
    b.lives = c.lives;
    GameObject& k = unit("K", "Knight", Vec3(3, 0, 4), b);
    k.transform().setEulerAngles(Vec3(0, 30, 0));
    // The unit may be destroyed during the frame, so its survival is read through a handle and `k`
    // is not used after that.
    const Handle h = k.handle();
    // Far outside the reach of 1.5, so a death here comes from the low lives alone and not from an
    // attack.
    GameObject& e = unit("E", "Enemy", Vec3(40, 0, 0), fighter());
    // Three physics steps in one frame: the dying routine starts once.
    frames(1, 3 * kStep);
    EXPECT_EQ(static_cast<bool>(h), !c.dies);
    if (!c.dies) {
      EXPECT_EQ(targetName(e), "K");
    }
    EXPECT_EQ(ragdolls(), c.dies ? 1u : 0u);
    if (c.dies) {
      GameObject* body = nullptr;
      for (GameObject* r : world.roots())
        if (r->name() == "Ragdoll(Clone)") body = r;
      ASSERT_NE(body, nullptr);
      // The ragdoll is a root object, so it does not vanish along with the unit it replaces.
      EXPECT_EQ(body->parent(), nullptr);
      EXPECT_EQ(body->transform().position(), Vec3(3, 0, 4));
      EXPECT_NEAR(body->transform().eulerAngles().y, 30, 1e-3f);
      EXPECT_FALSE(unitOf(e).currentTarget);  // the enemy's target reads as empty
      step(2);
      EXPECT_EQ(ragdolls(), 1u);  // nothing removes it
    }
  }
}

TEST_F(CombatTest, TheHealthBarShowsOnlyOnceHurtAndFacesAwayFromTheCamera) {
  GameObject& cam = world.createObject("Camera");
  cam.setTag("MainCamera");
  cam.addComponent<Camera>();
  cam.transform().setPosition(Vec3(0, 10, -10));
  // No enemy is present, so lives change only where the test writes them.
  GameObject& k = unit("K", "Knight", Vec3(0), fighter(0));
  GameObject& healthObject = *k.findChild("Health");
  EXPECT_TRUE(healthObject.activeSelf());  // as a release leaves it
  step();
  EXPECT_FALSE(healthObject.activeSelf());
  Slider& slider = need<Slider>(healthObject.findChild("Healthbar"));
  EXPECT_EQ(slider.maxValue(), 100);
  step(3);
  EXPECT_FALSE(healthObject.activeSelf());

  unitOf(k).lives = 99;
  step();
  EXPECT_TRUE(healthObject.activeSelf());
  EXPECT_EQ(slider.value(), 99);
  // This is the direction from the bar to the camera's mirror image through the unit. With the
  // unit at the origin and the camera at (0, 10, -10), that point is (0, -10, 10).
  const Vec3 away = glm::normalize(2.0f * k.transform().position() - cam.transform().position() -
                                   healthObject.transform().position());
  // A dot product above 0.9999 allows an error of about 0.8 degrees.
  EXPECT_GT(glm::dot(healthObject.transform().forward(), away), 0.9999f);

  // Shown for good, even when the health is back at its start value's neighbourhood.
  unitOf(k).lives = 98;
  step();
  EXPECT_TRUE(healthObject.activeSelf());
  EXPECT_EQ(slider.value(), 98);
}

}  // namespace
}  // namespace bs::test
