#pragma once
// Private to the physics adapter: the Bullet objects behind colliders, bodies and joints.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace bs {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct PhysicsBodyEntry;
struct PhysicsJointEntry;

/// What a Bullet collision object stands for (its user index).
enum class PhysicsObjectKind { StaticCollider = 1, Body = 2 };

/// The layer bits of a collision object and the layers it meets.
struct LayerBits {
  uint32_t layers = 0;
  uint32_t meets = 0;
  /// Whether two objects' layers let them collide: each meets the other's layers.
  bool meet(const LayerBits& o) const { return (meets & o.layers) && (o.meets & layers); }
};

/// The Bullet side of one registered collider.
struct PhysicsColliderEntry {
  Collider* collider = nullptr;
  Transform* transform = nullptr;
  std::unique_ptr<btCollisionShape> shape;         // sized for `scale`, around its own origin
  std::unique_ptr<btStridingMeshInterface> mesh;   // triangle data view of a MeshCollider
  std::shared_ptr<const void> keepAlive;           // mesh or height data the shape reads
  btTransform offset = btTransform::getIdentity(); // shape frame in the (unscaled) object frame
  Vec3 scale{1};
  std::unique_ptr<btCollisionObject> object;       // static colliders only
  std::vector<std::unique_ptr<btCollisionObject>> copies;  // in the separate worlds, if met there
  PhysicsBodyEntry* body = nullptr;                // when part of a Rigidbody
  uint64_t seenVersion = 0;
  size_t listIndex = 0;                            // place in the static list
  // A static collider that moves (a living unit's) is "living": the broadphase holds a box a
  // little larger than its bounds and moves its leaf only when the collider leaves that box.
  bool living = false;
  btVector3 boundsMin{0, 0, 0};  // its exact bounds, contact margin included (living only)
  btVector3 boundsMax{0, 0, 0};
  btVector3 roomMin{0, 0, 0};  // the larger box the broadphase holds (living only)
  btVector3 roomMax{0, 0, 0};
  btVector3 roomFrom{0, 0, 0};  // the bounds' centre when the room was last set
  LayerBits bits;               // its layer and the layers it meets (statics only)
  uint8_t staged = 0;           // what the parallel pass of a step found (see stageStatics)
};

/// The Bullet side of one registered Rigidbody.
struct PhysicsBodyEntry {
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;
  std::unique_ptr<btRigidBody> body;
  btDiscreteDynamicsWorld* world = nullptr;        // the dynamics world it is simulated in
  std::unique_ptr<btCompoundShape> compound;       // when the body has several or offset shapes
  std::vector<PhysicsColliderEntry*> colliders;    // compound child i is colliders[i]
  std::vector<PhysicsJointEntry*> joints;          // built joints touching this body
  uint64_t seenVersion = 0;
  uint32_t layers = 0;                             // its colliders' layer bits
  uint32_t meets = 0;                              // union of its colliders' collision masks
  bool parked = false;                             // asleep and moved out of the simulation
  size_t listIndex = 0;                            // place in the awake or parked list
  uint32_t visitMark = 0;
};

/// The Bullet side of one registered joint.
struct PhysicsJointEntry {
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;   // null while a body is missing
  PhysicsBodyEntry* a = nullptr;
  PhysicsBodyEntry* b = nullptr;                   // null when pinned to the world
  bool inWorld = false;
  bool refused = false;  // reported as joining two worlds
};

/// Reads the layer bits of a static collider's or a body's collision object.
inline LayerBits layerBitsOf(const btCollisionObject& obj) {
  if (obj.getUserIndex() == static_cast<int>(PhysicsObjectKind::StaticCollider)) {
    const Collider& c = *static_cast<const PhysicsColliderEntry*>(obj.getUserPointer())->collider;
    return {1u << c.layer(), c.collisionMask()};
  }
  const auto* b = static_cast<const PhysicsBodyEntry*>(obj.getUserPointer());
  return b ? LayerBits{b->layers, b->meets} : LayerBits{};
}

/// Broadphase filter: Bullet's group and mask test, then the colliders' layers.
struct LayerFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return layerBitsOf(*a).meet(layerBitsOf(*b));
  }
};

/// Entry points the components call; defined with the world's internals.
struct PhysicsAccess {
  static PhysicsWorld* systemOf(Component& c);
  /// The entry a registered component's handle names in its system's pools, or nullptr.
  static PhysicsColliderEntry* entry(const Collider& c);
  static PhysicsBodyEntry* entry(const Rigidbody& rb);
  static PhysicsJointEntry* entry(const Joint& j);
  static PhysicsWorld* system(const Collider& c) { return c.physics_; }
  static PhysicsWorld* system(const Rigidbody& rb) { return rb.physics_; }
  static PhysicsWorld* system(const Joint& j) { return j.physics_; }
  /// Forgets the physics side when the system goes before its components.
  template <class C>
  static void unbind(C& c) {
    c.entry_ = {};
    c.physics_ = nullptr;
  }

  static void addCollider(PhysicsWorld& p, Collider& c);
  static void removeCollider(PhysicsWorld& p, Collider& c);
  /// Shape, offset, trigger flag or layer changed.
  static void colliderChanged(Collider& c);

  static void addBody(PhysicsWorld& p, Rigidbody& rb);
  static void removeBody(PhysicsWorld& p, Rigidbody& rb);
  /// Mass, damping, gravity or kinematic flag changed.
  static void bodyChanged(Rigidbody& rb);
  static void wake(Rigidbody& rb);
  static bool sleeping(const Rigidbody& rb);
  static void sleep(Rigidbody& rb);
  static btRigidBody* bulletBody(const Rigidbody& rb);

  static void addJoint(PhysicsWorld& p, Joint& j);
  static void removeJoint(PhysicsWorld& p, Joint& j);
  static void jointChanged(Joint& j);
};

}  // namespace bs
