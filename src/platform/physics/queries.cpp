// Queries: ray casts against every world's colliders, as they are now.
#include <algorithm>

#include "platform/core/world.h"
#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

// Margin around the known world when clipping unlimited rays.
constexpr float kRayClipMargin = 1.0f;

// Gathers hits over several rayTest calls, one per world. Because m_closestHitFraction carries
// over between calls, a nearest-hit query only looks in later worlds for something closer than it
// already has. Returning that fraction unchanged is how a hit is ignored.
struct RayCollector : btCollisionWorld::RayResultCallback {
  struct Hit {
    float fraction;
    btVector3 normal;
    Collider* collider;
  };
  RayCollector(const PhysicsWorld::Impl& impl, bool all, uint32_t mask, bool triggers)
      : impl_(impl), all_(all), mask_(mask), triggers_(triggers) {}

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound shape Bullet passes the child index in m_triangleIndex with m_shapePart at
    // -1. For a mesh the same field is a triangle number, so it must not be taken for a child.
    const int child = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1
                          ? r.m_localShapeInfo->m_triangleIndex
                          : -1;
    Collider* c = impl_.colliderOf(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    const int layer = c->layer();
    // The range check comes before the shift, which is undefined for counts outside 0 to 31. A
    // mask of 5 accepts layers 0 and 2.
    if (layer < 0 || layer > 31 || !(mask_ & (1u << layer))) return m_closestHitFraction;
    if (!triggers_ && c->isTrigger()) return m_closestHitFraction;
    const btVector3 normal =
        normalInWorldSpace
            ? r.m_hitNormalLocal
            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    m_collisionObject = r.m_collisionObject;
    if (all_) {
      // The fraction stays as it was, so the ray is not shortened and farther colliders are still
      // reported.
      hits.push_back({r.m_hitFraction, normal, c});
      return m_closestHitFraction;
    }
    if (hits.empty())
      hits.push_back({r.m_hitFraction, normal, c});
    else if (r.m_hitFraction < hits[0].fraction)
      hits[0] = {r.m_hitFraction, normal, c};
    // Shortens the ray to this hit for all tests that follow.
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }

  // Turns statics away at the broadphase stage, before any shape is tested.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (skipStatics && (proxy->m_collisionFilterGroup & btBroadphaseProxy::StaticFilter))
      return false;
    return RayResultCallback::needsCollision(proxy);
  }

  std::vector<Hit> hits;
  bool skipStatics = false;

 private:
  const PhysicsWorld::Impl& impl_;
  bool all_;
  uint32_t mask_;
  bool triggers_;
};

