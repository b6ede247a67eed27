/*
 * Objects live in numbered slots and are also listed by tag, name and concrete component class,
 * with serial numbers giving creation order. A new component is registered by componentAttached,
 * woken by activateComponent and, if it is a behaviour, queued for flushStarts. The destroy calls
 * only queue work; processDestroys later runs it through destroyNow and teardown, which send the
 * closing hooks before unregistering anything. Objects and components store their own positions in
 * these lists, so code that reorders a list must renumber its entries. Templates share the slots
 * but stay out of the lists and get no lifecycle hooks.
 */
#include <algorithm>

#include "platform/core/world.h"

namespace bs {

// ---- objects ----

GameObject* World::resolve(ObjectId id) const {
  // Index 0 means no object. A slot is reused after its object goes, so the generation must match
  // too: once the object in slot 7, generation 1, is destroyed, the slot moves to generation 2 and
  // the old handle {7, 1} yields nullptr.
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return s.generation == id.generation ? s.obj.get() : nullptr;
}

// Beside resolve, so that the one call every handle makes is inlined.
GameObject* Handle::get() const { return world_ ? world_->resolve(id_) : nullptr; }

// Takes the most recently freed slot if there is one, else appends one. The slot's current
// generation goes into the new id, which sets it apart from the ids of earlier occupants.
GameObject& World::newObject(std::string name, GameObject* parent, bool asTemplate) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.obj = std::make_unique<GameObject>(*this, ObjectId{index, slot.generation}, std::move(name));
  GameObject& obj = *slot.obj;
  obj.serial_ = nextSerial_++;
  // A child of a template is a template too, whatever the caller asked for, so createObject under
  // a template root builds template parts.
  obj.isTemplate_ = asTemplate || (parent && parent->isTemplate());
  ++liveCount_;
  if (parent) {
    obj.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&obj.transform_);
    obj.activeInHierarchy_ = parent->activeInHierarchy_;
  } else if (!obj.isTemplate_) {
    rootsList_.push_back(&obj);
  }
  // Templates are inactive and enter neither the tag nor the name index, so lookups through those
  // do not return them. They still count in liveCount_.
  if (obj.isTemplate_) {
    obj.activeInHierarchy_ = false;
  } else {
    indexAdd(byTag_, obj.tag_, &obj, &GameObject::tagPos_);
    indexAdd(byName_, obj.name_, &obj, &GameObject::namePos_);
  }
  return obj;
}

GameObject& World::createObject(std::string name, GameObject* parent) {
  return newObject(std::move(name), parent, false);
}

void World::componentAttached(Component& c) {
  GameObject& o = *c.owner_;
  c.serial_ = nextSerial_++;
  // Template components get a serial but no bucket, step list or awake; unregisterComponent relies
  // on this and returns early for them.
  if (o.isTemplate_) return;
  auto& bucket = byType_[typeid(c)];
  if (!bucket.items.empty() && bucket.items.back() && bucket.items.back()->serial_ > c.serial_)
    bucket.sorted = false;
  c.typePos_ = static_cast<uint32_t>(bucket.items.size());
  bucket.items.push_back(&c);
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    // A behaviour joins every step list at first and remembers its place in each, so that it can
    // be taken out later without a search.
    for (int k = 0; k < Behaviour::kSteps; ++k) {
      b.stepPos_[k] = static_cast<uint32_t>(steps_[k].items.size());
      steps_[k].items.push_back(&b);
    }
  }
  // While a batch is open, components are collected instead of woken here, so their awake does not
  // run in the middle of building the tree.
  if (batchDepth_ > 0) {
    batchAwake_.push_back(&c);
    return;
  }
  activateComponent(c);
}

// Awake on first activation, then onEnable, then the start step is queued.
void World::activateComponent(Component& c) {
  GameObject& o = *c.owner_;
  if (o.isTemplate_ || !o.activeInHierarchy_) return;
  // The flag is set before the call, so a nested activation from within awake cannot run awake
  // twice. A disabled component on an active object still gets awake, but no onEnable.
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  if (!o.activeInHierarchy_) return;  // awake may deactivate its own object
  // Tested after awake on purpose: awake may have disabled the component, or a nested activation
  // may already have sent onEnable.
  if (c.enabled_ && !c.enableSent_) {
    c.enableSent_ = true;
    c.onEnable();
    if (c.isBehaviour()) queueStart(static_cast<Behaviour&>(c));
  }
}

