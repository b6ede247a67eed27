// Ray casts: ground probes, hit details, filters and colliders that are switched off.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "support/components.h"

namespace bs {
namespace {

using test::PhysicsFixture;

// Casts rays at boxes, heightfields, meshes and bodies and compares the hits with positions worked
// out from the scene's sizes. The ground probe tests go through groundPoint, which answers a miss
// with the zero vector, while the others ask the physics system directly and get a result that
// must be tested before it is read. Nearly all of them cast without stepping first, so a query has
// to take in new, moved or switched-off colliders by itself. This tolerance, in metres, is the
// usual allowance for rounding.
constexpr float kEps = 1e-3f;

// The tolerance applies to each axis alone, not to the distance between the points.
void expectVec(const Vec3& actual, const Vec3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// A tilted plane y = 1 + 0.25 x + 0.1 z sampled on a grid that starts at `origin`.
std::shared_ptr<HeightfieldData> slope(const Vec3& origin, int columns, int rows, Vec2 spacing) {
  auto d = std::make_shared<HeightfieldData>();
  d->columns = columns;
  d->rows = rows;
  d->spacing = spacing;
  // Rows are the outer loop, so sample (i, j) lands at index j * columns + i.
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const float x = origin.x + static_cast<float>(i) * spacing.x;
      // The second component of the spacing is the step along z.
      const float z = origin.z + static_cast<float>(j) * spacing.y;
      // Heights are stored relative to the origin, because the terrain object is itself placed
      // there. For origin (-10, 0.5, -8) the first sample is -2.8, which gives -2.3 in the world.
      d->heights.push_back(1 + 0.25f * x + 0.1f * z - origin.y);
    }
  return d;
}

// The surface is a plane, so interpolating between samples gives this same value inside a cell,
// whichever way the cell is split into triangles.
float slopeHeight(float x, float z) { return 1 + 0.25f * x + 0.1f * z; }

class GroundProbe : public PhysicsFixture {};

TEST_F(GroundProbe, FlatBoxGroundGivesItsTopUnderEveryPoint) {
  box("Battle ground", Vec3(0, 2, 0), Vec3(40, 1, 40));
  // The points are x and z pairs; the third lies 0.1 m inside the corner of the box.
  const Vec2 points[] = {{0, 0}, {3.5f, -7}, {-19.9f, 19.9f}, {10, 10}};
  for (Vec2 p : points) {
    // Names the point in a failure, which would otherwise show only the shared helper's lines.
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    expectVec(groundPoint(world, p.x, p.y), Vec3(p.x, 2.5f, p.y));
  }
}

TEST_F(GroundProbe, HeightfieldGivesTheTerrainHeight) {
  const Vec3 origin(-10, 0.5f, -8);
  GameObject& terrain = world.createObject("Battle ground");
  terrain.transform().setPosition(origin);
  // Eleven by nine samples 2 m apart cover x from -10 to 10 and z from -8 to 8, so the second
  // point below is exactly a corner.
  terrain.addComponent<HeightfieldCollider>(slope(origin, 11, 9, Vec2(2, 2)));
  const Vec2 points[] = {{0, 0}, {-10, -8}, {9.9f, 7.9f}, {1.3f, -2.7f}, {-4, 5}};
  for (Vec2 p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    expectVec(groundPoint(world, p.x, p.y), Vec3(p.x, slopeHeight(p.x, p.y), p.y));
  }
}

TEST_F(GroundProbe, ScaledMeshGroundFollowsItsScale) {
  auto quad = std::make_shared<TriangleMesh>();
  quad->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  // Both triangles are wound so that their normals point up, towards the probe.
  quad->indices = {0, 2, 1, 0, 3, 2};
  GameObject& ground = world.createObject("Battle ground");
  // A ground at -3 keeps a hit distinct from the zero vector of a miss.
  ground.transform().setPosition(Vec3(0, -3, 0));
  ground.transform().setLocalScale(Vec3(10, 1, 10));
  ground.addComponent<MeshCollider>(quad);
  expectVec(groundPoint(world, 9, -9), Vec3(9, -3, -9));
  // Scaled by 10 the quad reaches x 10, so 9 is on it and 11 is past its edge.
  EXPECT_EQ(groundPoint(world, 11, 0), Vec3(0));
}

TEST_F(GroundProbe, NothingBelowGivesTheZeroVector) {
  box("Battle ground", Vec3(0, 0, 0), Vec3(10, 1, 10));
  box("Sky", Vec3(50, 150, 50), Vec3(10, 1, 10));  // above the probe's start
  EXPECT_EQ(groundPoint(world, 20, 0), Vec3(0));
  EXPECT_EQ(groundPoint(world, 50, 50), Vec3(0));
  EXPECT_FALSE(raycast(world, Ray{Vec3(20, 100, 0), Vec3(0, -1, 0)}));
}

TEST_F(GroundProbe, WorldWithoutPhysicsGivesTheZeroVector) {
  // This world has no physics system added, so the probe has to cope with finding none.
  World bare;
  EXPECT_EQ(groundPoint(bare, 0, 0), Vec3(0));
}

class Raycast : public PhysicsFixture {};

TEST_F(Raycast, ReportsPointNormalDistanceAndObject) {
  GameObject& wall = box("Wall", Vec3(0, 0, 10), Vec3(4, 4, 2));
  auto hit = physics.raycast(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)});
  ASSERT_TRUE(hit);
  expectVec(hit->point, Vec3(0, 0, 9));
  expectVec(hit->normal, Vec3(0, 0, -1));
  EXPECT_NEAR(hit->distance, 9, kEps);
  EXPECT_EQ(hit->gameObject, &wall);
  EXPECT_EQ(hit->collider, wall.getComponent<Collider>());
  EXPECT_EQ(hit->rigidbody, nullptr);
  // The wall's front face is 9 m away, beyond this limit.
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)}, 8.5f));
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0, 0, 0), Vec3(0, 0, -1)}));
}

