// Baking: surfaces and obstacles, the bake cache, scenes without a mesh, bad input.
#include <gtest/gtest.h>

#include "nav/nav_fixture.h"
#include "support/components.h"

namespace bs::test {
namespace {

using NavMeshTest = NavFixture;

// Without a mesh the queries answer with false or an empty optional, and the agent keeps its exact
// position rather than being snapped anywhere.
TEST_F(NavMeshTest, SceneWithoutSurfacesHasNoMeshAndAgentsStandStill) {
  EXPECT_FALSE(nav.bake(world));
  EXPECT_FALSE(nav.hasMesh());
  NavMeshAgent& a = agent(Vec3(1, 0, 1));
  EXPECT_FALSE(a.setDestination(Vec3(10, 0, 10)));
  EXPECT_FALSE(a.warp(Vec3(2, 0, 2)));
  frames(30);
  EXPECT_EQ(pos(a), Vec3(1, 0, 1));
  EXPECT_EQ(a.velocity(), Vec3(0));
  EXPECT_FALSE(a.hasPath());
  EXPECT_FALSE(nav.samplePosition(Vec3(0)).has_value());
  EXPECT_FALSE(nav.pathLength(Vec3(0), Vec3(1, 0, 0)).has_value());
}

// Nothing calls bake() here: loading a scene does it. The destination is given inside the scene's
// builder and must still be in force once the mesh is there.
TEST_F(NavMeshTest, SceneLoadsBakeAndReloadingReusesTheMesh) {
  world.addScene("Field", [](World& w) {
    auto& s = w.createObject("Ground").addComponent<NavSurface>();
    s.size = Vec3(40, 0, 40);
    auto& o = w.createObject("Unit");
    o.transform().setPosition(Vec3(-5, 0, 0));
    o.addComponent<NavMeshAgent>().setDestination(Vec3(5, 0, 0));
  });
  world.addScene("Empty", [](World& w) {
    auto& o = w.createObject("Unit");
    o.addComponent<NavMeshAgent>().setDestination(Vec3(5, 0, 0));
  });
  world.loadScene("Field");
  frames(1);
  EXPECT_TRUE(nav.hasMesh());
  EXPECT_EQ(nav.stats().bakes, 1u);
  EXPECT_TRUE(need<NavMeshAgent>(world.find("Unit")).isOnNavMesh());
  seconds(4);
  EXPECT_LT(glm::length(world.find("Unit")->transform().position() - Vec3(5, 0, 0)), 0.1f);

  world.loadScene("Empty");
  frames(2);
  EXPECT_FALSE(nav.hasMesh());
  // The previous scene's mesh must not carry over: this unit has a destination too, but stays
  // exactly at the origin.
  EXPECT_EQ(world.find("Unit")->transform().position(), Vec3(0));

  world.loadScene("Field");
  frames(1);
  EXPECT_TRUE(nav.hasMesh());
  // The bake count stays at 1 although another scene came between, so the mesh has to outlive the
  // scene it was made for.
  EXPECT_EQ(nav.stats().bakes, 1u);
  EXPECT_EQ(nav.stats().bakeReuses, 1u);
}

TEST_F(NavMeshTest, ChangedGeometryBakesAnew) {
  NavSurface& s = ground(30);
  ASSERT_TRUE(nav.bake(world));
  const uint64_t first = nav.geometryHash();
  EXPECT_TRUE(nav.bake(world));
  EXPECT_EQ(nav.stats().bakes, 1u);
  // Only the transform changes, not the surface's own fields, so the geometry hash has to cover
  // placement as well.
  s.gameObject().transform().setPosition(Vec3(100, 0, 0));
  EXPECT_TRUE(nav.bake(world));
  EXPECT_EQ(nav.stats().bakes, 2u);
  EXPECT_NE(nav.geometryHash(), first);
  EXPECT_TRUE(nav.samplePosition(Vec3(100, 0, 0)).has_value());
  EXPECT_FALSE(nav.samplePosition(Vec3(0, 0, 0)).has_value());
}

struct SurfaceCase {
  const char* name;
  NavSurface::Shape shape;
  Vec3 probe;      // a point on the surface
  float surfaceY;  // its height there
};

class SurfaceShapeTest : public NavFixture, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(SurfaceShapeTest, AgentsWalkOnTheSurfaceAtItsHeight) {
  const SurfaceCase c = GetParam();
  GameObject& g = world.createObject("Ground");
  g.transform().setPosition(Vec3(0, 1, 0));
  auto& s = g.addComponent<NavSurface>();
  s.shape = c.shape;
  s.size = Vec3(30, 2, 30);
  if (c.shape == NavSurface::Shape::Heightfield) {
    s.columns = s.rows = 31;
    // 31 columns over 30 m put the samples 1 m apart. The probe at x = 5 lies on column 20, which
    // is 2 m high; with the object at y = 1 that gives the expected 3.
    for (int r = 0; r < 31; ++r)
      for (int col = 0; col < 31; ++col) s.heights.push_back(0.1f * static_cast<float>(col));
  }
  if (c.shape == NavSurface::Shape::Mesh) {
    // Both triangles are wound so that their normals point up (+y).
    s.vertices = {{-15, 0, -15}, {-15, 0, 15}, {15, 0, 15}, {15, 0, -15}};
    s.indices = {0, 1, 2, 0, 2, 3};
  }
  ASSERT_TRUE(nav.bake(world));
  // On the heightfield the agent starts in the air: at x = -1 the ground is 2.4 m high, while the
  // probe's height puts it at 3. It has to find the mesh below.
  NavMeshAgent& a = agent(c.probe + Vec3(-6, 0, 0));
  a.setDestination(c.probe);
  seconds(4);
  EXPECT_LT(flatDistance(pos(a), c.probe), 0.1f);
  EXPECT_NEAR(pos(a).y, c.surfaceY, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SurfaceShapeTest,
    ::testing::Values(SurfaceCase{"Plane", NavSurface::Shape::Plane, Vec3(5, 1, 0), 1},
                      SurfaceCase{"BoxTop", NavSurface::Shape::Box, Vec3(5, 2, 0), 2},
                      // heights rise 0.1 per metre of x from x = -15
                      SurfaceCase{"Heightfield", NavSurface::Shape::Heightfield, Vec3(5, 3, 0), 3},
                      SurfaceCase{"Mesh", NavSurface::Shape::Mesh, Vec3(5, 1, 0), 1}),
    [](const auto& p) { return std::string(p.param.name); });

struct ObstacleCase {
  const char* name;
  NavObstacle::Shape shape;
  Vec3 size;
  float yaw;
};

class ObstacleTest : public NavFixture, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(ObstacleTest, AgentsGoAroundNotThrough) {
  const ObstacleCase c = GetParam();
  ground(60);
  obstacle(c.shape, Vec3(0, 1, 0), c.size, c.yaw);
  ASSERT_TRUE(nav.bake(world));
  const Vec3 from(-12, 0, 0), to(12, 0, 0);
  const auto len = nav.pathLength(from, to);
  ASSERT_TRUE(len.has_value());
  // The straight line is 24 m. The pillar forces the shortest detour: two tangents of 11.62 m and
  // an arc of 1.52 m, about 24.75 m even before keeping the agent's radius clear.
  EXPECT_GT(*len, 24.5f);
  // The search range stays below 0.5 m, half the thickness of the thinnest wall, so that walkable
  // ground beside the obstacle is not found instead.
  EXPECT_FALSE(nav.samplePosition(Vec3(0, 0, 0), 0.2f).has_value());

