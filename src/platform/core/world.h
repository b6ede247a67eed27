#pragma once
// The world: every live object, the scene list, the clocks, timed routines and systems.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/system.h"
#include "platform/core/time.h"

namespace bs {

/// Maps objects of a copied tree to their copies; components use it in remapRefs.
class CloneMap {
 public:
  /// Points `h` at the copy when it names an object of the copied tree.
  void remap(Handle& h) const;
  template <class T>
  void remap(Ref<T>& r) const {
    remap(r.object());
  }
  void add(ObjectId from, Handle to) { map_[from] = to; }

 private:
  std::unordered_map<ObjectId, Handle> map_;
};

namespace detail {
/// A small number per service type, handed out on first use, so that services sit in an array.
size_t newServiceSlot();
template <class T>
size_t serviceSlot() {
  static const size_t slot = newServiceSlot();
  return slot;
}
}  // namespace detail

/// Builds a scene's objects into the world.
using SceneBuilder = std::function<void(World&)>;
/// Builds a template's tree under its (already created) root.
using TemplateBuilder = std::function<void(GameObject& root)>;

/// The runtime: objects, scenes, clocks, routines and systems of one running game.
class World {
 public:
  explicit World(uint64_t seed = 1);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  /// The world the engine is running now: the innermost WorldScope's (a frame, the start,
  /// a routine, the teardown), else the newest live world made on this thread, else the newest
  /// live world; nullptr when none lives.
  static World* current();
  /// Whether `world` is constructed and not yet destroyed.
  static bool isLive(const World* world);

  // ---- objects ----
  /// A new empty object, active, at the origin (under `parent` when given).
  GameObject& createObject(std::string name = "GameObject", GameObject* parent = nullptr);
  /// A copy of `original` (a template or a live object) named "<name>(Clone)".
  GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  /// Destroys at the end of this frame, or once `delaySeconds` of game time have passed.
  void destroy(GameObject& obj, float delaySeconds = 0);
  void destroy(Component& component);
  /// Keeps a root object (and its tree) through scene loads.
  void keepAcrossLoads(GameObject& obj);
  /// The object of a handle, or nullptr once destroyed.
  GameObject* resolve(ObjectId id) const;
  /// Asks for the memory resolve(id) will read, for passes that resolve many handles in turn.
  void prefetchSlot(ObjectId id) const {
    if (id.index < slots_.size()) __builtin_prefetch(&slots_[id.index]);
  }
  /// Number of live objects, templates included.
  size_t objectCount() const { return liveCount_; }
  /// How many components have left objects that stay: code that keeps a component's address
  /// looks it up again once this moves.
  uint64_t componentRemovals() const { return componentRemovals_; }
  /// How many objects have left a tree that stays: destroyed while under a parent, or moved off
  /// a parent. Code that keeps the address of an object below its own looks it up again once
  /// this moves.
  uint64_t treeCuts() const { return treeCuts_; }

  // ---- templates ----
  /// Registers a template by name; it is built on first use, outside every scene.
  void registerTemplate(std::string name, TemplateBuilder builder);
  /// The template's root, or nullptr when no template has that name.
  GameObject* findTemplate(std::string_view name);
  bool hasTemplate(std::string_view name) const;
  /// Creates a template root by hand (tests, ad hoc templates).
  GameObject& createTemplate(std::string name);
  /// Drops the built template `name`, if built: its builder builds it anew at its next use
  /// (data reloaded while the game runs). Copies already made stay as they are.
  void forgetTemplate(std::string_view name);

  // ---- finding (active objects only, creation order) ----
  template <class T>
  T* findObjectOfType() {
    auto all = findObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
  }
  template <class T>
  std::vector<T*> findObjectsOfType() {
    std::vector<T*> out;
    // Each bucket holds one concrete class, checked once: its entries are all T's.
    for (Component* c : componentsMatching(
             typeid(T), [](Component* probe) { return componentCast<T>(probe) != nullptr; }))
      out.push_back(static_cast<T*>(c));
    return out;
  }
  GameObject* findWithTag(std::string_view tag);
  std::vector<GameObject*> findObjectsWithTag(std::string_view tag);
  /// Number of active objects carrying `tag`.
  size_t countWithTag(std::string_view tag);
  /// Active object by name, or by "/"-joined path from a root object.
  GameObject* find(std::string_view nameOrPath);
  /// Root objects of the world (not templates), creation order.
  std::vector<GameObject*> roots() const;

