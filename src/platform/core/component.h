#pragma once
// Components and behaviours: what attaches to a scene object and receives the engine's steps.
#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/handle.h"

namespace bs {

class CloneMap;
class Collider;
struct RoutineId;
class Routine;

/// Walks the handle fields that a component class declares with BS_HANDLES.
class HandleVisitor {
 public:
  virtual ~HandleVisitor() = default;
  /// A list field `name` of `size` entries; its entries follow with their index.
  virtual void list(std::string_view /*name*/, size_t /*size*/) {}
  /// One handle: the field `name` itself (index -1) or entry `index` of a list field.
  virtual void field(std::string_view name, Handle& handle, int index) = 0;
};

/// Anything attached to a scene object. Copied with its object when a template is copied.
class Component {
 public:
  Component() = default;
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  /// A copy of this component's state, for template copies (see BS_COMPONENT).
  virtual std::unique_ptr<Component> clone() const = 0;
  /// The class name (see BS_COMPONENT).
  virtual const char* className() const { return "Component"; }
  /// Visits every handle field the class declares (see BS_HANDLES).
  virtual void visitHandles(HandleVisitor& /*visitor*/) {}
  /// Points the handles this component holds into the copied tree; by default every field
  /// that visitHandles names.
  virtual void remapRefs(const CloneMap& map);

  GameObject& gameObject() const { return *owner_; }
  World& world() const;
  /// The owning object's handle.
  Handle handle() const;
  bool enabled() const { return enabled_; }
  /// Enables or disables; an enabled component on an active object gets onEnable.
  void setEnabled(bool on);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  /// Creation order across the world; stable enumeration sorts by it.
  uint64_t serial() const { return serial_; }
  /// Adds the public state that matters to scripts and tests (`print object`) to `out`,
  /// under a key named after the class, e.g. out["Unit"] = {{"lives", 10}}.
  virtual void describe(nlohmann::json& /*out*/) const {}
  /// Whether this is a behaviour that gets per-frame steps.
  virtual bool isBehaviour() const { return false; }

  // Lifecycle steps. awake runs once, at creation or first activation.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class World;
  friend class GameObject;
  GameObject* owner_ = nullptr;
  uint64_t serial_ = 0;
  uint32_t slot_ = 0;
  uint32_t typePos_ = 0;  // place in the world's index of its class
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableSent_ = false;  // onEnable delivered and onDisable not yet
  template <class T>
  friend class Ref;
};

/// A scripted component: start, per-frame, physics-step and after-frame steps, timed routines,
/// named messages and trigger contacts.
class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) : Component(other) {}
  bool isBehaviour() const final { return true; }

  virtual void start() {}
  // The base steps do nothing and mark themselves, so the world stops calling a step that a
  // class does not override; an override must not call them.
  virtual void update() { idleSteps_ |= 1u << kUpdateStep; }
  virtual void fixedUpdate() { idleSteps_ |= 1u << kFixedStep; }
  virtual void lateUpdate() { idleSteps_ |= 1u << kLateStep; }
  /// A trigger contact began between this object's collider and `other`.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  /// A named message with one string argument; return true when the name is handled.
  virtual bool onMessage(std::string_view /*method*/, const std::string& /*arg*/) { return false; }

  /// Starts a timed routine owned by this behaviour; it runs at once up to its first wait.
  RoutineId startRoutine(Routine routine);
  /// Stops one routine of this behaviour (no-op when it already ended).
  void stopRoutine(RoutineId id);
  /// Stops every routine of this behaviour.
  void stopAllRoutines();
  /// Calls `fn` after `seconds` of game time unless this behaviour's object is destroyed.
  void invoke(std::function<void()> fn, float seconds);
  /// Cancels the pending invokes of this behaviour.
  void cancelInvokes();

 private:
  friend class World;
  static constexpr int kFixedStep = 0, kUpdateStep = 1, kLateStep = 2, kSteps = 3;
  uint32_t stepPos_[kSteps] = {};  // place in each of the world's step lists
  uint8_t idleSteps_ = 0;          // steps this class leaves to the base (bit per step)
  bool started_ = false;
  bool startQueued_ = false;
};

/// `c` as a T (or derived), or nullptr. A final class needs one compare of the dynamic type
/// instead of a walk of the class tree; lookups run for thousands of units every step.
template <class T>
T* componentCast(Component* c) {
  if constexpr (std::is_final_v<T>) {
    return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

// ---- handle fields ----

inline void visitHandleField(HandleVisitor& v, std::string_view name, Handle& h, int index) {
  v.field(name, h, index);
}
template <class T>
void visitHandleField(HandleVisitor& v, std::string_view name, Ref<T>& r, int index) {
  v.field(name, r.object(), index);
}
template <class T>
void visitHandleField(HandleVisitor& v, std::string_view name, std::vector<T>& list, int) {
  v.list(name, list.size());
  for (size_t i = 0; i < list.size(); ++i) visitHandleField(v, name, list[i], static_cast<int>(i));
}

namespace detail {
/// The `i`-th name of a comma-separated list ("a, b, c").
std::string_view fieldName(std::string_view names, size_t i);

template <class... Fields>
void visitHandleFields(HandleVisitor& v, std::string_view names, Fields&... fields) {
  size_t i = 0;
  (visitHandleField(v, fieldName(names, i++), fields, -1), ...);
}
}  // namespace detail

/// Declares the copy hook and the name of a concrete component class.
#define BS_COMPONENT(Class)                                 \
 public:                                                    \
  std::unique_ptr<::bs::Component> clone() const override { \
    return std::make_unique<Class>(*this);                  \
  }                                                         \
  const char* className() const override { return #Class; } \
                                                            \
 private:

/// Declares a component class's handle fields (Handle, Ref<T>, lists of them, UI events) once:
/// template copies remap them and `print object` shows them, so a new field is never missed
/// by one of the two. Fields may be declared after the macro.
///
///   BS_HANDLES(currentTarget, agent, placedUnits)
#define BS_HANDLES(...)                                                  \
 public:                                                                 \
  void visitHandles(::bs::HandleVisitor& visitor) override {             \
    ::bs::detail::visitHandleFields(visitor, #__VA_ARGS__, __VA_ARGS__); \
  }                                                                      \
                                                                         \
 private:

/// BS_HANDLES for a class that adds handle fields to a base class's declared ones.
///
///   BS_HANDLES_EXTEND(VykPanel, maskView)
#define BS_HANDLES_EXTEND(Base, ...)                                     \
 public:                                                                 \
  void visitHandles(::bs::HandleVisitor& visitor) override {             \
    Base::visitHandles(visitor);                                         \
    ::bs::detail::visitHandleFields(visitor, #__VA_ARGS__, __VA_ARGS__); \
  }                                                                      \
                                                                         \
 private:

}  // namespace bs
