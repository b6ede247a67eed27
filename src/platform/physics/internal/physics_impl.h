#pragma once
// Private to the physics adapter: the state of the physics system, shared by the files that
// keep its static colliders, bodies and their sleep, separate worlds, joints, triggers and
// queries.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/slot_pool.h"
#include "platform/core/transform.h"
#include "platform/core/workers.h"
#include "platform/physics/internal/bullet_world.h"
#include "platform/physics/internal/capsule_box.h"

namespace bs {

// User index 2 of a living collider's collision object: the world leaves its bounds to us.
constexpr int kLivingMark = 1;
// How many colliders ahead their memory is asked for while syncing.
constexpr size_t kPrefetchAhead = 4;

inline bool isFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline Vec3 absScale(const Transform& t) { return glm::abs(t.lossyScale()); }

/// The transform's world pose; a broken (non-finite) one is reported and read as the origin,
/// since it would corrupt the broadphase.
inline btTransform poseOf(const Transform& t) {
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  if (isFinite(p) && std::isfinite(q.w) && isFinite(Vec3(q.x, q.y, q.z)))
    return btTransform(toBt(q), toBt(p));
  engineLog().error("physics: '" + t.gameObject().name() +
                    "' has a non-finite position or rotation");
  return btTransform::getIdentity();
}

/// Bullet damping d keeps (1 - d)^dt of the velocity; drag keeps 1 / (1 + drag·dt) per step.
inline float dampingFor(float drag, float dt) {
  if (drag <= 0) return 0;
  const double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
  return static_cast<float>(std::clamp(1.0 - keep, 0.0, 1.0));
}

/// Takes an entry out of a list that records each entry's place in it.
template <class T>
void swapRemove(std::vector<T*>& list, T* item) {
  const size_t i = item->listIndex;
  BS_ASSERT(i < list.size() && list[i] == item, "removing a physics entry its list does not hold");
  list[i] = list.back();
  list[i]->listIndex = i;
  list.pop_back();
}

/// Appends an entry to a list that records each entry's place in it.
template <class T>
void pushIndexed(std::vector<T*>& list, T* item) {
  item->listIndex = list.size();
  list.push_back(item);
}

/// Whether a collider is a mesh or terrain, which only static colliders can be.
inline bool isConcave(const Collider& c) {
  return dynamic_cast<const MeshCollider*>(&c) || dynamic_cast<const HeightfieldCollider*>(&c);
}

/// Builds the Bullet shape of a collider at the given (absolute) scale.
void buildShape(PhysicsColliderEntry& e, const Vec3& scale);

/// Hands each island's bodies, contacts and joints to the solver, batching small islands, as
/// Bullet's own island callback does; joints are found by a binary search of the sorted list
/// instead of a scan per island, which grew with islands x joints (many lying ragdolls).
struct IslandSolver final : btSimulationIslandManager::IslandCallback {
  btContactSolverInfo* info = nullptr;
  btConstraintSolver* solver = nullptr;
  btDispatcher* dispatcher = nullptr;
  btTypedConstraint** sorted = nullptr;
  int count = 0;
  btAlignedObjectArray<btCollisionObject*> bodies;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  btAlignedObjectArray<btTypedConstraint*> constraints;

  void processIsland(btCollisionObject** islandBodies, int numBodies,
                     btPersistentManifold** islandManifolds, int numManifolds,
                     int islandId) override;
  void flush();
};

/// Bullet's dynamics world with the island solver above.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  /// Set on the world that holds the static colliders: statics are left to the physics system
  /// (stageStatics and commitStatics), which moves their boxes when they move.
  bool bodiesOnly = false;

  // Bullet refreshes every active object, statics included; living colliders' boxes are kept
  // by the physics system instead (commitStatic).
  void updateAabbs() override;

 protected:
  void solveConstraints(btContactSolverInfo& solverInfo) override;

 private:
  IslandSolver islands_;
};

/// One Bullet dynamics world with its own pools, so that worlds can step side by side.
struct PhysicsSpace {
  PhysicsSpace(const btDefaultCollisionConstructionInfo& info, LayerFilter& filter,
               bool holdsStatics = false);
  CollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
};

/// The main world's narrowphase: passes by pairs that cannot touch yet (see physics_space.cpp).
void mainNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& info);

struct PhysicsWorld::Impl {
  LayerFilter layerFilter;  // first: Bullet's worlds consult it until they are gone
  PhysicsSpace main{btDefaultCollisionConstructionInfo(), layerFilter, true};
  btDiscreteDynamicsWorld& dynamics = main.dynamics;
  btCollisionDispatcher& dispatcher = main.dispatcher;
  // Bodies of the separate layer, shared out by object tree; empty until a layer is named.
  std::vector<std::unique_ptr<PhysicsSpace>> separate;
  int separateLayer = -1;
  // Sleeping bodies live here, out of the simulation, reachable by rays and wake-up queries.
  btCollisionDispatcher parkedDispatcher{&main.config};
  btDbvtBroadphase parkedBroadphase;
  btCollisionWorld parked{&parkedDispatcher, &parkedBroadphase, &main.config};
  // Every entry lives here, owned by its pool; components hold handles to theirs. Bullet's
  // objects and the lists below point at entries, which never move while they live.
  SlotPool<PhysicsColliderEntry> colliderPool;
  SlotPool<PhysicsBodyEntry> bodyPool;
  SlotPool<PhysicsJointEntry> jointPool;

