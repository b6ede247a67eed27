#pragma once
// A component's address kept between steps, for code that reads the same component every step:
// a live object's components never move, so the address holds until some component leaves an
// object of its world (World::componentRemovals) or its object goes.
#include <cstdint>

#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace bs {

/// A world counter's value when something was looked up; a copy holds none, so that it looks
/// up afresh.
class LookupStamp {
 public:
  LookupStamp() = default;
  LookupStamp(const LookupStamp&) {}
  LookupStamp& operator=(const LookupStamp&) {
    value_ = kNone;
    return *this;
  }
  bool matches(uint64_t now) const { return value_ == now; }
  void set(uint64_t now) { value_ = now; }
  void forget() { value_ = kNone; }

 private:
  static constexpr uint64_t kNone = ~uint64_t{0};
  uint64_t value_ = kNone;
};

/// The component behind one Ref (or one object's first T), looked up again only when needed.
/// A copy (a template's copy of its holder) looks its component up afresh.
template <class T>
class KeptComponent {
 public:
  /// What `ref.get()` returns, read without a hop through the world's slots when the ref names
  /// a component of `owner`, the live object of the caller.
  T* own(const Ref<T>& ref, const GameObject& owner) {
    if (ref.object().id() != owner.id() || ref.object().world() != &owner.world()) return get(ref);
    return kept(ref);
  }
  /// What `ref.get()` returns, for a ref to any object: its object is still checked.
  T* get(const Ref<T>& ref) { return ref.object().get() ? kept(ref) : nullptr; }
  /// What `object.getComponent<T>()` returns, for the live object `object`.
  T* first(const GameObject& object) {
    if (!fresh(object.handle(), kFirst)) {
      T* found = object.getComponent<T>();
      // A miss is not kept: the object may gain one.
      if (!found) return nullptr;
      keep(object.handle(), kFirst, found);
    }
    return component_;
  }
  void forget() { removals_.forget(); }
  /// The address last looked up, possibly stale: only for asking for its memory ahead.
  const T* peek() const { return component_; }

 private:
  static constexpr uint32_t kFirst = ~uint32_t{0};

  // For a ref whose object lives.
  T* kept(const Ref<T>& ref) {
    if (!fresh(ref.object(), ref.slot())) keep(ref.object(), ref.slot(), ref.get());
    return component_;
  }
  bool fresh(const Handle& object, uint32_t slot) const {
    const World* w = object.world();
    return w && removals_.matches(w->componentRemovals()) && id_ == object.id() && slot_ == slot;
  }
  void keep(const Handle& object, uint32_t slot, T* component) {
    const World* w = object.world();
    id_ = object.id();
    slot_ = slot;
    component_ = component;
    if (w)
      removals_.set(w->componentRemovals());
    else
      removals_.forget();
  }

  T* component_ = nullptr;
  LookupStamp removals_;  // the world's component removals when last looked up
  ObjectId id_;
  uint32_t slot_ = 0;
};

}  // namespace bs
