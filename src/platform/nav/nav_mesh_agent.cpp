/*
 * Keeps one agent's goal and settings and passes requests to the navigation system, which does the
 * moving. Registration on enable sets nav_ and slot_; until then setters just store values and
 * queries fall back to plain answers. The system reads the stored values before its next crowd
 * step. While a step is running, queries see a snapshot taken before it, and stop, reset and warp
 * requests take effect once it lands.
 */
#include "platform/nav/nav_mesh_agent.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/nav/internal/nav_impl.h"

namespace bs {
namespace {

// Out-of-range values from data or scripts clamp to the nearest sane one instead of upsetting
// the crowd.
float atLeast(float v, float lo) { return std::isfinite(v) ? std::max(v, lo) : lo; }

}  // namespace

void NavMeshAgent::setCrowdParam(float& field, float value, float lowest) {
  field = atLeast(value, lowest);
  // The flag makes prepare() copy the value into the crowd before the next step, so a running step
  // never sees it change.
  paramsDirty_ = true;
}

// nav_ and slot_ keep their defaults; copying them would let the copy's destructor unregister the
// original's slot.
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
      height_(other.height_),
      baseOffset_(other.baseOffset_) {}

NavMeshAgent::~NavMeshAgent() {
  if (nav_) nav_->impl_->unregisterAgent(*this);
}

void NavMeshAgent::onEnable() {
  if (Navigation* n = world().system<Navigation>()) n->impl_->registerAgent(*n, *this);
}

void NavMeshAgent::onDisable() {
  if (nav_) nav_->impl_->unregisterAgent(*this);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
  // A NaN or infinite target leaves the previous destination in force.
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
    return false;
  destination_ = target;
  hasDestination_ = true;
  return isOnNavMesh();
}

void NavMeshAgent::resetPath() {
  hasDestination_ = false;
  if (nav_) nav_->impl_->resetPath(*this);
}

// No dirty flag here: the system reads this straight from the agent each step, as it does the
// angular speed and base offset.
void NavMeshAgent::setStoppingDistance(float m) { stoppingDistance_ = atLeast(m, 0); }
void NavMeshAgent::setSpeed(float v) { setCrowdParam(speed_, v, 0); }
void NavMeshAgent::setAcceleration(float a) { setCrowdParam(acceleration_, a, 0); }
void NavMeshAgent::setAngularSpeed(float d) { angularSpeed_ = atLeast(d, 0); }
// For example, -1 or NaN is stored as 0.05.
void NavMeshAgent::setRadius(float m) { setCrowdParam(radius_, m, 0.05f); }
void NavMeshAgent::setHeight(float m) { setCrowdParam(height_, m, 0.1f); }
void NavMeshAgent::setBaseOffset(float m) { baseOffset_ = std::isfinite(m) ? m : 0; }

void NavMeshAgent::setStopped(bool stopped) {
  stopped_ = stopped;
  // Resuming needs no call, because prepare() releases a halted agent that still has a destination
  // out of reach.
  if (stopped && nav_) nav_->impl_->stopAgent(*this);
}

bool NavMeshAgent::isOnNavMesh() const {
  return nav_ && nav_->impl_->slots[static_cast<size_t>(slot_)].crowdIndex >= 0;
}

Vec3 NavMeshAgent::velocity() const {
  return nav_ ? nav_->impl_->view(nav_->impl_->slotOf(*this)).velocity : Vec3(0);
}

bool NavMeshAgent::hasPath() const {
  if (!nav_ || !hasDestination_) return false;
  const AgentSlot& s = nav_->impl_->slotOf(*this);
  // targetSet stays false when no mesh lies near the destination.
  return s.crowdIndex >= 0 && s.targetSet &&
         nav_->impl_->view(s).targetState != nav::TargetState::Failed;
}

bool NavMeshAgent::pathPending() const {
  if (!nav_ || !hasDestination_) return false;
  const AgentSlot& s = nav_->impl_->slotOf(*this);
  if (s.crowdIndex < 0 || !s.targetSet) return false;
  return nav_->impl_->view(s).targetState == nav::TargetState::Requesting;
}

float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return 0;
  if (nav_) {
    const float left = nav_->impl_->view(nav_->impl_->slotOf(*this)).pathLeft;
    // A negative value means no path length is known, so the straight distance is used.
    if (left >= 0) return left;
  }
  const Vec3 here = gameObject().transform().position() - Vec3(0, baseOffset_, 0);
  return glm::length(destination_ - here);
}

bool NavMeshAgent::warp(const Vec3& position) { return nav_ && nav_->impl_->warp(*this, position); }

void NavMeshAgent::describe(nlohmann::json& out) const {
  out["destination"] = {destination_.x, destination_.y, destination_.z};
  out["hasDestination"] = hasDestination_;
  out["stoppingDistance"] = stoppingDistance_;
  out["speed"] = speed_;
  out["isStopped"] = stopped_;
  out["onNavMesh"] = isOnNavMesh();
  const Vec3 v = velocity();
  out["velocity"] = {v.x, v.y, v.z};
  out["remainingDistance"] = remainingDistance();
}

}  // namespace bs
