#pragma once
// A scene object's place: local position, rotation and scale under its parent.
#include <vector>

#include "platform/core/math.h"

namespace bs {

class GameObject;

/// Position, rotation and scale relative to the parent, with world-space views.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPos_; }
  Quat localRotation() const { return localRot_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  /// Local Euler angles in degrees, each read back in 0..360.
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(const Vec3& degrees);

  Vec3 position() const;
  Quat rotation() const;
  /// World Euler angles in degrees, each in 0..360.
  Vec3 eulerAngles() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  /// Both at once: the children hear of one change instead of two.
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  void setEulerAngles(const Vec3& degrees);
  /// Scale of the whole parent chain times the local scale (no shear).
  Vec3 lossyScale() const;

  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  Vec3 forward() const { return rotation() * kForward; }

  /// Turns so that forward points at `target`.
  void lookAt(const Vec3& target, const Vec3& worldUp = kUp);
  /// Moves by `delta` in world space.
  void translate(const Vec3& delta) { setPosition(position() + delta); }
  /// Turns by Euler degrees about the local axes.
  void rotate(const Vec3& degrees) { setLocalRotation(localRot_ * quatFromEuler(degrees)); }

  const Mat4& localToWorld() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }

  Transform* parent() const { return parent_; }
  /// Re-parents; with keepWorld the world position, rotation and scale stay as they were.
  void setParent(Transform* parent, bool keepWorld = true);
  const std::vector<Transform*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Transform* child(size_t i) const { return children_.at(i); }
  /// Position among the parent's children (or among roots).
  size_t siblingIndex() const;
  void setSiblingIndex(size_t index);
  void setAsLastSibling();
  void setAsFirstSibling() { setSiblingIndex(0); }
  bool isChildOf(const Transform& ancestor) const;

  /// Grows each time this transform's world placement may have changed.
  uint64_t version() const {
    // Each change stamps only the changed transform; the sum up the chain grows with any of them.
    uint64_t v = stamp_;
    for (const Transform* p = parent_; p; p = p->parent_) v += p->stamp_;
    return v;
  }
  /// Adds one to *counter whenever version() grows, so that a system can learn that one of many
  /// idle transforms moved without polling them all. One watcher at a time; nullptr stops.
  void watchChanges(uint64_t* counter);
  /// Whether a change here reaches a watcher (this transform or one below it is watched).
  bool reachesWatcher() const { return watchedBelow_ != 0; }

 private:
  friend class World;
  friend class GameObject;
  void markDirty();
  void bumpWatchers();
  /// Adds `delta` to the watched counts of this transform and every ancestor.
  void addWatched(int delta);
  /// Leaves the parent's children, taking this subtree's watched count along.
  void detachFromParent();

  // What a local change writes and reads comes first, together: figures pose thousands of
  // parts a frame.
  GameObject* owner_;
  Transform* parent_ = nullptr;
  Vec3 localPos_{0};
  Quat localRot_{1, 0, 0, 0};
  uint32_t watchedBelow_ = 0;  // watched transforms in this subtree, this one included
  uint64_t stamp_ = 1;         // this transform's own share of version()
  Vec3 localScale_{1};
  uint64_t* changeCounter_ = nullptr;
  std::vector<Transform*> children_;
  mutable uint64_t worldVersion_ = 0;  // version() that world_ was derived at
  mutable Mat4 world_{1};
};

}  // namespace bs
