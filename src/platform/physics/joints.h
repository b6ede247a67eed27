#pragma once
// Joints between two rigid bodies: the body on this object and a connected body. Frames are
// fixed when the joint is created, from the two bodies' poses at that moment.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/slot_pool.h"

namespace bs {

class PhysicsWorld;
class Rigidbody;
struct PhysicsAccess;
struct PhysicsJointEntry;

/// Common part of joints: the connected body, the anchor and the main axis.
class Joint : public Component {
  BS_HANDLES(connectedBody_)

 public:
  Joint() = default;
  Joint(const Joint& other);
  ~Joint() override;

  /// The other body; an empty ref pins this body to the world.
  Ref<Rigidbody> connectedBody() const { return connectedBody_; }
  void setConnectedBody(Ref<Rigidbody> body);
  /// Pivot in this object's local space.
  Vec3 anchor() const { return anchor_; }
  void setAnchor(const Vec3& a);
  /// Main axis in this object's local space (hinge axis, twist axis).
  Vec3 axis() const { return axis_; }
  void setAxis(const Vec3& a);
  /// Whether the two joined bodies collide with each other.
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);

  void onEnable() override;
  void onDisable() override;

 protected:
  /// Call after changing limits or frames so the physics copy is rebuilt.
  void jointChanged();

 private:
  friend struct PhysicsAccess;
  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_{0};
  Vec3 axis_{1, 0, 0};
  bool enableCollision_ = false;
  PhysicsWorld* physics_ = nullptr;
  SlotId<PhysicsJointEntry> entry_;  // in the system's pool while registered
};

/// A hinge about `axis`, limited to [lowerLimit, upperLimit] degrees when useLimits.
class HingeJoint final : public Joint {
  BS_COMPONENT(HingeJoint)
 public:
  HingeJoint() = default;
  bool useLimits() const { return useLimits_; }
  float lowerLimit() const { return lower_; }
  float upperLimit() const { return upper_; }
  /// Degrees; the rest pose is 0.
  void setLimits(float lowerDegrees, float upperDegrees);
  void setUseLimits(bool on);

 private:
  bool useLimits_ = false;
  float lower_ = -90;
  float upper_ = 90;
};

/// A ball joint with a swing cone and a twist range, for shoulders, hips, neck and spine.
/// Twist turns about `axis`; swing 1 tilts about `swingAxis`, swing 2 about axis × swingAxis.
class ConeTwistJoint final : public Joint {
  BS_COMPONENT(ConeTwistJoint)
 public:
  ConeTwistJoint() = default;
  Vec3 swingAxis() const { return swingAxis_; }
  void setSwingAxis(const Vec3& a);
  /// Half-angles in degrees.
  float swingLimit1() const { return swing1_; }
  float swingLimit2() const { return swing2_; }
  float twistLimit() const { return twist_; }
  void setLimits(float swing1Degrees, float swing2Degrees, float twistDegrees);

 private:
  Vec3 swingAxis_{0, 1, 0};
  float swing1_ = 45;
  float swing2_ = 45;
  float twist_ = 20;
};

}  // namespace bs
