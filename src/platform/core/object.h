#pragma once
// Scene objects: a name, a tag, an active state, a transform and components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace bs {

/// One object of a scene (or of a template tree, outside every scene).
class GameObject {
 public:
  GameObject(World& world, ObjectId id, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates; behaviours get onEnable/onDisable, routines stop on deactivation.
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }
  Handle handle() const { return Handle(world_, id_); }
  ObjectId id() const { return id_; }
  /// Creation order across the world.
  uint64_t serial() const { return serial_; }
  /// Part of a template tree: never stepped, never found.
  bool isTemplate() const { return isTemplate_; }
  /// Destruction was requested; the object goes at the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  /// Attaches a new component; it is set up at once when the object is active.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  /// The first component of type T (or derived), or nullptr.
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  /// This object's and its descendants' components of type T, depth first.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    auto all = getComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent())
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Removes a component at the end of the frame.
  void removeComponent(Component& c);

  GameObject* parent() const;
  /// Direct child by name, active or not.
  GameObject* findChild(std::string_view name) const;
  /// Descendant by "/"-joined path of child names, active or not.
  GameObject* findPath(std::string_view path) const;
  std::vector<GameObject*> children() const;

  /// Calls the handlers of this object's enabled behaviours; true when one handled it.
  bool sendMessage(std::string_view method, const std::string& arg = {});

 private:
  friend class World;
  friend class Component;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    for (const Transform* ch : transform_.children())
      ch->gameObject().collectInChildren<T>(out, includeInactive);
  }
  void attach(std::unique_ptr<Component> c);

  World* world_;
  ObjectId id_;
  uint64_t serial_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  uint32_t tagPos_ = 0;   // place in the world's tag index
  uint32_t namePos_ = 0;  // place in the world's name index
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool isTemplate_ = false;
  bool destroyPending_ = false;
  bool keepAcrossLoads_ = false;
};

template <class T>
Ref<T>::Ref(T* component) {
  if (!component) return;
  object_ = component->handle();
  slot_ = static_cast<const Component*>(component)->slot_;
}

template <class T>
T* Ref<T>::get() const {
  GameObject* o = object_.get();
  if (!o || slot_ >= o->components().size()) return nullptr;
  Component* c = o->components()[slot_].get();
  // The slot nearly always still holds the very class the reference was made from.
  if (c && typeid(*c) == typeid(T)) return static_cast<T*>(c);
  return componentCast<T>(c);
}

}  // namespace bs
