// Two formations of swordsmen marching head-on into each other: the ranks behind the front find
// a way round to enemies they can reach instead of standing jammed behind their own front.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/nav/nav_geometry.h"
#include "platform/nav/navigation.h"
#include "units/walk_area.h"
#include "units_fixture.h"

namespace bs::test {
namespace {

/// Per unit, the longest spell of standing still while enemies live and none is within reach.
class IdleWatch {
 public:
  /// Moving less than this far from where a spell began counts as standing still.
  static constexpr float kStill = 0.3f;

  void observe(World& world, double now) {
    const auto knights = world.findObjectsWithTag("Knight");
    const auto enemies = world.findObjectsWithTag("Enemy");
    observeSide(knights, enemies, now);
    observeSide(enemies, knights, now);
  }
  /// Units whose longest idle spell lasted at least `seconds`.
  int idleFor(double seconds) const {
    return static_cast<int>(std::count_if(longest_.begin(), longest_.end(),
                                          [&](const auto& e) { return e.second >= seconds; }));
  }

 private:
  struct Spell {
    Vec3 anchor{0};
    double since = 0;
    bool on = false;
  };
  static bool alive(const GameObject& o) {
    const Unit* u = o.getComponent<Unit>();
    return u && !u->dead && u->lives >= 1;
  }
  void observeSide(const std::vector<GameObject*>& own, const std::vector<GameObject*>& foes,
                   double now) {
    for (GameObject* o : own) {
      if (!alive(*o)) continue;
      const Vec3 p = o->transform().position();
      const float reach = need<Unit>(*o).defaultStoppingDistance;
      bool foeAlive = false, inReach = false;
      for (GameObject* f : foes) {
        if (!alive(*f)) continue;
        foeAlive = true;
        if (glm::distance(p, f->transform().position()) <= reach) {
          inReach = true;
          break;
        }
      }
      Spell& s = spells_[o->id()];
      if (!foeAlive || inReach) {
        s.on = false;
        continue;
      }
      if (!s.on || glm::distance(p, s.anchor) > kStill) s = {p, now, true};
      double& l = longest_[o->id()];
      l = std::max(l, now - s.since);
    }
  }
  std::unordered_map<ObjectId, Spell> spells_;
  std::unordered_map<ObjectId, double> longest_;
};

class FormationTest : public UnitsFixture {
 protected:
  FormationTest() : nav(world.addSystem<Navigation>()) {}

  /// The navigation surface and walk area over the ground, `size` wide.
  void field(float size) {
    auto& surface = world.createObject("Nav surface").addComponent<NavSurface>();
    surface.shape = NavSurface::Shape::Plane;
    surface.size = Vec3(size, 1, size);
    auto& area = world.createObject("Walk area").addComponent<WalkArea>();
    area.area = Vec3(size - 4, 10, size - 4);
    nav.bake(world);
  }

  /// A block of swordsmen `wide` files by `deep` ranks, `spacing` apart, its front `front`
  /// metres from the middle line on its side's half.
  void block(const std::string& tag, int wide, int deep, float front, float spacing) {
    UnitBlueprint b;
    b.lives = 130;
    b.damage = 17;
    b.speed = 3.2f;
    b.stoppingDistance = 1.7f;
    b.radius = 0.45f;
    b.wayRound = true;
    const float side = tag == "Knight" ? -1.0f : 1.0f;
    for (int r = 0; r < deep; ++r)
      for (int f = 0; f < wide; ++f) {
        const float x = side * (front + static_cast<float>(r) * spacing);
        const float z = (static_cast<float>(f) - static_cast<float>(wide - 1) / 2) * spacing;
        unit(tag, tag, Vec3(x, 0, z), b);
      }
  }

  Navigation& nav;
};

TEST_F(FormationTest, HeadOnBlocksEngageAlongTheFrontWithoutRanksStandingJammed) {
  // Blocks of 136 swordsmen as the sandbox's brush lays them at its usual spacing, broad or deep.
  // Jammed ranks used to stand 3 s and more by the dozen (84 of the 272 units with a front of
  // 17, some for over 4 s); now a unit held up for a moment walks round to an enemy with room
  // beside it.
  const struct { int wide, deep; } cases[] = {{17, 8}, {8, 17}};
  ground(0, Vec3(120, 1, 120));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wide) + " files by " + std::to_string(c.deep) + " ranks");
    clearWorld();
    field(120);
    block("Knight", c.wide, c.deep, 6, 1.5f);
    block("Enemy", c.wide, c.deep, 6, 1.5f);
    IdleWatch watch;
    constexpr double kFrame = 1.0 / 60;
    constexpr double kSeconds = 30;
    double now = 0;
    while (now < kSeconds && world.countWithTag("Knight") > 0 && world.countWithTag("Enemy") > 0) {
      frames(1, kFrame);
      now += kFrame;
      watch.observe(world, now);
    }
    const std::string shape = std::to_string(c.wide) + "x" + std::to_string(c.deep);
    for (int s : {2, 3, 4})
      RecordProperty("idle_" + shape + "_" + std::to_string(s) + "s", watch.idleFor(s));
    const int units = 2 * c.wide * c.deep;
    EXPECT_LE(watch.idleFor(2), units / 10);
    EXPECT_LE(watch.idleFor(3), units / 30);
    EXPECT_LE(watch.idleFor(4), units / 100);
  }
}

}  // namespace
}  // namespace bs::test
