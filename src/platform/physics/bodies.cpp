// Rigid bodies: their Bullet body built from their colliders and settings, the world they are
// simulated in, and how they follow transforms written by game code.
#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

// Smallest principal inertia as a share of the largest.
constexpr btScalar kMinInertiaRatio = 0.3f;

}  // namespace

// A body without colliders counts as all triggers, so configureBody gives it no contact response.
// One solid collider among several triggers is enough to return false, because the Bullet flag
// applies to the whole body.
bool PhysicsWorld::Impl::allTriggers(const PhysicsBodyEntry& b) {
  if (b.colliders.empty()) return true;
  for (auto* c : b.colliders)
    if (!c->collider->isTrigger()) return false;
  return true;
}

// Derives the Bullet body's shape, flags, mass and damping from the component and its colliders,
// and leaves pose and velocity alone. Call it while the body is out of its world, as addBody and
// reinsert do: Bullet reads the flags and the shape's bounds on insertion, and insertBody needs
// the layer bits set here.
void PhysicsWorld::Impl::configureBody(PhysicsBodyEntry& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  btCollisionShape* shape = nullptr;
  // The compound does not own its child shapes; the collider entries do. The body may still point
  // at the freed compound until setCollisionShape below.
  b.compound.reset();
  // A body has no shape offset of its own, so a lone collider can be used directly only when it
  // sits on the origin. One centred at (0, 1, 0) needs a compound. Testing the origin is enough
  // because buildShape never gives an offset a rotation.
  const bool single = b.colliders.size() == 1 && b.colliders[0]->offset.getOrigin().fuzzyZero();
  if (single) {
    shape = b.colliders[0]->shape.get();
  } else if (!b.colliders.empty()) {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
    for (auto* c : b.colliders) b.compound->addChildShape(c->offset, c->shape.get());
    shape = b.compound.get();
  } else {
    // Bullet needs a shape even for a body without colliders. This one carries no per-body data,
    // so all such bodies can share it.
    static btEmptyShape empty;
    shape = &empty;
  }
  body.setCollisionShape(shape);
  // Unions over all colliders: layers 2 and 5 give 0x24. They can match more than any single
  // collider would, so they suit quick rejection and not a final answer.
  b.layers = b.meets = 0;
  for (auto* c : b.colliders) {
    b.layers |= 1u << c->collider->layer();
    b.meets |= c->collider->collisionMask();
  }
  // Clears just the two flags decided here, so a body that stops being kinematic or gains a solid
  // collider loses the old flag while the others survive.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (rb.isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (allTriggers(b)) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.setCollisionFlags(flags);
  if (rb.isKinematic()) {
    // Zero mass makes Bullet treat the body as immovable, so contacts and forces cannot push it.
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    // Zero would make a dynamic body static in Bullet, so zero and negative masses fall back to 1.
    const float mass = rb.mass() > 0 ? rb.mass() : 1.0f;
    btVector3 inertia(0, 0, 0);
    // An empty shape cannot supply an inertia. It stays zero, which Bullet takes as infinite: the
    // body falls but does not turn.
    if (!b.colliders.empty()) shape->calculateLocalInertia(mass, inertia);
    // Thin limbs spin about their long axis on the least contact; a floor on the smallest
    // inertia keeps jointed chains from jittering forever instead of settling.
    const btScalar floor = inertia[inertia.maxAxis()] * kMinInertiaRatio;
    // An inertia of (10, 1, 10) has a floor of 3 and becomes (10, 3, 10).
    inertia.setMax(btVector3(floor, floor, floor));
    body.setMassProps(mass, inertia);
    // Plain setActivationState is ignored once deactivation is disabled, so a body that was
    // kinematic has to be forced back or it would never sleep.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  // setMassProps stores the local inverse inertia; this carries it over to world axes, so it has
  // to come after.
  body.updateInertiaTensor();
  body.setDamping(dampingFor(rb.drag(), dt), dampingFor(rb.angularDrag(), dt));
  body.setSleepingThresholds(rb.sleepLinearThreshold(), glm::radians(rb.sleepAngularThreshold()));
  // Without this flag Bullet overwrites the body's gravity with the world's when the body is
  // added.
  body.setFlags(rb.useGravity() ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(rb.useGravity() ? dynamics.getGravity() : btVector3(0, 0, 0));
}

// Puts a configured body that is in no world into the one spaceFor picks. b.world records that
// choice, and later removals and joint changes go through it.
void PhysicsWorld::Impl::insertBody(PhysicsBodyEntry& b) {
  btRigidBody& body = *b.body;
  const bool dynamic = !b.rb->isKinematic();
  const int group = dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::KinematicFilter;
  // A kinematic trigger still reports static colliders it passes through.
  int mask = dynamic || allTriggers(b)
                 ? btBroadphaseProxy::AllFilter
                 : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
  // Mask 0 matches no group, so the shared empty shape forms no pairs.
  if (b.colliders.empty()) mask = 0;
  b.world = &spaceFor(b).dynamics;
  if (b.world == &dynamics) {
    mainBodies.layers |= b.layers;
    mainBodies.meets |= b.meets;
  }
  b.world->addRigidBody(&body, group, mask);
  // addRigidBody may have applied the gravity of the world just joined, which need not be
  // `dynamics`, so the body's own value is set again.
  body.setGravity(b.rb->useGravity() ? dynamics.getGravity() : btVector3(0, 0, 0));
}

// Takes the joints out of the world but keeps them listed with their constraints, ready for
// attachJoints. It finds the world through body a, so it must run before insertBody can change
// that body's world. inWorld makes a second call from the other end harmless.
void PhysicsWorld::Impl::detachJoints(PhysicsBodyEntry& b) {
  for (auto* j : b.joints)
    if (j->inWorld) {
      j->a->world->removeConstraint(j->constraint.get());
      j->inWorld = false;
    }
}

// Adds each joint whose ends are both unparked and in the same world; a joint without a body b
// needs just a. Joints that do not qualify stay out until a later call, so it can be repeated
// freely.
void PhysicsWorld::Impl::attachJoints(PhysicsBodyEntry& b) {
  for (auto* j : b.joints) {
    if (j->inWorld) continue;
    const bool aIn = !j->a->parked;
    const bool bIn = !j->b || !j->b->parked;
    if (aIn && bIn && (!j->b || j->b->world == j->a->world)) {
      // Bullet's second argument disables collision between the linked bodies, hence the negation.
      j->a->world->addConstraint(j->constraint.get(), !j->joint->enableCollision());
      j->inWorld = true;
    }
  }
}

// Applies changed settings or colliders by taking the body out and putting it back. Unparking
// comes first because a parked body is not in b.world, and joints leave before the body they refer
// to. The body ends up awake.
void PhysicsWorld::Impl::reinsert(PhysicsBodyEntry& b) {
  if (b.parked) unparkGroup(b);
  detachJoints(b);
  b.world->removeRigidBody(b.body.get());
  configureBody(b);
  insertBody(b);
  attachJoints(b);
  b.body->activate(true);
}

// Moves the body without implying motion: the interpolation pose jumps too, and the velocity is
// kept. Recording the version stops syncBody from repeating the move. The body must be in b.world,
// not parked, for the bounds update.
void PhysicsWorld::Impl::teleport(PhysicsBodyEntry& b) {
  const btTransform pose = poseOf(*b.transform);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.seenVersion = b.transform->version();
  if (!b.rb->isKinematic()) b.body->activate(true);
  b.world->updateSingleAabb(b.body.get());
}

// Scale is baked into the shapes, so a changed scale means new ones. Expects an unparked body:
// until reinsert configures it, the body still points at the replaced shapes.
void PhysicsWorld::Impl::rebuildScaledShapes(PhysicsBodyEntry& b) {
  const Vec3 scale = absScale(*b.transform);
  bool changed = false;
  for (auto* c : b.colliders)
    if (c->scale != scale) {
      buildShape(*c, scale);
      changed = true;
    }
  if (changed) {
    reinsert(b);
    // Cached pairs can hold collision algorithms made for the old shapes; dropping them lets new
    // ones be created.
    if (b.body->getBroadphaseHandle())
      b.world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
          b.body->getBroadphaseHandle(), b.world->getDispatcher());
  }
}

void PhysicsWorld::Impl::syncBody(PhysicsBodyEntry& b) {
  if (b.transform->version() == b.seenVersion) return;
  rebuildScaledShapes(b);
  if (b.rb->isKinematic()) {
    // The step derives the kinematic velocity from the previous pose to this one.
    b.body->setWorldTransform(poseOf(*b.transform));
    b.seenVersion = b.transform->version();
    b.world->updateSingleAabb(b.body.get());
  } else {
    teleport(b);
  }
}

void PhysicsWorld::Impl::syncBodies(bool mainWorld) {
  // The comparison picks bodies in `dynamics` when mainWorld is true and those in other spaces
  // when it is false.
  for (size_t i = 0; i < awake.size(); ++i)
    if ((awake[i]->world == &dynamics) == mainWorld) syncBody(*awake[i]);
}

// Registers the body once. The entry's address goes to Bullet, the colliders and the awake list,
// so it must stay put until removeBody.
void PhysicsAccess::addBody(PhysicsWorld& p, Rigidbody& rb) {
  if (rb.entry_) return;
  PhysicsWorld::Impl& m = p.impl();
  auto [id, added] = m.bodyPool.add();
  rb.entry_ = id;
  rb.physics_ = &p;
  PhysicsBodyEntry* b = &added;
  b->rb = &rb;
  b->transform = &rb.gameObject().transform();
  // Colliders registered as static on this object become the body's shapes.
  for (Collider* c : rb.gameObject().getComponents<Collider>()) {
    PhysicsColliderEntry* e = entry(*c);
    // Skips colliders that are unregistered or already owned, and concave ones, which stay static.
    if (!e || e->body || isConcave(*c)) continue;
    m.removeStatic(*e);
    e->body = b;
    b->colliders.push_back(e);
  }
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr);
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserIndex(static_cast<int>(PhysicsObjectKind::Body));
  b->body->setUserPointer(b);
  m.configureBody(*b);
  // The pose is set before insertion so that the broadphase starts with the right bounds.
  const btTransform pose = poseOf(*b->transform);
  b->body->setWorldTransform(pose);
  b->body->setInterpolationWorldTransform(pose);
  b->seenVersion = b->transform->version();
  if (!rb.isKinematic()) {
    b->body->setLinearVelocity(toBt(rb.velocity_));
    b->body->setAngularVelocity(toBt(rb.angularVelocity_));
    b->body->applyCentralForce(toBt(rb.pendingForce_));
    b->body->applyTorque(toBt(rb.pendingTorque_));
  }
  // Cleared for kinematic bodies too, so forces queued on them are dropped and do not act later.
  rb.pendingForce_ = rb.pendingTorque_ = Vec3(0);
  m.insertBody(*b);
  pushIndexed(m.awake, b);
  m.retryPendingJoints();
}

