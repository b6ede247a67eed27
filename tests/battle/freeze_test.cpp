/*
 * Checks that CharacterPlacement::disableUnit switches off a fixed set of a battle unit's parts
 * while leaving the rest alone, and that enableUnit brings them back. The fixture builds a
 * template with more parts than freezing touches, copies it into the world and hands the copy to
 * the controller, after which the tests read the state of its parts. The controller shares its
 * level record with the fixture, so the spread setting must be written before a unit is frozen.
 * Both tests run once per parameter set, with and without an Archer and with either spread
 * setting.
 */
#include <gtest/gtest.h>

#include "battle/character_placement.h"
#include "battle_fixture.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "support/components.h"
#include "units/archer.h"

namespace bs::test {
namespace {

/// A behaviour that freezing must leave alone.
class Bystander : public Behaviour {
  BS_COMPONENT(Bystander)
};

struct FreezeCase {
  // Becomes the last part of the generated test name, so it must be unique in the list and hold no
  // spaces or punctuation.
  const char* name;
  bool archer;
  bool spreadUnits;
};

class FreezeTest : public BattleFixture, public ::testing::WithParamInterface<FreezeCase> {
 protected:
  FreezeTest() {
    ground(-20, 20, -20, 20, 0);
    data = levels({EnemyArmyLevel{}});  // one empty level: set-up stays in this scene
    data->spreadUnits = GetParam().spreadUnits;
    controller = &world.createObject("CharacterPlacement").addComponent<CharacterPlacement>();
    controller->levelData = data;
  }

  // The template gets its components and children before it is instantiated, because the tests
  // look at the copy and find its children by name.
  GameObject& makeUnit() {
    GameObject& t = unitTemplate("Swordsman", "Knight");
    need<AudioSource>(t).clip = AudioClips::of(world).add("march", 2);
    need<AudioSource>(t).playOnAwake = false;
    // Starts out true, so that a false after freezing can only come from the freeze.
    t.addComponent<Animator>().setBool("Start", true);
    t.addComponent<MeshRenderer>(Mesh::find("Cube"));
    t.addComponent<Bystander>();
    if (GetParam().archer) t.addComponent<Archer>();
    GameObject& health = world.createObject("Health", &t);
    world.createObject("Healthbar", &health);
    GameObject& fx = world.createObject("Sparks", &t);
    fx.addComponent<ParticleSystem>();
    GameObject& model = world.createObject("Model", &t);
    model.addComponent<Animator>().setBool("Start", true);
    GameObject& spare = world.createObject("Spare", &t);  // inactive: freezing skips it
    spare.addComponent<Animator>().setBool("Start", true);
    spare.addComponent<ParticleSystem>();
    spare.setActive(false);
    return world.instantiate(t, Vec3(3, 0, 0), Quat(1, 0, 0, 0));
  }

  std::shared_ptr<LevelData> data;
  CharacterPlacement* controller = nullptr;
};

TEST_P(FreezeTest, FreezingSwitchesOffExactlyTheListedParts) {
  GameObject& u = makeUnit();
  Unit& unit = need<Unit>(u);
  // Set to the opposite of the expected value, so the later check passes only if disableUnit
  // writes the flag: with spreadUnits true it begins false and must end true.
  unit.spread = !GetParam().spreadUnits;
  controller->disableUnit(u);

  EXPECT_FALSE(need<NavMeshAgent>(u).enabled());
  EXPECT_FALSE(unit.enabled());
  EXPECT_EQ(unit.spread, GetParam().spreadUnits);
  EXPECT_FALSE(need<Collider>(u).enabled());
  if (Archer* a = u.getComponent<Archer>()) {
    EXPECT_FALSE(a->enabled());
  }
  EXPECT_FALSE(u.findChild("Health")->activeSelf());
  EXPECT_FALSE(u.findChild("Sparks")->activeSelf());
  EXPECT_FALSE(need<Animator>(u).getBool("Start"));
  EXPECT_FALSE(need<Animator>(u.findChild("Model")).getBool("Start"));
  // Untouched: the inactive child's animator, the renderer, other behaviours, the sound, the tag.
  EXPECT_TRUE(need<Animator>(u.findChild("Spare")).getBool("Start"));
  EXPECT_TRUE(need<MeshRenderer>(u).enabled());
  EXPECT_TRUE(need<Bystander>(u).enabled());
  EXPECT_TRUE(need<AudioSource>(u).enabled());
  EXPECT_FALSE(need<AudioSource>(u).isPlaying());
  EXPECT_TRUE(u.activeSelf());
  EXPECT_EQ(world.countWithTag("Knight"), 1u) << "a frozen unit still counts for its side";
}

TEST_P(FreezeTest, ReleasingSwitchesEverythingBackAndSounds) {
  GameObject& u = makeUnit();
  controller->disableUnit(u);
  // Lets frames pass while the unit is frozen; its health object must still be active right after
  // the release and hidden one frame later.
  frames(3);
  controller->enableUnit(u);

  EXPECT_TRUE(need<NavMeshAgent>(u).enabled());
  EXPECT_TRUE(need<Unit>(u).enabled());
  EXPECT_TRUE(need<Collider>(u).enabled());
  EXPECT_TRUE(need<AudioSource>(u).isPlaying());
  if (Archer* a = u.getComponent<Archer>()) {
    EXPECT_TRUE(a->enabled());
  }
  EXPECT_TRUE(u.findChild("Health")->activeSelf());
  EXPECT_TRUE(u.findChild("Sparks")->activeSelf());
  // Release reaches further than freezing: this child was inactive before the freeze, yet its
  // particle system gets it activated.
  EXPECT_TRUE(u.findChild("Spare")->activeSelf()) << "every particle object comes on";
  EXPECT_TRUE(need<Animator>(u).getBool("Start"));
  EXPECT_TRUE(need<Animator>(u.findChild("Model")).getBool("Start"));
  EXPECT_TRUE(need<Animator>(u.findChild("Spare")).getBool("Start"));

  // The unit's own set-up comes after the release and hides the bar until it is hurt.
  frames(1);
  EXPECT_FALSE(u.findChild("Health")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Units, FreezeTest,
                         ::testing::Values(FreezeCase{"Melee", false, false},
                                           FreezeCase{"MeleeSpread", false, true},
                                           FreezeCase{"Archer", true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace bs::test
