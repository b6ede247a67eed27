// Many agents together: crossing groups, crowd growth.
#include <gtest/gtest.h>

#include <vector>

#include "nav/nav_fixture.h"

namespace bs::test {
namespace {

class NavCrowdTest : public NavFixture {
 protected:
  void SetUp() override {
    ground(80);
    ASSERT_TRUE(nav.bake(world));
  }
};

TEST_F(NavCrowdTest, TwoCrossingGroupsAllArrive) {
  struct Walker {
    NavMeshAgent* agent;
    Vec3 goal;
  };
  std::vector<Walker> walkers;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 100; ++i) {
      const float sign = side == 0 ? -1.0f : 1.0f;
      // Ranks 1.3 m apart march through each other into a looser formation on the far side;
      // the front rank goes furthest, so arrivals do not wall in those still coming.
      const float rank = static_cast<float>(i % 10), file = static_cast<float>(i / 10);
      const Vec3 start(sign * (12 + rank * 1.3f), 0, file * 1.3f - 6);
      const Vec3 goal(-sign * (12 + (9 - rank) * 3), 0, file * 3 - 13.5f);
      NavMeshAgent& a = agent(start, 5, 0.5f);
      a.setDestination(goal);
      walkers.push_back({&a, goal});
    }
  const double limit = 45;
  double t = 0;
  size_t arrived = 0;
  for (; t < limit && arrived < walkers.size(); t += 0.05) {
    world.frame(0.05);
    arrived = 0;
    for (auto& w : walkers) arrived += glm::length(pos(*w.agent) - w.goal) <= 0.55f;
  }
  EXPECT_EQ(arrived, walkers.size()) << "after " << t << " s";
  // The last to come may still be closing the final few centimetres; then all stand still.
  seconds(0.5);
  for (auto& w : walkers) {
    EXPECT_EQ(w.agent->velocity(), Vec3(0));
    EXPECT_LE(glm::length(pos(*w.agent) - w.goal), 0.55f);
  }
}

TEST_F(NavCrowdTest, CrowdGrowsBeyondItsFirstSize) {
  const int capacity = nav.crowdCapacity();
  std::vector<NavMeshAgent*> all;
  for (int i = 0; i < capacity + 10; ++i)
    all.push_back(&agent(
        Vec3(static_cast<float>(i % 20) * 1.5f - 15, 0, static_cast<float>(i / 20) * 1.5f - 15)));
  EXPECT_EQ(nav.activeAgents(), capacity + 10);
  EXPECT_GT(nav.crowdCapacity(), capacity);
  for (NavMeshAgent* a : all) {
    EXPECT_TRUE(a->isOnNavMesh());
    a->setDestination(pos(*a) + Vec3(0, 0, 20));
  }
  seconds(2);
  for (NavMeshAgent* a : all) EXPECT_GT(glm::length(a->velocity()), 0.5f);
}

TEST_F(NavCrowdTest, WiderAgentJoinsWithoutLosingOthers) {
  NavMeshAgent& small = agent(Vec3(-5, 0, 0));
  small.setDestination(Vec3(5, 0, 0));
  NavMeshAgent& big = agent(Vec3(0, 0, 8));
  big.setRadius(1.5f);
  frames(1);
  EXPECT_TRUE(small.isOnNavMesh());
  EXPECT_TRUE(big.isOnNavMesh());
  seconds(4);
  EXPECT_LT(glm::length(pos(small) - Vec3(5, 0, 0)), 0.1f);
}

// A crowd that counts as large from eight agents on.
class SmallLargeCrowd : public NavFixture {
 protected:
  SmallLargeCrowd() : NavFixture(settings()) {}
  static NavSettings settings() {
    NavSettings s;
    s.largeCrowd = 8;
    return s;
  }
  void SetUp() override {
    ground(60);
    ASSERT_TRUE(nav.bake(world));
  }
};

TEST_F(SmallLargeCrowd, SwitchingAvoidanceKeepsArrivedAgentsInPlace) {
  std::vector<NavMeshAgent*> arrived;
  for (int i = 0; i < 6; ++i) {
    NavMeshAgent& a = agent(Vec3(-10, 0, static_cast<float>(i) * 3 - 9), 3.5f, 3);
    a.setDestination(Vec3(10, 0, static_cast<float>(i) * 3 - 9));
    arrived.push_back(&a);
  }
  seconds(8);
  std::vector<Vec3> held;
  for (NavMeshAgent* a : arrived) held.push_back(pos(*a));

  std::vector<NavMeshAgent*> more;
  for (int i = 0; i < 6; ++i) {
    NavMeshAgent& a = agent(Vec3(-10, 0, static_cast<float>(i) * 3 + 12));
    a.setDestination(Vec3(10, 0, static_cast<float>(i) * 3 + 12));
    more.push_back(&a);
  }
  seconds(1);  // large now
  for (NavMeshAgent* a : more) a->setEnabled(false);
  seconds(1);  // small again
  for (size_t i = 0; i < arrived.size(); ++i) {
    EXPECT_LT(glm::length(pos(*arrived[i]) - held[i]), 0.01f);
    EXPECT_EQ(arrived[i]->velocity(), Vec3(0));
  }
  for (NavMeshAgent* a : more) a->setEnabled(true);
  seconds(8);
  for (NavMeshAgent* a : more) EXPECT_LT(glm::length(pos(*a) - a->destination()), 0.1f);
}

TEST_F(SmallLargeCrowd, CheapAvoidanceStillKeepsCrossingRanksApart) {
  // Two blocks of 20 march head-on through each other with the large crowd's settings.
  std::vector<NavMeshAgent*> all;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 20; ++i) {
      const float sign = side == 0 ? -1.0f : 1.0f;
      const float rank = static_cast<float>(i % 4), file = static_cast<float>(i / 4);
      NavMeshAgent& a = agent(Vec3(sign * (8 + rank * 1.2f), 0, file * 1.2f - 2.4f), 4, 0.3f);
      a.setRadius(0.45f);
      a.setDestination(Vec3(-sign * (8 + rank * 1.5f), 0, file * 1.5f - 3));
      all.push_back(&a);
    }
  float closest = INFINITY;
  for (int f = 0; f < 900; ++f) {
    world.frame(1.0 / 30);
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j)
        closest = std::min(closest, flatDistance(pos(*all[i]), pos(*all[j])));
  }
  // Brushing shoulders is fine; walking through one another is not.
  EXPECT_GT(closest, 0.7f);
  // Some still jostle for their exact goals at the end; every one is through the other block.
  size_t crossed = 0;
  for (NavMeshAgent* a : all) crossed += pos(*a).x * a->destination().x > 0;
  EXPECT_EQ(crossed, all.size());
}

}  // namespace
}  // namespace bs::test
