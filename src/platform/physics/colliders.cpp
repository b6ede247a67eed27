// Colliders: the Bullet shape of each kind of collider, and where a registered collider goes
// (a body's shapes, or the static colliders).
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

#include "platform/physics/internal/physics_impl.h"

namespace bs {

// Builds the shape with the scale baked in and records that scale, which rebuildScaledShapes
// compares later. It changes the entry alone: a body using the old shape must be reinserted by the
// caller, and a static collider added again.
void buildShape(PhysicsColliderEntry& e, const Vec3& scale) {
  Collider& c = *e.collider;
  e.scale = scale;
  e.mesh.reset();
  e.keepAlive.reset();
  // The centre is in scaled local axes: (0, 1, 0) at scale 2 lies 2 above the origin.
  Vec3 offset = c.center() * scale;
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    // Bullet takes half extents: size (2, 1, 4) at scale (1, 2, 1) gives (1, 1, 2).
    e.shape = std::make_unique<btBoxShape>(toBt(glm::abs(box->size()) * scale * 0.5f));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
    // One factor for all axes keeps the sphere round: radius 0.5 at scale (1, 3, 2) becomes 1.5.
    const float s = std::max({scale.x, scale.y, scale.z});
    e.shape = std::make_unique<btSphereShape>(std::abs(sphere->radius()) * s);
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    const int axis = static_cast<int>(cap->axis());
    const float along = scale[axis];
    // The remainder picks the two axes other than the capsule's own: for Y (1) they are 2 and 0.
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::abs(cap->radius()) * across;
    // Bullet's height leaves out the caps: radius 0.5 and height 2 leave a cylinder of 1. If
    // widening makes the radius 1.5, 2 - 3 is negative and is clamped to 0, which leaves a sphere
    // taller than the asked height.
    const float cylinder = std::max(0.0f, std::abs(cap->height()) * along - 2 * r);
    if (axis == 0)
      e.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 2)
      e.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else
      e.shape = std::make_unique<btCapsuleShape>(r, cylinder);
  } else if (auto* meshCol = dynamic_cast<MeshCollider*>(&c)) {
    const auto& m = meshCol->mesh();
    if (m && m->indices.size() >= 3 && !m->vertices.empty()) {
      // Leftover indices form no triangle: 7 indices make 2. The range check below still covers
      // them.
      const size_t triangles = m->indices.size() / 3;
      const uint32_t maxIndex = *std::max_element(m->indices.begin(), m->indices.end());
      const bool finite = std::all_of(m->vertices.begin(), m->vertices.end(), isFinite);
      // Bullet follows the indices without checking bounds, and a non-finite vertex would spoil
      // the bounds of its tree, so both are ruled out beforehand.
      if (maxIndex < m->vertices.size() && finite) {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(triangles);
        // Bullet gets pointers into the mesh's own arrays, not copies, so these must neither move
        // nor change while the shape is in use.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(m->vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m->vertices.data());
        part.m_vertexStride = sizeof(Vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        auto array = std::make_unique<btTriangleIndexVertexArray>();
        array->addIndexedMesh(part, PHY_INTEGER);
        auto tri = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        tri->setLocalScaling(toBt(scale));
        // The shape refers to the array by plain pointer, and the array to the mesh data. The
        // entry holds both so that they live as long as the shape needs them.
        e.mesh = std::move(array);
        e.keepAlive = m;
        e.shape = std::move(tri);
      } else {
        engineLog().error(
            "MeshCollider on '" + c.gameObject().name() +
            "': a triangle index is out of range or a vertex is not finite; the mesh is ignored");
      }
    }
  } else if (auto* hf = dynamic_cast<HeightfieldCollider*>(&c)) {
    const auto& d = hf->data();
    // The shape is given no array length, so the height count has to equal columns x rows exactly.
    if (d && d->columns >= 2 && d->rows >= 2 && d->spacing.x > 0 && d->spacing.y > 0 &&
        d->heights.size() == static_cast<size_t>(d->columns) * static_cast<size_t>(d->rows) &&
        std::all_of(d->heights.begin(), d->heights.end(),
                    [](float h) { return std::isfinite(h); })) {
      // Bullet centres the field between these bounds, so they also set the vertical offset:
      // heights from 1 to 5 move the shape up by 3 before scaling.
      const auto [lo, hi] = std::minmax_element(d->heights.begin(), d->heights.end());
      auto terrain = std::make_unique<btHeightfieldTerrainShape>(
          d->columns, d->rows, d->heights.data(), *lo, *hi, 1, false);
      // Bullet's samples lie one unit apart, so the spacing goes into the scale: spacing 2 at
      // scale 3 puts them 6 apart.
      terrain->setLocalScaling(btVector3(d->spacing.x * scale.x, scale.y, d->spacing.y * scale.z));
      // Bullet centres the field on its bounds; ours starts at the object's origin.
      offset += Vec3((d->columns - 1) * d->spacing.x * 0.5f, (*lo + *hi) * 0.5f,
                     (d->rows - 1) * d->spacing.y * 0.5f) *
                scale;
      // The terrain reads the heights in place, so the data has to outlive it.
      e.keepAlive = d;
      e.shape = std::move(terrain);
    } else if (d) {
      // Reached for unusable data; a collider with no data set yet stays silent.
      engineLog().error(
          "HeightfieldCollider on '" + c.gameObject().name() +
          "': needs at least 2 x 2 samples, positive spacing and columns x rows finite heights; "
          "the terrain is ignored");
    }
  }
  if (!e.shape) e.shape = std::make_unique<btEmptyShape>();
  // Leads from a shape back to its entry, so the entry must not move while the shape is in use.
  e.shape->setUserPointer(&e);
  // The rotation is always identity, which configureBody relies on when it checks just the origin.
  e.offset = btTransform(btQuaternion::getIdentity(), toBt(offset));
}

