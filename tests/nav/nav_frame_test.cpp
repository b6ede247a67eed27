// The crowd's place in the frame: it steps beside the physics steps, game code meanwhile reads
// the state of the step's start and queues its changes, and the moves land before the
// behaviours' per-frame steps, with the same outcome for every thread count.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "nav/nav_fixture.h"
#include "platform/core/workers.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Frames of exactly one physics step each.
constexpr double kFrame = 0.02;

Vec3 at(const NavMeshAgent& a) { return a.gameObject().transform().position(); }
float flatTo(const NavMeshAgent& a, const Vec3& p) {
  return glm::length(Vec2(at(a).x - p.x, at(a).z - p.z));
}

// Records what its agent reports in the physics step and in the per-frame step.
class Observer : public Behaviour {
  BS_COMPONENT(Observer)

 public:
  struct Seen {
    Vec3 position;
    Vec3 velocity;
  };
  void fixedUpdate() override { fixed.push_back(look()); }
  void update() override { frame.push_back(look()); }
  std::vector<Seen> fixed, frame;

 private:
  Seen look() {
    return {gameObject().transform().position(), need<NavMeshAgent>(gameObject()).velocity()};
  }
};

// Runs `change` on its agent in the physics step of one chosen frame.
class Meddler : public Behaviour {
  BS_COMPONENT(Meddler)

 public:
  void fixedUpdate() override {
    if (++steps == atStep && change) change(need<NavMeshAgent>(gameObject()));
  }
  int steps = 0;
  int atStep = 0;
  std::function<void(NavMeshAgent&)> change;
};

class NavFrameTest : public NavFixture {
 protected:
  void SetUp() override {
    ground();
    ASSERT_TRUE(nav.bake(world));
  }
};

TEST_F(NavFrameTest, PhysicsStepsSeeTheLastMovesAndUpdatesSeeTheNewOnes) {
  NavMeshAgent& a = agent(Vec3(-20, 0, 0), 4);
  a.setAcceleration(2);  // still speeding up throughout: every step changes the velocity
  a.setDestination(Vec3(20, 0, 0));
  auto& o = a.gameObject().addComponent<Observer>();
  frames(40, kFrame);
  ASSERT_EQ(o.fixed.size(), o.frame.size());
  for (size_t i = 2; i < o.frame.size(); ++i) {
    // The physics step of a frame sees where the last frame left the agent...
    EXPECT_EQ(o.fixed[i].position, o.frame[i - 1].position) << "frame " << i;
    EXPECT_EQ(o.fixed[i].velocity, o.frame[i - 1].velocity) << "frame " << i;
    // ...and the frame's own step has moved it before the per-frame step.
    EXPECT_GT(o.frame[i].position.x, o.fixed[i].position.x) << "frame " << i;
    EXPECT_GT(o.frame[i].velocity.x, o.fixed[i].velocity.x) << "frame " << i;
  }
}

struct ChangeCase {
  const char* name;
  std::function<void(NavMeshAgent&)> change;
  std::function<void(Navigation&, NavMeshAgent&)> check;  // after the frame of the change
};

