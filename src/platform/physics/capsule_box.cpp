#include "platform/physics/internal/capsule_box.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <cmath>

namespace bs {

namespace {

/// Signed distance from `p` to the box and the surface normal it is measured along.
btScalar boxDistance(const btVector3& p, const btVector3& half, btVector3& normal) {
  const btVector3 q(std::abs(p.x()) - half.x(), std::abs(p.y()) - half.y(),
                    std::abs(p.z()) - half.z());
  const btVector3 outside(std::max(q.x(), btScalar(0)), std::max(q.y(), btScalar(0)),
                          std::max(q.z(), btScalar(0)));
  const btScalar away = outside.length();
  if (away > btScalar(1e-6)) {
    normal = btVector3(std::copysign(outside.x(), p.x()), std::copysign(outside.y(), p.y()),
                       std::copysign(outside.z(), p.z())) /
             away;
    return away;
  }
  // On or inside: the nearest face is the one the point is least deep behind.
  const int axis = q.x() >= q.y() ? (q.x() >= q.z() ? 0 : 2) : (q.y() >= q.z() ? 1 : 2);
  normal.setZero();
  normal[axis] = std::copysign(btScalar(1), p[axis]);
  return std::min(q[axis], btScalar(0));
}

SegmentBoxContact contactAt(const btVector3& p, const btVector3& half) {
  SegmentBoxContact c;
  c.point = p;
  c.distance = boxDistance(p, half, c.normal);
  return c;
}

}  // namespace

int segmentBoxContacts(const btVector3& a, const btVector3& b, const btVector3& half,
                       SegmentBoxContact out[3]) {
  out[0] = contactAt(a, half);
  out[1] = contactAt(b, half);
  // The distance along the segment is convex: it dips between the ends only if it falls away
  // from both of them. A segment parallel to a face stays level and needs its ends only.
  const btVector3 d = b - a;
  const btScalar slack = btScalar(1e-4) * d.length();
  if (out[0].normal.dot(d) >= -slack || out[1].normal.dot(d) <= slack) return 2;
  // Golden-section search for the lowest point: 24 rounds narrow it to 1e-5 of the segment.
  constexpr btScalar kGolden = btScalar(0.618033988749895);
  btScalar lo = 0, hi = 1;
  btScalar t1 = hi - kGolden * (hi - lo), t2 = lo + kGolden * (hi - lo);
  btVector3 n;
  btScalar f1 = boxDistance(a + d * t1, half, n), f2 = boxDistance(a + d * t2, half, n);
  for (int round = 0; round < 24; ++round) {
    if (f1 < f2) {
      hi = t2;
      t2 = t1;
      f2 = f1;
      t1 = hi - kGolden * (hi - lo);
      f1 = boxDistance(a + d * t1, half, n);
    } else {
      lo = t1;
      t1 = t2;
      f1 = f2;
      t2 = lo + kGolden * (hi - lo);
      f2 = boxDistance(a + d * t2, half, n);
    }
  }
  out[2] = contactAt(a + d * ((lo + hi) / 2), half);
  return 3;
}

namespace {

/// Keeps the contacts of one capsule and one box in a persistent manifold, as Bullet's convex
/// pair does, but from the segment's ends and deepest point.
class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                      const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                      bool swapped)
      : btActivatingCollisionAlgorithm(info, body0, body1), swapped_(swapped) {
    const btCollisionObject* capsule = (swapped ? body1 : body0)->getCollisionObject();
    const btCollisionObject* box = (swapped ? body0 : body1)->getCollisionObject();
    if (m_dispatcher->needsCollision(capsule, box))
      manifold_ = m_dispatcher->getNewManifold(capsule, box);
  }
  ~CapsuleBoxAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }
  CapsuleBoxAlgorithm(const CapsuleBoxAlgorithm&) = delete;
  CapsuleBoxAlgorithm& operator=(const CapsuleBoxAlgorithm&) = delete;

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                        btManifoldResult* result) override {
    if (!manifold_) return;
    const btCollisionObjectWrapper* capsuleWrap = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* boxWrap = swapped_ ? body0 : body1;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    result->setPersistentManifold(manifold_);

    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btTransform& capsulePose = capsuleWrap->getWorldTransform();
    const btVector3 along =
        capsulePose.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
    const btVector3 a = boxPose.invXform(capsulePose.getOrigin() - along);
    const btVector3 b = boxPose.invXform(capsulePose.getOrigin() + along);
    const btScalar radius = capsule->getRadius();
    const btScalar reach =
        manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;

    SegmentBoxContact contacts[3];
    const int count = segmentBoxContacts(a, b, box->getHalfExtentsWithMargin(), contacts);
    for (int i = 0; i < count; ++i) {
      const SegmentBoxContact& c = contacts[i];
      const btScalar depth = c.distance - radius;
      if (depth >= reach) continue;
      const btVector3 normal = boxPose.getBasis() * c.normal;
      const btVector3 onBox = boxPose(c.point - c.normal * c.distance);
      // Points and normals are given on the manifold's second body, which is always the box:
      // the result turns them round when the pair came the other way.
      result->addContactPoint(normal, onBox, depth);
    }
    if (manifold_->getNumContacts()) result->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
  bool swapped_;
};

struct CapsuleBoxCreateFunc final : btCollisionAlgorithmCreateFunc {
  explicit CapsuleBoxCreateFunc(bool swapped) { m_swapped = swapped; }
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override {
    // The dispatcher's pool holds elements as large as the largest built-in pair algorithm.
    static_assert(sizeof(CapsuleBoxAlgorithm) <= sizeof(btSphereBoxCollisionAlgorithm));
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(info, body0, body1, m_swapped);
  }
};

}  // namespace

CollisionConfiguration::CollisionConfiguration(const btDefaultCollisionConstructionInfo& info)
    : btDefaultCollisionConfiguration(info),
      capsuleBox_(std::make_unique<CapsuleBoxCreateFunc>(false)),
      boxCapsule_(std::make_unique<CapsuleBoxCreateFunc>(true)) {}

btCollisionAlgorithmCreateFunc* CollisionConfiguration::getCollisionAlgorithmCreateFunc(
    int proxyType0, int proxyType1) {
  if (proxyType0 == CAPSULE_SHAPE_PROXYTYPE && proxyType1 == BOX_SHAPE_PROXYTYPE)
    return capsuleBox_.get();
  if (proxyType0 == BOX_SHAPE_PROXYTYPE && proxyType1 == CAPSULE_SHAPE_PROXYTYPE)
    return boxCapsule_.get();
  return btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
}

}  // namespace bs