// Gives the collider to the object's registered body, or makes it static if there is none or the
// shape is concave. A collider that arrives before its body starts out static and is taken over by
// addBody, so either order works.
void PhysicsAccess::addCollider(PhysicsWorld& p, Collider& c) {
  if (c.entry_) return;
  PhysicsWorld::Impl& m = p.impl();
  auto [id, added] = m.colliderPool.add();
  c.entry_ = id;
  c.physics_ = &p;
  PhysicsColliderEntry* e = &added;
  e->collider = &c;
  e->transform = &c.gameObject().transform();
  Rigidbody* rb = c.gameObject().getComponent<Rigidbody>();
  PhysicsBodyEntry* body = rb ? entry(*rb) : nullptr;
  if (body && !isConcave(c)) {
    buildShape(*e, absScale(*e->transform));
    e->body = body;
    body->colliders.push_back(e);
    // Mass properties, layers and the compound depend on the collider list, so the body is
    // configured anew, which also wakes it.
    m.reinsert(*body);
  } else {
    buildShape(*e, absScale(*e->transform));
    m.addStatic(*e);
  }
}

// The entry leaves the body's list before reinsert, so the rebuilt body no longer refers to its
// shape when the pool slot is freed at the end.
void PhysicsAccess::removeCollider(PhysicsWorld& p, Collider& c) {
  PhysicsColliderEntry* e = entry(c);
  if (!e) return;
  PhysicsWorld::Impl& m = p.impl();
  m.forgetPairs(&c);
  if (e->body) {
    PhysicsBodyEntry* body = e->body;
    const size_t removed = std::erase(body->colliders, e);
    BS_ASSERT(removed == 1, "removing a collider its body does not hold");
    m.reinsert(*body);
  } else {
    m.removeStatic(*e);
  }
  m.colliderPool.remove(c.entry_);
  unbind(c);
}

// Does nothing while unregistered, since addCollider builds the shape from the current values. A
// static collider is taken out before its shape is replaced and added again afterwards.
void PhysicsAccess::colliderChanged(Collider& c) {
  PhysicsColliderEntry* e = entry(c);
  if (!e) return;
  PhysicsWorld::Impl& m = c.physics_->impl();
  if (e->body) {
    // Back into the simulation first: parked, the body still points at the shape replaced here.
    m.unparkGroup(*e->body);
    buildShape(*e, absScale(*e->transform));
    m.reinsert(*e->body);
  } else {
    // Rebuilding through the version check keeps a single path for shape and pose updates.
    m.removeStatic(*e);
    buildShape(*e, absScale(*e->transform));
    m.addStatic(*e);
  }
}

}  // namespace bs
