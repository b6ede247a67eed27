#include "platform/nav/nav_mesh_agent.h"

#include <nlohmann/json.hpp>

namespace bs {

NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Component(other),
      destination_(other.destination_),
      hasDestination_(other.hasDestination_),
      stopped_(other.stopped_),
      updateRotation_(other.updateRotation_),
      stoppingDistance_(other.stoppingDistance_),
      speed_(other.speed_),
      acceleration_(other.acceleration_),
      angularSpeed_(other.angularSpeed_),
      radius_(other.radius_),
      height_(other.height_) {}

NavMeshAgent::~NavMeshAgent() = default;

bool NavMeshAgent::setDestination(const Vec3& target) {
  destination_ = target;
  hasDestination_ = true;
  return false;
}
void NavMeshAgent::resetPath() { hasDestination_ = false; }
void NavMeshAgent::setStoppingDistance(float m) { stoppingDistance_ = m; }
void NavMeshAgent::setSpeed(float v) { speed_ = v; }
void NavMeshAgent::setAcceleration(float a) { acceleration_ = a; }
void NavMeshAgent::setAngularSpeed(float d) { angularSpeed_ = d; }
void NavMeshAgent::setRadius(float m) { radius_ = m; }
void NavMeshAgent::setHeight(float m) { height_ = m; }
void NavMeshAgent::setStopped(bool s) { stopped_ = s; }
float NavMeshAgent::remainingDistance() const { return 0; }
Vec3 NavMeshAgent::velocity() const { return Vec3(0); }
bool NavMeshAgent::hasPath() const { return false; }
bool NavMeshAgent::pathPending() const { return false; }
bool NavMeshAgent::isOnNavMesh() const { return false; }
bool NavMeshAgent::warp(const Vec3&) { return false; }
void NavMeshAgent::onEnable() {}
void NavMeshAgent::onDisable() {}
void NavMeshAgent::describe(nlohmann::json&) const {}

}  // namespace bs
