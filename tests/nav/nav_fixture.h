/*
 * Each helper creates one game object, adds a single component to it and returns a reference to
 * that component, so a test can go on adjusting it. No helper bakes: a test lays out surfaces and
 * obstacles first, calls nav.bake(world), and then runs frames to move its agents.
 */
#pragma once
// A world with the navigation system and helpers to lay out ground, obstacles and agents.
#include <string>

#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation.h"
#include "support/world_fixture.h"

namespace bs::test {

class NavFixture : public WorldFixture {
 protected:
  explicit NavFixture(NavSettings settings = {}) : nav(world.addSystem<Navigation>(settings)) {}

  /// A flat plane of `size` metres square centred on the origin.
  NavSurface& ground(float size = 60) {
    auto& s = world.createObject("Ground").addComponent<NavSurface>();
    s.shape = NavSurface::Shape::Plane;
    s.size = Vec3(size, 0, size);
    return s;
  }

  NavObstacle& obstacle(NavObstacle::Shape shape, const Vec3& at, const Vec3& size,
                        float yawDegrees = 0) {
    GameObject& o = world.createObject("Obstacle");
    o.transform().setPosition(at);
    o.transform().setEulerAngles(Vec3(0, yawDegrees, 0));
    auto& ob = o.addComponent<NavObstacle>();
    ob.shape = shape;
    ob.size = size;
    // Radius and height are taken from the same size as the box, so a cylinder of size (6, 2, 6)
    // gets radius 3 and height 2.
    ob.radius = size.x * 0.5f;
    ob.height = size.y;
    return ob;
  }

  NavMeshAgent& agent(const Vec3& at, float speed = 3.5f, float stop = 0,
                      const std::string& name = "Agent") {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(at);
    auto& a = o.addComponent<NavMeshAgent>();
    a.setSpeed(speed);
    a.setStoppingDistance(stop);
    return a;
  }

  static Vec3 pos(const NavMeshAgent& a) { return a.gameObject().transform().position(); }
  // Ignores height: (0, 5, 0) and (3, 0, 4) are 5 apart.
  static float flatDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
  }

  Navigation& nav;
};

}  // namespace bs::test
