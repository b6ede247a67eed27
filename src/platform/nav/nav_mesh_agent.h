#pragma once
// A navigation agent: walks its object over the navigation mesh towards a destination.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/nav/navigation.h"

namespace bs {

/// Moves its object over the mesh with the crowd. Disabled agents leave the crowd; enabling
/// re-adds the agent where its object stands.
class NavMeshAgent : public Component {
  BS_COMPONENT(NavMeshAgent)

 public:
  NavMeshAgent() = default;
  /// Copies the settings and the destination; the copy joins the crowd on its own.
  NavMeshAgent(const NavMeshAgent& other);
  ~NavMeshAgent() override;

  /// Walks towards `target`; repeating a (nearly) unchanged target costs no new path search.
  /// False when the agent is not on a mesh (the destination is still kept).
  bool setDestination(const Vec3& target);
  Vec3 destination() const { return destination_; }
  /// Drops the destination; the agent stops where it is.
  void resetPath();

  /// The agent stops this close to its destination and stays until it moves out of reach.
  float stoppingDistance() const { return stoppingDistance_; }
  void setStoppingDistance(float metres);
  /// Top speed in metres per second.
  float speed() const { return speed_; }
  void setSpeed(float metresPerSecond);
  float acceleration() const { return acceleration_; }
  void setAcceleration(float metresPerSecond2);
  /// Turn rate towards the direction of motion, degrees per second.
  float angularSpeed() const { return angularSpeed_; }
  void setAngularSpeed(float degreesPerSecond);
  float radius() const { return radius_; }
  void setRadius(float metres);
  float height() const { return height_; }
  void setHeight(float metres);
  /// Height of the object's origin above the mesh surface.
  float baseOffset() const { return baseOffset_; }
  void setBaseOffset(float metres);
  /// Whether the agent turns its object towards its motion.
  bool updateRotation() const { return updateRotation_; }
  void setUpdateRotation(bool on) { updateRotation_ = on; }

  /// A stopped agent stands with zero velocity and keeps its destination until resumed.
  bool isStopped() const { return stopped_; }
  void setStopped(bool stopped);
  void stop() { setStopped(true); }
  void resume() { setStopped(false); }

  /// Distance left along the current path (straight distance when no path is known yet).
  float remainingDistance() const;
  Vec3 velocity() const;
  bool hasPath() const;
  /// A path search for the destination is still running.
  bool pathPending() const;
  /// The agent is in the crowd, standing on the mesh.
  bool isOnNavMesh() const;
  /// Moves the agent (and its object) to the mesh point nearest `position`.
  bool warp(const Vec3& position);

  void onEnable() override;
  void onDisable() override;
  void describe(nlohmann::json& out) const override;

 private:
  friend class Navigation;
  friend struct Navigation::Impl;
  /// Stores a value the crowd holds too, clamped to `lowest`, for the next step to hand on.
  void setCrowdParam(float& field, float value, float lowest);

  Navigation* nav_ = nullptr;  // set while registered; the system clears it when it goes
  int slot_ = -1;
  Vec3 destination_{0};
  bool hasDestination_ = false;
  bool stopped_ = false;
  bool updateRotation_ = true;
  bool paramsDirty_ = true;
  float stoppingDistance_ = 0;
  float speed_ = 3.5f;
  float acceleration_ = 8;
  float angularSpeed_ = 120;
  float radius_ = 0.5f;
  float height_ = 2;
  float baseOffset_ = 0;
};

}  // namespace bs