  // ---- messages ----
  /// Delivers a named message to the active object named `objectName`; false when not found.
  bool sendMessage(std::string_view objectName, std::string_view method, const std::string& arg);
  /// Most messages that wait for the next frame; postMessage drops any beyond.
  static constexpr size_t kMaxQueuedMessages = 4096;
  /// Queues a message from any thread; it is delivered at the start of the next frame. False
  /// when kMaxQueuedMessages wait already: the message is dropped, and the next frame logs how
  /// many were.
  bool postMessage(std::string objectName, std::string method, std::string arg);

  // ---- scenes ----
  void addScene(std::string name, SceneBuilder builder);
  /// Scene names in build order; index 0 is the start scene.
  const std::vector<std::string>& buildList() const { return buildOrder_; }
  bool hasScene(std::string_view name) const;
  /// Loads a scene at the end of this frame (or at once before the first frame).
  bool loadScene(std::string_view name);
  bool loadScene(int buildIndex);
  const std::string& activeScene() const { return activeScene_; }
  /// Listens for "scene loaded" (after the new scene's set-up steps); returns an id.
  int onSceneLoaded(std::function<void(const std::string&)> fn);
  void removeSceneLoaded(int id);
  /// Registers work to run once, before the first scene's objects are set up.
  void addStartupHook(std::function<void(World&)> hook);
  /// Runs the start-up hooks and loads the start scene (or `scene` when given).
  void start(std::string_view scene = {});

  // ---- time ----
  const Time& time() const { return time_; }
  Time& mutableTime() { return time_; }
  float timeScale() const { return time_.timeScale; }
  /// Sets the global time scale; listeners hear of every change.
  void setTimeScale(float scale);
  int onTimeScaleChanged(std::function<void(float)> fn);
  void removeTimeScaleListener(int id);
  uint64_t frameCount() const { return frame_; }
  /// Drops the game time gathered towards the next physics step, so that the steps from here
  /// fall as they would after a fresh start (a battle released then plays the same whatever
  /// frames ran before it).
  void restartFixedSteps() { fixedAccumulator_ = 0; }

  /// Runs one frame of `realSeconds` of real time.
  void frame(double realSeconds);
  /// While suspended (the app in the background) a frame only moves the real-time clock: no
  /// game time, steps, routines or messages. The first frame after it hands the real seconds
  /// that passed to its unscaled time, so real-time clocks catch up as they do on a phone,
  /// while game time goes on from where it stood. The time scale is not touched.
  void setSuspended(bool suspended) { suspended_ = suspended; }
  bool suspended() const { return suspended_; }
  /// The platform is short of memory: every system drops what it can rebuild.
  void lowMemory();

  // ---- routines ----
  RoutineId startRoutine(Behaviour& owner, Routine routine, bool survivesDeactivation = false);
  void stopRoutine(RoutineId id);
  void stopRoutines(Behaviour& owner, bool invokesToo);
  bool routineRunning(RoutineId id) const;
  size_t routineCount() const;

  // ---- systems and services ----
  template <class T, class... Args>
  T& addSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    systemsByType_[typeid(T)] = s.get();
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* system() const {
    auto it = systemsByType_.find(typeid(T));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }
  /// Makes a service reachable by type (stored settings, assets, the Android bridge, ...).
  template <class T>
  void provide(std::shared_ptr<T> service) {
    const size_t slot = detail::serviceSlot<std::remove_cv_t<T>>();
    if (services_.size() <= slot) services_.resize(slot + 1);
    services_[slot] = std::move(service);
  }
  template <class T>
  T* service() const {
    // Behaviours look services up per object and frame: an array index, not a hash lookup.
    const size_t slot = detail::serviceSlot<std::remove_cv_t<T>>();
    return slot < services_.size() ? static_cast<T*>(services_[slot].get()) : nullptr;
  }
  /// The service of type T, made from `args` and provided on first use.
  template <class T, class... Args>
  T& serviceOrCreate(Args&&... args) {
    if (T* existing = service<T>()) return *existing;
    auto made = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *made;
    provide(std::move(made));
    return ref;
  }

  Random& random() { return random_; }

  // ---- called by objects and components ----
  void componentAttached(Component& c);
  void activeChanged(GameObject& obj);
  void tagChanged(GameObject& obj, const std::string& oldTag);
  void nameChanged(GameObject& obj, const std::string& oldName);
  void componentEnabledChanged(Component& c);
  void parentChanged(GameObject& obj, bool wasRoot);
  /// Routines of behaviours that just became inactive stop.
  void stopRoutinesUnder(GameObject& root);

