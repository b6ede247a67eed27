/*
 * Keeps named template objects, built on first use, and copies object trees. A copy goes in
 * passes: the tree is duplicated while a map from old ids to new handles fills, references are
 * remapped, components are attached, and the batch's end activates them. Scene building shares the
 * same batch counter.
 */
#include "platform/core/world.h"

namespace bs {

// ---- templates ----

void CloneMap::remap(Handle& h) const {
  auto it = map_.find(h.id());
  // A handle to something outside the copied tree is not in the map and keeps its target.
  if (it != map_.end()) h = it->second;
}

GameObject& World::createTemplate(std::string name) {
  GameObject& root = newObject(name, nullptr, true);
  templates_[std::move(name)] = root.handle();
  return root;
}

void World::forgetTemplate(std::string_view name) {
  auto it = templates_.find(name);
  if (it == templates_.end()) return;
  GameObject* root = it->second.get();
  // Erased before the object is destroyed, so lookups made meanwhile do not find it. A registered
  // builder stays, and findTemplate can build the template anew.
  templates_.erase(it);
  if (root) destroyNow(*root);
}

void World::registerTemplate(std::string name, TemplateBuilder builder) {
  templateBuilders_[std::move(name)] = std::move(builder);
}

bool World::hasTemplate(std::string_view name) const {
  return templateBuilders_.count(std::string(name)) || templates_.count(std::string(name));
}

GameObject* World::findTemplate(std::string_view name) {
  auto it = templates_.find(name);
  if (it != templates_.end())
    if (GameObject* o = it->second.get()) return o;
  auto b = templateBuilders_.find(name);
  if (b == templateBuilders_.end()) return nullptr;
  // The root is filed under its name before the builder runs, so a builder that looks up its own
  // name gets this root rather than recursing.
  GameObject& root = createTemplate(std::string(name));
  b->second(root);
  return &root;
}

GameObject& World::copyTree(const GameObject& src, GameObject* parent, CloneMap& map,
                            std::vector<GameObject*>& created) {
  GameObject& dst = newObject(src.name_, parent, false);
  map.add(src.id(), dst.handle());
  created.push_back(&dst);
  dst.setTag(src.tag_);
  dst.activeSelf_ = src.activeSelf_;
  // The parent is copied before its children, so its state is already settled: an object active in
  // itself under an inactive parent comes out inactive.
  dst.activeInHierarchy_ = src.activeSelf_ && (!parent || parent->activeInHierarchy_);
  dst.transform_.localPos_ = src.transform_.localPos_;
  dst.transform_.localRot_ = src.transform_.localRot_;
  dst.transform_.localScale_ = src.transform_.localScale_;
  dst.transform_.markDirty();
  for (const auto& c : src.components_) {
    if (!c) continue;
    std::unique_ptr<Component> copy = c->clone();
    copy->owner_ = &dst;
    // Empty slots are skipped, so slots are numbered afresh: from A, empty, B the copy of B gets
    // slot 1, not 2.
    copy->slot_ = static_cast<uint32_t>(dst.components_.size());
    dst.components_.push_back(std::move(copy));
  }
  for (const Transform* ch : src.transform_.children())
    copyTree(ch->gameObject(), &dst, map, created);
  return dst;
}

GameObject& World::instantiate(const GameObject& original, GameObject* parent) {
  return copyAndSetUp(original, parent, nullptr);
}

GameObject& World::instantiate(const GameObject& original, const Vec3& position,
                               const Quat& rotation, GameObject* parent) {
  const Placement at{position, rotation};
  return copyAndSetUp(original, parent, &at);
}

GameObject& World::copyAndSetUp(const GameObject& original, GameObject* parent,
                                const Placement* at) {
  CloneMap map;
  std::vector<GameObject*> created;
  ++batchDepth_;
  GameObject& root = copyTree(original, parent, map, created);
  root.setName(original.name_ + "(Clone)");
  if (at) {
    // Placed before its set-up runs, as if it had been made there.
    root.transform().setPosition(at->position);
    root.transform().setRotation(at->rotation);
  }
  // Needs the finished map, since a component may refer to an object copied after its own.
  for (GameObject* o : created)
    for (auto& c : o->components_)
      if (c) c->remapRefs(map);
  for (GameObject* o : created)
    for (auto& c : o->components_)
      if (c) componentAttached(*c);
  endBatch();
  return root;
}

void World::endBatch() {
  // Only the outermost batch activates: an instantiate inside a scene builder goes from 2 to 1 and
  // leaves its components pending.
  if (--batchDepth_ > 0) return;
  // Moved out because activating a component may open and close another batch, which would
  // otherwise refill the list being walked.
  auto pending = std::move(batchAwake_);
  batchAwake_.clear();
  for (Component* c : pending) activateComponent(*c);
}

}  // namespace bs
