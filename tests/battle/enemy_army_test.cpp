#include "battle/enemy_army.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/character_placement.h"
#include "battle_fixture.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Frames of 1/8 s so that game time adds up exactly.
constexpr double kDt = 0.125;

class EnemyArmyTest : public BattleFixture {
 protected:
  /// The spawner at P and a controller, as a level scene has them.
  EnemyArmy& spawnerAt(Vec3 p) {
    world.createObject("CharacterPlacement").addComponent<CharacterPlacement>();
    GameObject& obj = world.createObject("Enemy Army");
    obj.transform().setPosition(p);
    return obj.addComponent<EnemyArmy>();
  }

  EnemyArmyLevel level(int g, const std::vector<int>& filled) {
    EnemyArmyLevel l;
    l.gridSize = g;
    l.units.resize(static_cast<size_t>(g * g));
    l.scene = "Forest";
    for (int i : filled) l.units[static_cast<size_t>(i)] = grunt.handle();
    return l;
  }

  /// Runs frames, noting for each new enemy its game time of creation.
  std::vector<double> spawnTimes(EnemyArmy& army, int frameCount) {
    std::vector<double> times;
    for (int f = 0; f < frameCount; ++f) {
      world.frame(kDt);
      while (times.size() < army.spawnedEnemies.size()) times.push_back(world.time().time);
    }
    return times;
  }

  GameObject& grunt = unitTemplate("Grunt", "Enemy");
};

// Rows x run along world x from P.x + G downwards, columns z likewise; the ground height under
// each row differs and the spawner's own height does not matter.
TEST_F(EnemyArmyTest, LaysOutThreeByThreeInCellOrderOnTheGroundBelowEachCell) {
  const Vec3 p(-10, 7, 4);
  ground(-8, -6, -10, 20, 0.0f);     // row 0 at x = -7
  ground(-10, -8, -10, 20, 0.5f);    // row 1 at x = -9
  ground(-12, -10, -10, 20, 1.25f);  // row 2 at x = -11
  levels({level(3, {0, 1, 2, 3, 4, 5, 6, 7, 8})});
  EnemyArmy& army = spawnerAt(p);

  const std::vector<double> times = spawnTimes(army, 40);
  ASSERT_EQ(army.spawnedEnemies.size(), 9u);
  const float heights[] = {0.0f, 0.5f, 1.25f};
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 3; ++z) {
      const size_t i = static_cast<size_t>(x * 3 + z);
      GameObject* e = army.spawnedEnemies[i].get();
      ASSERT_NE(e, nullptr);
      const Vec3 at = e->transform().position();
      EXPECT_FLOAT_EQ(at.x, p.x + 3 - 2 * x) << "cell " << i;
      EXPECT_FLOAT_EQ(at.z, p.z + 3 - 2 * z) << "cell " << i;
      EXPECT_NEAR(at.y, heights[x], 1e-4) << "cell " << i;
      EXPECT_NEAR(e->transform().forward().x, 1.0f, 1e-5) << "faces +x";
      EXPECT_FALSE(need<Unit>(e).enabled()) << "frozen on arrival";
      if (i > 0) {
        EXPECT_DOUBLE_EQ(times[i] - times[i - 1], 0.5) << "cell " << i;
      }
    }
  }
  EXPECT_DOUBLE_EQ(times[0], kDt) << "the first unit comes in the start frame";
  EXPECT_TRUE(army.spawningDone());
}

TEST_F(EnemyArmyTest, EmptyCellsCostNoTime) {
  ground(-20, 20, -20, 20, 0);
  levels({level(3, {0, 8})});
  EnemyArmy& army = spawnerAt(Vec3(0));
  const std::vector<double> times = spawnTimes(army, 12);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_DOUBLE_EQ(times[1] - times[0], 0.5);
  EXPECT_EQ(army.spawnedEnemies[1]->transform().position(), Vec3(-1, 0, -1));
}

TEST_F(EnemyArmyTest, CellWithoutGroundGetsNoUnitButStillWaits) {
  ground(2, 4, -20, 20, 0);  // only row 0 (x = 3) has ground
  levels({level(3, {0, 3, 6})});
  EnemyArmy& army = spawnerAt(Vec3(0));
  spawnTimes(army, 3);
  EXPECT_EQ(army.spawnedEnemies.size(), 1u);
  EXPECT_FALSE(army.spawningDone()) << "the wait follows every filled cell";
  spawnTimes(army, 12);
  EXPECT_TRUE(army.spawningDone());
  EXPECT_EQ(army.spawnedEnemies.size(), 1u);
}

TEST_F(EnemyArmyTest, StoredLevelPastTheLastSpawnsNothing) {
  ground(-20, 20, -20, 20, 0);
  levels({level(3, {0, 1, 2})});
  prefs->setInt("level", 1);
  GameObject& obj = world.createObject("Enemy Army");  // no controller: no "End screen" load
  EnemyArmy& army = obj.addComponent<EnemyArmy>();
  frames(20, kDt);
  EXPECT_TRUE(army.spawnedEnemies.empty());
  EXPECT_TRUE(army.spawningDone());
  EXPECT_EQ(world.countWithTag("Enemy"), 0u);
}

// A negative stored level is out of range; it plays the first level rather than none.
TEST_F(EnemyArmyTest, NegativeStoredLevelPlaysTheFirstLevel) {
  ground(-20, 20, -20, 20, 0);
  levels({level(3, {0, 1}), level(3, {0, 1, 2, 3, 4})});
  prefs->setInt("level", -3);
  EnemyArmy& army = spawnerAt(Vec3(0));
  spawnTimes(army, 20);
  EXPECT_EQ(army.spawnedEnemies.size(), 2u);
  EXPECT_EQ(prefs->getInt("level"), -3) << "the stored value is left as it is";
}

TEST_F(EnemyArmyTest, StartEnemiesReleasesOnlyThoseSpawnedSoFar) {
  ground(-20, 20, -20, 20, 0);
  levels({level(3, {0, 1, 2, 3})});
  EnemyArmy& army = spawnerAt(Vec3(0));
  spawnTimes(army, 5);  // 0.625 s: two units
  ASSERT_EQ(army.spawnedEnemies.size(), 2u);
  army.startEnemies();
  spawnTimes(army, 20);
  ASSERT_EQ(army.spawnedEnemies.size(), 4u);
  const bool released[] = {true, true, false, false};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(need<Unit>(army.spawnedEnemies[i]).enabled(), released[i]) << i;
  EXPECT_EQ(world.countWithTag("Enemy"), 4u) << "frozen units count for their side";
}

TEST_F(EnemyArmyTest, SpawningStandsStillWhileTheGameIsPaused) {
  ground(-20, 20, -20, 20, 0);
  levels({level(3, {0, 1})});
  EnemyArmy& army = spawnerAt(Vec3(0));
  world.frame(kDt);
  world.setTimeScale(0);
  frames(40, kDt);
  EXPECT_EQ(army.spawnedEnemies.size(), 1u);
  world.setTimeScale(1);
  frames(5, kDt);
  EXPECT_EQ(army.spawnedEnemies.size(), 2u);
}

}  // namespace
}  // namespace bs::test
