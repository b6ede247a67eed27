// Hit and fall effects: where blows and arrows land, where units fall, and their limit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "support/components.h"
#include "units/archer.h"
#include "units/arrow.h"
#include "units/battle_effects.h"
#include "units/delete_particles.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Runs units and arrows through whole frames and then counts the effect copies they leave in the
// world. The table tests go on using the fixture's two template pointers after clearWorld(), so
// templates must outlive that call. copies() looks by name among the root objects, so a copy
// parented to something else would not be counted. The tests set a blueprint, an arrow or the
// limit, step the world, and compare how many copies there are and where they lie.
class EffectsTest : public UnitsFixture {
 protected:
  EffectsTest() {
    sparks = &effect("Sparks");
    dust = &effect("Dust");
  }
  // An effect template whose copies stay, so that every copy made can be counted.
  GameObject& effect(const char* name) {
    GameObject& t = world.createTemplate(name);
    t.addComponent<ParticleSystem>();
    // Far longer than the few seconds a test runs, so a count at the end still includes the first
    // copy made; the limit test shortens it for sparks.
    t.addComponent<DeleteParticles>().lifetime = 1000;
    return t;
  }
  std::vector<GameObject*> copies(const GameObject& of) {
    std::vector<GameObject*> out;
    for (GameObject* r : world.roots())
      if (r->name() == of.name() + "(Clone)") out.push_back(r);
    return out;
  }
  void runFor(double seconds) {
    // The loop compares with a small slack, as summed steps can fall just short of the end by
    // rounding and would then cost one step too many.
    const double end = world.time().time + seconds;
    while (world.time().time < end - 1e-9) step();
  }

  GameObject* sparks = nullptr;
  GameObject* dust = nullptr;
};

