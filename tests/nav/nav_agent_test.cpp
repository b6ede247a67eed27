// A single agent's contract: reaching its goal, stopping distance, stop/resume, path requests,
// enable/disable and warping.
#include <gtest/gtest.h>

#include "nav/nav_fixture.h"
#include "support/components.h"

namespace bs::test {
namespace {

// The ground is baked before any agent exists. A failed ASSERT in SetUp makes gtest skip the test
// body, so no check runs without a mesh.
class NavAgentTest : public NavFixture {
 protected:
  void SetUp() override {
    ground();
    ASSERT_TRUE(nav.bake(world));
  }
};

struct StopCase {
  float stoppingDistance;
  float goalX;
};

class StoppingDistanceTest : public NavAgentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppingDistanceTest, EndsWithinReachAtRestAndStays) {
  const StopCase c = GetParam();
  NavMeshAgent& a = agent(Vec3(-10, 0, 0), 3.5f, c.stoppingDistance);
  const Vec3 goal(c.goalX, 0, 0);
  a.setDestination(goal);
  seconds(12);
  const float d = glm::length(pos(a) - goal);
  // The 0.06 only matters for a stopping distance of zero. With a distance of 4 the agent must end
  // between 3.85 and 4 m from the goal.
  EXPECT_LE(d, std::max(c.stoppingDistance, 0.06f));
  // It stopped at its reach, not at the goal itself.
  EXPECT_GE(d, c.stoppingDistance - 0.15f);
  EXPECT_EQ(a.velocity(), Vec3(0));
  const Vec3 rest = pos(a);
  seconds(1);
  EXPECT_LT(glm::length(pos(a) - rest), 1e-4f);

  // A goal that moves out of reach sets it going again.
  a.setDestination(goal + Vec3(0, 0, 6));
  // Six metres sideways is out of reach even for the longest distance: resting near x = 2, the
  // agent is about sqrt(8² + 6²) = 10 m from the new goal, more than its 8.
  seconds(0.5);
  EXPECT_GT(glm::length(a.velocity()), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Reaches, StoppingDistanceTest,
                         ::testing::Values(StopCase{0, 10}, StopCase{1.5f, 10}, StopCase{4, 10},
                                           StopCase{8, 10}));

TEST_F(NavAgentTest, GoalAlreadyWithinReachMeansNoMotion) {
  NavMeshAgent& a = agent(Vec3(0, 0, 0), 3.5f, 2);
  a.setDestination(Vec3(1.5f, 0, 0));
  frames(30);
  EXPECT_LT(glm::length(pos(a)), 0.01f);
  EXPECT_EQ(a.velocity(), Vec3(0));
}

TEST_F(NavAgentTest, StopZeroesVelocityAtOnceAndResumeNeedsNoNewSearch) {
  NavMeshAgent& a = agent(Vec3(-20, 0, 0), 4);
  a.setDestination(Vec3(20, 0, 0));
  seconds(2);
  ASSERT_GT(glm::length(a.velocity()), 3.0f);
  a.stop();
  EXPECT_TRUE(a.isStopped());
  EXPECT_EQ(a.velocity(), Vec3(0));
  const Vec3 held = pos(a);
  seconds(1);
  EXPECT_LT(glm::length(pos(a) - held), 1e-4f);
  // Counted after the stop, so that any search the resume triggers shows up as a difference. The
  // path has to survive stop().
  const uint64_t requests = nav.stats().pathRequests;
  a.resume();
  seconds(1);
  EXPECT_GT(pos(a).x, held.x + 1.0f);
  EXPECT_EQ(nav.stats().pathRequests, requests);
}

// Sets its agent's destination on every physics step, as a chasing unit does.
class Chaser : public Behaviour {
  BS_COMPONENT(Chaser)