TEST_F(Raycast, AllHitsComeNearestFirstOncePerCollider) {
  // Created in a different order from their distances, so the sorted result cannot come from
  // creation order.
  GameObject& far = box("Far", Vec3(0, 0, 30), Vec3(2, 2, 2));
  GameObject& near = box("Near", Vec3(0, 0, 5), Vec3(2, 2, 2));
  Rigidbody& body = ball("Body", Vec3(0, 0, 15), 1.0f, false);
  auto hits = physics.raycastAll(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject, &near);
  EXPECT_EQ(hits[1].rigidbody, &body);
  EXPECT_EQ(hits[2].gameObject, &far);
  EXPECT_NEAR(hits[1].distance, 14, kEps);
  // The hits lie at 4, 14 and 29 m, so a limit of 20 drops only the last.
  EXPECT_EQ(physics.raycastAll(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)}, 20).size(), 2u);
}

TEST_F(Raycast, LayerMaskAndTriggerOptionSkipColliders) {
  box("Ground", Vec3(0, 0, 0), Vec3(10, 1, 10));
  GameObject& zone = box("Zone", Vec3(0, 5, 0), Vec3(2, 2, 2));
  test::need<Collider>(zone).setTrigger(true);
  GameObject& marked = box("Marked", Vec3(0, 10, 0), Vec3(2, 2, 2));
  test::need<Collider>(marked).setLayer(5);
  // From above the ray meets the marked box at 11, the zone at 6 and the ground at 0.5, and each
  // cast below takes away one more of the upper ones.
  const Ray down{Vec3(0, 50, 0), Vec3(0, -1, 0)};
  EXPECT_EQ(physics.raycast(down)->gameObject, &marked);
  EXPECT_EQ(physics.raycast(down, kUnlimitedDistance, ~(1u << 5))->gameObject, &zone);
  EXPECT_EQ(physics.raycast(down, kUnlimitedDistance, ~(1u << 5), TriggerHits::Ignore)
                ->gameObject->name(),
            "Ground");
}

