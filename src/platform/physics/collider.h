#pragma once
// Collision shapes attached to scene objects. A collider on an object with a Rigidbody moves with
// the body; any other collider is static and follows its object's transform.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/slot_pool.h"

namespace bs {

class PhysicsWorld;
class Rigidbody;
struct PhysicsAccess;
struct PhysicsColliderEntry;

/// Base of every collision shape: offset, trigger flag and layer.
class Collider : public Component {
 public:
  Collider() = default;
  Collider(const Collider& other);
  ~Collider() override;

  /// Offset of the shape from the object's origin, in the object's local (scaled) axes.
  Vec3 center() const { return center_; }
  void setCenter(const Vec3& c);
  /// A trigger reports contacts (onTriggerEnter) and pushes nothing.
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool trigger);
  /// Layer 0..31, matched against ray cast masks and other colliders' collision masks.
  int layer() const { return layer_; }
  void setLayer(int layer);
  /// The layers this collider meets, one bit per layer (every layer by default). Two colliders
  /// collide, and report trigger contacts, only when each one's mask holds the other's layer.
  uint32_t collisionMask() const { return collisionMask_; }
  void setCollisionMask(uint32_t layers);

  /// The Rigidbody on this object, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;

  void onEnable() override;
  void onDisable() override;
  void describe(nlohmann::json& out) const override;

 protected:
  /// Call after changing the shape's dimensions so the physics copy is rebuilt.
  void shapeChanged();

 private:
  friend struct PhysicsAccess;
  Vec3 center_{0};
  bool isTrigger_ = false;
  int layer_ = 0;
  uint32_t collisionMask_ = 0xffffffffu;
  PhysicsWorld* physics_ = nullptr;  // set while registered
  SlotId<PhysicsColliderEntry> entry_;  // in the system's pool while registered
};

/// An axis-aligned box in the object's local axes.
class BoxCollider final : public Collider {
  BS_COMPONENT(BoxCollider)
 public:
  BoxCollider() = default;
  explicit BoxCollider(const Vec3& size, const Vec3& center = Vec3(0));
  /// Full edge lengths, before the object's scale.
  Vec3 size() const { return size_; }
  void setSize(const Vec3& s);

 private:
  Vec3 size_{1};
};

/// A sphere; scaled by the largest axis of the object's scale.
class SphereCollider final : public Collider {
  BS_COMPONENT(SphereCollider)
 public:
  SphereCollider() = default;
  explicit SphereCollider(float radius, const Vec3& center = Vec3(0));
  float radius() const { return radius_; }
  void setRadius(float r);

 private:
  float radius_ = 0.5f;
};

/// A capsule along one local axis; `height` is the full length including both caps.
class CapsuleCollider final : public Collider {
  BS_COMPONENT(CapsuleCollider)
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, Axis axis = Axis::Y, const Vec3& center = Vec3(0));
  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  Axis axis() const { return axis_; }
  void setAxis(Axis a);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis axis_ = Axis::Y;
};

/// Triangles in the object's local space, shared between copies.
struct TriangleMesh {
  std::vector<Vec3> vertices;
  /// Three vertex indices per triangle.
  std::vector<uint32_t> indices;
};

/// A static triangle mesh (ground, walls). It is never part of a Rigidbody: it always collides as
/// static geometry that follows its object's transform.
class MeshCollider final : public Collider {
  BS_COMPONENT(MeshCollider)
 public:
  MeshCollider() = default;
  explicit MeshCollider(std::shared_ptr<const TriangleMesh> mesh);
  const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<const TriangleMesh> mesh);

 private:
  std::shared_ptr<const TriangleMesh> mesh_;
};

/// A grid of height samples: sample (i, j) lies at local (i × spacing.x, height, j × spacing.y),
/// so the field starts at the object's origin and extends along +X and +Z.
struct HeightfieldData {
  int columns = 0;  // samples along X
  int rows = 0;     // samples along Z
  Vec2 spacing{1, 1};
  /// rows × columns heights, row by row (index j × columns + i).
  std::vector<float> heights;
  float height(int i, int j) const { return heights[static_cast<size_t>(j * columns + i)]; }
};

/// Static terrain made of a height grid; like MeshCollider never part of a Rigidbody.
class HeightfieldCollider final : public Collider {
  BS_COMPONENT(HeightfieldCollider)
 public:
  HeightfieldCollider() = default;
  explicit HeightfieldCollider(std::shared_ptr<const HeightfieldData> data);
  const std::shared_ptr<const HeightfieldData>& data() const { return data_; }
  void setData(std::shared_ptr<const HeightfieldData> data);

 private:
  std::shared_ptr<const HeightfieldData> data_;
};

}  // namespace bs