class ChangesDuringTheStep : public NavFrameTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangesDuringTheStep, RunInCallOrderOnceItHasLanded) {
  NavMeshAgent& a = agent(Vec3(-20, 0, 0), 4);
  a.setDestination(Vec3(20, 0, 0));
  auto& m = a.gameObject().addComponent<Meddler>();
  m.atStep = 30;
  m.change = GetParam().change;
  frames(30, kFrame);
  GetParam().check(nav, a);
  // Nothing was lost: the agent walks on afterwards (or stays stopped when told to).
  frames(10, kFrame);
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_EQ(nav.activeAgents(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangesDuringTheStep,
    ::testing::Values(
        ChangeCase{"StopThenWarp",
                   [](NavMeshAgent& a) {
                     a.stop();
                     EXPECT_TRUE(a.warp(Vec3(5, 0, 5)));
                   },
                   [](Navigation&, NavMeshAgent& a) {
                     EXPECT_LT(flatTo(a, Vec3(5, 0, 5)), 0.01f);
                     EXPECT_EQ(a.velocity(), Vec3(0));
                   }},
        ChangeCase{
            "WarpTwiceEndsAtTheSecond",
            [](NavMeshAgent& a) {
              EXPECT_TRUE(a.warp(Vec3(5, 0, 5)));
              EXPECT_FALSE(a.warp(Vec3(500, 0, 0)));  // off the mesh: refused at once
              EXPECT_TRUE(a.warp(Vec3(-5, 0, -5)));
            },
            [](Navigation&, NavMeshAgent& a) { EXPECT_LT(flatTo(a, Vec3(-5, 0, -5)), 0.01f); }},
        ChangeCase{"ResetPathHalts",
                   [](NavMeshAgent& a) {
                     a.resetPath();
                     EXPECT_FALSE(a.hasPath());
                     EXPECT_EQ(a.remainingDistance(), 0);
                   },
                   [](Navigation&, NavMeshAgent& a) {
                     EXPECT_FALSE(a.hasPath());
                     EXPECT_EQ(a.velocity(), Vec3(0));
                   }},
        ChangeCase{"LeaveAndRejoin",
                   [](NavMeshAgent& a) {
                     a.setEnabled(false);
                     EXPECT_FALSE(a.isOnNavMesh());
                     a.setEnabled(true);
                   },
                   [](Navigation& n, NavMeshAgent& a) {
                     EXPECT_TRUE(a.isOnNavMesh());
                     EXPECT_EQ(n.activeAgents(), 1);
                   }},
        ChangeCase{"MovedByOtherCode",
                   [](NavMeshAgent& a) { a.gameObject().transform().setPosition(Vec3(0, 0, 8)); },
                   [](Navigation&, NavMeshAgent& a) {
                     // The outside move stands over the crowd's step of that frame.
                     EXPECT_EQ(at(a), Vec3(0, 0, 8));
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavFrameTest, AnAgentThatLeavesDuringTheStepFreesItsPlaceAfterIt) {
  NavMeshAgent& a = agent(Vec3(-20, 0, 0), 4);
  NavMeshAgent& b = agent(Vec3(-20, 0, 4), 4);
  a.setDestination(Vec3(20, 0, 0));
  b.setDestination(Vec3(20, 0, 4));
  auto& m = a.gameObject().addComponent<Meddler>();
  m.atStep = 10;
  m.change = [](NavMeshAgent& self) {
    self.warp(Vec3(0, 0, -10));  // dropped: the agent leaves before the step lands
    self.setEnabled(false);
  };
  frames(10, kFrame);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_EQ(nav.activeAgents(), 1);
  const Vec3 held = pos(a);
  EXPECT_GT(held.x, -20);  // it left after the crowd's step of that frame
  frames(20, kFrame);
  EXPECT_EQ(pos(a), held);
  EXPECT_GT(pos(b).x, held.x + 1);
  world.destroy(b.gameObject());
  frames(1, kFrame);
  EXPECT_EQ(nav.activeAgents(), 0);
}

// Chases a goal that moves every physics step and stops now and then, as units do.
class Chaser : public Behaviour {
  BS_COMPONENT(Chaser)

 public:
  void fixedUpdate() override {
    NavMeshAgent* a = gameObject().getComponent<NavMeshAgent>();
    ++steps;
    goal += Vec3(0.02f * static_cast<float>(steps % 7) - 0.06f, 0, 0.03f);
    a->setDestination(goal);
    if (steps % 50 == 0) a->stop();
    if (steps % 50 == 10) a->resume();
    if (steps == 75) a->warp(goal - Vec3(3, 0, 0));
    seen.push_back(a->velocity());
  }
  Vec3 goal{0};
  int steps = 0;
  std::vector<Vec3> seen;
};

// Positions and the velocities the chasers saw after a crowded run on `threads` threads.
std::vector<Vec3> crowdRun(int threads) {
  World world(7);
  world.provide(std::make_shared<WorkerPool>(threads));
  Navigation& nav = world.addSystem<Navigation>();
  world.addScene("Test", [](World& w) {
    auto& s = w.createObject("Ground").addComponent<NavSurface>();
    s.shape = NavSurface::Shape::Plane;
    s.size = Vec3(60, 0, 60);
  });
  world.start();
  std::vector<Chaser*> chasers;
  for (int i = 0; i < 60; ++i) {
    GameObject& o = world.createObject("Agent");
    const float row = static_cast<float>(i % 10), file = static_cast<float>(i / 10);
    o.transform().setPosition(Vec3(row * 1.2f - 6, 0, file * 1.2f - 20));
    o.addComponent<NavMeshAgent>().setSpeed(3 + 0.1f * row);
    Chaser& c = o.addComponent<Chaser>();
    c.goal = Vec3(6 - row * 1.2f, 0, 10 - file);
    chasers.push_back(&c);
  }
  EXPECT_EQ(nav.activeAgents(), 60);
  for (int f = 0; f < 150; ++f) world.frame(f % 3 == 0 ? 1.0 / 30 : 1.0 / 60);
  std::vector<Vec3> out;
  for (Chaser* c : chasers) {
    out.push_back(c->gameObject().transform().position());
    out.insert(out.end(), c->seen.begin(), c->seen.end());
  }
  return out;
}

TEST(NavThreads, SameMovesForEveryThreadCount) {
  const std::vector<Vec3> one = crowdRun(1);
  for (int threads : {2, 4}) {
    const std::vector<Vec3> many = crowdRun(threads);
    ASSERT_EQ(one.size(), many.size());
    size_t differ = 0;
    for (size_t i = 0; i < one.size(); ++i) differ += one[i] != many[i];
    EXPECT_EQ(differ, 0u) << threads << " threads";
  }
}

}  // namespace
}  // namespace bs::test