  std::vector<PhysicsColliderEntry*> statics;
  std::vector<std::vector<uint32_t>> stagedLists;  // per task of stageStatics: what to commit
  size_t stagedTasks = 0;
  bool bodiesInFixedSet = true;  // read by moveRoom: see anyBodyInFixedSet
  std::vector<PhysicsBodyEntry*> awake;
  std::vector<PhysicsBodyEntry*> parkedBodies;
  std::vector<PhysicsJointEntry*> joints;
  std::vector<PhysicsJointEntry*> pendingJoints;
  uint32_t parkedLayers = 0;  // layer bits of every parked body (may include departed ones)
  uint32_t parkedMeets = 0;
  size_t parkedFromMain = 0;  // parked bodies that go back into the main world
  LayerBits mainBodies;       // layer bits of the main world's bodies (may include departed ones)
  std::vector<std::shared_ptr<BackgroundJob>> stepping;  // separate worlds' steps under way
  std::atomic<size_t> nextSpace{0};                      // the next separate world to step
  std::vector<size_t> spaceOrder;  // separate worlds by their share of the work, biggest first
  float separateDt = 0;            // the step the separate worlds are taking
  uint64_t parkedMoves = 0;        // changes of parked bodies' transforms
  uint64_t parkedMovesSeen = 0;
  uint32_t visitMark = 0;
  float dt = 0.02f;
  bool adopted = false;  // components enabled before the system existed are taken in

  // Ordered by creation, so contacts are reported in the same order on every run.
  struct PairKey {
    uint64_t serialA;
    uint64_t serialB;
    Collider* a;
    Collider* b;
    auto operator<=>(const PairKey&) const = default;
  };
  std::vector<PairKey> touching;  // trigger pairs in contact after the last step, sorted
  // Kept between steps for their room.
  std::vector<PairKey> contactsNow;
  std::vector<PairKey> stillTouching;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> triggerStarts;
  std::vector<std::pair<size_t, PhysicsBodyEntry*>> movedBodies;

  Impl();
  ~Impl();

  // ---- static colliders (static_colliders.cpp) ----

  void addStatic(PhysicsColliderEntry& e);
  void removeStatic(PhysicsColliderEntry& e);

  /// What the parallel pass found for a static collider.
  enum Staged : uint8_t { kStill = 0, kPlaced = 1, kSerial = 2 };

  /// Starts loading what stageStatic reads of a static collider.
  static void prefetchStatic(const PhysicsColliderEntry& e);
  /// Sets a static collider's collision object to `pose` and its bounds to match.
  static void placeStatic(PhysicsColliderEntry& e, const btTransform& pose);
  /// The side-by-side half of a static collider's sync: when only its pose changed, places it
  /// there. Reads the transform and writes the entry and its object, nothing shared; what needs
  /// more (a parent's cached pose, a new scale, a broken pose) is left to the serial half.
  static void stageStatic(PhysicsColliderEntry& e);
  /// Whether a placed static collider needs the serial half: the broadphases stay as they are
  /// while a living collider moves within its room, is copied nowhere and meets nothing parked.
  bool needsCommit(const PhysicsColliderEntry& e) const;
  /// Whether a collider's bounds reach outside the room its broadphase leaf holds.
  static bool leftRoom(const PhysicsColliderEntry& e);

  /// Parts of a static collider's serial sync: the main world's broadphase, and what reaches
  /// the separate worlds and the parked bodies.
  enum Part : int { kMainPart = 1, kApartPart = 2, kBothParts = 3 };

  /// The serial half: brings the broadphases to a static collider placed by placeStatic.
  void commitStatic(PhysicsColliderEntry& e, int parts = kBothParts);
  /// Moves a placed collider's broadphase leaf when it left its room.
  void commitRoom(PhysicsColliderEntry& e);
  /// New room around a living collider's bounds, reaching ahead along its motion since the
  /// last room was set; its broadphase leaf moves there.
  void moveRoom(PhysicsColliderEntry& e, bool first);
  /// Whether a body of the main world has a leaf in its broadphase's fixed set.
  bool anyBodyInFixedSet() const;
  /// Brings a static collider to its transform on this thread; true when it moved. The caller
  /// brings bodiesInFixedSet up to date once for a pass over the statics.
  bool syncStatic(PhysicsColliderEntry& e);
  /// The first half of syncing the static colliders: poses and bounds, side by side on the pool
  /// when there are many; notes in list order what needs the serial half. True when all that is
  /// left is commitStatic.
  bool stageStatics(WorkerPool* pool);
  /// The serial half for what stageStatics noted, in list order: `parts` of each placed one, a
  /// full sync of the rest.
  void commitStatics(int parts);

