// Colliders, rigid bodies and joints: settings on the component, the Bullet side behind them.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

// Registers a component with the world's physics system (when the world has one).
template <class C>
void enroll(C& c, void (*add)(PhysicsWorld&, C&)) {
  // The system is looked up afresh here, since an unregistered component holds no pointer to one;
  // a null result leaves the component unregistered.
  if (PhysicsWorld* p = PhysicsAccess::systemOf(c)) add(*p, c);
}

// Takes a component out of the system it was registered with. It goes by the stored pointer, which
// `unbind` clears when the system goes first, so a late disable or destructor then does nothing.
template <class C>
void withdraw(C& c, void (*remove)(PhysicsWorld&, C&)) {
  if (PhysicsWorld* p = PhysicsAccess::system(c)) remove(*p, c);
}

}  // namespace

// ---- Collider ----

Collider::Collider(const Collider& other)
    : Component(other),
      center_(other.center_),
      isTrigger_(other.isTrigger_),
      layer_(other.layer_),
      collisionMask_(other.collisionMask_) {}

// The derived part, with its size or mesh, is already destroyed at this point, so removal can rely
// on the `Collider` base alone.
Collider::~Collider() { withdraw<Collider>(*this, &PhysicsAccess::removeCollider); }

void Collider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}

void Collider::setTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  shapeChanged();
}

void Collider::setLayer(int layer) {
  // `layerBitsOf` shifts `1u` by the layer, which is defined only for 0 to 31. Clamping comes
  // before the comparison, so asking for 40 on a collider already at 31 changes nothing.
  layer = std::clamp(layer, 0, 31);
  if (layer == layer_) return;
  layer_ = layer;
  shapeChanged();
}

// Bit n stands for layer n, and both sides must agree. A collider on layer 3 with mask 32 (bit 5)
// meets one on layer 5 only if that one's mask has bit 3 (8).
void Collider::setCollisionMask(uint32_t layers) {
  if (layers == collisionMask_) return;
  collisionMask_ = layers;
  shapeChanged();
}

// A registered collider answers with the body its entry belongs to, or null when it is static.
// Without an entry, the game object's own components are asked.
Rigidbody* Collider::attachedRigidbody() const {
  if (const PhysicsColliderEntry* e = PhysicsAccess::entry(*this))
    return e->body ? e->body->rb : nullptr;
  return gameObject().getComponent<Rigidbody>();
}

void Collider::onEnable() { enroll<Collider>(*this, &PhysicsAccess::addCollider); }
void Collider::onDisable() { withdraw<Collider>(*this, &PhysicsAccess::removeCollider); }
void Collider::describe(nlohmann::json& out) const {
  out["isTrigger"] = isTrigger_;
  out["center"] = {center_.x, center_.y, center_.z};
  out["layer"] = layer_;
  out["collisionMask"] = collisionMask_;
  out["inPhysics"] = static_cast<bool>(entry_);
}

// Setters store the new value before calling this: only the collider is passed on, so its settings
// have to be current by then.
void Collider::shapeChanged() { PhysicsAccess::colliderChanged(*this); }

// The size is set in the initializer list because `setCenter` already reports a shape change.
BoxCollider::BoxCollider(const Vec3& size, const Vec3& center) : size_(size) { setCenter(center); }
void BoxCollider::setSize(const Vec3& s) {
  size_ = s;
  shapeChanged();
}

SphereCollider::SphereCollider(float radius, const Vec3& center) : radius_(radius) {
  setCenter(center);
}
void SphereCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}

CapsuleCollider::CapsuleCollider(float radius, float height, Axis axis, const Vec3& center)
    : radius_(radius), height_(height), axis_(axis) {
  setCenter(center);
}
void CapsuleCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
  height_ = h;
  shapeChanged();
}
void CapsuleCollider::setAxis(Axis a) {
  axis_ = a;
  shapeChanged();
}

MeshCollider::MeshCollider(std::shared_ptr<const TriangleMesh> mesh) : mesh_(std::move(mesh)) {}
// This drops the component's hold on the old mesh. A Bullet shape still reading it depends on the
// entry's `keepAlive`.
void MeshCollider::setMesh(std::shared_ptr<const TriangleMesh> mesh) {
  mesh_ = std::move(mesh);
  shapeChanged();
}