// One blow per attack cycle, as the swing comes down, on the target's side facing the attacker
// at the height both bodies share; a unit without a hit effect, or whose blows are its arrows,
// leaves none.
TEST_F(EffectsTest, MeleeBlowsLeaveTheHitEffectOnTheTargetOncePerCycle) {
  const struct {
    const char* label;
    bool hitEffect;
    bool archer;
    size_t blowsIn3s;
  } cases[] = {
      {"a swordsman", true, false, 3},
      {"a unit without a hit effect", false, false, 0},
      {"an archer in reach", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    UnitBlueprint attacker;
    attacker.damage = 1;
    attacker.attackCycle = 1.0f;
    attacker.archer = c.archer;
    if (c.hitEffect) attacker.hitEffect = sparks->handle();
    UnitBlueprint victim;
    // Blows without damage cannot wear the attacker down during the run, and with no hit effect
    // set here the victim adds no copies of its own.
    victim.damage = 0;
    victim.height = 1.4f;
    victim.radius = 0.35f;
    unit("K", "Knight", Vec3(0), attacker);
    unit("E", "Enemy", Vec3(1, 0, 0), victim);
    runFor(0.7);
    EXPECT_TRUE(copies(*sparks).empty()) << "the swing has not come down yet";
    // 0.7 + 2.3 makes 3 s, three cycles of 1 s, so one blow per cycle gives three copies.
    runFor(2.3);
    const auto made = copies(*sparks);
    ASSERT_EQ(made.size(), c.blowsIn3s);
    for (const GameObject* s : made) {
      const Vec3 p = s->transform().position();
      // The victim stands at x 1 with radius 0.35 and the attacker at x 0, so the near side is at
      // 0.65; the height is 0.6 of 1.4, or 0.84.
      EXPECT_NEAR(p.x, 1 - 0.35f, 1e-4f);
      EXPECT_NEAR(p.y, 0.6f * 1.4f, 1e-4f);
      EXPECT_NEAR(p.z, 0, 1e-4f);
      // The burst flies back at the attacker and up.
      const Vec3 up = s->transform().up();
      EXPECT_LT(up.x, -0.5f);
      EXPECT_GT(up.y, 0.5f);
    }
  }
}

TEST_F(EffectsTest, AnArrowStickingIntoAUnitLeavesItsArchersHitEffectThere) {
  GameObject& arrowTemplate = world.createTemplate("Arrow");
  buildArrow(arrowTemplate, 1.0f);
  need<Rigidbody>(arrowTemplate).setUseGravity(false);
  // The archer gives its hit effect to the arrows it shoots.
  UnitBlueprint b;
  b.archer = true;
  b.arrow = arrowTemplate.handle();
  b.hitEffect = sparks->handle();
  GameObject& archer = unit("Archer", "Knight", Vec3(0, 0, -50), b);
  unitOf(archer).setEnabled(false);
  step();
  need<Animator>(archer).setBool("Attacking", true);
  Arrow* shot = nullptr;
  // The attack animation plays at its own pace until the shot; the bound of 100 steps turns a
  // missing shot into a failed assertion instead of an endless loop.
  for (int i = 0; i < 100 && !shot; ++i) {
    step();
    for (GameObject* r : world.roots())
      if (r->name() == "Arrow(Clone)") shot = r->getComponent<Arrow>();
  }
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->hitEffect.get(), sparks);

  const struct {
    const char* label;
    const char* tag;
    bool sparks;
  } cases[] = {
      {"into an enemy", "Enemy", true},
      {"past a knight", "Knight", false},
      {"into the ground", "Battle ground", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    GameObject& owner = world.createObject("Owner");
    owner.setTag("Knight");
    GameObject& other = world.createObject("Other");
    other.setTag(c.tag);
    other.transform().setPosition(Vec3(0, 1, 3));
    other.addComponent<BoxCollider>(Vec3(1));
    GameObject& arrow = world.instantiate(arrowTemplate, Vec3(0, 1, 0), Quat(1, 0, 0, 0));
    need<Arrow>(arrow).arrowOwner = owner.handle();
    need<Arrow>(arrow).hitEffect = sparks->handle();
    need<Rigidbody>(arrow).setVelocity(Vec3(0, 0, 10));
    const Handle h = arrow.handle();
    // The box's near face is at 3 - 0.5 = 2.5, which takes 0.25 s at speed 10; 30 steps of 0.02 s
    // leave time to hit it or fly on.
    for (int i = 0; i < 30; ++i) step();
    const auto made = copies(*sparks);
    ASSERT_EQ(made.size(), c.sparks ? 1u : 0u);
    if (c.sparks) {
      ASSERT_TRUE(h);
      const Vec3 at = made[0]->transform().position();
      EXPECT_NEAR(at.z, 2.5f, 0.25f) << "at the face the arrow struck";
      EXPECT_NEAR(at.y, 1, 1e-4f);
      EXPECT_EQ(made[0]->parent(), nullptr) << "the effect stays where the arrow struck";
    }
  }
}

TEST_F(EffectsTest, AFallingUnitLeavesItsFallEffectWhereItFalls) {
  for (bool withDust : {true, false}) {
    SCOPED_TRACE(withDust ? "with a fall effect" : "without one");
    clearWorld();
    UnitBlueprint b;
    if (withDust) b.fallEffect = dust->handle();
    GameObject& u = unit("Giant", "Enemy", Vec3(3, 0, 4), b);
    const Handle h = u.handle();
    step();
    unitOf(u).lives = 0;
    step(2);
    EXPECT_FALSE(h);
    const auto made = copies(*dust);
    ASSERT_EQ(made.size(), withDust ? 1u : 0u);
    if (withDust) {
      EXPECT_EQ(made[0]->transform().position(), Vec3(3, 0, 4));
      EXPECT_TRUE(made[0]->getComponentsInChildren<Collider>(true).empty());
    }
  }
}

// Big battles stay cheap: a template's copies beyond the limit are left out until older ones go.
TEST_F(EffectsTest, AtMostTheLimitOfOneTemplateLiveAtOnce) {
  BattleEffects& fx = BattleEffects::of(world);
  fx.mostLive = 2;
  // Set on the template before any copy is made, since the copies take their lifetime from it.
  need<DeleteParticles>(sparks).lifetime = 0.5f;
  EXPECT_NE(fx.spawn(world, sparks->handle(), Vec3(0)), nullptr);
  EXPECT_NE(fx.spawn(world, sparks->handle(), Vec3(0)), nullptr);
  EXPECT_EQ(fx.spawn(world, sparks->handle(), Vec3(0)), nullptr);
  EXPECT_NE(fx.spawn(world, dust->handle(), Vec3(0)), nullptr) << "each template has its own";
  // An empty handle also gives null but is not counted: skipped ends at 1, for the refused third
  // spark alone.
  EXPECT_EQ(fx.spawn(world, Handle(), Vec3(0)), nullptr);
  EXPECT_EQ(fx.live(world, sparks->handle()), 2u);
  runFor(0.6);
  EXPECT_TRUE(copies(*sparks).empty());
  EXPECT_EQ(fx.live(world, sparks->handle()), 0u);
  EXPECT_NE(fx.spawn(world, sparks->handle(), Vec3(0)), nullptr);
  // made() counts copies over the whole run and does not fall when they expire: two sparks before
  // the wait and one after give 3.
  EXPECT_EQ(fx.made(), (std::map<std::string, uint64_t>{{"Dust", 1}, {"Sparks", 3}}));
  EXPECT_EQ(fx.skipped, 1u);
}

}  // namespace
}  // namespace bs::test