void PhysicsAccess::removeBody(PhysicsWorld& p, Rigidbody& rb) {
  PhysicsBodyEntry* b = entry(rb);
  if (!b) return;
  PhysicsWorld::Impl& m = p.impl();
  // The body's state stays with the component for when it comes back.
  rb.velocity_ = toVec(b->body->getLinearVelocity());
  rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
  // Works on a copy so that the loop does not depend on b->joints staying unchanged. The joints
  // wait in pendingJoints, which addBody retries.
  auto joints = b->joints;
  for (auto* j : joints) {
    m.unbuildJoint(*j);
    m.pendingJoints.push_back(j);
  }
  // A parked body is in the parked world and its lists, not in b->world or awake, so it needs its
  // own way out.
  if (b->parked) {
    m.parked.removeCollisionObject(b->body.get());
    b->transform->watchChanges(nullptr);
    m.unlistParked(*b);
  } else {
    b->world->removeRigidBody(b->body.get());
    swapRemove(m.awake, b);
  }
  // The colliders outlive the body and carry on as static ones.
  for (auto* e : b->colliders) {
    m.forgetPairs(e->collider);
    e->body = nullptr;
    m.addStatic(*e);
  }
  m.bodyPool.remove(rb.entry_);
  unbind(rb);
}

// Does nothing for an unregistered body, whose settings are read when it is added. Otherwise the
// change also wakes the body and unparks its group.
void PhysicsAccess::bodyChanged(Rigidbody& rb) {
  if (PhysicsBodyEntry* b = entry(rb)) rb.physics_->impl().reinsert(*b);
}

// The pointer is borrowed and dies with removeBody; it is null for an unregistered body.
btRigidBody* PhysicsAccess::bulletBody(const Rigidbody& rb) {
  const PhysicsBodyEntry* b = entry(rb);
  return b ? b->body.get() : nullptr;
}

}  // namespace bs