  // ---- bodies (bodies.cpp) ----

  static bool allTriggers(const PhysicsBodyEntry& b);
  /// Rebuilds the body's shape and mass properties from its colliders and settings.
  void configureBody(PhysicsBodyEntry& b);
  void insertBody(PhysicsBodyEntry& b);
  void detachJoints(PhysicsBodyEntry& b);
  void attachJoints(PhysicsBodyEntry& b);
  /// Takes the body out and puts it back, so that flag and filter changes take effect.
  void reinsert(PhysicsBodyEntry& b);
  void teleport(PhysicsBodyEntry& b);
  void rebuildScaledShapes(PhysicsBodyEntry& b);
  /// Follows a transform written by game code (or a moving parent of a kinematic body).
  void syncBody(PhysicsBodyEntry& b);
  /// syncBody for the awake bodies of the main world, or of the separate worlds, in list order.
  void syncBodies(bool mainWorld);

  // ---- sleep: sleeping groups leave the simulation and cost nothing per step (body_sleep.cpp)
  // ----

  /// Calls `fn` once on every body joined to `start` through joints, `start` first.
  template <class Fn>
  void forGroup(PhysicsBodyEntry& start, Fn&& fn) {
    ++visitMark;
    std::vector<PhysicsBodyEntry*> stack{&start};
    start.visitMark = visitMark;
    while (!stack.empty()) {
      PhysicsBodyEntry* b = stack.back();
      stack.pop_back();
      fn(*b);
      for (auto* j : b->joints)
        for (PhysicsBodyEntry* other : {j->a, j->b})
          if (other && other->visitMark != visitMark) {
            other->visitMark = visitMark;
            stack.push_back(other);
          }
    }
  }
  void parkSleepingGroups();
  void unlistParked(PhysicsBodyEntry& b);
  void unparkGroup(PhysicsBodyEntry& start);
  /// Whether anything parked may meet an object of these layers (skips the query when not).
  bool parkedMayMeet(const LayerBits& mover) const;
  /// Wakes the parked groups that a mover of these layers and bounds meets.
  void wakeParkedAround(const LayerBits& bits, const btVector3& lo, const btVector3& hi);
  void wakeParkedTouchedByAwake();
  /// Parked transforms count their changes into parkedMoves; only then are they looked at.
  void checkParkedTransforms();

  // ---- separate worlds (separate_worlds.cpp) ----

  /// A static collider that the separate layer meets is copied into every separate world.
  void addStaticCopies(PhysicsColliderEntry& e);
  void removeStaticCopies(PhysicsColliderEntry& e);
  /// The separate layer's bodies go to a world chosen by their object tree, the rest to the main.
  PhysicsSpace& spaceFor(const PhysicsBodyEntry& b);
  /// Every dynamics world: the main one first.
  template <class Fn>
  void forEachSpace(Fn&& fn) {
    fn(main);
    for (auto& s : separate) fn(*s);
  }
  /// Whether the separate worlds may step before the main world's share of the sync: nothing
  /// parked goes back into the main world, and no body there can wake anything parked.
  bool separateFirst() const;
  /// Starts stepping the separate worlds: on jobs of the pool, or here and now without them.
  void startSeparateSteps(WorkerPool* pool, float step);
  /// Steps separate worlds that no thread has taken yet, until none is left.
  void stepUntakenSeparateWorlds();
  /// Takes on the separate worlds nobody started, then waits for those still stepping.
  void finishSeparateSteps();

  // ---- joints (joints.cpp) ----

  PhysicsBodyEntry* bodyEntryOf(Rigidbody* rb) { return rb ? PhysicsAccess::entry(*rb) : nullptr; }
  /// Creates the constraint when both bodies are simulated; false when one is missing.
  bool buildJoint(PhysicsJointEntry& j);
  void unbuildJoint(PhysicsJointEntry& j);
  void retryPendingJoints();

  // ---- triggers (triggers.cpp) ----

  /// The collider a collision object (and compound child) stands for.
  Collider* colliderOf(const btCollisionObject* obj, int childIndex) const;
  bool isParkedCollider(Collider* c) const;
  void collectTriggerStarts(std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& starts);
  void collectTriggerContacts(btCollisionDispatcher& d, std::vector<PairKey>& now);
  void forgetPairs(Collider* c);
  /// Tells the behaviours of both colliders of each pair that began touching.
  static void notifyTriggerStarts(
      const std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& starts);
};

inline PhysicsColliderEntry* PhysicsAccess::entry(const Collider& c) {
  return c.physics_ ? c.physics_->impl().colliderPool.get(c.entry_) : nullptr;
}
inline PhysicsBodyEntry* PhysicsAccess::entry(const Rigidbody& rb) {
  return rb.physics_ ? rb.physics_->impl().bodyPool.get(rb.entry_) : nullptr;
}
inline PhysicsJointEntry* PhysicsAccess::entry(const Joint& j) {
  return j.physics_ ? j.physics_->impl().jointPool.get(j.entry_) : nullptr;
}

}  // namespace bs
