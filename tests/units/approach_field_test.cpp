// The ways through a melee: round fighting allies and enemies to a free place beside an enemy.
#include "units/approach_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bs {
namespace {

constexpr float kReach = 1.7f;
constexpr float kRadius = 0.45f;

TEST(ApproachField, LeadsRoundFightingAlliesToAFreePlaceOrNowhere) {
  // Allies fighting on every side of a foe at the origin, 1.5 from it.
  std::vector<Vec3> ring;
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * glm::pi<float>() / 4;
    ring.push_back(Vec3(std::cos(a), 0, std::sin(a)) * 1.5f);
  }
  const struct {
    const char* label;
    std::vector<Vec3> foes;
    std::vector<Vec3> allies;
    bool way;
  } cases[] = {
      {"no enemy", {}, {}, false},
      {"an open enemy, the unit off the field's edge", {Vec3(0)}, {}, true},
      {"an enemy that fighting allies hem in", {Vec3(0)}, ring, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ApproachField field;
    field.build(c.foes, c.allies, std::vector<bool>(c.allies.size(), true), kReach, kRadius);
    const ApproachField::Way way = field.route(Vec3(-6, 0, 0), 3);
    EXPECT_EQ(way.foe >= 0, c.way);
  }
}

TEST(ApproachField, GoesRoundAFightingLineToTheEnemyBesideIt) {
  // A line of allies fighting enemies across the x = 0 line, from z = -3 to 3; a unit behind
  // the middle of it walks round an end, never through the line.
  std::vector<Vec3> foes, allies;
  for (int i = -2; i <= 2; ++i) {
    foes.push_back(Vec3(0.75f, 0, 1.5f * static_cast<float>(i)));
    allies.push_back(Vec3(-0.75f, 0, 1.5f * static_cast<float>(i)));
  }
  ApproachField field;
  field.build(foes, allies, std::vector<bool>(allies.size(), true), kReach, kRadius);
  Vec3 at(-3, 0, 0);
  bool reached = false;
  for (int stretch = 0; stretch < 20 && !reached; ++stretch) {
    const ApproachField::Way way = field.route(at, 1);
    ASSERT_GE(way.foe, 0);
    // Every point of the way keeps clear of the line's bodies.
    for (const Vec3& a : allies) EXPECT_GT(glm::distance(way.waypoint, a), 2 * kRadius * 0.85f);
    for (const Vec3& f : foes) EXPECT_GT(glm::distance(way.waypoint, f), 2 * kRadius * 0.85f);
    reached = way.waypoint == at;
    at = way.waypoint;
  }
  EXPECT_TRUE(reached) << "the way never came to its end";
  // It ends within reach of an end of the enemy line, past the end of the allies' line.
  EXPECT_GT(std::abs(at.z), 3.0f);
  float nearest = 1e9f;
  for (const Vec3& f : foes) nearest = std::min(nearest, glm::distance(at, f));
  EXPECT_LE(nearest, kReach);
}

}  // namespace
}  // namespace bs
