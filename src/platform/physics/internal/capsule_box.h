#pragma once
// Capsules against boxes without the general convex search: a capsule is a segment grown by its
// radius, so its contacts are those of the segment's ends and of its deepest point.
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <btBulletCollisionCommon.h>

#include <memory>

namespace bs {

/// A point of a capsule's core segment and where the box's surface is nearest to it, in the
/// box's local space.
struct SegmentBoxContact {
  btVector3 point;    // on the segment
  btVector3 normal;   // out of the box, the way the segment point lies from the surface
  btScalar distance;  // from the surface to the point; negative inside the box
};

/// The contacts of the segment a..b (box-local) with the box of half extents `half` centred at
/// the origin: both ends, and the point nearest to (or deepest inside) the box when it lies
/// strictly between them. Returns how many were written (2 or 3).
int segmentBoxContacts(const btVector3& a, const btVector3& b, const btVector3& half,
                       SegmentBoxContact out[3]);

/// Bullet's default shape pairing, with capsule–box pairs met by segmentBoxContacts.
class CollisionConfiguration final : public btDefaultCollisionConfiguration {
 public:
  explicit CollisionConfiguration(
      const btDefaultCollisionConstructionInfo& info = btDefaultCollisionConstructionInfo());
  btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0,
                                                                  int proxyType1) override;

 private:
  std::unique_ptr<btCollisionAlgorithmCreateFunc> capsuleBox_, boxCapsule_;
};

}  // namespace bs
