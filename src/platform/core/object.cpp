/*
 * Keeps an object's name, tag, active flag and components, and reports changes to the World.
 * Setters return early on an unchanged value, store the new one, then notify. Child lookups walk
 * the transform tree and map each transform back to its object. Components reach the World through
 * the object they are attached to, and behaviours start and stop their routines there.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/world.h"

namespace bs {

GameObject::GameObject(World& world, ObjectId id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
  if (name == name_) return;
  // The old name is saved first because the world gets it as an argument, while name() already
  // returns the new one.
  std::string old = std::move(name_);
  name_ = std::move(name);
  world_->nameChanged(*this, old);
}

void GameObject::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  world_->tagChanged(*this, old);
}

void GameObject::setActive(bool active) {
  if (active == activeSelf_) return;
  // Only the object's own flag changes here; activeInHierarchy_ is left to the world call.
  activeSelf_ = active;
  world_->activeChanged(*this);
}

GameObject* GameObject::parent() const {
  Transform* p = transform_.parent();
  return p ? &p->gameObject() : nullptr;
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (const Transform* c : transform_.children())
    if (c->gameObject().name() == name) return &c->gameObject();
  return nullptr;
}

GameObject* GameObject::findPath(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    // For "a/b" the first pass looks up "a" and keeps "b"; the second finds no slash, takes all of
    // "b" and empties the path. An empty path returns this object, and a missing child ends the
    // loop with nullptr.
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    cur = cur->findChild(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> out;
  out.reserve(transform_.childCount());
  for (const Transform* c : transform_.children()) out.push_back(&c->gameObject());
  return out;
}

bool GameObject::sendMessage(std::string_view method, const std::string& arg) {
  bool handled = false;
  // Index loop: a handler may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c || !c->isBehaviour() || !c->enabled()) continue;
    // onMessage stands left of ||, so later behaviours still get the message after one has handled
    // it.
    handled = static_cast<Behaviour*>(c)->onMessage(method, arg) || handled;
  }
  return handled;
}

void GameObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  // The slot is the index push_back is about to fill; Ref<T> finds the component again by it.
  c->slot_ = static_cast<uint32_t>(components_.size());
  Component& ref = *c;
  components_.push_back(std::move(c));
  world_->componentAttached(ref);
}

void GameObject::removeComponent(Component& c) { world_->destroy(c); }

// ---- Component / Behaviour ----

namespace {
class RemapVisitor final : public HandleVisitor {
 public:
  explicit RemapVisitor(const CloneMap& map) : map_(map) {}
  void field(std::string_view, Handle& handle, int) override { map_.remap(handle); }

 private:
  const CloneMap& map_;
};
}  // namespace

void Component::remapRefs(const CloneMap& map) {
  RemapVisitor v(map);
  visitHandles(v);
}

std::string_view detail::fieldName(std::string_view names, size_t i) {
  for (; i > 0; --i) {
    // With names "a, b" and i = 1, this cuts through the comma, leaving " b", which is trimmed to
    // "b". Too large an i gives an empty view. The result points into names, so that text must
    // outlive it.
    const size_t comma = names.find(',');
    if (comma == std::string_view::npos) return {};
    names.remove_prefix(comma + 1);
  }
  names = names.substr(0, names.find(','));
  while (!names.empty() && (names.front() == ' ' || names.front() == '\n')) names.remove_prefix(1);
  while (!names.empty() && (names.back() == ' ' || names.back() == '\n')) names.remove_suffix(1);
  return names;
}

World& Component::world() const { return owner_->world(); }
Handle Component::handle() const { return owner_->handle(); }

bool Component::isActiveAndEnabled() const {
  // A component not yet attached has no owner and counts as inactive.
  return enabled_ && owner_ && owner_->activeInHierarchy() && !owner_->isTemplate();
}

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (owner_) owner_->world().componentEnabledChanged(*this);
}

RoutineId Behaviour::startRoutine(Routine routine) {
  return world().startRoutine(*this, std::move(routine));
}

void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(id); }

void Behaviour::stopAllRoutines() { world().stopRoutines(*this, false); }

namespace {
// fn is taken by value so that the coroutine frame owns it during the wait. The delay is game
// time, counted from the first resume.
Routine delayedCall(std::function<void()> fn, float seconds) {
  co_await WaitSeconds{seconds};
  fn();
}
}  // namespace

void Behaviour::invoke(std::function<void()> fn, float seconds) {
  world().startRoutine(*this, delayedCall(std::move(fn), seconds), true);
}

void Behaviour::cancelInvokes() { world().stopRoutines(*this, true); }

}  // namespace bs
