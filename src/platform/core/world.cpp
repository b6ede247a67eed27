/*
 * Runs one game world: it owns the game objects, finds them by handle, name, tag and class, and
 * moves them through awake, enable, start, stepping and destruction. Objects sit in slots whose
 * generation makes old handles resolve to null, and serial numbers give the creation order that
 * queries and step lists follow. Copying a tree or building a scene raises a batch depth, so awake
 * waits until the whole batch exists. Each call to frame() advances the clocks, then runs
 * messages, fixed steps, updates, routines, late updates and rendering in that order. Destruction
 * and scene changes asked for meanwhile are held back to the end of the frame, when no step list
 * or routine list is being walked.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <thread>

#include "platform/core/log.h"

namespace bs {

// ---- routine plumbing ----

struct World::RoutineEntry {
  RoutineId id;
  Behaviour* owner = nullptr;
  Handle ownerObject;
  // The outermost coroutine frame. The entry owns it from startRoutine on, and finishEntry
  // destroys it.
  std::coroutine_handle<> root;
  // The handle that is actually resumed. It starts out equal to root, and code inside the routine
  // can repoint it through detail::currentLeaf().
  std::coroutine_handle<> leaf;
  WaitState wait;
  // Set for routines that survive deactivation: stopRoutinesUnder passes over them, and only a
  // stop by id, by owner or their own end finishes them.
  bool isInvoke = false;
  // True while the coroutine is on the call stack. Its frame must not be destroyed then, so a stop
  // sets stopRequested and resumeEntry finishes the entry afterwards.
  bool running = false;
  bool stopRequested = false;
  // The frame is gone but the entry stays in routines_ until compactRoutines, so that a pass
  // walking the list by index is not disturbed.
  bool dead = false;
};

namespace {
// Where the routine being resumed on this thread records its wait and its leaf. resumeEntry points
// both into the entry and puts the former values back.
thread_local WaitState* tCurrentWait = nullptr;
thread_local std::coroutine_handle<>* tCurrentLeaf = nullptr;
// The world whose routine is being resumed: waits read that world's clocks.
thread_local const World* tRoutineWorld = nullptr;
// The innermost WorldScope's world on this thread.
thread_local World* tScopedWorld = nullptr;
// Targets for use outside a routine, so that the two accessors below can hand out a pointer that
// is not null.
thread_local WaitState gScratchWait;
thread_local std::coroutine_handle<> gScratchLeaf;

// Every constructed, not yet destroyed world, oldest first, with the thread that made it.
struct LiveWorld {
  const World* world;
  std::thread::id thread;
  // Lets std::find and std::erase look for a plain World pointer in the list.
  bool operator==(const World* w) const { return world == w; }
};
// Held by each caller of liveWorlds() for as long as it uses the list.
std::mutex gLiveMutex;
// A function-local static is built on first use, so a world constructed during static
// initialisation finds the list ready.
std::vector<LiveWorld>& liveWorlds() {
  static std::vector<LiveWorld> live;
  return live;
}
}  // namespace

namespace detail {
// Returns the pointer itself by reference: resumeEntry saves it, redirects it to the entry's own
// wait and later restores it.
WaitState*& currentWait() {
  if (!tCurrentWait) tCurrentWait = &gScratchWait;
  return tCurrentWait;
}
std::coroutine_handle<>*& currentLeaf() {
  if (!tCurrentLeaf) tCurrentLeaf = &gScratchLeaf;
  return tCurrentLeaf;
}
// Outside a routine there is no world to ask, so the clocks read 0.
double gameClock() { return tRoutineWorld ? tRoutineWorld->time().time : 0.0; }
double realClock() { return tRoutineWorld ? tRoutineWorld->time().realtimeSinceStartup : 0.0; }
uint64_t frameCount() { return tRoutineWorld ? tRoutineWorld->frameCount() : 0; }
}  // namespace detail

// ---- the running world ----

WorldScope::WorldScope(World& world) : previous_(tScopedWorld) { tScopedWorld = &world; }

// Each scope puts back the world it found, so nested scopes must end in the reverse order of their
// start.
WorldScope::~WorldScope() { tScopedWorld = previous_; }

// Compares addresses and never follows the pointer, so it may be asked about a world that is
// already destroyed.
bool World::isLive(const World* world) {
  if (!world) return false;
  std::lock_guard lock(gLiveMutex);
  const auto& live = liveWorlds();
  return std::find(live.begin(), live.end(), world) != live.end();
}

World* World::current() {
  if (tScopedWorld) {
    BS_ASSERT(isLive(tScopedWorld), "a world scope outlived its world", nullptr);
    return tScopedWorld;
  }
  // Locked only after the scope check above, because isLive takes the same mutex and std::mutex
  // cannot be locked twice by one thread.
  std::lock_guard lock(gLiveMutex);
  const auto& live = liveWorlds();
  // Tools run a world on each of several threads: a thread's own newest world comes first.
  const std::thread::id here = std::this_thread::get_id();
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (it->thread == here) return const_cast<World*>(it->world);
  // A thread that made no world of its own, such as a helper thread, falls back to the newest
  // world of any thread.
  return live.empty() ? nullptr : const_cast<World*>(live.back().world);
}

// ---- handles ----

Handle::Handle(const GameObject* obj) {
  if (obj) *this = obj->handle();
}

// The atomic counter gives each caller a different number, starting at 0, even when several
// threads ask at once.
size_t detail::newServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

// The world pointer is followed here, so a handle must not be resolved after its world is gone. A
// destroyed object is fine and gives null.
GameObject* Handle::get() const { return world_ ? world_->resolve(id_) : nullptr; }

// A handle to something outside the copied tree is not in the map and stays as it is, so the copy
// keeps pointing at the same outside object.
void CloneMap::remap(Handle& h) const {
  auto it = map_.find(h.id());
  if (it != map_.end()) h = it->second;
}

// ---- world ----

World::World(uint64_t seed) : random_(seed) {
  slots_.emplace_back();  // slot 0 stays empty so that a zero id never resolves
  std::lock_guard lock(gLiveMutex);
  liveWorlds().push_back({this, std::this_thread::get_id()});
}

World::~World() {
  {
    // Destroy everything while the world is still whole: behaviours may look around.
    WorldScope scope(*this);
    // The roots are gathered first because destroyNow changes the slots. Going by slots rather
    // than rootsList_ also catches templates, and children go with their parent.
    std::vector<GameObject*> all;
    for (auto& s : slots_)
      if (s.obj && !s.obj->transform().parent()) all.push_back(s.obj.get());
    for (GameObject* o : all) destroyNow(*o);
    // Finished entries have an empty root, so only frames that are still suspended are destroyed
    // here.
    for (auto& e : routines_)
      if (e->root) e->root.destroy();
    routines_.clear();
    // Systems go after objects and routines, so onDestroy hooks and the destructors of routine
    // locals still run with the systems in place.
    systems_.clear();
  }
  // The world leaves the live list last: during the teardown above, current() still checks that
  // the scoped world is live.
  std::lock_guard lock(gLiveMutex);
  std::erase(liveWorlds(), this);
}

// A handle is good only while its generation equals the slot's. If the object at index 5,
// generation 3 is destroyed, the slot moves to generation 4 and a handle {5, 3} gives null, even
// once a new object sits there.
GameObject* World::resolve(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return s.generation == id.generation ? s.obj.get() : nullptr;
}

// The common path for plain objects, templates and copies. It links the object to its parent and
// the indices but runs no lifecycle hooks.
GameObject& World::newObject(std::string name, GameObject* parent, bool asTemplate) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    // The slot freed last is reused first; its generation was already raised when the former
    // object went.
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.obj = std::make_unique<GameObject>(*this, ObjectId{index, slot.generation}, std::move(name));
  GameObject& obj = *slot.obj;
  // Serials only grow, and roots, name and tag lists and class buckets use them as creation order.
  obj.serial_ = nextSerial_++;
  // Anything made under a template is itself part of a template.
  obj.isTemplate_ = asTemplate || (parent && parent->isTemplate());
  ++liveCount_;
  if (parent) {
    obj.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&obj.transform_);
    obj.activeInHierarchy_ = parent->activeInHierarchy_;
  } else if (!obj.isTemplate_) {
    rootsList_.push_back(&obj);
  }
  if (obj.isTemplate_) {
    // Templates are never active and stay out of the roots and both indices, so searches and steps
    // do not meet them.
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

GameObject& World::createTemplate(std::string name) {
  GameObject& root = newObject(name, nullptr, true);
  // A second template of the same name takes over the name; the earlier object is not destroyed by
  // this.
  templates_[std::move(name)] = root.handle();
  return root;
}

void World::registerTemplate(std::string name, TemplateBuilder builder) {
  templateBuilders_[std::move(name)] = std::move(builder);
}

// True as soon as a builder is registered, even if the template has not been built yet.
bool World::hasTemplate(std::string_view name) const {
  return templateBuilders_.count(std::string(name)) || templates_.count(std::string(name));
}

// Builds a template on first request. Later calls find the built root by its handle, and if that
// object has been destroyed the builder runs again.
GameObject* World::findTemplate(std::string_view name) {
  auto it = templates_.find(name);
  if (it != templates_.end())
    if (GameObject* o = it->second.get()) return o;
  auto b = templateBuilders_.find(name);
  if (b == templateBuilders_.end()) return nullptr;
  // The root is registered before the builder runs, so a builder that looks up its own name gets
  // the unfinished root instead of recursing without end.
  GameObject& root = createTemplate(std::string(name));
  b->second(root);
  return &root;
}

GameObject& World::copyTree(const GameObject& src, GameObject* parent, CloneMap& map,
                            std::vector<GameObject*>& created) {
  GameObject& dst = newObject(src.name_, parent, false);
  // Pairs the source id with the copy, which lets CloneMap::remap later turn references inside the
  // tree into references to the copies.
  map.add(src.id(), dst.handle());
  created.push_back(&dst);
  dst.setTag(src.tag_);
  dst.activeSelf_ = src.activeSelf_;
  // Worked out from activeSelf_, not copied from the source: a template is inactive in the
  // hierarchy, yet its copy under an active parent must be active when activeSelf_ is set. No
  // hooks are due, as nothing is attached yet.
  dst.activeInHierarchy_ = src.activeSelf_ && (!parent || parent->activeInHierarchy_);
  dst.transform_.localPos_ = src.transform_.localPos_;
  dst.transform_.localRot_ = src.transform_.localRot_;
  dst.transform_.localScale_ = src.transform_.localScale_;
  dst.transform_.markDirty();
  for (const auto& c : src.components_) {
    // Components removed alone leave empty slots. The copy skips them and numbers its own slots
    // without gaps.
    if (!c) continue;
    std::unique_ptr<Component> copy = c->clone();
    copy->owner_ = &dst;
    copy->slot_ = static_cast<uint32_t>(dst.components_.size());
    dst.components_.push_back(std::move(copy));
  }
  // Children follow their parent, so `created` lists every parent before its descendants, and
  // awake later runs in that order.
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
  // Holds back awake while copies are attached; endBatch below lets it run.
  ++batchDepth_;
  GameObject& root = copyTree(original, parent, map, created);
  root.setName(original.name_ + "(Clone)");
  if (at) {
    // Placed before its set-up runs, as if it had been made there.
    root.transform().setPosition(at->position);
    root.transform().setRotation(at->rotation);
  }
  // References are remapped across the whole tree before any component is attached, so no awake
  // can see a handle that still points into the original.
  for (GameObject* o : created)
    for (auto& c : o->components_)
      if (c) c->remapRefs(map);
  for (GameObject* o : created)
    for (auto& c : o->components_)
      if (c) componentAttached(*c);
  endBatch();
  return root;
}

// Only the outermost batch wakes components. An instantiate inside a scene builder lowers the
// depth from 2 to 1 and leaves its components for the scene's own endBatch.
void World::endBatch() {
  if (--batchDepth_ > 0) return;
  // The list is moved out first, because an awake may instantiate more, and that inner batch fills
  // and drains batchAwake_ itself.
  auto pending = std::move(batchAwake_);
  batchAwake_.clear();
  for (Component* c : pending) activateComponent(*c);
}

void World::componentAttached(Component& c) {
  GameObject& o = *c.owner_;
  // A fresh serial for copies too, so a component's order follows when it was attached here.
  c.serial_ = nextSerial_++;
  if (o.isTemplate_) return;
  // typeid on a reference to a polymorphic object gives its concrete class, so each bucket holds
  // exactly one class.
  auto& bucket = byType_[typeid(c)];
  if (!bucket.items.empty() && bucket.items.back() && bucket.items.back()->serial_ > c.serial_)
    bucket.sorted = false;
  c.typePos_ = static_cast<uint32_t>(bucket.items.size());
  bucket.items.push_back(&c);
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    // Each behaviour joins every step list, whether or not its class has that step; runStep drops
    // it from a list once the step proves idle.
    for (int k = 0; k < Behaviour::kSteps; ++k) {
      b.stepPos_[k] = static_cast<uint32_t>(steps_[k].items.size());
      steps_[k].items.push_back(&b);
    }
  }
  if (batchDepth_ > 0) {
    batchAwake_.push_back(&c);
    return;
  }
  activateComponent(c);
}

// Awake on first activation, then onEnable, then the start step is queued.
void World::activateComponent(Component& c) {
  // Components on an inactive object are left untouched here. activeChanged calls this again when
  // the object becomes active, and awake then runs late.
  GameObject& o = *c.owner_;
  if (o.isTemplate_ || !o.activeInHierarchy_) return;
  if (!c.awoken_) {
    // Set before the call, so that an awake that leads back here does not run a second time.
    c.awoken_ = true;
    c.awake();
  }
  if (!o.activeInHierarchy_) return;  // awake may deactivate its own object
  // enableSent_ pairs the hooks: onEnable is not repeated until deactivateComponent has sent
  // onDisable.
  if (c.enabled_ && !c.enableSent_) {
    c.enableSent_ = true;
    c.onEnable();
    if (c.isBehaviour()) queueStart(static_cast<Behaviour&>(c));
  }
}

void World::deactivateComponent(Component& c) {
  // A component that never got onEnable, for instance because it was disabled from the start, gets
  // no onDisable either.
  if (c.enableSent_) {
    c.enableSent_ = false;
    c.onDisable();
  }
}

void World::queueStart(Behaviour& b) {
  // start runs once in a behaviour's life, and the second flag keeps it from being queued twice
  // before that.
  if (b.started_ || b.startQueued_) return;
  b.startQueued_ = true;
  pendingStarts_.push_back(&b);
}

void World::flushStarts() {
  // Start steps may create objects whose start is queued too; run until none is left.
  while (!pendingStarts_.empty()) {
    // Moved out because start may queue more behaviours, which would otherwise change the vector
    // under the loop.
    auto batch = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (Behaviour* b : batch) {
      // unregisterComponent blanks queue entries rather than erasing them, so a null is expected
      // here.
      if (!b) continue;
      // Cleared even when start is skipped below: a behaviour that is inactive now is dropped, and
      // activateComponent can queue it again when it is next enabled.
      b->startQueued_ = false;
      if (b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      b->start();
    }
  }
}

void World::componentEnabledChanged(Component& c) {
  GameObject& o = *c.owner_;
  // On an inactive object only the flag matters; the hook follows from the flag when the object
  // becomes active.
  if (o.isTemplate_ || !o.activeInHierarchy_) return;
  if (c.enabled_)
    activateComponent(c);
  else
    deactivateComponent(c);
}

namespace {
// Lists each parent before its children, which activeChanged relies on.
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
  // Works because the parent's new state is already stored when its children are reached. An
  // object with activeSelf_ off keeps its whole branch unchanged.
  for (GameObject* o : subtree) {
    GameObject* p = o->parent();
    const bool now = o->activeSelf_ && (!p || p->activeInHierarchy_);
    if (now != o->activeInHierarchy_) {
      o->activeInHierarchy_ = now;
      flipped.push_back(o);
    }
  }
  if (flipped.empty()) return;
  // All flips follow from the one change at the top, so the first object tells the direction for
  // the rest.
  if (flipped.front()->activeInHierarchy_) {
    // Components are walked by index, since awake or onEnable may add one and move the vector's
    // storage.
    for (GameObject* o : flipped)
      for (size_t i = 0; i < o->components_.size(); ++i)
        if (Component* c = o->components_[i].get()) activateComponent(*c);
  } else {
    for (GameObject* o : flipped) {
      for (auto& c : o->components_)
        if (c) deactivateComponent(*c);
    }
    // Routines stop after the onDisable hooks, so one started by such a hook on a still active
    // parent's branch is judged together with the others.
    stopRoutinesUnder(obj);
  }
}

// Expects the parent link to be changed already; `wasRoot` carries the state from before.
void World::parentChanged(GameObject& obj, bool wasRoot) {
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
  // The new parent may be inactive where the old one was active, or the reverse, so activity is
  // worked out again.
  activeChanged(obj);
}

// The object already carries the new tag, so the old one must be passed in to find the list it is
// leaving.
void World::tagChanged(GameObject& obj, const std::string& oldTag) {
  if (obj.isTemplate_) return;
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
  // Removing A from [A, B, C] puts C in place 0, stores 0 as C's position and leaves [C, B]. When
  // the item is itself the last entry, it is written onto itself and then popped.
  v[at] = v.back();
  v[at]->*pos = at;
  v.pop_back();
  return true;
}

template <class T, class Pos>
void renumber(std::vector<T*>& v, Pos pos) {
  // Holes keep their place in the count, so stored positions match the vector as it is.
  for (size_t k = 0; k < v.size(); ++k)
    if (v[k]) v[k]->*pos = static_cast<uint32_t>(k);
}

}  // namespace

void World::indexAdd(std::unordered_map<std::string, Index>& idx, const std::string& key,
                     GameObject* obj, IndexPos pos) {
  Index& i = idx[key];
  // A newly made object has the highest serial and keeps the list sorted. Renaming or retagging an
  // older one, say serial 4 behind serial 9, marks the list for sorting.
  if (!i.items.empty() && i.items.back()->serial_ > obj->serial_) i.sorted = false;
  obj->*pos = static_cast<uint32_t>(i.items.size());
  i.items.push_back(obj);
}

void World::indexRemove(std::unordered_map<std::string, Index>& idx, const std::string& key,
                        GameObject* obj, IndexPos pos) {
  auto it = idx.find(key);
  BS_ASSERT(it != idx.end(), "removing an object from an index key it was never added under");
  auto& v = it->second.items;
  // Read before the removal, as afterwards the last entry is another one. Taking the last entry
  // leaves the order intact; taking any other does not.
  const bool last = !v.empty() && v.back() == obj;
  // Swap-remove keeps removal cheap; order is restored lazily on the next query.
  const bool removed = swapRemoveAt(v, obj, pos);
  BS_ASSERT(removed, "removing an object that its index does not hold");
  if (removed && !last) it->second.sorted = false;
}

// Returns a copy in creation order, so the caller may create, rename or destroy objects while
// going through it.
std::vector<GameObject*> World::activeIn(std::unordered_map<std::string, Index>& idx,
                                         std::string_view key, IndexPos pos) {
  std::vector<GameObject*> out;
  auto it = idx.find(std::string(key));
  if (it == idx.end()) return out;
  Index& i = it->second;
  if (!i.sorted) {
    std::sort(i.items.begin(), i.items.end(),
              [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
    // Sorting moved the entries, and swapRemoveAt needs each stored position to be right.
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

GameObject* World::find(std::string_view nameOrPath) {
  // A plain name searches active objects anywhere in the world. A path such as "A/B/C" looks for
  // roots named "A" and follows "B/C" below each, going on to the next such root when no active
  // object is found.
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
  // Holes must go before the sort, whose comparison reads the serial of both entries.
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
    // Merging needs sorted input. Holes are tolerated up to a quarter of the entries: 2 in 10 stay
    // (8 is not above 10), 3 in 10 are squeezed out (12 is).
    if (!bucket.sorted || bucket.holes * 4 > bucket.items.size()) compact(bucket);
    // All entries share one class, so asking `matches` about the first live one settles the whole
    // bucket.
    auto first = std::find_if(bucket.items.begin(), bucket.items.end(),
                              [](Component* c) { return c != nullptr; });
    if (first == bucket.items.end() || !matches(*first)) continue;
    // Marks where this bucket's run begins. Both halves are in creation order, and merging them
    // keeps `out` so across classes.
    const auto mid = static_cast<std::ptrdiff_t>(out.size());
    for (Component* c : bucket.items)
      if (c && c->owner_->activeInHierarchy_) out.push_back(c);
    if (mid > 0) std::inplace_merge(out.begin(), out.begin() + mid, out.end(), bySerial);
  }
  return out;
}

// ---- messages ----

bool World::sendMessage(std::string_view objectName, std::string_view method,
                        const std::string& arg) {
  // The result says only that an active object was found, not that anything on it handled the
  // message.
  GameObject* o = find(objectName);
  if (!o) return false;
  o->sendMessage(method, arg);
  return true;
}

// May be called from other threads, since the queue is touched only under its mutex. Delivery
// happens on the thread that runs frame().
void World::postMessage(std::string objectName, std::string method, std::string arg) {
  std::lock_guard lock(messageMutex_);
  messageQueue_.push_back({std::move(objectName), std::move(method), std::move(arg)});
}

void World::deliverQueuedMessages() {
  std::vector<QueuedMessage> batch;
  {
    std::lock_guard lock(messageMutex_);
    // Swapped out under the lock and delivered without it, so a handler may post again without
    // deadlock; such a message waits for the next frame.
    batch.swap(messageQueue_);
  }
  for (auto& m : batch) {
    if (!sendMessage(m.object, m.method, m.arg))
      engineLog().warning("message " + m.method + " to missing object " + m.object);
  }
}

// ---- destruction ----

void World::destroy(GameObject& obj, float delaySeconds) {
  if (delaySeconds > 0) {
    // The delay runs on game time, so it stretches with the time scale and stands still at scale
    // 0. The handle lets the object go earlier by another path.
    delayedDestroy_.push_back({obj.handle(), time_.time + delaySeconds});
    return;
  }
  if (obj.destroyPending_) return;
  obj.destroyPending_ = true;
  pendingDestroy_.push_back(obj.handle());
}

void World::destroy(Component& component) {
  // The raw pointer is only compared with the owner's components, never followed on its own, so a
  // component already removed by then does no harm.
  pendingComponentRemovals_.emplace_back(component.handle(), &component);
}

void World::keepAcrossLoads(GameObject& obj) {
  GameObject* root = &obj;
  while (root->parent()) root = root->parent();
  // performSceneLoad looks at roots alone, so the mark belongs on the topmost parent and keeps the
  // whole tree.
  root->keepAcrossLoads_ = true;
}

void World::destroyNow(GameObject& obj) {
  // Children go first, so that a parent's onDestroy still sees a consistent world above it.
  while (!obj.transform_.children_.empty())
    destroyNow(obj.transform_.children_.back()->gameObject());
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
  // Templates are keyed by name, so the entry is looked for by id. Removing it makes findTemplate
  // build afresh.
  for (auto it = templates_.begin(); it != templates_.end(); ++it)
    if (it->second.id() == obj.id()) {
      templates_.erase(it);
      break;
    }
  Slot& slot = slots_[obj.id_.index];
  // Raised before the object is freed, so handles already give null while its destructor runs.
  ++slot.generation;
  // After wrapping round, generation 0 is skipped.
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
  // Each use is a full pass over the components, so every onDisable runs before the first
  // onDestroy, and hooks can still reach the sibling components.
  auto each = [&](auto&& fn) {
    // Index loop: a lifecycle hook may add components.
    for (size_t i = 0; i < obj.components_.size(); ++i)
      if (Component* c = obj.components_[i].get(); c && (!only || c == only)) fn(*c);
  };
  if (!obj.isTemplate_) {
    if (obj.activeInHierarchy_) each([&](Component& c) { deactivateComponent(c); });
    each([](Component& c) {
      if (c.awoken_) c.onDestroy();
    });
  }
  // Comes after the hooks, so that routines started or starts queued by them are cleared away too.
  each([&](Component& c) { unregisterComponent(obj, c); });
  if (only)
    for (auto& c : obj.components_)
      if (c.get() == only) c.reset();
}

void World::unregisterComponent(GameObject& obj, Component& c) {
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    // Both kinds of routine must go, as their entries hold a plain pointer to this behaviour.
    stopRoutines(b, false);
    stopRoutines(b, true);
    // Blanked in place; flushStarts skips nulls.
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
  // The reference makes typeid name the concrete class, the same key componentAttached used.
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
  // Squeezing waits until it pays: 65 holes among 200 entries are removed (260 is above 200),
  // among 300 they stay.
  if (bucket.holes > 64 && bucket.holes * 4 > bucket.items.size()) compact(bucket);
}

void World::processDestroys() {
  // Objects that have come due pass through destroy() and are taken down further below in this
  // same call.
  for (size_t i = 0; i < delayedDestroy_.size();) {
    // The small slack keeps rounding in the summed clock from pushing a due object into the next
    // frame.
    if (time_.time + 1e-9 >= delayedDestroy_[i].due) {
      if (GameObject* o = delayedDestroy_[i].obj.get()) destroy(*o);
      delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  auto removals = std::move(pendingComponentRemovals_);
  pendingComponentRemovals_.clear();
  for (auto& [h, comp] : removals)
    if (GameObject* o = h.get()) teardown(*o, comp);
  // An onDestroy may ask for more destruction; the loop goes on until none is left, so it all
  // happens in this frame.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (Handle& h : batch)
      if (GameObject* o = h.get()) destroyNow(*o);
  }
  for (int k = 0; k < Behaviour::kSteps; ++k) {
    StepList& list = steps_[k];
    // Step lists are squeezed here and not in runStep, which walks them by index and would skip
    // entries if they moved.
    if (list.holes <= 64 || list.holes * 4 <= list.items.size()) continue;
    std::erase(list.items, nullptr);
    for (size_t i = 0; i < list.items.size(); ++i)
      list.items[i]->stepPos_[k] = static_cast<uint32_t>(i);
    list.holes = 0;
  }
}

// ---- scenes ----

void World::addScene(std::string name, SceneBuilder builder) {
  // Registering a known name again replaces its builder but keeps its place, so build indices stay
  // stable.
  if (!scenes_.count(name)) buildOrder_.push_back(name);
  scenes_[std::move(name)] = std::move(builder);
}

bool World::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

bool World::loadScene(std::string_view name) {
  if (!hasScene(name))
    engineLog().error("Scene '" + std::string(name) + "' is not in the build list");
  BS_ASSERT(hasScene(name), "a scene load names a scene outside the build list", false);
  if (!started_) {
    WorldScope scope(*this);
    // Set before the load, so that a loadScene call from within the builder is put off rather than
    // nested.
    started_ = true;
    performSceneLoad(std::string(name));
    return true;
  }
  // Once the world has started, a load waits for the end of the frame. Of several requests in one
  // frame, the last one wins.
  requestedScene_ = std::string(name);
  sceneRequested_ = true;
  return true;
}

bool World::loadScene(int buildIndex) {
  const bool listed = buildIndex >= 0 && static_cast<size_t>(buildIndex) < buildOrder_.size();
  if (!listed)
    engineLog().error("Scene index " + std::to_string(buildIndex) + " is not in the build list");
  BS_ASSERT(listed, "a scene load names a build index outside the build list", false);
  return loadScene(buildOrder_[static_cast<size_t>(buildIndex)]);
}

int World::onSceneLoaded(std::function<void(const std::string&)> fn) {
  // The counter is shared with the time scale listeners, so an id is never used for both.
  sceneLoadedListeners_.emplace_back(nextListener_, std::move(fn));
  return nextListener_++;
}

void World::removeSceneLoaded(int id) {
  std::erase_if(sceneLoadedListeners_, [id](auto& p) { return p.first == id; });
}

void World::addStartupHook(std::function<void(World&)> hook) {
  startupHooks_.push_back(std::move(hook));
}

void World::start(std::string_view scene) {
  WorldScope scope(*this);
  // Moved out, so the hooks run once and one of them may add another without disturbing the loop.
  auto hooks = std::move(startupHooks_);
  startupHooks_.clear();
  for (auto& h : hooks) h(*this);
  if (!scene.empty())
    loadScene(scene);
  else if (!buildOrder_.empty())
    loadScene(0);
  // Needed when there is no scene to load, or each frame() would call start again.
  started_ = true;
}

void World::buildScene(const std::string& name) {
  activeScene_ = name;
  time_.timeSinceLevelLoad = 0;
  // Holds back awake until the builder returns, so each awake can find the rest of the scene.
  ++batchDepth_;
  // The name must be registered: loadScene checks it before coming here, and the lookup is not
  // checked again.
  scenes_.find(name)->second(*this);
  endBatch();
  for (auto& s : systems_) s->sceneBuilt(*this);
  // A copy, because a listener may add or remove listeners while it is called.
  auto listeners = sceneLoadedListeners_;
  for (auto& [id, fn] : listeners) fn(name);
}

void World::performSceneLoad(const std::string& name) {
  for (auto& s : systems_) s->sceneUnloading(*this);
  std::vector<GameObject*> doomed;
  // Collected first, since destroyNow takes each root out of rootsList_.
  for (GameObject* r : rootsList_)
    if (!r->keepAcrossLoads_) doomed.push_back(r);
  for (GameObject* r : doomed) destroyNow(*r);
  delayedDestroy_.clear();
  buildScene(name);
}

// ---- time ----

void World::setTimeScale(float scale) {
  // Written as a negation because comparisons with NaN are false; infinity also ends up as 0.
  if (!(scale >= 0) || !std::isfinite(scale)) scale = 0;  // NaN or negative: stand still
  if (scale == time_.timeScale) return;
  time_.timeScale = scale;
  auto listeners = timeScaleListeners_;
  for (auto& [id, fn] : listeners) fn(scale);
}

int World::onTimeScaleChanged(std::function<void(float)> fn) {
  timeScaleListeners_.emplace_back(nextListener_, std::move(fn));
  return nextListener_++;
}

void World::removeTimeScaleListener(int id) {
  std::erase_if(timeScaleListeners_, [id](auto& p) { return p.first == id; });
}

// ---- routines ----

RoutineId World::startRoutine(Behaviour& owner, Routine routine, bool survivesDeactivation) {
  // Like the engine it mirrors, an inactive object cannot start routines.
  if (!routine.valid() || !owner.gameObject().activeInHierarchy()) return {};
  auto e = std::make_unique<RoutineEntry>();
  e->id = RoutineId{nextRoutine_++};
  e->owner = &owner;
  e->ownerObject = owner.handle();
  // The entry takes over the coroutine frame, and `routine` no longer owns it.
  e->root = routine.release();
  e->leaf = e->root;
  e->isInvoke = survivesDeactivation;
  // Entries live on the heap, so this reference stays good even if the routine starts others and
  // routines_ grows.
  RoutineEntry& ref = *e;
  routines_.push_back(std::move(e));
  const RoutineId id = ref.id;
  // Like any call, a routine runs at once up to its first wait.
  resumeEntry(ref);
  return id;
}

bool World::resumeEntry(RoutineEntry& e) {
  // Saved because resumes nest: a routine may start another, which runs at once inside the first
  // one's resume.
  WaitState* savedWait = detail::currentWait();
  std::coroutine_handle<>* savedLeaf = detail::currentLeaf();
  const World* savedRoutineWorld = tRoutineWorld;
  {
    WorldScope scope(*this);
    tRoutineWorld = this;
    detail::currentWait() = &e.wait;
    detail::currentLeaf() = &e.leaf;
    // Cleared so that a wait left from last time is not mistaken for a new one; the routine fills
    // it in before it suspends.
    e.wait = {};
    e.running = true;
    // Exceptions stay inside the coroutine (its promise keeps them), so this always returns.
    e.leaf.resume();
    e.running = false;
  }
  detail::currentWait() = savedWait;
  detail::currentLeaf() = savedLeaf;
  tRoutineWorld = savedRoutineWorld;
  // A stop asked for during the resume is carried out here, now that the coroutine is suspended
  // and may be destroyed.
  if (e.root.done() || e.stopRequested) {
    finishEntry(e);
    return false;
  }
  // Suspending without naming a wait means going on in the next frame.
  if (e.wait.kind == WaitState::Kind::None) e.wait = {WaitState::Kind::NextFrame, 0, frame_, {}};
  return true;
}

void World::finishEntry(RoutineEntry& e) {
  if (e.dead) return;
  // Set before the frame is destroyed, since destructors of the routine's locals may call back
  // into the stop functions.
  e.dead = true;
  if (e.root) {
    // The stored handle has no type, so it is rebuilt with the promise type to reach the kept
    // exception. That is logged, not passed on, so one failing routine does not end the frame.
    auto h = std::coroutine_handle<Routine::promise_type>::from_address(e.root.address());
    if (h.done() && h.promise().error) {
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& ex) {
        engineLog().error(std::string("routine failed: ") + ex.what());
      } catch (...) {
        engineLog().error("routine failed");
      }
    }
    e.root.destroy();
    e.root = {};
    e.leaf = {};
  }
}

void World::stopRoutine(RoutineId id) {
  for (auto& e : routines_) {
    if (e->id != id || e->dead) continue;
    if (e->running)
      e->stopRequested = true;
    else
      finishEntry(*e);
  }
}

void World::stopRoutines(Behaviour& owner, bool invokes) {
  for (auto& e : routines_) {
    // Handles one kind per call, chosen by `invokes`; unregisterComponent calls it twice to stop
    // both.
    if (e->owner != &owner || e->dead || e->isInvoke != invokes) continue;
    if (e->running)
      e->stopRequested = true;
    else
      finishEntry(*e);
  }
}

void World::stopRoutinesUnder(GameObject& root) {
  for (auto& e : routines_) {
    if (e->dead || e->isInvoke) continue;
    // An owner that is already gone resolves to null and is skipped.
    GameObject* o = e->ownerObject.get();
    if (!o || !o->transform().isChildOf(root.transform())) continue;
    if (e->running)
      e->stopRequested = true;
    else
      finishEntry(*e);
  }
}

bool World::routineRunning(RoutineId id) const {
  // A finished entry awaiting removal answers false, just like an id that is no longer listed.
  for (auto& e : routines_)
    if (e->id == id) return !e->dead;
  return false;
}

size_t World::routineCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](auto& e) { return !e->dead; }));
}

void World::runRoutines(bool endOfFrame) {
  using K = WaitState::Kind;
  const size_t n = routines_.size();  // routines started during this pass wait for the next
  for (size_t i = 0; i < n; ++i) {
    // Entries are only erased after the loop, so both the index and this reference hold while a
    // routine starts or stops others.
    RoutineEntry& e = *routines_[i];
    if (e.dead) continue;
    bool due = false;
    switch (e.wait.kind) {
      // Has no frame test, so a routine that begins this wait during the updates goes on at the
      // end of the same frame.
      case K::EndOfFrame:
        due = endOfFrame;
        break;
      case K::NextFrame:
      case K::None:
        // A wait begun in frame 7 is first due in frame 8, so a routine cannot go round twice in
        // one frame.
        due = !endOfFrame && e.wait.frame < frame_;
        break;
      case K::GameSeconds:
        // The frame test applies even when the time is already reached, so a wait of zero seconds
        // still lasts until a later frame.
        due = !endOfFrame && e.wait.frame < frame_ && time_.time + 1e-9 >= e.wait.until;
        break;
      case K::RealSeconds:
        // Uses the unscaled clock, so this wait also ends while the time scale is 0.
        due = !endOfFrame && e.wait.frame < frame_ &&
              time_.realtimeSinceStartup + 1e-9 >= e.wait.until;
        break;
      case K::Until:
        // The condition is asked once per frame, and only after the frame test; an empty one is
        // never due.
        due = !endOfFrame && e.wait.frame < frame_ && e.wait.predicate && e.wait.predicate();
        break;
    }
    if (due) resumeEntry(e);
  }
  compactRoutines();
}

void World::compactRoutines() {
  std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->dead; });
}

// ---- the frame ----

void World::runFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  // Time left over carries into the next frame: with 0.005 kept, a frame of 0.04 and steps of
  // 0.02, two steps run and 0.005 remains. The slack stops rounding from delaying a full step.
  while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
    if (steps == time_.maxFixedStepsPerFrame) {
      fixedAccumulator_ = 0;  // too far behind: drop the rest rather than spiral
      break;
    }
    fixedAccumulator_ -= time_.fixedDeltaTime;
    ++steps;
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = true;
    // Repeated for every step, so behaviours made in one fixed step have started before the next.
    flushStarts();
    runStep(Behaviour::kFixedStep, &Behaviour::fixedUpdate);
    for (auto& s : systems_) s->fixedStep(*this, time_.fixedDeltaTime);
    time_.inFixedStep = false;
  }
}

void World::runStep(int k, void (Behaviour::*step)()) {
  StepList& list = steps_[k];
  // Walked by index up to this count, as a step may append behaviours and move the vector's
  // storage.
  const size_t n = list.items.size();  // behaviours made during the pass step next time
  // One bit per step; step 2 has mask 4.
  const uint8_t idle = static_cast<uint8_t>(1u << k);
  for (size_t i = 0; i < n; ++i) {
    // Behaviours and their objects lie all over the heap: fetch a few entries ahead.
    if (i + 8 < n && list.items[i + 8]) __builtin_prefetch(list.items[i + 8]);
    // Reading the owner touches the behaviour itself, which was fetched four entries earlier.
    if (i + 4 < n && list.items[i + 4]) __builtin_prefetch(list.items[i + 4]->owner_);
    Behaviour* b = list.items[i];
    if (!b) continue;
    // The step's base ran last time: this class has none, so the behaviour leaves the list.
    if (b->idleSteps_ & idle) {
      list.items[i] = nullptr;
      // Counted so that processDestroys knows when the list is worth squeezing.
      ++list.holes;
      continue;
    }
    // Being listed does not mean being active, so this is checked at each turn; an earlier
    // behaviour in the same pass may have switched this one off.
    if (b->started_ && b->enabled_ && b->owner_->activeInHierarchy_) (b->*step)();
  }
}

void World::runUpdates() {
  // Behaviours made during the fixed steps get their start before their first update.
  flushStarts();
  runStep(Behaviour::kUpdateStep, &Behaviour::update);
}

// Starts are not flushed here, so a behaviour made during update gets its first lateUpdate in the
// next frame.
void World::runLateUpdates() { runStep(Behaviour::kLateStep, &Behaviour::lateUpdate); }

void World::frame(double realSeconds) {
  WorldScope scope(*this);
  if (!started_) start();
  ++frame_;
  // Also turns NaN into 0, which would otherwise spread into every clock.
  if (!(realSeconds >= 0)) realSeconds = 0;
  time_.unscaledDeltaTime = realSeconds;
  // Real time takes the full frame length, while deltaTime below is capped and then scaled.
  time_.realtimeSinceStartup += realSeconds;
  time_.deltaTime = std::min(realSeconds, time_.maximumDeltaTime) * time_.timeScale;
  // A frame that needs more physics steps than one frame may run advances the game clock only
  // by what those steps cover: movement and animation (per frame) and damage (per step) then
  // see the same game time, whatever the frame length and speed.
  const double stepsCover = time_.maxFixedStepsPerFrame * time_.fixedDeltaTime;
  if (fixedAccumulator_ + time_.deltaTime + 1e-9 >= stepsCover + time_.fixedDeltaTime)
    time_.deltaTime = std::max(0.0, stepsCover - fixedAccumulator_);
  time_.time += time_.deltaTime;
  time_.timeSinceLevelLoad += time_.deltaTime;

  for (auto& s : systems_) s->beginFrame(*this);
  // Delivered after the clocks have moved and before any step, so handlers see this frame's time
  // and their effects count in it.
  deliverQueuedMessages();
  runFixedSteps();
  for (auto& s : systems_) s->fixedStepsDone(*this);
  runUpdates();
  for (auto& s : systems_) s->update(*this);
  runRoutines(false);
  for (auto& s : systems_) s->animate(*this);
  runLateUpdates();
  for (auto& s : systems_) s->render(*this);
  // Runs after rendering, for routines that wait for the end of the frame.
  runRoutines(true);
  processDestroys();
  if (sceneRequested_) {
    // Cleared before the load, so a request made by the new scene's builder is kept for the end of
    // the next frame.
    sceneRequested_ = false;
    performSceneLoad(requestedScene_);
  }
}

}  // namespace bs
