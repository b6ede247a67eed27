// Placeholder definitions until the Bullet adapter lands.
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"

namespace bs {

// The state behind PhysicsWorld's pointer. Here it is just the gravity vector, which starts at
// 9.81 m/s² down the Y axis.
struct PhysicsWorld::Impl {
  Vec3 gravity{0, -9.81f, 0};
};
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined after Impl because unique_ptr needs the complete type to delete it; the header only
// declares it.
PhysicsWorld::~PhysicsWorld() = default;
// Leaves every body and transform as it was, whatever the step length.
void PhysicsWorld::fixedStep(World&, double) {}
Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(const Vec3& g) { impl_->gravity = g; }
// Reports a miss for every ray, so callers take their no-hit path.
std::optional<RaycastHit> PhysicsWorld::raycast(const Ray&, float, uint32_t, TriggerHits) const {
  return std::nullopt;
}
std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray&, float, uint32_t, TriggerHits) const {
  return {};
}
// The empty braces keep the member defaults, so all counts are zero.
PhysicsStats PhysicsWorld::stats() const { return {}; }

std::optional<RaycastHit> raycast(World& world, const Ray& ray, float maxDistance,
                                  uint32_t layerMask, TriggerHits triggers) {
  // A world without a physics system gives the same empty result as a ray that hits nothing.
  auto* p = world.system<PhysicsWorld>();
  return p ? p->raycast(ray, maxDistance, layerMask, triggers) : std::nullopt;
}
// A miss returns the zero vector, which is also a possible hit point, so callers that must tell
// the two apart should use raycast. The layer mask and trigger handling stay at their defaults,
// which include triggers.
Vec3 pointBelow(World& world, const Vec3& origin, float maxDistance) {
  auto hit = raycast(world, Ray{origin, Vec3(0, -1, 0)}, maxDistance);
  return hit ? hit->point : Vec3(0);
}
// For x = 3, z = 5 and the default height, the ray starts at (3, 100, 5) and has no length limit.
// Ground above fromHeight lies behind the start.
Vec3 groundPoint(World& world, float x, float z, float fromHeight) {
  return pointBelow(world, Vec3(x, fromHeight, z));
}

// Copies the settings shared by all collider shapes.
Collider::Collider(const Collider& o)
    : Component(o), center_(o.center_), isTrigger_(o.isTrigger_), layer_(o.layer_) {}
Collider::~Collider() = default;
void Collider::setCenter(const Vec3& c) { center_ = c; }
void Collider::setTrigger(bool t) { isTrigger_ = t; }
void Collider::setLayer(int l) { layer_ = l; }
// Looked up on the collider's own object at each call, so no pointer is kept that could go stale.
Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponent<Rigidbody>(); }
void Collider::onEnable() {}
void Collider::onDisable() {}
void Collider::shapeChanged() {}
// The centre is set in the body because center_ belongs to the base class and can't appear in this
// initializer list. The sphere and capsule do the same.
BoxCollider::BoxCollider(const Vec3& size, const Vec3& center) : size_(size) { setCenter(center); }
void BoxCollider::setSize(const Vec3& s) { size_ = s; }
SphereCollider::SphereCollider(float r, const Vec3& center) : radius_(r) { setCenter(center); }
void SphereCollider::setRadius(float r) { radius_ = r; }
CapsuleCollider::CapsuleCollider(float r, float h, Axis a, const Vec3& center)
    : radius_(r), height_(h), axis_(a) {
  setCenter(center);
}
void CapsuleCollider::setRadius(float r) { radius_ = r; }
void CapsuleCollider::setHeight(float h) { height_ = h; }
void CapsuleCollider::setAxis(Axis a) { axis_ = a; }
// The mesh is shared and read-only: the collider keeps it alive, and several colliders can use one
// mesh.
MeshCollider::MeshCollider(std::shared_ptr<const TriangleMesh> m) : mesh_(std::move(m)) {}
void MeshCollider::setMesh(std::shared_ptr<const TriangleMesh> m) { mesh_ = std::move(m); }
HeightfieldCollider::HeightfieldCollider(std::shared_ptr<const HeightfieldData> d)
    : data_(std::move(d)) {}
