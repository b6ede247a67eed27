// Wandering inside the walk area while there is no target, and the zero point rules.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "support/components.h"
#include "units/battle_index.h"
#include "units/walk_area.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Checks how a unit without a target picks, keeps and replaces a random point to walk to, and how
// that shows on its nav agent. Each test builds a small scene, advances it with step(), then
// compares the unit's randomTarget with the agent's destination and stopping distance. A
// randomTarget of zero stands for no point, so the tests compare against Vec3(0) to tell the two
// states apart.
class WanderTest : public UnitsFixture {
 protected:
  WalkArea& walkArea(Vec3 center, Vec3 size) {
    auto& a = world.createObject("Walk area").addComponent<WalkArea>();
    a.center = center;
    a.area = size;
    return a;
  }
  // Starts far outside the 20 wide boxes around the origin that most tests use, so a few frames of
  // walking do not bring the unit near its point.
  GameObject& loner(float stoppingDistance = 5) {
    UnitBlueprint b;
    b.stoppingDistance = stoppingDistance;
    GameObject& k = unit("K", "Knight", Vec3(-50, 0, -50), b);
    return k;
  }
};

TEST_F(WanderTest, RandomPointsLieOnTheGroundInsideTheBox) {
  ground(1.0f);
  WalkArea& a = walkArea(Vec3(10, 2, 20), Vec3(16, 6, 8));
  GameObject& k = loner();
  step();
  Unit& u = unitOf(k);
  for (int i = 0; i < 200; ++i) {
    const Vec3 p = u.getRandomPosition(a);
    // The limits are the centre plus or minus half the size: x is 10 ± 8, z is 20 ± 4. The height
    // comes from the ground's top face at 1, not from the box, which spans -1 to 5.
    ASSERT_GE(p.x, 2);
    ASSERT_LE(p.x, 18);
    ASSERT_GE(p.z, 16);
    ASSERT_LE(p.z, 24);
    ASSERT_NEAR(p.y, 1.0f, 1e-2f);  // the physics engine's ray precision
  }
}

TEST_F(WanderTest, AUnitWithoutTargetHeadsForAWanderPointWithAShortStop) {
  ground();
  walkArea(Vec3(0), Vec3(20, 4, 20));
  GameObject& k = loner(5);
  step();
  Unit& u = unitOf(k);
  NavMeshAgent& agent = need<NavMeshAgent>(k);
  ASSERT_NE(u.randomTarget, Vec3(0));
  EXPECT_EQ(agent.destination(), u.randomTarget);
  EXPECT_EQ(agent.stoppingDistance(), 2.0f);
  EXPECT_FALSE(agent.isStopped());
  // The point is kept until the unit comes closer than 3 to it.
  const Vec3 kept = u.randomTarget;
  step(3);
  EXPECT_EQ(u.randomTarget, kept);
  // Exactly 3 away must still keep the point, while 2.9 away must draw a new one, which pins the
  // comparison as strict.
  k.transform().setPosition(kept + Vec3(3, 0, 0));
  step();
  EXPECT_EQ(u.randomTarget, kept);
  k.transform().setPosition(kept + Vec3(2.9f, 0, 0));
  step();
  EXPECT_NE(u.randomTarget, kept);
  // A target found restores the reach.
  unit("E", "Enemy", Vec3(-50, 0, -40));
  step();
  EXPECT_EQ(agent.stoppingDistance(), 5.0f);
}

TEST_F(WanderTest, WanderingAfterAnAttackEndsItAndNoSearchRunsWithoutEnemies) {
  ground();
  walkArea(Vec3(0), Vec3(20, 4, 20));
  UnitBlueprint b;
  b.attackAudio = AudioClips::of(world).add("attack", 1);
  b.runAudio = AudioClips::of(world).add("run", 1);
  GameObject& k = unit("K", "Knight", Vec3(-50, 0, -50), b);
  GameObject& e = unit("E", "Enemy", Vec3(-49, 0, -50));
  // Keeps the enemy's own attacks from hurting K while the fight is set up.
  unitOf(e).damage = 0;
  step();
  Animator& anim = need<Animator>(k);
  ASSERT_TRUE(anim.getBool("Attacking"));
  world.destroy(e);
  step();
  // Read one frame after the enemy is destroyed, so a search caused by its loss is already
  // counted; the next 1 + 5 frames must add none.
  const uint64_t searches = BattleIndex::of(world).stats().searches;
  step();
  EXPECT_FALSE(anim.getBool("Attacking"));
  EXPECT_EQ(need<AudioSource>(k).clip, b.runAudio);
  EXPECT_NE(unitOf(k).randomTarget, Vec3(0));
  step(5);
  EXPECT_EQ(BattleIndex::of(world).stats().searches, searches);
}

TEST_F(WanderTest, AShortReachIsKeptWhileWandering) {
  ground();
  walkArea(Vec3(0), Vec3(20, 4, 20));
  // 1.5 is below the wander stop of 2, so the clamp may only lower a reach, never raise it.
  GameObject& k = loner(1.5f);
  step();
  EXPECT_EQ(need<NavMeshAgent>(k).stoppingDistance(), 1.5f);
}

struct NoPointCase {
  const char* label;
  bool area;
  Vec3 center, size;
  float expectedStop;  // the wander clamp happens before the point is drawn
};

TEST_F(WanderTest, NoWanderPointLeavesTheOldDestination) {
  // Built once for all cases, because clearWorld() spares objects named "Ground". Its top at 0
  // lies below the second box, which spans 48 to 52, and makes the third box, with no width or
  // depth, hit exactly (0, 0, 0).
  ground();
  const NoPointCase cases[] = {
      {"no walk area in the scene", false, {}, {}, 5.0f},
      {"a box that holds no collider", true, Vec3(0, 50, 0), Vec3(20, 4, 20), 2.0f},
      {"a hit exactly at the origin counts as none", true, Vec3(0), Vec3(0, 4, 0), 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    if (c.area) walkArea(c.center, c.size);
    GameObject& k = loner(5);
    NavMeshAgent& agent = need<NavMeshAgent>(k);
    // A recognisable non-zero destination, so a failed draw that overwrote it would show.
    agent.setDestination(Vec3(7, 0, 7));
    step(3);
    EXPECT_EQ(unitOf(k).randomTarget, Vec3(0));
    EXPECT_EQ(agent.destination(), Vec3(7, 0, 7));
    EXPECT_EQ(agent.stoppingDistance(), c.expectedStop);
  }
}

}  // namespace
}  // namespace bs::test
