// The stand-still watch of the sim: a unit pressed against a living target it cannot reach.
#include <gtest/gtest.h>

#include "app/stuck_watch.h"
#include "platform/physics/physics_world.h"
#include "support/world_fixture.h"
#include "units/unit.h"
#include "units/unit_factory.h"

namespace bs::test {
namespace {

// Places a knight and an enemy at a set distance, lets four seconds of frames pass and reads from
// StuckWatch how long a unit stood still and who it was. The constructor adds physics before
// fighter() builds any unit. After every frame the watch observes the same world, so its time
// grows frame by frame.
class StuckWatchTest : public WorldFixture {
 protected:
  StuckWatchTest() { world.addSystem<PhysicsWorld>(); }
  // A "Knight" attacks "Enemy"; any other tag attacks "Knight". Damage is 0, so blows do not end
  // the standoff early.
  GameObject& fighter(const char* tag, Vec3 at, float reach) {
    UnitBlueprint b;
    b.tag = tag;
    b.attackTag = std::string(tag) == "Knight" ? "Enemy" : "Knight";
    b.stoppingDistance = reach;
    b.radius = 0.4f;
    b.damage = 0;
    GameObject& o = world.createObject(tag);
    o.transform().setPosition(at);
    buildUnit(o, b);
    return o;
  }
};

TEST_F(StuckWatchTest, CountsOnlyStandingStillNextToATargetOutOfReach) {
  const struct {
    const char* label;
    float distance;  // between the two units; bodies touch at 0.8
    float reach;
    bool shuffles;  // moved a metre every second
    bool stuck;
  } cases[] = {
      {"pressed against it, reach too short", 1.0f, 0.6f, false, true},
      {"within reach", 1.0f, 1.5f, false, false},
      {"far from it", 5.0f, 0.6f, false, false},
      {"moving about", 1.0f, 0.6f, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Units left from the row before would stand in the world as further targets.
    for (GameObject* o : world.roots()) world.destroy(*o);
    frames(1);
    GameObject& knight = fighter("Knight", Vec3(0), c.reach);
    GameObject& enemy = fighter("Enemy", Vec3(c.distance, 0, 0), c.reach);
    StuckWatch watch;
    for (int i = 0; i < 4 * 60; ++i) {
      // Both units shift together, so they stay 1 apart and only the standing still is broken.
      if (c.shuffles && i % 60 == 59) {
        knight.transform().translate(Vec3(0, 0, 1));
        enemy.transform().translate(Vec3(0, 0, 1));
      }
      frames(1);
      watch.observe(world);
    }
    if (c.stuck) {
      EXPECT_GT(watch.longest(), 3.5);
      EXPECT_NE(watch.who().find(" beside "), std::string::npos);
    } else {
      // The shuffling pair rests for 60 frames between moves, so about one second of stillness is
      // normal.
      EXPECT_LT(watch.longest(), 1.1);
    }
  }
}

}  // namespace
}  // namespace bs::test