HeightfieldCollider::HeightfieldCollider(std::shared_ptr<const HeightfieldData> data)
    : data_(std::move(data)) {}
void HeightfieldCollider::setData(std::shared_ptr<const HeightfieldData> data) {
  data_ = std::move(data);
  shapeChanged();
}

// ---- Rigidbody ----

Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      sleepLinear_(other.sleepLinear_),
      sleepAngular_(other.sleepAngular_) {}

Rigidbody::~Rigidbody() { withdraw<Rigidbody>(*this, &PhysicsAccess::removeBody); }

void Rigidbody::setMass(float kg) {
  // Zero, negative and NaN masses keep the previous one: `setMass(0)` on a 5 kg body leaves 5.
  mass_ = kg > 0 ? kg : mass_;
  PhysicsAccess::bodyChanged(*this);
}

void Rigidbody::setUseGravity(bool on) {
  if (on == useGravity_) return;
  useGravity_ = on;
  PhysicsAccess::bodyChanged(*this);
}

void Rigidbody::setDrag(float drag) {
  // Negative and NaN drag both become 0. `dampingFor` turns a drag of 1 at a 0.02 s step into a
  // Bullet damping of about 0.63.
  drag_ = std::max(0.0f, drag);
  PhysicsAccess::bodyChanged(*this);
}

void Rigidbody::setAngularDrag(float drag) {
  angularDrag_ = std::max(0.0f, drag);
  PhysicsAccess::bodyChanged(*this);
}

void Rigidbody::setKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  // Leftover speed has to go here: `setVelocity` and `setAngularVelocity` return early for a
  // kinematic body, so they could not clear it afterwards.
  if (btRigidBody* b = PhysicsAccess::bulletBody(*this); b && kinematic) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  }
  PhysicsAccess::bodyChanged(*this);
}

// The velocity has two homes: the Bullet body while there is one, `velocity_` otherwise.
// `setVelocity` writes to the same one this reads.
Vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = PhysicsAccess::bulletBody(*this)) return toVec(b->getLinearVelocity());
  return velocity_;
}

void Rigidbody::setVelocity(const Vec3& v) {
  if (btRigidBody* b = PhysicsAccess::bulletBody(*this)) {
    if (isKinematic_) return;
    // Bullet does not wake a body when its velocity is set, so a sleeping one would stay put.
    PhysicsAccess::wake(*this);
    b->setLinearVelocity(toBt(v));
  } else {
    velocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  const Vec3 radians = PhysicsAccess::bulletBody(*this)
                           ? toVec(PhysicsAccess::bulletBody(*this)->getAngularVelocity())
                           : angularVelocity_;
  // Spin is kept in radians per second, both in Bullet and in `angularVelocity_`; only the public
  // interface speaks degrees.
  return glm::degrees(radians);
}

void Rigidbody::setAngularVelocity(const Vec3& degreesPerSecond) {
  const Vec3 radians = glm::radians(degreesPerSecond);
  if (btRigidBody* b = PhysicsAccess::bulletBody(*this)) {
    if (isKinematic_) return;
    PhysicsAccess::wake(*this);
    b->setAngularVelocity(toBt(radians));
  } else {
    angularVelocity_ = radians;
  }
}

// Force and Acceleration act through the next step, Impulse and VelocityChange alter the velocity
// at once. Without a Bullet body the first two add up in `pendingForce_` and the others in
// `velocity_`. Kinematic bodies ignore all four.
void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody* b = PhysicsAccess::bulletBody(*this);
  // Keeps the impulse division below from dividing by zero.
  const float m = mass_ > 0 ? mass_ : 1.0f;
  if (b) PhysicsAccess::wake(*this);
  switch (mode) {
    case ForceMode::Force:
    // Multiplying an acceleration by the mass cancels the step's division. With mass 2 and dt
    // 0.02, an acceleration of 10 becomes force 20 and adds 20 × 0.02 ÷ 2 = 0.2, while a force of
    // 10 adds 0.1.
    case ForceMode::Acceleration: {
      // The step adds force × dt ÷ mass to the velocity, once.
      const Vec3 f = mode == ForceMode::Force ? force : force * m;
      if (b)
        b->applyCentralForce(toBt(f));
      else
        pendingForce_ += f;
      break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      // With mass 2, an impulse of 10 adds 5 to the velocity; a velocity change of 10 adds 10
      // whatever the mass.
      const Vec3 dv = mode == ForceMode::Impulse ? force / m : force;
      if (b)
        b->setLinearVelocity(b->getLinearVelocity() + toBt(dv));
      else
        velocity_ += dv;
      break;
    }
  }
}