// Sends onDisable only to a component that had onEnable, so the two stay paired. The started_ flag
// is left alone, so enabling a behaviour again does not repeat its start.
void World::deactivateComponent(Component& c) {
  if (c.enableSent_) {
    c.enableSent_ = false;
    c.onDisable();
  }
}

void World::queueStart(Behaviour& b) {
  if (b.started_ || b.startQueued_) return;
  b.startQueued_ = true;
  pendingStarts_.push_back(&b);
}

void World::flushStarts() {
  // Start steps may create objects whose start is queued too; run until none is left.
  while (!pendingStarts_.empty()) {
    // Taking the whole queue first lets start steps append to pendingStarts_ without disturbing
    // this loop; the outer loop picks up the additions.
    auto batch = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (Behaviour* b : batch) {
      if (!b) continue;
      // Cleared before the activity check, so a behaviour that was switched off while waiting
      // loses its place here and can be queued again by its next onEnable.
      b->startQueued_ = false;
      if (b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      b->start();
    }
  }
}

void World::componentEnabledChanged(Component& c) {
  GameObject& o = *c.owner_;
  // On an inactive object nothing is sent now; activateComponent reads enabled_ when the object
  // becomes active.
  if (o.isTemplate_ || !o.activeInHierarchy_) return;
  if (c.enabled_)
    activateComponent(c);
  else
    deactivateComponent(c);
}

namespace {
// Lists a parent before its children; activeChanged needs that order because a child's activity is
// computed from its parent's fresh value.
void collectSubtree(GameObject& o, std::vector<GameObject*>& out) {
  out.push_back(&o);
  for (Transform* c : o.transform().children()) collectSubtree(c->gameObject(), out);
}
}  // namespace

void World::activeChanged(GameObject& obj) {
  if (obj.isTemplate_) return;
  std::vector<GameObject*> subtree;
  collectSubtree(obj, subtree);
  // Recompute hierarchy activity top-down, remembering which objects flipped.
  std::vector<GameObject*> flipped;
  // An object switched off by itself shields what is below it. With A on, B off by itself and C
  // under B, turning A off flips only A, since B and C were inactive already.
  for (GameObject* o : subtree) {
    GameObject* p = o->parent();
    const bool now = o->activeSelf_ && (!p || p->activeInHierarchy_);
    if (now != o->activeInHierarchy_) {
      o->activeInHierarchy_ = now;
      flipped.push_back(o);
    }
  }
  if (flipped.empty()) return;
  // The change comes from the top object, so the flipped objects go the same way and the first one
  // decides for all. Hooks run only after every flag is updated, so they see the new state of the
  // whole subtree.
  if (flipped.front()->activeInHierarchy_) {
    for (GameObject* o : flipped)
      for (size_t i = 0; i < o->components_.size(); ++i)
        if (Component* c = o->components_[i].get()) activateComponent(*c);
  } else {
    for (GameObject* o : flipped) {
      for (auto& c : o->components_)
        if (c) deactivateComponent(*c);
    }
    stopRoutinesUnder(obj);
  }
}

void World::parentChanged(GameObject& obj, bool wasRoot) {
  // Counted before the template check, so moves inside template trees also make holders of
  // addresses look them up again.
  if (!wasRoot) ++treeCuts_;
  if (obj.isTemplate_) return;
  const bool isRoot = obj.transform_.parent_ == nullptr;
  if (wasRoot && !isRoot) std::erase(rootsList_, &obj);
  if (!wasRoot && isRoot) {
    // Roots stay in creation order.
    auto pos =
        std::lower_bound(rootsList_.begin(), rootsList_.end(), &obj,
                         [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
    rootsList_.insert(pos, &obj);
  }
  // The new parent may differ in activity from the old one, so the subtree is recomputed even
  // though the object's own switch did not change.
  activeChanged(obj);
}

void World::tagChanged(GameObject& obj, const std::string& oldTag) {
  if (obj.isTemplate_) return;
  // The object already carries its new tag, so the old one is passed in to find the list. Removal
  // must come first: both calls use tagPos_, and adding first would overwrite the position that
  // removal looks up.
  indexRemove(byTag_, oldTag, &obj, &GameObject::tagPos_);
  indexAdd(byTag_, obj.tag_, &obj, &GameObject::tagPos_);
}

void World::nameChanged(GameObject& obj, const std::string& oldName) {
  if (obj.isTemplate_) return;
  indexRemove(byName_, oldName, &obj, &GameObject::namePos_);
  indexAdd(byName_, obj.name_, &obj, &GameObject::namePos_);
}

// ---- indices ----

namespace {

/// Removes `item` from `v` by moving the last entry into its place; each entry keeps its own
/// place in `pos`, so no search is needed. False when `item` is not where it says it is.
template <class T, class Pos>
bool swapRemoveAt(std::vector<T*>& v, T* item, Pos pos) {
  const uint32_t at = item->*pos;
  if (at >= v.size() || v[at] != item) return false;
  // Removing B from [A, B, C, D] puts D at position 1 and gives [A, D, C]. When the item is itself
  // the last entry, it is written onto itself and then popped.
  v[at] = v.back();
  v[at]->*pos = at;
  v.pop_back();
  return true;
}

// Needed after any sort or erase, because removal trusts the stored positions. Null entries are
// skipped.
template <class T, class Pos>
void renumber(std::vector<T*>& v, Pos pos) {
  for (size_t k = 0; k < v.size(); ++k)
    if (v[k]) v[k]->*pos = static_cast<uint32_t>(k);
}

}  // namespace

void World::indexAdd(std::unordered_map<std::string, Index>& idx, const std::string& key,
                     GameObject* obj, IndexPos pos) {
  Index& i = idx[key];
  // An older object that takes on a tag or name late lands behind newer ones: serial 5 added after
  // 3 and 9 breaks the order, and the next activeIn call sorts the list.
  if (!i.items.empty() && i.items.back()->serial_ > obj->serial_) i.sorted = false;
  obj->*pos = static_cast<uint32_t>(i.items.size());
  i.items.push_back(obj);
}

void World::indexRemove(std::unordered_map<std::string, Index>& idx, const std::string& key,
                        GameObject* obj, IndexPos pos) {
  auto it = idx.find(key);
  BS_ASSERT(it != idx.end(), "removing an object from an index key it was never added under");
  auto& v = it->second.items;
  // Read before the removal changes the list. Dropping the last entry keeps the order, so no later
  // sort is needed.
  const bool last = !v.empty() && v.back() == obj;
  // Swap-remove keeps removal cheap; order is restored lazily on the next query.
  const bool removed = swapRemoveAt(v, obj, pos);
  BS_ASSERT(removed, "removing an object that its index does not hold");
  if (removed && !last) it->second.sorted = false;
}

// Returns a separate list, so a caller may retag, rename or switch off objects while walking it.
// An unknown key gives an empty list.
std::vector<GameObject*> World::activeIn(std::unordered_map<std::string, Index>& idx,
                                         std::string_view key, IndexPos pos) {
  std::vector<GameObject*> out;
  auto it = idx.find(std::string(key));
  if (it == idx.end()) return out;
  Index& i = it->second;
  if (!i.sorted) {
    std::sort(i.items.begin(), i.items.end(),
              [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
    renumber(i.items, pos);
    i.sorted = true;
  }
  out.reserve(i.items.size());
  for (GameObject* o : i.items)
    if (o->activeInHierarchy_) out.push_back(o);
  return out;
}

GameObject* World::findWithTag(std::string_view tag) {
  auto it = byTag_.find(std::string(tag));
  if (it == byTag_.end()) return nullptr;
  // The earliest active one, without sorting or copying the list.
  GameObject* first = nullptr;
  for (GameObject* o : it->second.items)
    if (o->activeInHierarchy_ && (!first || o->serial_ < first->serial_)) first = o;
  return first;
}

std::vector<GameObject*> World::findObjectsWithTag(std::string_view tag) {
  return activeIn(byTag_, tag, &GameObject::tagPos_);
}

size_t World::countWithTag(std::string_view tag) {
  auto it = byTag_.find(std::string(tag));
  if (it == byTag_.end()) return 0;
  return static_cast<size_t>(std::count_if(it->second.items.begin(), it->second.items.end(),
                                           [](GameObject* o) { return o->activeInHierarchy_; }));
}

// A plain name matches an active object at any depth, the earliest created first. A path such as
// "Canvas/Panel/Title" takes "Canvas" as the root's name and searches for "Panel/Title" below it;
// roots sharing that name are tried in turn until one has an active match.
GameObject* World::find(std::string_view nameOrPath) {
  const size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    auto all = activeIn(byName_, nameOrPath, &GameObject::namePos_);
    return all.empty() ? nullptr : all.front();
  }
  const std::string_view head = nameOrPath.substr(0, slash);
  for (GameObject* root : roots()) {
    if (root->name() != head) continue;
    GameObject* hit = root->findPath(nameOrPath.substr(slash + 1));
    if (hit && hit->activeInHierarchy()) return hit;
  }
  return nullptr;
}

std::vector<GameObject*> World::roots() const { return rootsList_; }

void World::compact(TypeBucket& bucket) {
  // Holes must go before the sort, whose comparison reads through each pointer.
  if (bucket.holes > 0) std::erase(bucket.items, nullptr);
  if (!bucket.sorted)
    std::sort(bucket.items.begin(), bucket.items.end(),
              [](Component* a, Component* b) { return a->serial_ < b->serial_; });
  renumber(bucket.items, &Component::typePos_);
  bucket.holes = 0;
  bucket.sorted = true;
}

std::vector<Component*> World::componentsMatching(std::type_index, bool (*matches)(Component*)) {
  // Buckets hold one concrete class each, in creation order (removals leave holes); merging
  // sorted buckets keeps per-frame queries of one class linear.
  auto bySerial = [](Component* a, Component* b) { return a->serial_ < b->serial_; };
  std::vector<Component*> out;
  for (auto& [type, bucket] : byType_) {
    // Compacts once more than a quarter of the entries are holes: 3 holes in 11 entries trigger it
    // (12 > 11), 3 in 12 do not.
    if (!bucket.sorted || bucket.holes * 4 > bucket.items.size()) compact(bucket);
    auto first = std::find_if(bucket.items.begin(), bucket.items.end(),
                              [](Component* c) { return c != nullptr; });
    if (first == bucket.items.end() || !matches(*first)) continue;
    const auto mid = static_cast<std::ptrdiff_t>(out.size());
    for (Component* c : bucket.items)
      if (c && c->owner_->activeInHierarchy_) out.push_back(c);
    // Several classes can match one query, as with a shared base class. What was gathered before
    // `mid` and what this bucket added are each in serial order, so a merge is enough.
    if (mid > 0) std::inplace_merge(out.begin(), out.begin() + mid, out.end(), bySerial);
  }
  return out;
}

// ---- destruction ----

void World::destroy(GameObject& obj, float delaySeconds) {
  if (delaySeconds > 0) {
    // The due time is absolute game time: at 10 s, a delay of 2.5 gives 12.5. destroyPending_
    // stays unset, so the object can still be destroyed sooner, and its handle then no longer
    // resolves.
    delayedDestroy_.push_back({obj.handle(), time_.time + delaySeconds});
    return;
  }
  if (obj.destroyPending_) return;
  // Keeps an object from being queued twice when several callers destroy it in one frame.
  obj.destroyPending_ = true;
  pendingDestroy_.push_back(obj.handle());
}

void World::destroy(Component& component) {
  pendingComponentRemovals_.emplace_back(component.handle(), &component);
}

void World::keepAcrossLoads(GameObject& obj) {
  GameObject* root = &obj;
  while (root->parent()) root = root->parent();
  root->keepAcrossLoads_ = true;
}

void World::destroyNow(GameObject& obj) {
  // Children go first, so that a parent's onDestroy still sees a consistent world above it.
  while (!obj.transform_.children_.empty())
    destroyNow(obj.transform_.children_.back()->gameObject());
  // Runs while the object is still linked, indexed and reachable by handle, so its hooks can use
  // all of these. The generation changes only afterwards, which makes old handles resolve to
  // nullptr before the memory is freed.
  teardown(obj, nullptr);
  if (obj.transform_.parent_) {
    obj.transform_.detachFromParent();
  } else if (!obj.isTemplate_) {
    std::erase(rootsList_, &obj);
  }
  if (!obj.isTemplate_) {
    indexRemove(byTag_, obj.tag_, &obj, &GameObject::tagPos_);
    indexRemove(byName_, obj.name_, &obj, &GameObject::namePos_);
  }
  for (auto it = templates_.begin(); it != templates_.end(); ++it)
    if (it->second.id() == obj.id()) {
      templates_.erase(it);
      break;
    }
  Slot& slot = slots_[obj.id_.index];
  ++slot.generation;
  // Skips 0 when the counter wraps, so a live slot's generation is never 0.
  if (slot.generation == 0) slot.generation = 1;
  freeSlots_.push_back(obj.id_.index);
  --liveCount_;
  slot.obj.reset();
}

// The one way components leave the world, whether their object goes or they are removed alone:
// onDisable where enabled, onDestroy where awoken, then out of the step lists, the routines and
// the class index. With `only`, just that component goes (freed; its slot stays empty so that
// the other components' slots do not move).
void World::teardown(GameObject& obj, Component* only) {
  auto each = [&](auto&& fn) {
    // Index loop: a lifecycle hook may add components.
    for (size_t i = 0; i < obj.components_.size(); ++i)
      if (Component* c = obj.components_[i].get(); c && (!only || c == only)) fn(*c);
  };
  // Each pass covers all the components before the next begins, so every onDisable precedes the
  // first onDestroy, and no component is unregistered until the hooks are done.
  if (!obj.isTemplate_) {
    if (obj.activeInHierarchy_) each([&](Component& c) { deactivateComponent(c); });
    each([](Component& c) {
      if (c.awoken_) c.onDestroy();
    });
  }
  each([&](Component& c) { unregisterComponent(obj, c); });
  if (only) {
    for (auto& c : obj.components_)
      if (c.get() == only) c.reset();
    ++componentRemovals_;
  }
}

void World::unregisterComponent(GameObject& obj, Component& c) {
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    stopRoutines(b, false);
    stopRoutines(b, true);
    // Blanked rather than erased; flushStarts skips null entries.
    std::replace(pendingStarts_.begin(), pendingStarts_.end(), &b,
                 static_cast<Behaviour*>(nullptr));
  }
  if (obj.isTemplate_) return;  // template components were never registered
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    for (int k = 0; k < Behaviour::kSteps; ++k) {
      StepList& list = steps_[k];
      const uint32_t at = b.stepPos_[k];
      const bool listed = at < list.items.size() && list.items[at] == &b;
      // An idle step may already have left its list.
      BS_ASSERT(listed || (b.idleSteps_ & (1u << k)),
                "a behaviour leaving the world was not in its step list");
      if (listed) {
        // A hole, not a swap: the step order is creation order.
        list.items[at] = nullptr;
        ++list.holes;
      }
    }
  }
  const Component& dynamicType = c;
  auto bt = byType_.find(typeid(dynamicType));
  BS_ASSERT(bt != byType_.end(), "a component leaving the world has no class index");
  TypeBucket& bucket = bt->second;
  const uint32_t at = c.typePos_;
  const bool listed = at < bucket.items.size() && bucket.items[at] == &c;
  BS_ASSERT(listed, "a component leaving the world was not in its class index");
  if (!listed) return;
  // A hole keeps the bucket in creation order; the last entry simply goes.
  if (at + 1 == bucket.items.size()) {
    bucket.items.pop_back();
  } else {
    bucket.items[at] = nullptr;
    ++bucket.holes;
  }
  // The floor of 64 keeps small buckets from being compacted again and again: 65 holes in 259
  // entries trigger it (260 > 259), 65 in 260 do not. Compacting changes the typePos_ of the
  // components that remain.
  if (bucket.holes > 64 && bucket.holes * 4 > bucket.items.size()) compact(bucket);
}

void World::processDestroys() {
  for (size_t i = 0; i < delayedDestroy_.size();) {
    // The small margin absorbs rounding in the summed clock: a due time of 12.5 is met at
    // 12.4999999995. Objects found due join pendingDestroy_ and go later in this same call.
    if (time_.time + 1e-9 >= delayedDestroy_[i].due) {
      if (GameObject* o = delayedDestroy_[i].obj.get()) destroy(*o);
      delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Single components go before whole objects. Removals that hooks request from here on wait for
  // the next call, whereas object destroys are repeated below until none is left.
  auto removals = std::move(pendingComponentRemovals_);
  pendingComponentRemovals_.clear();
  for (auto& [h, comp] : removals)
    if (GameObject* o = h.get()) teardown(*o, comp);
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (Handle& h : batch) {
      GameObject* o = h.get();
      // An object queued along with its ancestor may already have gone with it; its handle then
      // gives nullptr.
      if (!o) continue;
      // Counted once for the top of the destroyed tree, and before destroyNow, which detaches it
      // from its parent.
      if (o->parent()) ++treeCuts_;
      destroyNow(*o);
    }
  }
  for (int k = 0; k < Behaviour::kSteps; ++k) {
    StepList& list = steps_[k];
    if (list.holes <= 64 || list.holes * 4 <= list.items.size()) continue;
    // Erasing keeps creation order, which is the step order, but shifts the later entries, so each
    // one's stored position is rewritten.
    std::erase(list.items, nullptr);
    for (size_t i = 0; i < list.items.size(); ++i)
      list.items[i]->stepPos_[k] = static_cast<uint32_t>(i);
    list.holes = 0;
  }
}

}  // namespace bs