TEST_F(Raycast, SwitchedOffCollidersAreNotHit) {
  box("Ground", Vec3(0, 0, 0), Vec3(10, 1, 10));
  GameObject& unit = box("Unit", Vec3(0, 1.5f, 0), Vec3(1, 2, 1));
  // Casts afresh on every call and reads the hit unchecked, so something must always lie below;
  // the ground sees to that.
  auto topName = [&] {
    return physics.raycast(Ray{Vec3(0, 100, 0), Vec3(0, -1, 0)})->gameObject->name();
  };
  ASSERT_EQ(topName(), "Unit");
  test::need<Collider>(unit).setEnabled(false);
  EXPECT_EQ(topName(), "Ground");
  test::need<Collider>(unit).setEnabled(true);
  EXPECT_EQ(topName(), "Unit");
  unit.setActive(false);
  EXPECT_EQ(topName(), "Ground");
  unit.setActive(true);
  EXPECT_EQ(topName(), "Unit");
}

TEST_F(Raycast, SeesObjectsWhereTheyAreNowWithoutAStep) {
  GameObject& crate = box("Crate", Vec3(0, 0, 0), Vec3(1, 1, 1));
  crate.transform().setPosition(Vec3(20, 0, 0));
  crate.transform().setLocalScale(Vec3(4, 1, 1));
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}));
  // The crate now spans x 18 to 22. Had the scale been missed it would end at 20.5 and this ray
  // would pass it by.
  auto hit = physics.raycast(Ray{Vec3(21.9f, 10, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0.5f, kEps);
}

TEST_F(Raycast, BadRaysHitNothing) {
  box("Ground", Vec3(0, 0, 0), Vec3(10, 1, 10));
  const float nan = std::nanf("");
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, 0, 0)}));
  EXPECT_FALSE(physics.raycast(Ray{Vec3(nan, 10, 0), Vec3(0, -1, 0)}));
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}, -1));
  // An unnormalised direction still measures distance in world units.
  EXPECT_NEAR(physics.raycast(Ray{Vec3(0, 10, 0), Vec3(0, -5, 0)})->distance, 9.5f, kEps);
}

TEST_F(Raycast, BrokenTerrainDataIsReportedAndIgnored) {
  auto d = std::make_shared<HeightfieldData>();
  d->columns = 4;
  d->rows = 4;
  // Four columns by four rows need 16 heights.
  d->heights = {1, 2, 3};  // too few samples
  world.createObject("Terrain").addComponent<HeightfieldCollider>(d);
  auto mesh = std::make_shared<TriangleMesh>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 7 points past the two vertices.
  mesh->indices = {0, 1, 7};
  world.createObject("Mesh").addComponent<MeshCollider>(mesh);
  auto holes = std::make_shared<HeightfieldData>(*slope(Vec3(0), 3, 3, Vec2(1, 1)));
  // Sample 4 is the middle of the 3 by 3 grid and a corner of the cell the ray below goes through.
  holes->heights[4] = std::nanf("");
  world.createObject("Holes").addComponent<HeightfieldCollider>(holes);
  EXPECT_FALSE(physics.raycast(Ray{Vec3(0.5f, 10, 0.5f), Vec3(0, -1, 0)}));
  EXPECT_TRUE(log.contains("HeightfieldCollider on 'Terrain'"));
  EXPECT_TRUE(log.contains("HeightfieldCollider on 'Holes'"));
  EXPECT_TRUE(log.contains("MeshCollider on 'Mesh'"));
}

TEST_F(Raycast, NonFinitePlacementIsReportedAndSimulationGoesOn) {
  box("Ground", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  Rigidbody& rb = ball("Lost", Vec3(0, 2, 0));
  // Puts the body into the simulation with a valid position before the bad one arrives.
  steps(1);
  rb.gameObject().transform().setPosition(Vec3(std::nanf(""), 0, 0));
  steps(50);
  EXPECT_TRUE(log.contains("physics: 'Lost' has a non-finite position"));
  const Vec3 p = rb.gameObject().transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  // Cast well away from the ball, this shows that the ground can still be found after the bad
  // placement.
  EXPECT_EQ(physics.raycast(Ray{Vec3(3, 10, 3), Vec3(0, -1, 0)})->gameObject->name(), "Ground");
}

}  // namespace
}  // namespace bs