void HeightfieldCollider::setData(std::shared_ptr<const HeightfieldData> d) { data_ = std::move(d); }

// Velocities, pending forces and the physics links keep their initial values, so a copy starts at
// rest and never shares the source's body entry.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), mass_(o.mass_), drag_(o.drag_), angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_), isKinematic_(o.isKinematic_) {}
Rigidbody::~Rigidbody() = default;
void Rigidbody::setMass(float m) { mass_ = m; }
void Rigidbody::setUseGravity(bool on) { useGravity_ = on; }
void Rigidbody::setDrag(float d) { drag_ = d; }
void Rigidbody::setAngularDrag(float d) { angularDrag_ = d; }
void Rigidbody::setKinematic(bool k) { isKinematic_ = k; }
// Returns the last value set, since no step here changes it.
Vec3 Rigidbody::velocity() const { return velocity_; }
void Rigidbody::setVelocity(const Vec3& v) { velocity_ = v; }
Vec3 Rigidbody::angularVelocity() const { return angularVelocity_; }
void Rigidbody::setAngularVelocity(const Vec3& v) { angularVelocity_ = v; }
// The force is dropped: neither the velocity nor the pending force changes, in any mode.
void Rigidbody::addForce(const Vec3&, ForceMode) {}
void Rigidbody::addRelativeForce(const Vec3&, ForceMode) {}
void Rigidbody::addTorque(const Vec3&, ForceMode) {}
// Stays false even after sleep(), so code that waits for a body to settle must not rely on it
// here.
bool Rigidbody::isSleeping() const { return false; }
void Rigidbody::wakeUp() {}
void Rigidbody::sleep() {}
void Rigidbody::onEnable() {}
void Rigidbody::onDisable() {}

// The copy at first points at the same connected body as the source; remapRefs can then redirect
// it.
Joint::Joint(const Joint& o)
    : Component(o), connectedBody_(o.connectedBody_), anchor_(o.anchor_), axis_(o.axis_),
      enableCollision_(o.enableCollision_) {}
Joint::~Joint() = default;
void Joint::setConnectedBody(Ref<Rigidbody> b) { connectedBody_ = b; }
void Joint::setAnchor(const Vec3& a) { anchor_ = a; }
void Joint::setAxis(const Vec3& a) { axis_ = a; }
void Joint::setEnableCollision(bool on) { enableCollision_ = on; }
// Passes the reference through the clone map, so that a cloned jointed pair can be linked to each
// other rather than to the originals.
void Joint::remapRefs(const CloneMap& map) { map.remap(connectedBody_); }
void Joint::onEnable() {}
void Joint::onDisable() {}
void Joint::jointChanged() {}
// The limits are stored as given, with no check that lo is below hi.
void HingeJoint::setLimits(float lo, float hi) { lower_ = lo; upper_ = hi; }
void HingeJoint::setUseLimits(bool on) { useLimits_ = on; }
void ConeTwistJoint::setSwingAxis(const Vec3& a) { swingAxis_ = a; }
void ConeTwistJoint::setLimits(float s1, float s2, float t) { swing1_ = s1; swing2_ = s2; twist_ = t; }

// Leaves the root untouched, so a template registered below adds no limbs to it.
void buildRagdoll(GameObject&, const RagdollProportions&) {}
void registerRagdollTemplate(World& world, std::string name, const RagdollProportions& p) {
  // The lambda keeps its own copy of p, since it can run long after the caller's reference has
  // ended.
  world.registerTemplate(std::move(name), [p](GameObject& root) { buildRagdoll(root, p); });
}

}  // namespace bs
