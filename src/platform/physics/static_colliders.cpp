// Static colliders: colliders without a body. They are placed side by side on the workers and
// brought to the broadphases in list order; moving ones ("living") keep room around them.
#include <algorithm>

#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

// Room a living static collider has around its bounds before its broadphase leaf moves, and
// how far the room reaches ahead along the collider's last motion at most.
constexpr float kLivingRoom = 0.25f;
constexpr float kLivingLead = 0.5f;
// Static colliders synced side by side once there are this many, in tasks of this many: one
// takes well under a microsecond, so a task must hold enough to pay for waking a worker.
constexpr size_t kParallelStatics = 2048;
constexpr size_t kStaticsPerTask = 1024;

/// Adds the broadphase pairs of one moved leaf, as the broadphase itself does on a move.
struct LeafPairs final : btDbvt::ICollide {
  LeafPairs(btDbvtBroadphase& broadphase, btDbvtProxy& moved) : bp(broadphase), proxy(moved) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
    bp.m_paircache->addOverlappingPair(pa, pb);
    ++bp.m_newpairs;
  }
  void Process(const btDbvtNode* n) override { Process(n, proxy.leaf); }
  btDbvtBroadphase& bp;
  btDbvtProxy& proxy;
};

}  // namespace

void PhysicsWorld::Impl::addStatic(PhysicsColliderEntry& e) {
  e.living = false;
  e.bits = {1u << e.collider->layer(), e.collider->collisionMask()};
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(e.shape.get());
  obj->setWorldTransform(poseOf(*e.transform) * e.offset);
  obj->setUserIndex(static_cast<int>(PhysicsObjectKind::StaticCollider));
  obj->setUserPointer(&e);
  obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         (e.collider->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  // The world's own refresh passes statics by; their boxes take the contact margin here.
  dynamics.updateSingleAabb(obj.get());
  e.object = std::move(obj);
  e.seenVersion = e.transform->version();
  pushIndexed(statics, &e);
  addStaticCopies(e);
}

void PhysicsWorld::Impl::removeStatic(PhysicsColliderEntry& e) {
  removeStaticCopies(e);
  dynamics.removeCollisionObject(e.object.get());
  e.object.reset();
  swapRemove(statics, &e);
}

void PhysicsWorld::Impl::prefetchStatic(const PhysicsColliderEntry& e) {
  const char* t = reinterpret_cast<const char*>(e.transform);
  for (size_t at = 0; at < sizeof(Transform); at += 64) __builtin_prefetch(t + at);
  __builtin_prefetch(e.object.get());
  __builtin_prefetch(e.shape.get());
}

void PhysicsWorld::Impl::placeStatic(PhysicsColliderEntry& e, const btTransform& pose) {
  e.object->setWorldTransform(pose * e.offset);
  e.shape->getAabb(e.object->getWorldTransform(), e.boundsMin, e.boundsMax);
  const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold,
                          gContactBreakingThreshold);
  e.boundsMin -= contact;
  e.boundsMax += contact;
}

void PhysicsWorld::Impl::stageStatic(PhysicsColliderEntry& e) {
  e.staged = kStill;
  const Transform& t = *e.transform;
  const uint64_t v = t.version();
  if (v == e.seenVersion) return;
  // A child's world pose fills caches up its parent chain, which colliders may share.
  if (t.parent() || absScale(t) != e.scale) {
    e.staged = kSerial;
    return;
  }
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  if (!isFinite(p) || !std::isfinite(q.w) || !isFinite(Vec3(q.x, q.y, q.z))) {
    e.staged = kSerial;
    return;
  }
  e.seenVersion = v;
  placeStatic(e, btTransform(toBt(q), toBt(p)));
  e.staged = kPlaced;
}

bool PhysicsWorld::Impl::needsCommit(const PhysicsColliderEntry& e) const {
  return !e.living || !e.copies.empty() || parkedMayMeet(e.bits) || leftRoom(e);
}

bool PhysicsWorld::Impl::leftRoom(const PhysicsColliderEntry& e) {
  const btVector3& lo = e.boundsMin;
  const btVector3& hi = e.boundsMax;
  return lo.x() < e.roomMin.x() || lo.y() < e.roomMin.y() || lo.z() < e.roomMin.z() ||
         hi.x() > e.roomMax.x() || hi.y() > e.roomMax.y() || hi.z() > e.roomMax.z();
}

void PhysicsWorld::Impl::commitStatic(PhysicsColliderEntry& e, int parts) {
  btCollisionObject& obj = *e.object;
  const btVector3 lo = e.boundsMin, hi = e.boundsMax;
  if (parts & kMainPart) commitRoom(e);
  if (!(parts & kApartPart)) return;
  for (size_t i = 0; i < e.copies.size(); ++i) {
    e.copies[i]->setWorldTransform(obj.getWorldTransform());
    separate[i]->dynamics.updateSingleAabb(e.copies[i].get());
  }
  wakeParkedAround(e.bits, lo, hi);
}

void PhysicsWorld::Impl::commitRoom(PhysicsColliderEntry& e) {
  if (!e.living) {
    // It moves: from now on it keeps room around it and the world leaves its box to us.
    e.living = true;
    e.object->setUserIndex2(kLivingMark);
    moveRoom(e, true);
  } else if (leftRoom(e)) {
    moveRoom(e, false);
  }
}