// Only the rotation is applied, so the object's scale does not alter the strength. On an object
// turned 90° about y, a local (0, 0, 1) pushes along world (1, 0, 0).
void Rigidbody::addRelativeForce(const Vec3& force, ForceMode mode) {
  addForce(gameObject().transform().rotation() * force, mode);
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody* b = PhysicsAccess::bulletBody(*this);
  if (!b) {
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) pendingTorque_ += torque;
    return;
  }
  PhysicsAccess::wake(*this);
  // Bullet gathers a torque until the step integrates it, whereas a torque impulse changes the
  // angular velocity immediately.
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    b->applyTorque(toBt(torque));
  else
    b->applyTorqueImpulse(toBt(torque));
}

void Rigidbody::setSleepThresholds(float linear, float angularDegrees) {
  sleepLinear_ = std::max(0.0f, linear);
  // Kept in degrees, unlike `angularVelocity_`, so whoever hands it to Bullet has to convert it.
  sleepAngular_ = std::max(0.0f, angularDegrees);
  PhysicsAccess::bodyChanged(*this);
}

void Rigidbody::describe(nlohmann::json& out) const {
  const Vec3 v = velocity();
  out["velocity"] = {v.x, v.y, v.z};
  out["mass"] = mass_;
  out["isKinematic"] = isKinematic_;
  out["useGravity"] = useGravity_;
  out["sleeping"] = isSleeping();
}

bool Rigidbody::isSleeping() const { return PhysicsAccess::sleeping(*this); }
void Rigidbody::wakeUp() { PhysicsAccess::wake(*this); }
void Rigidbody::sleep() { PhysicsAccess::sleep(*this); }

void Rigidbody::onEnable() { enroll<Rigidbody>(*this, &PhysicsAccess::addBody); }
void Rigidbody::onDisable() { withdraw<Rigidbody>(*this, &PhysicsAccess::removeBody); }

// ---- Joints ----

Joint::Joint(const Joint& other)
    : Component(other),
      connectedBody_(other.connectedBody_),
      anchor_(other.anchor_),
      axis_(other.axis_),
      enableCollision_(other.enableCollision_) {}

Joint::~Joint() { withdraw<Joint>(*this, &PhysicsAccess::removeJoint); }

void Joint::setConnectedBody(Ref<Rigidbody> body) {
  connectedBody_ = body;
  jointChanged();
}
void Joint::setAnchor(const Vec3& a) {
  anchor_ = a;
  jointChanged();
}
void Joint::setAxis(const Vec3& a) {
  axis_ = a;
  jointChanged();
}
void Joint::setEnableCollision(bool on) {
  enableCollision_ = on;
  jointChanged();
}
void Joint::onEnable() { enroll<Joint>(*this, &PhysicsAccess::addJoint); }
void Joint::onDisable() { withdraw<Joint>(*this, &PhysicsAccess::removeJoint); }
void Joint::jointChanged() { PhysicsAccess::jointChanged(*this); }

// The order of the arguments does not matter: (45, -30) gives lower -30 and upper 45. Setting
// limits also switches them on.
void HingeJoint::setLimits(float lowerDegrees, float upperDegrees) {
  lower_ = std::min(lowerDegrees, upperDegrees);
  upper_ = std::max(lowerDegrees, upperDegrees);
  useLimits_ = true;
  jointChanged();
}
// The stored angles are left alone, so limits switched off and on again come back unchanged.
void HingeJoint::setUseLimits(bool on) {
  useLimits_ = on;
  jointChanged();
}

void ConeTwistJoint::setSwingAxis(const Vec3& a) {
  swingAxis_ = a;
  jointChanged();
}
// Each angle is a reach to either side of the rest pose, so its sign carries no meaning: -40 is
// stored as 40.
void ConeTwistJoint::setLimits(float swing1Degrees, float swing2Degrees, float twistDegrees) {
  swing1_ = std::abs(swing1Degrees);
  swing2_ = std::abs(swing2Degrees);
  twist_ = std::abs(twistDegrees);
  jointChanged();
}

}  // namespace bs
