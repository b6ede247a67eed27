#pragma once
// A simulated body. It moves its object: after every physics step the body's pose is written to
// the object's transform. A kinematic body instead follows its transform (and its parent's).
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/slot_pool.h"

namespace bs {

class PhysicsWorld;
struct PhysicsAccess;
struct PhysicsBodyEntry;

/// How addForce interprets its vector.
enum class ForceMode {
  Force,           // newtons acting over one physics step: Δv = F·dt/m
  Acceleration,    // m/s² over one physics step, mass ignored: Δv = a·dt
  Impulse,         // N·s at once: Δv = J/m
  VelocityChange,  // m/s at once, mass ignored
};

/// Mass, gravity, damping and velocity of an object simulated by the physics system.
class Rigidbody final : public Component {
  BS_COMPONENT(Rigidbody)
 public:
  Rigidbody() = default;
  explicit Rigidbody(float mass) : mass_(mass) {}
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  /// Kilograms (> 0).
  float mass() const { return mass_; }
  void setMass(float kg);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  /// Linear damping per second: the velocity shrinks by 1 / (1 + drag·dt) each step.
  float drag() const { return drag_; }
  void setDrag(float drag);
  /// Angular damping per second, like drag.
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  /// A kinematic body is moved by its transform and pushes dynamic bodies without being pushed.
  bool isKinematic() const { return isKinematic_; }
  void setKinematic(bool kinematic);

  /// World-space velocity in m/s.
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  /// World-space angular velocity in degrees per second.
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& degreesPerSecond);

  /// Applies a world-space force at the centre of mass; Force and Acceleration act over the next
  /// physics step, Impulse and VelocityChange at once.
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  /// addForce with the vector given in the object's own axes (rotation only, no scale).
  void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  /// Applies a world-space torque (N·m over one step, or an angular impulse for Impulse modes).
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

  /// Speeds (m/s, degrees/s) below which the body counts as settled; settled for 2 s, it sleeps.
  void setSleepThresholds(float linear, float angularDegrees);
  float sleepLinearThreshold() const { return sleepLinear_; }
  float sleepAngularThreshold() const { return sleepAngular_; }
  /// Asleep: settled and skipped by the simulation until something touches or moves it.
  bool isSleeping() const;
  void wakeUp();
  void sleep();

  void onEnable() override;
  void onDisable() override;
  void describe(nlohmann::json& out) const override;

 private:
  friend struct PhysicsAccess;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float sleepLinear_ = 0.8f;
  float sleepAngular_ = 57.3f;
  // State kept while the body is not in a physics world (or not yet created).
  Vec3 velocity_{0};
  Vec3 angularVelocity_{0};  // radians per second
  Vec3 pendingForce_{0};     // Δv of forces waiting for the next step, per unit of dt
  Vec3 pendingTorque_{0};
  PhysicsWorld* physics_ = nullptr;
  SlotId<PhysicsBodyEntry> entry_;  // in the system's pool while registered
};

}  // namespace bs