 public:
  void fixedUpdate() override {
    // The goal moves before it is handed over, so with a zero step the very same destination is
    // set again each time.
    goal += step;
    need<NavMeshAgent>(gameObject()).setDestination(goal);
  }
  Vec3 goal{0};
  Vec3 step{0};
};

struct ChaseCase {
  const char* name;
  Vec3 goalStep;  // goal movement per physics step
  uint64_t maxRequests;
};

class RepeatedDestinationTest : public NavAgentTest,
                                public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(RepeatedDestinationTest, DoesNotSearchAgainEveryStep) {
  const ChaseCase c = GetParam();
  NavMeshAgent& a = agent(Vec3(-20, 0, -5), 3.5f, 1.5f);
  auto& chaser = a.gameObject().addComponent<Chaser>();
  chaser.goal = Vec3(15, 0, -5);
  chaser.step = c.goalStep;
  seconds(4);  // 200 physics steps
  EXPECT_GE(nav.stats().pathRequests, 1u);
  EXPECT_LE(nav.stats().pathRequests, c.maxRequests);
  // A goal that stands still has nothing to adjust, so only the moving case has to show that
  // target adjustments took the place of searches.
  if (c.goalStep != Vec3(0)) {
    EXPECT_GT(nav.stats().targetAdjusts, 0u);
  }
  // The agent still heads for where the goal is now.
  const Vec3 toGoal = chaser.goal - pos(a);
  // At 3.5 m/s the agent covers at most 14 of some 35 m, so it is still under way. The bound 0.8
  // allows about 37 degrees off course, and an agent at rest fails too, since normalizing a zero
  // velocity gives NaN.
  EXPECT_GT(glm::dot(glm::normalize(a.velocity()), glm::normalize(toGoal)), 0.8f);
}

INSTANTIATE_TEST_SUITE_P(
    Goals, RepeatedDestinationTest,
    ::testing::Values(ChaseCase{"Still", Vec3(0), 1},
                      // 0.01 m per step: 2 m over the run, mostly slid along the path's end.
                      ChaseCase{"Creeping", Vec3(0, 0, 0.01f), 8}),
    [](const auto& p) { return std::string(p.param.name); });

// The destination is not set again after enabling, so it has to outlive the time spent outside the
// crowd.
TEST_F(NavAgentTest, DisableLeavesTheCrowdAndEnableResumesWhereItStands) {
  NavMeshAgent& a = agent(Vec3(-10, 0, 0));
  a.setDestination(Vec3(10, 0, 0));
  seconds(1);
  a.setEnabled(false);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_EQ(nav.activeAgents(), 0);
  EXPECT_EQ(a.velocity(), Vec3(0));
  const Vec3 held = pos(a);
  seconds(1);
  EXPECT_EQ(pos(a), held);

  a.setEnabled(true);
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_LT(flatDistance(pos(a), held), 0.01f);
  seconds(8);
  EXPECT_LT(glm::length(pos(a) - Vec3(10, 0, 0)), 0.1f);
}

// Both the new position and the destination are set while the agent is disabled. Enabling has to
// start from where the object stands now, not from where the agent was created.
TEST_F(NavAgentTest, FrozenWhenCreatedDisabledAndPlacedLater) {
  NavMeshAgent& a = agent(Vec3(0, 0, 0));
  a.setEnabled(false);
  a.gameObject().transform().setPosition(Vec3(5, 0, 5));
  a.setDestination(Vec3(5, 0, -5));
  seconds(1);
  EXPECT_EQ(pos(a), Vec3(5, 0, 5));
  a.setEnabled(true);
  seconds(4);
  EXPECT_LT(glm::length(pos(a) - Vec3(5, 0, -5)), 0.1f);
}

TEST_F(NavAgentTest, WarpAndOutsideMovesFollowTheObject) {
  NavMeshAgent& a = agent(Vec3(0, 0, 0));
  EXPECT_TRUE(a.warp(Vec3(7, 0, 3)));
  EXPECT_LT(flatDistance(pos(a), Vec3(7, 0, 3)), 0.01f);
  EXPECT_FALSE(a.warp(Vec3(500, 0, 0)));  // nowhere near the mesh: stays
  EXPECT_LT(flatDistance(pos(a), Vec3(7, 0, 3)), 0.01f);

  // Without a warp(), the agent has to pick up the changed transform and start its path from there
  // instead of from its last place in the crowd.
  a.gameObject().transform().setPosition(Vec3(-4, 0, -4));  // moved by other code
  a.setDestination(Vec3(-4, 0, 4));
  seconds(3);
  EXPECT_LT(glm::length(pos(a) - Vec3(-4, 0, 4)), 0.1f);
}

TEST_F(NavAgentTest, NudgedByOtherCodeKeepsItsPath) {
  NavMeshAgent& a = agent(Vec3(-10, 0, 0));
  a.setDestination(Vec3(10, 0, 0));
  seconds(1);
  const uint64_t requests = nav.stats().pathRequests;
  Transform& t = a.gameObject().transform();
  t.setPosition(t.position() + Vec3(0, 0, 0.4f));
  frames(1);
  // Most of the 0.4 m push must still be there after a frame, which fails if the crowd writes its
  // own position back over the transform.
  EXPECT_GT(pos(a).z, 0.3f);
  seconds(6);
  EXPECT_LT(glm::length(pos(a) - Vec3(10, 0, 0)), 0.1f);
  EXPECT_EQ(nav.stats().pathRequests, requests);
}

TEST_F(NavAgentTest, TurnsTowardsItsMotion) {
  NavMeshAgent& a = agent(Vec3(0, 0, 0));
  a.setAngularSpeed(360);
  a.setDestination(Vec3(-15, 0, 0));  // behind-left of the initial forward (+z)
  seconds(1);
  // Turning from +z to -x is 90 degrees, a quarter of a second at 360 degrees per second. A dot
  // product of 0.95 allows about 18 degrees of error.
  EXPECT_GT(glm::dot(a.gameObject().transform().forward(), Vec3(-1, 0, 0)), 0.95f);
}

TEST_F(NavAgentTest, RemainingDistanceFollowsThePath) {
  NavMeshAgent& a = agent(Vec3(-10, 0, 0));
  a.setDestination(Vec3(10, 0, 0));
  EXPECT_NEAR(a.remainingDistance(), 20, 0.1f);
  seconds(1);
  EXPECT_TRUE(a.hasPath());
  EXPECT_NEAR(a.remainingDistance(), 10 - pos(a).x, 0.1f);
  a.resetPath();
  EXPECT_FALSE(a.hasPath());
  EXPECT_EQ(a.remainingDistance(), 0);
  EXPECT_EQ(a.velocity(), Vec3(0));
}

TEST_F(NavAgentTest, BadSettingsAreClampedNotPassedOn) {
  NavMeshAgent& a = agent(Vec3(0, 0, 0));
  a.setSpeed(-3);
  // Ordered comparisons with NaN are false, so a plain r < 0 test would let it through. The
  // EXPECT_GT below also fails if the radius is still NaN.
  a.setRadius(std::nanf(""));
  a.setStoppingDistance(-1);
  EXPECT_EQ(a.speed(), 0);
  EXPECT_GT(a.radius(), 0);
  EXPECT_EQ(a.stoppingDistance(), 0);
  EXPECT_FALSE(a.setDestination(Vec3(std::nanf(""), 0, 0)));
  frames(10);
  EXPECT_LT(glm::length(pos(a)), 0.01f);
}

}  // namespace
}  // namespace bs::test
