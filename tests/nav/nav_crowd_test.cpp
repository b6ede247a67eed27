// Many agents together: crossing groups, crowd growth.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nav/nav_fixture.h"
#include "platform/core/workers.h"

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

TEST_F(NavCrowdTest, GatheringOnOneGoalComesToRestApart) {
  // Eight agents from all sides make for the same point; all find room on the ring of their
  // stopping distance, then stand there without shuffling.
  std::vector<NavMeshAgent*> all;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785f;
    NavMeshAgent& ag = agent(Vec3(std::cos(a) * 15, 0, std::sin(a) * 15), 4, 3);
    ag.setDestination(Vec3(0.3f, 0, -0.2f));
    all.push_back(&ag);
  }
  seconds(10);
  std::vector<Vec3> held;
  for (NavMeshAgent* a : all) {
    EXPECT_LE(glm::length(pos(*a) - a->destination()), 3.01f);
    EXPECT_EQ(a->velocity(), Vec3(0));
    held.push_back(pos(*a));
  }
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      EXPECT_GT(flatDistance(held[i], held[j]), 0.9f) << i << " and " << j;
  seconds(2);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(pos(*all[i]), held[i]) << i;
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

struct PassCase {
  const char* name;
  int largeCrowd;       // crowd size from which the large crowd's settings apply
  float crossingAngle;  // degrees between the two groups' ways: 180 head-on
};

class GroupsPassing : public NavFixture, public ::testing::WithParamInterface<PassCase> {
 protected:
  GroupsPassing() : NavFixture(settings()) {}
  static NavSettings settings() {
    NavSettings s;
    s.largeCrowd = GetParam().largeCrowd;
    return s;
  }
  void SetUp() override {
    ground(70);
    ASSERT_TRUE(nav.bake(world));
  }
};

TEST_P(GroupsPassing, KeepApartAndArriveAtRest) {
  // Two blocks of 20 march through the same ground into the other's side.
  std::vector<NavMeshAgent*> all;
  const float turn = glm::radians(GetParam().crossingAngle);
  for (int side = 0; side < 2; ++side) {
    const float a = side == 0 ? 0.0f : turn;
    const Vec3 along(std::cos(a), 0, std::sin(a)), across(-along.z, 0, along.x);
    for (int i = 0; i < 20; ++i) {
      const float rank = static_cast<float>(i % 4), file = static_cast<float>(i / 4) - 2;
      const Vec3 start = along * (-10 - rank * 1.2f) + across * (file * 1.2f);
      NavMeshAgent& ag = agent(start, 4, 0.3f);
      ag.setRadius(0.45f);
      ag.setDestination(along * (10 + (3 - rank) * 2.4f) + across * (file * 2.4f));
      all.push_back(&ag);
    }
  }
  float closest = INFINITY;
  for (int f = 0; f < 600; ++f) {
    world.frame(1.0 / 30);
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j)
        closest = std::min(closest, flatDistance(pos(*all[i]), pos(*all[j])));
  }
  // Brushing shoulders is fine; walking through one another is not.
  EXPECT_GT(closest, 0.7f);
  for (NavMeshAgent* a : all) {
    EXPECT_LE(flatDistance(pos(*a), a->destination()), 0.35f);
    EXPECT_EQ(a->velocity(), Vec3(0));
  }
}

INSTANTIATE_TEST_SUITE_P(Crowds, GroupsPassing,
                         ::testing::Values(PassCase{"HeadOn", 400, 180},
                                           PassCase{"HeadOnLargeCrowd", 8, 180},
                                           PassCase{"Crossing", 400, 90},
                                           PassCase{"CrossingLargeCrowd", 8, 90}),
                         [](const auto& p) { return std::string(p.param.name); });

// Where every agent stands and how fast it goes after two large blocks crossed on `threads`.
std::vector<Vec3> crossingRun(int threads) {
  World world(3);
  world.provide(std::make_shared<WorkerPool>(threads));
  world.addSystem<Navigation>();
  world.addScene("Test", [](World& w) {
    auto& s = w.createObject("Ground").addComponent<NavSurface>();
    s.shape = NavSurface::Shape::Plane;
    s.size = Vec3(80, 0, 80);
  });
  world.start();
  std::vector<NavMeshAgent*> all;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 220; ++i) {
      const float sign = side == 0 ? -1.0f : 1.0f;
      const float rank = static_cast<float>(i % 10), file = static_cast<float>(i / 10);
      GameObject& o = world.createObject("Agent");
      o.transform().setPosition(Vec3(sign * (8 + rank * 1.2f), 0, file * 1.2f - 13));
      auto& a = o.addComponent<NavMeshAgent>();
      a.setStoppingDistance(0.5f);
      a.setDestination(Vec3(-sign * (8 + rank * 1.2f), 0, file * 1.2f - 13));
      all.push_back(&a);
    }
  for (int f = 0; f < 150; ++f) world.frame(f % 2 ? 1.0 / 30 : 1.0 / 45);
  std::vector<Vec3> out;
  for (NavMeshAgent* a : all) {
    out.push_back(a->gameObject().transform().position());
    out.push_back(a->velocity());
  }
  return out;
}

TEST(NavThreads, LargeCrowdMovesTheSameForEveryThreadCount) {
  const std::vector<Vec3> one = crossingRun(1);
  for (int threads : {2, 4, 7}) {
    const std::vector<Vec3> many = crossingRun(threads);
    ASSERT_EQ(one.size(), many.size());
    size_t differ = 0;
    for (size_t i = 0; i < one.size(); ++i) differ += one[i] != many[i];
    EXPECT_EQ(differ, 0u) << threads << " threads";
  }
}

}  // namespace
}  // namespace bs::test