 private:
  struct Slot {
    std::unique_ptr<GameObject> obj;
    uint32_t generation = 1;
  };
  struct RoutineEntry;
  struct Index {
    std::vector<GameObject*> items;
    bool sorted = true;
  };
  /// One concrete class's components in creation order; null marks a removed entry.
  struct TypeBucket {
    std::vector<Component*> items;
    size_t holes = 0;
    bool sorted = true;
  };
  /// Drops a bucket's holes (and restores creation order), renumbering what is left.
  static void compact(TypeBucket& bucket);

  struct Placement {
    Vec3 position;
    Quat rotation;
  };
  GameObject& newObject(std::string name, GameObject* parent, bool asTemplate);
  GameObject& copyAndSetUp(const GameObject& original, GameObject* parent, const Placement* at);
  void endBatch();
  GameObject& copyTree(const GameObject& src, GameObject* parent, CloneMap& map,
                       std::vector<GameObject*>& created);
  void setUpCreated(const std::vector<GameObject*>& created);
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void queueStart(Behaviour& b);
  void flushStarts();
  /// Where an object's place in an index is kept (tagPos_ or namePos_).
  using IndexPos = uint32_t GameObject::*;
  void indexAdd(std::unordered_map<std::string, Index>& idx, const std::string& key,
                GameObject* obj, IndexPos pos);
  void indexRemove(std::unordered_map<std::string, Index>& idx, const std::string& key,
                   GameObject* obj, IndexPos pos);
  std::vector<GameObject*> activeIn(std::unordered_map<std::string, Index>& idx,
                                    std::string_view key, IndexPos pos);
  std::vector<Component*> componentsMatching(std::type_index exact, bool (*matches)(Component*));
  void runFixedSteps();
  void runUpdates();
  void runLateUpdates();
  /// Calls `step` on every started, enabled, active behaviour of one step list, in order.
  void runStep(int list, void (Behaviour::*step)());
  void runRoutines(bool endOfFrame);
  bool resumeEntry(RoutineEntry& e);
  void finishEntry(RoutineEntry& e);
  void compactRoutines();
  void deliverQueuedMessages();
  void processDestroys();
  void destroyNow(GameObject& obj);
  void performSceneLoad(const std::string& name);
  void buildScene(const std::string& name);

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  size_t liveCount_ = 0;
  uint64_t componentRemovals_ = 0;
  uint64_t treeCuts_ = 0;
  uint64_t nextSerial_ = 1;
  std::vector<GameObject*> rootsList_;

  std::unordered_map<std::string, Index> byTag_;
  std::unordered_map<std::string, Index> byName_;
  std::unordered_map<std::type_index, TypeBucket> byType_;

  /// Behaviours in creation order that may have one step; null marks a removed entry.
  struct StepList {
    std::vector<Behaviour*> items;
    size_t holes = 0;
  };
  StepList steps_[3];  // fixed, update, late (Behaviour::kFixedStep...)
  std::vector<Behaviour*> pendingStarts_;

  std::vector<Handle> pendingDestroy_;
  struct DelayedDestroy {
    Handle obj;
    double due;
  };
  std::vector<DelayedDestroy> delayedDestroy_;
  std::vector<std::pair<Handle, Component*>> pendingComponentRemovals_;

  int batchDepth_ = 0;
  std::vector<Component*> batchAwake_;

  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::vector<std::string> buildOrder_;
  std::string activeScene_;
  std::string requestedScene_;
  bool sceneRequested_ = false;
  bool started_ = false;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> sceneLoadedListeners_;
  std::vector<std::function<void(World&)>> startupHooks_;
  int nextListener_ = 1;

  std::map<std::string, TemplateBuilder, std::less<>> templateBuilders_;
  std::map<std::string, Handle, std::less<>> templates_;

  Time time_;
  double fixedAccumulator_ = 0;
  uint64_t frame_ = 0;
  bool suspended_ = false;
  double suspendedSeconds_ = 0;  // real time that passed while suspended
  std::vector<std::pair<int, std::function<void(float)>>> timeScaleListeners_;

  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  uint64_t nextRoutine_ = 1;

  std::mutex messageMutex_;
  struct QueuedMessage {
    std::string object, method, arg;
  };
  std::vector<QueuedMessage> messageQueue_;
  size_t droppedMessages_ = 0;

  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemsByType_;
  std::vector<std::shared_ptr<void>> services_;  // by detail::serviceSlot of their type

  void teardown(GameObject& obj, Component* only);
  void unregisterComponent(GameObject& obj, Component& c);

  Random random_;
};

/// Makes `world` the running world (World::current()) until the scope ends; scopes nest, and
/// every exit (return or exception) restores the one before.
class WorldScope {
 public:
  explicit WorldScope(World& world);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* previous_;
};

}  // namespace bs
