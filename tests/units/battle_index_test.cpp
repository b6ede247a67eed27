// The shared target index gives the same choices as the plain scan, ties and crowding included.
#include "units/battle_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/numbered.h"
#include "units/archer.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

// Compares two ways of choosing a target, a shared index and a plain scan, by switching the index
// on and off. The first test puts the same question to the same unit both ways on random layouts.
// The second runs two battles from one seed, one per way, and compares every unit's target after
// each frame. All randomness comes from fixed seeds, so a mismatch can be repeated.
class BattleIndexTest : public UnitsFixture {};

// Integer positions on a small lattice make equal distances common.
Vec3 latticePoint(Random& r, int extent) {
  // The upper bound of range() is exclusive, so x and z run from -extent to extent and y is 0 or
  // 1. An extent of 6 gives 13 x 13 x 2 = 338 possible points.
  return Vec3(float(r.range(-extent, extent + 1)), float(r.range(0, 2)),
              float(r.range(-extent, extent + 1)));
}

TEST_F(BattleIndexTest, QueriesMatchTheScanOnRandomLayouts) {
  Random r(7);
  // Fetched once for all 60 layouts, so the index has to cope with clearWorld() removing the
  // objects it has seen.
  BattleIndex& index = BattleIndex::of(world);
  for (int layout = 0; layout < 60; ++layout) {
    SCOPED_TRACE(::testing::Message() << "layout " << layout);
    clearWorld();
    const int enemies = r.range(0, 40);
    std::vector<GameObject*> enemyObjects;
    for (int i = 0; i < enemies; ++i) {
      GameObject& e = world.createObject(numbered("E", i));
      e.setTag("Enemy");
      e.transform().setPosition(latticePoint(r, 6));
      enemyObjects.push_back(&e);
    }
    // Allies holding random enemies, some of them archers (which never count).
    const int allies = r.range(0, 60);
    // A layout may have no enemies at all; it then gets no allies either, since there would be
    // nothing for them to hold.
    for (int i = 0; i < allies && enemies > 0; ++i) {
      GameObject& a = world.createObject(numbered("A", i));
      a.setTag("Knight");
      a.addComponent<Unit>().currentTarget = enemyObjects[size_t(r.range(0, enemies))]->handle();
      if (r.range(0, 4) == 0) a.addComponent<Archer>();
    }
    for (int probe = 0; probe < 10; ++probe) {
      GameObject& k = world.createObject("K");
      k.setTag("Knight");
      k.transform().setPosition(latticePoint(r, 8));
      Unit& u = k.addComponent<Unit>();
      u.spread = r.range(0, 3) != 0;
      const int32_t limit = r.range(1, 5);

      // The search can change this limit, so it is reset before each of the two queries; otherwise
      // the second would start from the first one's result.
      u.maxAlliesPerEnemy = limit;
      index.setEnabled(false);
      const size_t logsBefore = log.lines.size();
      const Handle expected = u.findCurrentTarget();
      const int32_t expectedLimit = u.maxAlliesPerEnemy;
      const size_t scanLogs = log.lines.size() - logsBefore;

      u.maxAlliesPerEnemy = limit;
      index.setEnabled(true);
      const size_t indexBefore = log.lines.size();
      EXPECT_EQ(u.findCurrentTarget(), expected) << "probe " << probe;
      EXPECT_EQ(u.maxAlliesPerEnemy, expectedLimit) << "probe " << probe;
      // The number of log lines must agree too, so the index may not add or drop a message that
      // the scan would write.
      EXPECT_EQ(log.lines.size() - indexBefore, scanLogs) << "probe " << probe;
      world.destroy(k);
    }
  }
}

// A whole battle of units standing in reach of each other, run once with the index and once
// with the scan: every unit must hold the same target after every frame.
struct Battle {
  explicit Battle(bool indexed, uint64_t seed) : world(seed) {
    world.addScene("Test", [](World&) {});
    world.start();
    // Set before any unit exists, so no search in this battle goes the other way. The flag is the
    // only difference between two battles of one seed.
    BattleIndex::of(world).setEnabled(indexed);
    Random r(seed);
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < 50; ++i) {
        UnitBlueprint b;
        b.tag = side == 0 ? "Knight" : "Enemy";
        b.attackTag = side == 0 ? "Enemy" : "Knight";
        b.lives = float(r.range(20, 60));
        b.damage = float(r.range(5, 40));
        // The sides stand at x = 2 to 22 and -22 to -2, so the farthest pair is under 49 apart and
        // everyone is in reach from the start.
        b.stoppingDistance = 100;
        b.spread = true;
        b.archer = r.range(0, 5) == 0;
        GameObject& o = world.createObject(b.tag + std::to_string(i));
        o.transform().setPosition(latticePoint(r, 10) + Vec3(side == 0 ? 12.0f : -12.0f, 0, 0));
        buildUnit(o, b);
        units.push_back(o.handle());
      }
    }
  }
  // One entry per unit: "(gone)" once it is destroyed, "-/2" for a living unit without a target
  // and a limit of 2, or "Enemy7/3" for one holding Enemy7.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    // Units die during the battle, so they are kept as handles, which yield null afterwards,
    // rather than as pointers.
    for (const Handle& h : units) {
      GameObject* o = h.get();
      const Unit* u = o ? o->getComponent<Unit>() : nullptr;
      const GameObject* t = u ? u->currentTarget.get() : nullptr;
      out.push_back(!u ? "(gone)"
                       : (t ? t->name() : "-") + "/" + std::to_string(u->maxAlliesPerEnemy));
    }
    return out;
  }
  World world;
  std::vector<Handle> units;
};

TEST_F(BattleIndexTest, AWholeBattleMatchesTheScanStepByStep) {
  for (uint64_t seed : {3u, 11u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto indexed = std::make_unique<Battle>(true, seed);
    auto scanned = std::make_unique<Battle>(false, seed);
    bool someoneDied = false;
    for (int f = 0; f < 150; ++f) {
      indexed->world.frame(f % 7 == 0 ? 3 * kStep : kStep);  // some frames hold several steps
      scanned->world.frame(f % 7 == 0 ? 3 * kStep : kStep);
      const auto a = indexed->targets();
      // Stops at the first differing frame, as later differences would only follow from it.
      ASSERT_EQ(a, scanned->targets()) << "frame " << f;
      for (const auto& t : a) someoneDied |= t == "(gone)";
    }
    // These two checks keep the test from passing emptily: targets must have been lost to deaths,
    // and the index must really have been used.
    EXPECT_TRUE(someoneDied);
    EXPECT_GT(BattleIndex::of(indexed->world).stats().snapshots, 0u);
  }
}

}  // namespace
}  // namespace bs::test
