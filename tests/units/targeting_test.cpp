// Target choice: nearest with its tie-break, the crowding rule, and targets kept while alive.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "support/numbered.h"
#include "units/archer.h"
#include "units/battle_index.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Places small groups of units by hand and checks which enemy each searcher ends up holding. Most
// tests build the units, step the world so that the searches run, and read the target by name; the
// last one calls findCurrentTarget() directly without stepping. Under the crowding rule a search
// depends on the targets that melee allies already hold, so the order in which units are created
// and search shapes the expected results.
class TargetingTest : public UnitsFixture {};

struct NearestCase {
  const char* label;
  std::vector<Vec3> enemies;
  const char* expected;  // enemy name, "" for none
};

TEST_F(TargetingTest, NearestEnemyWinsAndTheEarlierOneBreaksTies) {
  const NearestCase cases[] = {
      {"nearest of three", {{5, 0, 0}, {3, 0, 0}, {4, 0, 0}}, "E1"},
      {"equal distances keep the first", {{3, 0, 0}, {0, 0, 3}, {-3, 0, 0}}, "E0"},
      {"a later one must be strictly nearer", {{5, 0, 0}, {0, 3, 0}, {3, 0, 0}}, "E1"},
      {"height counts", {{0, 2, 0}, {2.5f, 0, 0}}, "E0"},
      {"no enemy", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    GameObject& k = unit("K", "Knight", Vec3(0));
    for (size_t i = 0; i < c.enemies.size(); ++i) unit(numbered("E", i), "Enemy", c.enemies[i]);
    step();
    EXPECT_EQ(targetName(k), c.expected);
  }
}

// With a limit of 1, K0 takes Near, K1 finds it full and takes Far, and K2 finds both full, raises
// its limit to 2 and takes Near, the closer one. The limit is kept per unit, so K0 and K1 still
// show 1.
struct SpreadCase {
  const char* label;
  bool spread;
  std::vector<const char*> expectedTargets;  // K0, K1, K2
  std::vector<int> expectedLimits;
};

TEST_F(TargetingTest, SpreadFansMeleeAlliesOutOverTheNearestEnemies) {
  const SpreadCase cases[] = {
      {"spread: near, far, then near with the limit raised",
       true,
       {"Near", "Far", "Near"},
       {1, 1, 2}},
      {"no spread: everyone takes the nearest", false, {"Near", "Near", "Near"}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    UnitBlueprint b;
    b.spread = c.spread;
    std::vector<GameObject*> knights;
    for (int i = 0; i < 3; ++i)
      knights.push_back(&unit("K" + std::to_string(i), "Knight", Vec3(0, 0, float(i)), b));
    unit("Near", "Enemy", Vec3(10, 0, 1));
    unit("Far", "Enemy", Vec3(20, 0, 1));
    step();
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(targetName(*knights[i]), c.expectedTargets[i]) << "K" << i;
      EXPECT_EQ(unitOf(*knights[i]).maxAlliesPerEnemy, c.expectedLimits[i]) << "K" << i;
    }
  }
}

struct NoSpreadCase {
  const char* label;
  const char* searcherTag;
  bool archer;
};

TEST_F(TargetingTest, ArchersAndEnemiesNeverSpread) {
  const NoSpreadCase cases[] = {
      {"enemy unit", "Enemy", false},
      {"archer of the player", "Knight", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clearWorld();
    const std::string other = std::string(c.searcherTag) == "Knight" ? "Enemy" : "Knight";
    UnitBlueprint b;
    b.spread = true;
    // Built before the archer flag is set, so this one is melee in both cases; its hold on Near
    // must not send the second unit to Far.
    GameObject& first = unit("First", c.searcherTag, Vec3(0, 0, 0), b);
    b.archer = c.archer;
    GameObject& second = unit("Second", c.searcherTag, Vec3(0, 0, 1), b);
    unit("Near", other, Vec3(10, 0, 0));
    unit("Far", other, Vec3(20, 0, 0));
    step();
    EXPECT_FALSE(unitOf(second).spread);
    EXPECT_EQ(targetName(first), "Near");
    EXPECT_EQ(targetName(second), "Near");
  }
}

TEST_F(TargetingTest, AnArcherHoldingAnEnemyDoesNotKeepMeleeAlliesFromIt) {
  UnitBlueprint archer;
  archer.archer = true;
  GameObject& a = unit("Archer", "Knight", Vec3(0, 0, 0), archer);
  UnitBlueprint melee;
  melee.spread = true;
  GameObject& m = unit("Melee", "Knight", Vec3(0, 0, 1), melee);
  unit("Near", "Enemy", Vec3(10, 0, 0));
  unit("Far", "Enemy", Vec3(20, 0, 0));
  step();
  EXPECT_EQ(targetName(a), "Near");
  EXPECT_EQ(targetName(m), "Near");
  // A limit still at 1 shows that the archer was not counted at all, rather than counted and then
  // made up for by a raised limit.
  EXPECT_EQ(unitOf(m).maxAlliesPerEnemy, 1);
}

TEST_F(TargetingTest, ALivingTargetIsChasedUntilItIsDestroyed) {
  GameObject& k = unit("K", "Knight", Vec3(0));
  GameObject& first = unit("First", "Enemy", Vec3(5, 0, 0));
  GameObject& second = unit("Second", "Enemy", Vec3(30, 0, 0));
  step();
  ASSERT_EQ(targetName(k), "First");
  // The held target is now at 40 and the other enemy at 3, so a fresh search would switch to the
  // second.
  first.transform().setPosition(Vec3(40, 0, 0));
  second.transform().setPosition(Vec3(3, 0, 0));
  step(3);
  EXPECT_EQ(targetName(k), "First");
  world.destroy(first);
  step();  // the target goes at the end of this frame
  step();
  EXPECT_EQ(targetName(k), "Second");
}

// With both paths: the shared index and the plain scan.
class InfiniteLoopTest : public TargetingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InfiniteLoopTest, ThreeHundredRefusedPassesLogAndRaiseTheLimit) {
  BattleIndex::of(world).setEnabled(GetParam());
  GameObject& enemy = world.createObject("E");
  enemy.setTag("Enemy");
  // The limit starts at 1 and rises by one for each refused pass, so after 300 it is 301, which
  // the 301 holders still fill; the search then gives up with an empty result. At 302 there is
  // room for one more.
  for (int i = 0; i < 301; ++i) {
    GameObject& ally = world.createObject("Ally");
    ally.setTag("Knight");
    // The world is not stepped in this test, so the allies keep the target given here.
    ally.addComponent<Unit>().currentTarget = enemy.handle();
  }
  GameObject& k = world.createObject("K");
  k.setTag("Knight");
  Unit& u = k.addComponent<Unit>();
  u.spread = true;

  EXPECT_FALSE(u.findCurrentTarget());
  EXPECT_EQ(log.count("Infinite loop"), 1u);
  EXPECT_EQ(u.maxAlliesPerEnemy, 301);
  // The next search starts from the raised limit and needs one more pass.
  EXPECT_EQ(u.findCurrentTarget(), enemy.handle());
  EXPECT_EQ(u.maxAlliesPerEnemy, 302);
  EXPECT_EQ(log.count("Infinite loop"), 1u);
}

// false runs the plain scan and true the index; both must give the same limits and the same single
// log line.
INSTANTIATE_TEST_SUITE_P(IndexAndScan, InfiniteLoopTest, ::testing::Bool());

}  // namespace
}  // namespace bs::test
