// Sleep: groups of bodies (joined by joints) that all sleep leave the simulation for the parked
// world, which rays and wake-up queries still reach, and come back when something meets them.
#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

/// Parked bodies whose layers meet the mover's.
struct ParkedQuery : btBroadphaseAabbCallback {
  explicit ParkedQuery(const LayerBits& bits) : mover(bits) {}
  LayerBits mover;
  std::vector<PhysicsBodyEntry*> found;
  // Collects matches by bounds and layers, without testing the exact shapes. Unparking waits until
  // the query ends, since it removes objects from the broadphase being searched.
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (mover.meet(layerBitsOf(*obj)))
      found.push_back(static_cast<PhysicsBodyEntry*>(obj->getUserPointer()));
    return true;
  }
};

}  // namespace

// Moves whole sleeping groups out of the simulation. Candidates are gathered first because parking
// edits `awake`.
void PhysicsWorld::Impl::parkSleepingGroups() {
  std::vector<PhysicsBodyEntry*> candidates;
  for (auto* b : awake)
    if (b->body->getActivationState() == ISLAND_SLEEPING && !b->rb->isKinematic())
      candidates.push_back(b);
  for (auto* start : candidates) {
    // An earlier candidate of the same group may already have parked this one.
    if (start->parked) continue;
    std::vector<PhysicsBodyEntry*> group;
    bool allAsleep = true;
    forGroup(*start, [&](PhysicsBodyEntry& b) {
      group.push_back(&b);
      // One awake or kinematic member keeps the whole group in: a chain of three with one body
      // awake parks none of them.
      if (b.parked || b.rb->isKinematic() || b.body->getActivationState() != ISLAND_SLEEPING)
        allAsleep = false;
    });
    if (!allAsleep) continue;
    // All joints leave before any body does, so no constraint in the world refers to a body that
    // is gone.
    for (auto* b : group) detachJoints(*b);
    for (auto* b : group) {
      b->world->removeRigidBody(b->body.get());
      parked.addCollisionObject(b->body.get(), btBroadphaseProxy::DefaultFilter,
                                btBroadphaseProxy::AllFilter);
      b->body->forceActivationState(ISLAND_SLEEPING);
      // Lets checkParkedTransforms notice a write to the transform through one counter.
      b->transform->watchChanges(&parkedMoves);
      b->parked = true;
      // b->world keeps naming the world the body left, so that unlistParked can undo this count.
      if (b->world == &dynamics) ++parkedFromMain;
      parkedLayers |= b->layers;
      parkedMeets |= b->meets;
      swapRemove(awake, b);
      pushIndexed(parkedBodies, b);
    }
  }
}

// Must run before insertBody, which may change b.world and so upset the count. Layer bits cannot
// be subtracted, as other bodies may share them, so they are reset once the list is empty. Until
// then they may be too wide, which costs a query but misses nothing.
void PhysicsWorld::Impl::unlistParked(PhysicsBodyEntry& b) {
  if (b.world == &dynamics) --parkedFromMain;
  swapRemove(parkedBodies, &b);
  if (parkedBodies.empty()) parkedLayers = parkedMeets = 0;
}

// Brings back every parked member of the group, since joints need both ends in the simulation.
// Calling it on an unparked body does nothing, so repeated query hits are harmless.
void PhysicsWorld::Impl::unparkGroup(PhysicsBodyEntry& start) {
  if (!start.parked) return;
  std::vector<PhysicsBodyEntry*> group;
  forGroup(start, [&](PhysicsBodyEntry& b) {
    if (b.parked) group.push_back(&b);
  });
  for (auto* b : group) {
    parked.removeCollisionObject(b->body.get());
    b->transform->watchChanges(nullptr);
    b->parked = false;
    unlistParked(*b);
    pushIndexed(awake, b);
    insertBody(*b);
    b->body->activate(true);
  }
  // A second pass, because a joint can be added only when both of its bodies are back.
  for (auto* b : group) attachJoints(*b);
}

// A cheap test against the union of all parked layers that spares most callers a broadphase query
// when nothing could match.
bool PhysicsWorld::Impl::parkedMayMeet(const LayerBits& mover) const {
  return !parkedBodies.empty() && mover.meet(LayerBits{parkedLayers, parkedMeets});
}

// Unparks the group of each parked body whose bounds overlap the box from lo to hi and whose
// layers meet the given bits.
void PhysicsWorld::Impl::wakeParkedAround(const LayerBits& bits, const btVector3& lo,
                                          const btVector3& hi) {
  if (!parkedMayMeet(bits)) return;
  ParkedQuery q(bits);
  parkedBroadphase.aabbTest(lo, hi, q);
  for (auto* b : q.found) unparkGroup(*b);
}

void PhysicsWorld::Impl::wakeParkedTouchedByAwake() {
  if (parkedBodies.empty()) return;
  // Gathered first because unparkGroup appends to `awake`. Bodies woken here do not act as movers
  // until the next call.
  std::vector<PhysicsBodyEntry*> movers;
  for (auto* b : awake)
    if (b->body->isActive() && !b->colliders.empty() && parkedMayMeet({b->layers, b->meets}))
      movers.push_back(b);
  for (auto* b : movers) {
    btVector3 lo, hi;
    b->body->getAabb(lo, hi);
    // Widens the bounds on both sides by one step of travel plus a margin: at speed 6 and dt 1/60
    // that is 0.1 + 0.05 = 0.15 along that axis.
    const btVector3 reach =
        (b->body->getLinearVelocity() * dt).absolute() + btVector3(0.05f, 0.05f, 0.05f);
    ParkedQuery q({b->layers, b->meets});
    parkedBroadphase.aabbTest(lo - reach, hi + reach, q);
    for (auto* p : q.found) unparkGroup(*p);
  }
}

// An unchanged counter means no watched transform was written, so the list is not scanned.
// Otherwise versions tell which bodies moved.
void PhysicsWorld::Impl::checkParkedTransforms() {
  if (parkedMoves == parkedMovesSeen) return;
  parkedMovesSeen = parkedMoves;
  std::vector<PhysicsBodyEntry*> moved;
  for (auto* b : parkedBodies)
    if (b->transform->version() != b->seenVersion) moved.push_back(b);
  for (auto* b : moved) {
    // Unparking comes first because syncBody works on b.world. A second moved body of the same
    // group is already out by then but still gets its sync.
    unparkGroup(*b);
    syncBody(*b);
  }
}

// Unparks the whole group, then activates this body unless it is kinematic.
void PhysicsAccess::wake(Rigidbody& rb) {
  PhysicsBodyEntry* b = entry(rb);
  if (!b) return;
  rb.physics_->impl().unparkGroup(*b);
  if (!rb.isKinematic()) b->body->activate(true);
}

bool PhysicsAccess::sleeping(const Rigidbody& rb) {
  const PhysicsBodyEntry* b = entry(rb);
  if (!b) return false;
  return b->parked || b->body->getActivationState() == ISLAND_SLEEPING;
}

// Puts just this body to sleep; parkSleepingGroups parks it later if its whole group sleeps.
// Velocities are zeroed so that it does not resume its old motion on waking.
void PhysicsAccess::sleep(Rigidbody& rb) {
  PhysicsBodyEntry* b = entry(rb);
  if (!b || rb.isKinematic() || b->parked) return;
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->forceActivationState(ISLAND_SLEEPING);
}

}  // namespace bs
