#pragma once
// Generational handles: safe references to objects and components across frames.
#include <cstdint>
#include <functional>

namespace bs {

class World;
class GameObject;
class Component;

/// Slot index plus generation; generation 0 is the empty id.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

/// A reference to a scene object that reads as empty once the object is destroyed.
class Handle {
 public:
  Handle() = default;
  Handle(World* world, ObjectId id) : world_(world), id_(id) {}
  explicit Handle(const GameObject* obj);

  /// The object, or nullptr once it has been destroyed (or for an empty handle).
  GameObject* get() const;
  GameObject* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return world_ == o.world_ && id_ == o.id_; }
  ObjectId id() const { return id_; }
  World* world() const { return world_; }
  void reset() { *this = Handle(); }

 private:
  World* world_ = nullptr;
  ObjectId id_;
};

/// A typed reference to a component: its object's handle and the component's slot on it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* component);  // NOLINT(google-explicit-constructor): a component converts to its Ref
  T* get() const;
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return object_ == o.object_ && slot_ == o.slot_; }
  Handle& object() { return object_; }
  const Handle& object() const { return object_; }
  /// The component's place among its object's components.
  uint32_t slot() const { return slot_; }
  void reset() { *this = Ref(); }

 private:
  Handle object_;
  uint32_t slot_ = 0;
};

}  // namespace bs

template <>
struct std::hash<bs::ObjectId> {
  size_t operator()(const bs::ObjectId& id) const noexcept {
    return (static_cast<size_t>(id.generation) << 32) ^ id.index;
  }
};