/// The part [t0, t1] of the ray inside `lo..hi`; false when the ray misses the box.
bool clipToBox(const Ray& ray, const btVector3& lo, const btVector3& hi, float& t0, float& t1) {
  // Narrows the caller's t0 and t1 by one pair of planes per axis; they must hold the wanted range
  // on entry. With origin -5, direction 1 and a box from 0 to 10, an axis gives 5 to 15.
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.origin[axis];
    const float d = ray.direction[axis];
    // A ray parallel to these planes would divide by almost zero. It is either outside them for
    // its whole length or not limited by them.
    if (std::abs(d) < 1e-12f) {
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float a = (lo[axis] - o) / d;
    float b = (hi[axis] - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Shared by raycast and raycastAll, which are const although this brings the physics copies of
// statics and awake bodies up to date. The direction is normalized, so every t below is a distance
// in world units.
static std::vector<RaycastHit> rayQuery(PhysicsWorld::Impl& m, Ray ray, float maxDistance,
                                        uint32_t layerMask, TriggerHits triggers, bool all) {
  std::vector<RaycastHit> out;
  // Written as a negated comparison so that NaN is rejected too; infinity passes.
  if (!isFinite(ray.origin) || !isFinite(ray.direction) || glm::length(ray.direction) < 1e-12f ||
      !(maxDistance >= 0))
    return out;
  ray.direction = glm::normalize(ray.direction);
  // Transforms may have moved since the last step; rays see where objects are now.
  m.bodiesInFixedSet = m.anyBodyInFixedSet();
  for (size_t i = 0; i < m.statics.size(); ++i) m.syncStatic(*m.statics[i]);
  for (size_t i = 0; i < m.awake.size(); ++i) m.syncBody(*m.awake[i]);

  // Unlimited rays are clipped to the bounds of everything there is, which keeps Bullet's
  // single-precision ray tests exact near the origin.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  // lo and hi start inverted and mean nothing until one world that has objects has widened them.
  bool any = false;
  std::vector<const btCollisionWorld*> worlds{&m.dynamics, &m.parked};
  for (auto& s : m.separate) worlds.push_back(&s->dynamics);
  for (const btCollisionWorld* w : worlds) {
    if (w->getNumCollisionObjects() == 0) continue;
    btVector3 wlo, whi;
    w->getBroadphase()->getBroadphaseAabb(wlo, whi);
    lo.setMin(wlo);
    hi.setMax(whi);
    any = true;
  }
  if (!any) return out;
  const btVector3 margin(kRayClipMargin, kRayClipMargin, kRayClipMargin);
  float t0 = 0, t1 = maxDistance;
  // Besides skipping empty space, this makes an infinite t1 finite, since a normalized direction
  // has at least one axis that bounds it. The end point could not be computed otherwise.
  if (!clipToBox(ray, lo - margin, hi + margin, t0, t1)) return out;
  const btVector3 from = toBt(ray.at(t0)), to = toBt(ray.at(t1));
  RayCollector collector(m, all, layerMask, triggers == TriggerHits::Include);
  m.dynamics.rayTest(from, to, collector);
  if (!m.parkedBodies.empty()) m.parked.rayTest(from, to, collector);
  // The statics in the separate worlds are copies of the main world's: only bodies there.
  collector.skipStatics = true;
  for (auto& s : m.separate)
    if (s->dynamics.getNonStaticRigidBodies().size() > 0) s->dynamics.rayTest(from, to, collector);

  for (auto& h : collector.hits) {
    // Bullet's fraction runs along the clipped segment: with t0 5, t1 15 and fraction 0.3 the
    // distance is 8 from the original origin.
    const float distance = t0 + h.fraction * (t1 - t0);
    if (distance > maxDistance) continue;
    RaycastHit hit;
    hit.distance = distance;
    hit.point = ray.at(distance);
    hit.normal = glm::normalize(toVec(h.normal));
    hit.collider = h.collider;
    hit.gameObject = &h.collider->gameObject();
    const PhysicsColliderEntry* e = PhysicsAccess::entry(*h.collider);
    // A collider without a body entry is static and reports no rigidbody.
    hit.rigidbody = e && e->body ? e->body->rb : nullptr;
    out.push_back(hit);
  }
  std::sort(out.begin(), out.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  // One hit per collider: a mesh reports every triangle it crosses.
  std::vector<RaycastHit> unique;
  // The hits are sorted by now, so the one kept for each collider is its nearest. A mesh crossed
  // at 3 and 7 with a box at 5 yields 3 and 5.
  for (auto& h : out)
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const RaycastHit& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Ray& ray, float maxDistance,
                                                uint32_t layerMask, TriggerHits triggers) const {
  auto hits = rayQuery(*impl_, ray, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance,
                                                 uint32_t layerMask, TriggerHits triggers) const {
  return rayQuery(*impl_, ray, maxDistance, layerMask, triggers, true);
}

std::optional<RaycastHit> raycast(World& world, const Ray& ray, float maxDistance,
                                  uint32_t layerMask, TriggerHits triggers) {
  auto* p = world.system<PhysicsWorld>();
  return p ? p->raycast(ray, maxDistance, layerMask, triggers) : std::nullopt;
}

// A hit exactly at the world origin reads the same as a miss; callers that must tell them apart
// need raycast.
Vec3 pointBelow(World& world, const Vec3& origin, float maxDistance) {
  auto hit = raycast(world, Ray{origin, Vec3(0, -1, 0)}, maxDistance);
  return hit ? hit->point : Vec3(0);
}

// Surfaces above fromHeight are not found, as the probe starts there and only goes down.
Vec3 groundPoint(World& world, float x, float z, float fromHeight) {
  return pointBelow(world, Vec3(x, fromHeight, z));
}
}  // namespace bs
