/*
 * Stores placement relative to the parent and derives world values on demand. Local setters write
 * their value and call markDirty, which raises this transform's stamp. version() sums the stamps
 * up the parent chain, so a change makes the cached matrices of all descendants stale without
 * visiting them. Watch counts are kept up the same chain, so a change descends only into branches
 * that hold a watcher.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace bs {

void Transform::markDirty() {
  // Descendants see the change through version(); only watched ones are told now.
  ++stamp_;
  if (watchedBelow_) bumpWatchers();
}

void Transform::bumpWatchers() {
  if (changeCounter_) ++*changeCounter_;
  for (Transform* c : children_)
    if (c->watchedBelow_) c->bumpWatchers();
}

void Transform::addWatched(int delta) {
  // A delta of -1 becomes 4294967295, and unsigned wraparound makes the addition a subtraction: 3
  // turns into 2.
  for (Transform* t = this; t; t = t->parent_) t->watchedBelow_ += static_cast<uint32_t>(delta);
}

void Transform::watchChanges(uint64_t* counter) {
  // Counts change only when watching starts or stops; swapping one counter for another leaves them
  // alone.
  if ((counter != nullptr) != (changeCounter_ != nullptr)) addWatched(counter ? 1 : -1);
  changeCounter_ = counter;
}

void Transform::detachFromParent() {
  if (!parent_) return;
  // The ancestors lose the count of the whole subtree, which must happen while parent_ is still
  // set.
  if (watchedBelow_) parent_->addWatched(-static_cast<int>(watchedBelow_));
  std::erase(parent_->children_, this);
  parent_ = nullptr;
}

void Transform::setLocalPosition(const Vec3& p) {
  localPos_ = p;
  markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
  // Normalizing keeps repeated rotate() products from drifting away from unit length.
  localRot_ = glm::normalize(q);
  markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markDirty();
}
Vec3 Transform::localEulerAngles() const { return eulerFromQuat(localRot_); }
void Transform::setLocalEulerAngles(const Vec3& degrees) {
  setLocalRotation(quatFromEuler(degrees));
}

const Mat4& Transform::localToWorld() const {
  const uint64_t v = version();
  // worldVersion_ starts at 0 and stamps at 1, so the first call computes the matrix. The parent's
  // call refreshes its own cache in turn.
  if (v != worldVersion_) {
    Mat4 local = glm::translate(Mat4(1), localPos_) * glm::mat4_cast(localRot_) *
                 glm::scale(Mat4(1), localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldVersion_ = v;
  }
  return world_;
}

Vec3 Transform::position() const {
  if (!parent_) return localPos_;
  return Vec3(localToWorld()[3]);
}

Quat Transform::rotation() const {
  Quat q = localRot_;
  // Each ancestor multiplies from the left, so the local rotation applies first and the root's
  // last.
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRot_ * q;
  return q;
}

Vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::setPosition(const Vec3& p) {
  setLocalPosition(parent_ ? Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1)) : p);
}

void Transform::setRotation(const Quat& q) {
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  if (parent_) {
    localPos_ = Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1));
    localRot_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPos_ = p;
    localRot_ = glm::normalize(q);
  }
  markDirty();
}

void Transform::setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 dir = target - position();
  // A target at this very position gives no direction, so the rotation stays.
  if (glm::length(dir) < 1e-6f) return;
  setRotation(lookRotation(dir, worldUp));
}

Vec3 Transform::transformPoint(const Vec3& local) const {
  return Vec3(localToWorld() * Vec4(local, 1));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1));
}

bool Transform::isChildOf(const Transform& ancestor) const {
  // The walk starts at this transform, so it counts as its own child; setParent relies on that to
  // refuse an object as its own parent.
  for (const Transform* p = this; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

size_t Transform::siblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<size_t>(it - parent_->children_.begin());
  }
  auto roots = owner_->world().roots();
  auto it = std::find(roots.begin(), roots.end(), owner_);
  return static_cast<size_t>(it - roots.begin());
}

void Transform::setSiblingIndex(size_t index) {
  if (!parent_) return;  // root order is creation order
  auto& v = parent_->children_;
  v.erase(std::find(v.begin(), v.end(), this));
  // The limit is taken after removal: moving a to index 2 in a, b, c leaves b, c and then gives b,
  // c, a. setAsLastSibling passes 3 here, which is clamped to 2.
  index = std::min(index, v.size());
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void Transform::setAsLastSibling() {
  if (parent_) setSiblingIndex(parent_->children_.size());
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && parent->isChildOf(*this)) return;  // would make a cycle
  // World placement and version depend on the old chain, so they are read before detaching.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  // If this is 7 and the new parent's version is 10, stamp_ becomes -3 modulo 2^64; the sum is 7
  // again and markDirty makes it 8. Cached matrices below therefore can't match by chance.
  const uint64_t oldVersion = version();
  World& world = owner_->world();
  const bool wasRoot = parent_ == nullptr;
  detachFromParent();
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    if (watchedBelow_) parent_->addWatched(static_cast<int>(watchedBelow_));
  }
  // Versions only grow: under the new parent this subtree continues where it was.
  stamp_ = oldVersion - (parent_ ? parent_->version() : 0);
  // Without keepWorld the local values stay, so the object moves into the new parent's space.
  if (keepWorld) {
    if (parent_) {
      localPos_ = Vec3(glm::inverse(parent_->localToWorld()) * Vec4(wp, 1));
      localRot_ = glm::normalize(glm::inverse(parent_->rotation()) * wr);
      const Vec3 ps = parent_->lossyScale();
      // A world scale of 6 under a parent scale of 2 gives 3; a zero parent scale gives 0 instead
      // of a division by zero.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0,
                         ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPos_ = wp;
      localRot_ = wr;
      localScale_ = ws;
    }
  }
  markDirty();
  // The world is told last, once links, placement and version are final.
  world.parentChanged(*owner_, wasRoot);
}

}  // namespace bs