void PhysicsWorld::Impl::moveRoom(PhysicsColliderEntry& e, bool first) {
  const btVector3 room(kLivingRoom, kLivingRoom, kLivingRoom);
  const btVector3 centre = (e.boundsMin + e.boundsMax) * 0.5f;
  btVector3 lo = e.boundsMin - room, hi = e.boundsMax + room;
  if (!first) {
    const btVector3 motion = centre - e.roomFrom;
    for (int axis = 0; axis < 3; ++axis) {
      const btScalar lead = std::clamp(motion[axis], -kLivingLead, kLivingLead);
      if (lead > 0)
        hi[axis] += lead;
      else
        lo[axis] += lead;
    }
  }
  e.roomFrom = centre;
  e.roomMin = lo;
  e.roomMax = hi;
  auto* proxy = static_cast<btDbvtProxy*>(e.object->getBroadphaseHandle());
  if (proxy->stage != btDbvtBroadphase::STAGECOUNT) {
    main.broadphase.setAabb(proxy, lo, hi, &dispatcher);
    return;
  }
  // The broadphase keeps leaves that keep still in its fixed set and moves them out when they
  // move; a living leaf stays there, moved in place. Only bodies can pair with it, and they
  // are in the moving set unless one sleeps there (bodiesInFixedSet).
  btDbvt& fixed = main.broadphase.m_sets[btDbvtBroadphase::FIXED_SET];
  btDbvt& moving = main.broadphase.m_sets[btDbvtBroadphase::DYNAMIC_SET];
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  fixed.update(proxy->leaf, box);
  proxy->m_aabbMin = lo;
  proxy->m_aabbMax = hi;
  main.broadphase.m_needcleanup = true;
  LeafPairs pairs(main.broadphase, *proxy);
  if (bodiesInFixedSet) fixed.collideTTpersistentStack(fixed.m_root, proxy->leaf, pairs);
  moving.collideTTpersistentStack(moving.m_root, proxy->leaf, pairs);
}

bool PhysicsWorld::Impl::anyBodyInFixedSet() const {
  const auto& bodies = main.dynamics.getNonStaticRigidBodies();
  for (int i = 0; i < bodies.size(); ++i) {
    const auto* proxy = static_cast<const btDbvtProxy*>(bodies[i]->getBroadphaseHandle());
    if (proxy && proxy->stage == btDbvtBroadphase::STAGECOUNT) return true;
  }
  return false;
}

bool PhysicsWorld::Impl::syncStatic(PhysicsColliderEntry& e) {
  const uint64_t v = e.transform->version();
  if (v == e.seenVersion) return false;
  e.seenVersion = v;
  const Vec3 scale = absScale(*e.transform);
  if (scale != e.scale) {
    buildShape(e, scale);
    e.object->setCollisionShape(e.shape.get());
    dynamics.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        e.object->getBroadphaseHandle(), &dispatcher);
    for (size_t i = 0; i < e.copies.size(); ++i) {
      e.copies[i]->setCollisionShape(e.shape.get());
      separate[i]->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
          e.copies[i]->getBroadphaseHandle(), &separate[i]->dispatcher);
    }
  }
  placeStatic(e, poseOf(*e.transform));
  commitStatic(e);
  return true;
}

bool PhysicsWorld::Impl::stageStatics(WorkerPool* pool) {
  const size_t n = statics.size();
  const size_t tasks = (n + kStaticsPerTask - 1) / kStaticsPerTask;
  if (stagedLists.size() < tasks) stagedLists.resize(tasks);
  stagedTasks = tasks;
  // What is parked only shrinks while the serial half runs: whom it may meet is read before.
  auto stage = [&](size_t task) {
    std::vector<uint32_t>& list = stagedLists[task];
    list.clear();
    const size_t end = std::min(n, (task + 1) * kStaticsPerTask);
    for (size_t i = task * kStaticsPerTask; i < end; ++i) {
      // Colliders, transforms and Bullet objects lie all over the heap: ask for them ahead.
      if (i + 2 * kPrefetchAhead < end) __builtin_prefetch(statics[i + 2 * kPrefetchAhead]);
      if (i + kPrefetchAhead < end) prefetchStatic(*statics[i + kPrefetchAhead]);
      PhysicsColliderEntry& e = *statics[i];
      stageStatic(e);
      if (e.staged == kSerial || (e.staged == kPlaced && needsCommit(e)))
        list.push_back(static_cast<uint32_t>(i));
    }
  };
  if (pool && pool->threads() > 1 && n >= kParallelStatics)
    pool->parallelFor(tasks, stage);
  else
    for (size_t task = 0; task < tasks; ++task) stage(task);
  for (size_t task = 0; task < tasks; ++task)
    for (uint32_t i : stagedLists[task])
      if (statics[i]->staged == kSerial) return false;
  return true;
}

void PhysicsWorld::Impl::commitStatics(int parts) {
  if (parts & kMainPart) bodiesInFixedSet = anyBodyInFixedSet();
  for (size_t task = 0; task < stagedTasks; ++task)
    for (uint32_t i : stagedLists[task]) {
      PhysicsColliderEntry& e = *statics[i];
      if (e.staged == kPlaced)
        commitStatic(e, parts);
      else
        syncStatic(e);
    }
}

}  // namespace bs