  NavMeshAgent& a = agent(from);
  a.setDestination(to);
  // Inside the obstacle's footprint (with a little slack for the agent's radius).
  auto inside = [&](const Vec3& p) {
    if (c.shape == NavObstacle::Shape::Cylinder) return flatDistance(p, Vec3(0)) < c.size.x * 0.5f;
    const float yaw = glm::radians(c.yaw);
    // Turns the point back by the yaw into the box's own axes. With 30 degrees, the wall's end at
    // (3, 5.2) becomes lx = 0, lz = 6, right on the edge of its 12 m length.
    const float lx = std::cos(yaw) * p.x - std::sin(yaw) * p.z;
    const float lz = std::sin(yaw) * p.x + std::cos(yaw) * p.z;
    return std::abs(lx) < c.size.x * 0.5f && std::abs(lz) < c.size.z * 0.5f;
  };
  bool entered = false;
  // Checked after each frame, since a look at the end alone would miss an agent that cut through
  // and came out again.
  for (int i = 0; i < 60 * 12 && !entered; ++i) {
    world.frame(1.0 / 60.0);
    entered = inside(pos(a));
  }
  EXPECT_FALSE(entered);
  EXPECT_LT(glm::length(pos(a) - to), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ObstacleTest,
    ::testing::Values(ObstacleCase{"Wall", NavObstacle::Shape::Box, Vec3(2, 2, 12), 0},
                      ObstacleCase{"TurnedWall", NavObstacle::Shape::Box, Vec3(1, 2, 12), 30},
                      ObstacleCase{"Pillar", NavObstacle::Shape::Cylinder, Vec3(6, 2, 6), 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A 4 by 4 grid needs 16 heights, and index 7 points past two vertices. With neither surface
// usable, bake() returns false; a good surface added beside them must still give a mesh.
TEST_F(NavMeshTest, BrokenSurfacesAreReportedAndSkipped) {
  auto& bad = world.createObject("Broken").addComponent<NavSurface>();
  bad.shape = NavSurface::Shape::Heightfield;
  bad.columns = 4;
  bad.rows = 4;
  bad.heights = {0, 1, 2};  // far too few
  auto& badMesh = world.createObject("BadMesh").addComponent<NavSurface>();
  badMesh.shape = NavSurface::Shape::Mesh;
  badMesh.vertices = {{0, 0, 0}, {0, 0, 1}};
  badMesh.indices = {0, 1, 7};
  EXPECT_FALSE(nav.bake(world));
  EXPECT_TRUE(log.contains("nav: surface on 'Broken' skipped"));
  EXPECT_TRUE(log.contains("nav: surface on 'BadMesh'"));

  ground(20);
  EXPECT_TRUE(nav.bake(world));
}

}  // namespace
}  // namespace bs::test
