#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/physics/internal/bullet_world.h"
#include "platform/physics/internal/capsule_box.h"

namespace bs {

namespace {

// Smallest principal inertia as a share of the largest.
constexpr btScalar kMinInertiaRatio = 0.3f;
// Constraint solver passes per step (Bullet's default): holds the ragdolls' joints.
constexpr int kSolverIterations = 10;
// Worlds that the separate layer's bodies are shared out over. Fixed, so that a body's world
// (and with it every result) does not depend on the number of threads.
constexpr size_t kSeparateSpaces = 8;
// Jobs that step the separate worlds beside the main world's share of the step.
constexpr size_t kSteppingJobs = kSeparateSpaces;
// Margin around the known world when clipping unlimited rays.
constexpr float kRayClipMargin = 1.0f;
// Room a living static collider has around its bounds before its broadphase leaf moves, and
// how far the room reaches ahead along the collider's last motion at most.
constexpr float kLivingRoom = 0.25f;
constexpr float kLivingLead = 0.5f;
// User index 2 of a living collider's collision object: the world leaves its bounds to us.
constexpr int kLivingMark = 1;
// Static colliders synced side by side once there are this many, in tasks of this many.
constexpr size_t kParallelStatics = 256;
constexpr size_t kStaticsPerTask = 128;
// How many colliders ahead their memory is asked for while syncing.
constexpr size_t kPrefetchAhead = 4;

bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 absScale(const Transform& t) { return glm::abs(t.lossyScale()); }

/// The transform's world pose; a broken (non-finite) one is reported and read as the origin,
/// since it would corrupt the broadphase.
btTransform poseOf(const Transform& t) {
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  if (isFinite(p) && std::isfinite(q.w) && isFinite(Vec3(q.x, q.y, q.z))) return btTransform(toBt(q), toBt(p));
  engineLog().error("physics: '" + t.gameObject().name() + "' has a non-finite position or rotation");
  return btTransform::getIdentity();
}

// Bullet damping d keeps (1 - d)^dt of the velocity; drag keeps 1 / (1 + drag·dt) per step.
float dampingFor(float drag, float dt) {
  if (drag <= 0) return 0;
  const double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
  return static_cast<float>(std::clamp(1.0 - keep, 0.0, 1.0));
}

template <class T>
void swapRemove(std::vector<T*>& list, T* item) {
  const size_t i = item->listIndex;
  BS_ASSERT(i < list.size() && list[i] == item, "removing a physics entry its list does not hold");
  list[i] = list.back();
  list[i]->listIndex = i;
  list.pop_back();
}

template <class T>
void pushIndexed(std::vector<T*>& list, T* item) {
  item->listIndex = list.size();
  list.push_back(item);
}

size_t depthOf(const Transform* t) {
  size_t d = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

bool isConcave(const Collider& c) {
  return dynamic_cast<const MeshCollider*>(&c) || dynamic_cast<const HeightfieldCollider*>(&c);
}

/// Builds the Bullet shape of a collider at the given (absolute) scale.
void buildShape(PhysicsColliderEntry& e, const Vec3& scale) {
  Collider& c = *e.collider;
  e.scale = scale;
  e.mesh.reset();
  e.keepAlive.reset();
  Vec3 offset = c.center() * scale;
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    e.shape = std::make_unique<btBoxShape>(toBt(glm::abs(box->size()) * scale * 0.5f));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
    const float s = std::max({scale.x, scale.y, scale.z});
    e.shape = std::make_unique<btSphereShape>(std::abs(sphere->radius()) * s);
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    const int axis = static_cast<int>(cap->axis());
    const float along = scale[axis];
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::abs(cap->radius()) * across;
    const float cylinder = std::max(0.0f, std::abs(cap->height()) * along - 2 * r);
    if (axis == 0)
      e.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 2)
      e.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else
      e.shape = std::make_unique<btCapsuleShape>(r, cylinder);
  } else if (auto* meshCol = dynamic_cast<MeshCollider*>(&c)) {
    const auto& m = meshCol->mesh();
    if (m && m->indices.size() >= 3 && !m->vertices.empty()) {
      const size_t triangles = m->indices.size() / 3;
      const uint32_t maxIndex = *std::max_element(m->indices.begin(), m->indices.end());
      const bool finite = std::all_of(m->vertices.begin(), m->vertices.end(), isFinite);
      if (maxIndex < m->vertices.size() && finite) {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(triangles);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(m->vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m->vertices.data());
        part.m_vertexStride = sizeof(Vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        auto array = std::make_unique<btTriangleIndexVertexArray>();
        array->addIndexedMesh(part, PHY_INTEGER);
        auto tri = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        tri->setLocalScaling(toBt(scale));
        e.mesh = std::move(array);
        e.keepAlive = m;
        e.shape = std::move(tri);
      } else {
        engineLog().error("MeshCollider on '" + c.gameObject().name() +
                          "': a triangle index is out of range or a vertex is not finite; the mesh is ignored");
      }
    }
  } else if (auto* hf = dynamic_cast<HeightfieldCollider*>(&c)) {
    const auto& d = hf->data();
    if (d && d->columns >= 2 && d->rows >= 2 && d->spacing.x > 0 && d->spacing.y > 0 &&
        d->heights.size() == static_cast<size_t>(d->columns) * static_cast<size_t>(d->rows) &&
        std::all_of(d->heights.begin(), d->heights.end(), [](float h) { return std::isfinite(h); })) {
      const auto [lo, hi] = std::minmax_element(d->heights.begin(), d->heights.end());
      auto terrain = std::make_unique<btHeightfieldTerrainShape>(
          d->columns, d->rows, d->heights.data(), *lo, *hi, 1, false);
      terrain->setLocalScaling(btVector3(d->spacing.x * scale.x, scale.y, d->spacing.y * scale.z));
      // Bullet centres the field on its bounds; ours starts at the object's origin.
      offset += Vec3((d->columns - 1) * d->spacing.x * 0.5f, (*lo + *hi) * 0.5f,
                     (d->rows - 1) * d->spacing.y * 0.5f) *
                scale;
      e.keepAlive = d;
      e.shape = std::move(terrain);
    } else if (d) {
      engineLog().error("HeightfieldCollider on '" + c.gameObject().name() +
                        "': needs at least 2 x 2 samples, positive spacing and columns x rows finite heights; "
                        "the terrain is ignored");
    }
  }
  if (!e.shape) e.shape = std::make_unique<btEmptyShape>();
  e.shape->setUserPointer(&e);
  e.offset = btTransform(btQuaternion::getIdentity(), toBt(offset));
}

int islandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : c->getRigidBodyB().getIslandTag();
}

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
                     int islandId) override {
    if (islandId < 0) {
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, sorted, count,
                         *info, nullptr, dispatcher);
      return;
    }
    btTypedConstraint** first =
        std::lower_bound(sorted, sorted + count, islandId,
                         [](const btTypedConstraint* c, int id) { return islandOf(c) < id; });
    btTypedConstraint** last = first;
    while (last != sorted + count && islandOf(*last) == islandId) ++last;
    const int joints = static_cast<int>(last - first);
    if (info->m_minimumSolverBatchSize <= 1) {
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds,
                         joints ? first : nullptr, joints, *info, nullptr, dispatcher);
      return;
    }
    for (int i = 0; i < numBodies; ++i) bodies.push_back(islandBodies[i]);
    for (int i = 0; i < numManifolds; ++i) manifolds.push_back(islandManifolds[i]);
    for (int i = 0; i < joints; ++i) constraints.push_back(first[i]);
    if (constraints.size() + manifolds.size() > info->m_minimumSolverBatchSize) flush();
  }

  void flush() {
    solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                       manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(),
                       constraints.size() ? &constraints[0] : nullptr, constraints.size(), *info,
                       nullptr, dispatcher);
    bodies.resize(0);
    manifolds.resize(0);
    constraints.resize(0);
  }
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
  void updateAabbs() override {
    if (bodiesOnly) {
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (m_nonStaticRigidBodies[i]->isActive()) updateSingleAabb(m_nonStaticRigidBodies[i]);
      return;
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (o->getUserIndex2() == kLivingMark) continue;
      if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
    }
  }

 protected:
  void solveConstraints(btContactSolverInfo& solverInfo) override {
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort([](const btTypedConstraint* a, const btTypedConstraint* b) {
      return islandOf(a) < islandOf(b);
    });
    islands_.info = &solverInfo;
    islands_.solver = m_constraintSolver;
    islands_.dispatcher = getDispatcher();
    islands_.sorted = m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr;
    islands_.count = m_sortedConstraints.size();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands_);
    islands_.flush();
    m_constraintSolver->allSolved(solverInfo, nullptr);
  }

 private:
  IslandSolver islands_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

/// One Bullet dynamics world with its own pools, so that worlds can step side by side.
struct PhysicsSpace {
  PhysicsSpace(const btDefaultCollisionConstructionInfo& info, LayerFilter& filter,
               bool holdsStatics = false)
      : config(info) {
    dynamics.bodiesOnly = holdsStatics;
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.getSolverInfo().m_numIterations = kSolverIterations;
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
  }
  CollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
};

/// Adds the broadphase pairs of one moved leaf, as the broadphase itself does on a move.
struct LeafPairs final : btDbvt::ICollide {
  LeafPairs(btDbvtBroadphase& broadphase, btDbvtProxy& moved) : bp(broadphase), proxy(moved) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
    bp.m_paircache->addOverlappingPair(pa, pb);
    ++bp.m_newpairs;
  }
  void Process(const btDbvtNode* n) override { Process(n, proxy.leaf); }
  btDbvtBroadphase& bp;
  btDbvtProxy& proxy;
};

/// A main-world object's exact bounds: a living collider's own, else its broadphase box.
void exactBounds(const btBroadphaseProxy& proxy, btVector3& lo, btVector3& hi) {
  const auto* obj = static_cast<const btCollisionObject*>(proxy.m_clientObject);
  if (obj->getUserIndex2() == kLivingMark) {
    const auto* e = static_cast<const PhysicsColliderEntry*>(obj->getUserPointer());
    lo = e->boundsMin;
    hi = e->boundsMax;
    return;
  }
  lo = proxy.m_aabbMin;
  hi = proxy.m_aabbMax;
}

/// Whether a pair's narrowphase holds any contact point.
bool holdsContacts(const btBroadphasePair& pair) {
  if (!pair.m_algorithm) return false;
  static thread_local btManifoldArray manifolds;
  manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i)
    if (manifolds[i]->getNumContacts() > 0) return true;
  return false;
}

/// The main world's narrowphase. Living colliders' rooms pair them with bodies that are not
/// near yet: a pair whose exact bounds are apart (contact margins included) and that holds no
/// contact is passed by, as the narrowphase would find nothing for it.
void mainNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& info) {
  btVector3 lo0, hi0, lo1, hi1;
  exactBounds(*pair.m_pProxy0, lo0, hi0);
  exactBounds(*pair.m_pProxy1, lo1, hi1);
  if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1) && !holdsContacts(pair)) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

/// Pools of a separate world: small to start with; Bullet allocates beyond them when needed.
btDefaultCollisionConstructionInfo separateSpaceInfo() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

// Bullet's profiler keeps shared counters; worlds stepping side by side must not touch them.
void noProfileZone(const char*) {}
void noProfileLeave() {}

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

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
  uint64_t parkedMoves = 0;  // changes of parked bodies' transforms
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

  Impl() {
    main.dispatcher.setNearCallback(&mainNearCallback);
    parked.setForceUpdateAllAabbs(false);
    parked.getPairCache()->setOverlapFilterCallback(&layerFilter);
  }
  ~Impl() {
    // Components outlive the system only when the world is torn down out of order; detach them.
    for (auto* j : joints) {
      PhysicsAccess::unbind(*j->joint);
      if (j->inWorld) j->a->world->removeConstraint(j->constraint.get());
      delete j;
    }
    for (auto* list : {&awake, &parkedBodies})
      for (auto* b : *list) {
        for (auto* c : b->colliders) {
          PhysicsAccess::unbind(*c->collider);
          delete c;
        }
        PhysicsAccess::unbind(*b->rb);
        if (b->parked) {
          b->transform->watchChanges(nullptr);
          parked.removeCollisionObject(b->body.get());
        } else {
          b->world->removeRigidBody(b->body.get());
        }
        delete b;
      }
    for (auto* s : statics) {
      PhysicsAccess::unbind(*s->collider);
      removeStaticCopies(*s);
      dynamics.removeCollisionObject(s->object.get());
      delete s;
    }
  }

  // ---- static colliders ----

  void addStatic(PhysicsColliderEntry& e) {
    e.living = false;
    e.bits = {1u << e.collider->layer(), e.collider->collisionMask()};
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(e.shape.get());
    obj->setWorldTransform(poseOf(*e.transform) * e.offset);
    obj->setUserIndex(static_cast<int>(PhysicsObjectKind::StaticCollider));
    obj->setUserPointer(&e);
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (e.collider->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // The world's own refresh passes statics by; their boxes take the contact margin here.
    dynamics.updateSingleAabb(obj.get());
    e.object = std::move(obj);
    e.seenVersion = e.transform->version();
    pushIndexed(statics, &e);
    addStaticCopies(e);
  }

  void removeStatic(PhysicsColliderEntry& e) {
    removeStaticCopies(e);
    dynamics.removeCollisionObject(e.object.get());
    e.object.reset();
    swapRemove(statics, &e);
  }

  /// A static collider that the separate layer meets is copied into every separate world.
  void addStaticCopies(PhysicsColliderEntry& e) {
    if (separate.empty() || !(e.collider->collisionMask() & (1u << separateLayer))) return;
    for (auto& space : separate) {
      auto copy = std::make_unique<btCollisionObject>();
      copy->setCollisionShape(e.shape.get());
      copy->setWorldTransform(e.object->getWorldTransform());
      copy->setUserIndex(e.object->getUserIndex());
      copy->setUserPointer(&e);
      copy->setCollisionFlags(e.object->getCollisionFlags());
      space->dynamics.addCollisionObject(
          copy.get(), btBroadphaseProxy::StaticFilter,
          btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      e.copies.push_back(std::move(copy));
    }
  }

  void removeStaticCopies(PhysicsColliderEntry& e) {
    for (size_t i = 0; i < e.copies.size(); ++i)
      separate[i]->dynamics.removeCollisionObject(e.copies[i].get());
    e.copies.clear();
  }

  /// What the parallel pass found for a static collider.
  enum Staged : uint8_t { kStill = 0, kPlaced = 1, kSerial = 2 };

  /// Starts loading what stageStatic reads of a static collider.
  static void prefetchStatic(const PhysicsColliderEntry& e) {
    const char* t = reinterpret_cast<const char*>(e.transform);
    for (size_t at = 0; at < sizeof(Transform); at += 64) __builtin_prefetch(t + at);
    __builtin_prefetch(e.object.get());
    __builtin_prefetch(e.shape.get());
  }

  /// Sets a static collider's collision object to `pose` and its bounds to match.
  static void placeStatic(PhysicsColliderEntry& e, const btTransform& pose) {
    e.object->setWorldTransform(pose * e.offset);
    e.shape->getAabb(e.object->getWorldTransform(), e.boundsMin, e.boundsMax);
    const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
    e.boundsMin -= contact;
    e.boundsMax += contact;
  }

  /// The side-by-side half of a static collider's sync: when only its pose changed, places it
  /// there. Reads the transform and writes the entry and its object, nothing shared; what needs
  /// more (a parent's cached pose, a new scale, a broken pose) is left to the serial half.
  static void stageStatic(PhysicsColliderEntry& e) {
    e.staged = kStill;
    const Transform& t = *e.transform;
    const uint64_t v = t.version();
    if (v == e.seenVersion) return;
    // A child's world pose fills caches up its parent chain, which colliders may share.
    if (t.parent() || absScale(t) != e.scale) {
      e.staged = kSerial;
      return;
    }
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    if (!isFinite(p) || !std::isfinite(q.w) || !isFinite(Vec3(q.x, q.y, q.z))) {
      e.staged = kSerial;
      return;
    }
    e.seenVersion = v;
    placeStatic(e, btTransform(toBt(q), toBt(p)));
    e.staged = kPlaced;
  }

  /// Whether a placed static collider needs the serial half: the broadphases stay as they are
  /// while a living collider moves within its room, is copied nowhere and meets nothing parked.
  bool needsCommit(const PhysicsColliderEntry& e) const {
    return !e.living || !e.copies.empty() || parkedMayMeet(e.bits) || leftRoom(e);
  }

  /// Whether a collider's bounds reach outside the room its broadphase leaf holds.
  static bool leftRoom(const PhysicsColliderEntry& e) {
    const btVector3& lo = e.boundsMin;
    const btVector3& hi = e.boundsMax;
    return lo.x() < e.roomMin.x() || lo.y() < e.roomMin.y() || lo.z() < e.roomMin.z() ||
           hi.x() > e.roomMax.x() || hi.y() > e.roomMax.y() || hi.z() > e.roomMax.z();
  }

  /// Parts of a static collider's serial sync: the main world's broadphase, and what reaches
  /// the separate worlds and the parked bodies.
  enum Part : int { kMainPart = 1, kApartPart = 2, kBothParts = 3 };

  /// The serial half: brings the broadphases to a static collider placed by placeStatic.
  void commitStatic(PhysicsColliderEntry& e, int parts = kBothParts) {
    btCollisionObject& obj = *e.object;
    const btVector3 lo = e.boundsMin, hi = e.boundsMax;
    if (parts & kMainPart) commitRoom(e);
    if (!(parts & kApartPart)) return;
    for (size_t i = 0; i < e.copies.size(); ++i) {
      e.copies[i]->setWorldTransform(obj.getWorldTransform());
      separate[i]->dynamics.updateSingleAabb(e.copies[i].get());
    }
    wakeParkedAround(e.bits, lo, hi);
  }

  /// Moves a placed collider's broadphase leaf when it left its room.
  void commitRoom(PhysicsColliderEntry& e) {
    if (!e.living) {
      // It moves: from now on it keeps room around it and the world leaves its box to us.
      e.living = true;
      e.object->setUserIndex2(kLivingMark);
      moveRoom(e, true);
    } else if (leftRoom(e)) {
      moveRoom(e, false);
    }
  }

  /// New room around a living collider's bounds, reaching ahead along its motion since the
  /// last room was set; its broadphase leaf moves there.
  void moveRoom(PhysicsColliderEntry& e, bool first) {
    const btVector3 room(kLivingRoom, kLivingRoom, kLivingRoom);
    const btVector3 centre = (e.boundsMin + e.boundsMax) * 0.5f;
    btVector3 lo = e.boundsMin - room, hi = e.boundsMax + room;
    if (!first) {
      const btVector3 motion = centre - e.roomFrom;
      for (int axis = 0; axis < 3; ++axis) {
        const btScalar lead = std::clamp(motion[axis], -kLivingLead, kLivingLead);
        if (lead > 0)
          hi[axis] += lead;
        else
          lo[axis] += lead;
      }
    }
    e.roomFrom = centre;
    e.roomMin = lo;
    e.roomMax = hi;
    auto* proxy = static_cast<btDbvtProxy*>(e.object->getBroadphaseHandle());
    if (proxy->stage != btDbvtBroadphase::STAGECOUNT) {
      main.broadphase.setAabb(proxy, lo, hi, &dispatcher);
      return;
    }
    // The broadphase keeps leaves that keep still in its fixed set and moves them out when they
    // move; a living leaf stays there, moved in place. Only bodies can pair with it, and they
    // are in the moving set unless one sleeps there (bodiesInFixedSet).
    btDbvt& fixed = main.broadphase.m_sets[btDbvtBroadphase::FIXED_SET];
    btDbvt& moving = main.broadphase.m_sets[btDbvtBroadphase::DYNAMIC_SET];
    btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    fixed.update(proxy->leaf, box);
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
    main.broadphase.m_needcleanup = true;
    LeafPairs pairs(main.broadphase, *proxy);
    if (bodiesInFixedSet) fixed.collideTTpersistentStack(fixed.m_root, proxy->leaf, pairs);
    moving.collideTTpersistentStack(moving.m_root, proxy->leaf, pairs);
  }

  /// Whether a body of the main world has a leaf in its broadphase's fixed set.
  bool anyBodyInFixedSet() const {
    const auto& bodies = main.dynamics.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
      const auto* proxy = static_cast<const btDbvtProxy*>(bodies[i]->getBroadphaseHandle());
      if (proxy && proxy->stage == btDbvtBroadphase::STAGECOUNT) return true;
    }
    return false;
  }

  /// Brings a static collider to its transform on this thread; true when it moved. The caller
  /// brings bodiesInFixedSet up to date once for a pass over the statics.
  bool syncStatic(PhysicsColliderEntry& e) {
    const uint64_t v = e.transform->version();
    if (v == e.seenVersion) return false;
    e.seenVersion = v;
    const Vec3 scale = absScale(*e.transform);
    if (scale != e.scale) {
      buildShape(e, scale);
      e.object->setCollisionShape(e.shape.get());
      dynamics.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
          e.object->getBroadphaseHandle(), &dispatcher);
      for (size_t i = 0; i < e.copies.size(); ++i) {
        e.copies[i]->setCollisionShape(e.shape.get());
        separate[i]->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
            e.copies[i]->getBroadphaseHandle(), &separate[i]->dispatcher);
      }
    }
    placeStatic(e, poseOf(*e.transform));
    commitStatic(e);
    return true;
  }

  /// The first half of syncing the static colliders: poses and bounds, side by side on the pool
  /// when there are many; notes in list order what needs the serial half. True when all that is
  /// left is commitStatic.
  bool stageStatics(WorkerPool* pool) {
    const size_t n = statics.size();
    const size_t tasks = (n + kStaticsPerTask - 1) / kStaticsPerTask;
    if (stagedLists.size() < tasks) stagedLists.resize(tasks);
    stagedTasks = tasks;
    // What is parked only shrinks while the serial half runs: whom it may meet is read before.
    auto stage = [&](size_t task) {
      std::vector<uint32_t>& list = stagedLists[task];
      list.clear();
      const size_t end = std::min(n, (task + 1) * kStaticsPerTask);
      for (size_t i = task * kStaticsPerTask; i < end; ++i) {
        // Colliders, transforms and Bullet objects lie all over the heap: ask for them ahead.
        if (i + 2 * kPrefetchAhead < end) __builtin_prefetch(statics[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < end) prefetchStatic(*statics[i + kPrefetchAhead]);
        PhysicsColliderEntry& e = *statics[i];
        stageStatic(e);
        if (e.staged == kSerial || (e.staged == kPlaced && needsCommit(e)))
          list.push_back(static_cast<uint32_t>(i));
      }
    };
    if (pool && pool->threads() > 1 && n >= kParallelStatics)
      pool->parallelFor(tasks, stage);
    else
      for (size_t task = 0; task < tasks; ++task) stage(task);
    for (size_t task = 0; task < tasks; ++task)
      for (uint32_t i : stagedLists[task])
        if (statics[i]->staged == kSerial) return false;
    return true;
  }

  /// The serial half for what stageStatics noted, in list order: `parts` of each placed one, a
  /// full sync of the rest.
  void commitStatics(int parts) {
    if (parts & kMainPart) bodiesInFixedSet = anyBodyInFixedSet();
    for (size_t task = 0; task < stagedTasks; ++task)
      for (uint32_t i : stagedLists[task]) {
        PhysicsColliderEntry& e = *statics[i];
        if (e.staged == kPlaced)
          commitStatic(e, parts);
        else
          syncStatic(e);
      }
  }

  // ---- bodies ----

  static bool allTriggers(const PhysicsBodyEntry& b) {
    if (b.colliders.empty()) return true;
    for (auto* c : b.colliders)
      if (!c->collider->isTrigger()) return false;
    return true;
  }

  /// Rebuilds the body's shape and mass properties from its colliders and settings.
  void configureBody(PhysicsBodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    btCollisionShape* shape = nullptr;
    b.compound.reset();
    const bool single = b.colliders.size() == 1 &&
                        b.colliders[0]->offset.getOrigin().fuzzyZero();
    if (single) {
      shape = b.colliders[0]->shape.get();
    } else if (!b.colliders.empty()) {
      b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
      for (auto* c : b.colliders) b.compound->addChildShape(c->offset, c->shape.get());
      shape = b.compound.get();
    } else {
      static btEmptyShape empty;
      shape = &empty;
    }
    body.setCollisionShape(shape);
    b.layers = b.meets = 0;
    for (auto* c : b.colliders) {
      b.layers |= 1u << c->collider->layer();
      b.meets |= c->collider->collisionMask();
    }
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (rb.isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (allTriggers(b)) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    if (rb.isKinematic()) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setActivationState(DISABLE_DEACTIVATION);
    } else {
      const float mass = rb.mass() > 0 ? rb.mass() : 1.0f;
      btVector3 inertia(0, 0, 0);
      if (!b.colliders.empty()) shape->calculateLocalInertia(mass, inertia);
      // Thin limbs spin about their long axis on the least contact; a floor on the smallest
      // inertia keeps jointed chains from jittering forever instead of settling.
      const btScalar floor = inertia[inertia.maxAxis()] * kMinInertiaRatio;
      inertia.setMax(btVector3(floor, floor, floor));
      body.setMassProps(mass, inertia);
      if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    body.setDamping(dampingFor(rb.drag(), dt), dampingFor(rb.angularDrag(), dt));
    body.setSleepingThresholds(rb.sleepLinearThreshold(), glm::radians(rb.sleepAngularThreshold()));
    body.setFlags(rb.useGravity() ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                  : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.useGravity() ? dynamics.getGravity() : btVector3(0, 0, 0));
  }

  void insertBody(PhysicsBodyEntry& b) {
    btRigidBody& body = *b.body;
    const bool dynamic = !b.rb->isKinematic();
    const int group = dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::KinematicFilter;
    // A kinematic trigger still reports static colliders it passes through.
    int mask = dynamic || allTriggers(b)
                   ? btBroadphaseProxy::AllFilter
                   : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    if (b.colliders.empty()) mask = 0;
    b.world = &spaceFor(b).dynamics;
    if (b.world == &dynamics) {
      mainBodies.layers |= b.layers;
      mainBodies.meets |= b.meets;
    }
    b.world->addRigidBody(&body, group, mask);
    body.setGravity(b.rb->useGravity() ? dynamics.getGravity() : btVector3(0, 0, 0));
  }

  /// The separate layer's bodies go to a world chosen by their object tree, the rest to the main.
  PhysicsSpace& spaceFor(const PhysicsBodyEntry& b) {
    if (separate.empty() || b.layers != (1u << separateLayer)) return main;
    const Transform* root = b.transform;
    while (root->parent()) root = root->parent();
    return *separate[mix(root->gameObject().serial()) % separate.size()];
  }

  /// Every dynamics world: the main one first.
  template <class Fn>
  void forEachSpace(Fn&& fn) {
    fn(main);
    for (auto& s : separate) fn(*s);
  }

  void detachJoints(PhysicsBodyEntry& b) {
    for (auto* j : b.joints)
      if (j->inWorld) {
        j->a->world->removeConstraint(j->constraint.get());
        j->inWorld = false;
      }
  }

  void attachJoints(PhysicsBodyEntry& b) {
    for (auto* j : b.joints) {
      if (j->inWorld) continue;
      const bool aIn = !j->a->parked;
      const bool bIn = !j->b || !j->b->parked;
      if (aIn && bIn && (!j->b || j->b->world == j->a->world)) {
        j->a->world->addConstraint(j->constraint.get(), !j->joint->enableCollision());
        j->inWorld = true;
      }
    }
  }

  /// Takes the body out and puts it back, so that flag and filter changes take effect.
  void reinsert(PhysicsBodyEntry& b) {
    if (b.parked) unparkGroup(b);
    detachJoints(b);
    b.world->removeRigidBody(b.body.get());
    configureBody(b);
    insertBody(b);
    attachJoints(b);
    b.body->activate(true);
  }

  void teleport(PhysicsBodyEntry& b) {
    const btTransform pose = poseOf(*b.transform);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.seenVersion = b.transform->version();
    if (!b.rb->isKinematic()) b.body->activate(true);
    b.world->updateSingleAabb(b.body.get());
  }

  void rebuildScaledShapes(PhysicsBodyEntry& b) {
    const Vec3 scale = absScale(*b.transform);
    bool changed = false;
    for (auto* c : b.colliders)
      if (c->scale != scale) {
        buildShape(*c, scale);
        changed = true;
      }
    if (changed) {
      reinsert(b);
      if (b.body->getBroadphaseHandle())
        b.world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
            b.body->getBroadphaseHandle(), b.world->getDispatcher());
    }
  }

  /// Follows a transform written by game code (or a moving parent of a kinematic body).
  void syncBody(PhysicsBodyEntry& b) {
    if (b.transform->version() == b.seenVersion) return;
    rebuildScaledShapes(b);
    if (b.rb->isKinematic()) {
      // The step derives the kinematic velocity from the previous pose to this one.
      b.body->setWorldTransform(poseOf(*b.transform));
      b.seenVersion = b.transform->version();
      b.world->updateSingleAabb(b.body.get());
    } else {
      teleport(b);
    }
  }

  /// syncBody for the awake bodies of the main world, or of the separate worlds, in list order.
  void syncBodies(bool mainWorld) {
    for (size_t i = 0; i < awake.size(); ++i)
      if ((awake[i]->world == &dynamics) == mainWorld) syncBody(*awake[i]);
  }

  /// Whether the separate worlds may step before the main world's share of the sync: nothing
  /// parked goes back into the main world, and no body there can wake anything parked.
  bool separateFirst() const {
    return !separate.empty() && parkedFromMain == 0 && !parkedMayMeet(mainBodies);
  }

  // ---- parking: sleeping groups leave the simulation and cost nothing per step ----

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

  void parkSleepingGroups() {
    std::vector<PhysicsBodyEntry*> candidates;
    for (auto* b : awake)
      if (b->body->getActivationState() == ISLAND_SLEEPING && !b->rb->isKinematic())
        candidates.push_back(b);
    for (auto* start : candidates) {
      if (start->parked) continue;
      std::vector<PhysicsBodyEntry*> group;
      bool allAsleep = true;
      forGroup(*start, [&](PhysicsBodyEntry& b) {
        group.push_back(&b);
        if (b.parked || b.rb->isKinematic() || b.body->getActivationState() != ISLAND_SLEEPING)
          allAsleep = false;
      });
      if (!allAsleep) continue;
      for (auto* b : group) detachJoints(*b);
      for (auto* b : group) {
        b->world->removeRigidBody(b->body.get());
        parked.addCollisionObject(b->body.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
        b->body->forceActivationState(ISLAND_SLEEPING);
        b->transform->watchChanges(&parkedMoves);
        b->parked = true;
        if (b->world == &dynamics) ++parkedFromMain;
        parkedLayers |= b->layers;
        parkedMeets |= b->meets;
        swapRemove(awake, b);
        pushIndexed(parkedBodies, b);
      }
    }
  }

  void unlistParked(PhysicsBodyEntry& b) {
    if (b.world == &dynamics) --parkedFromMain;
    swapRemove(parkedBodies, &b);
    if (parkedBodies.empty()) parkedLayers = parkedMeets = 0;
  }

  void unparkGroup(PhysicsBodyEntry& start) {
    if (!start.parked) return;
    std::vector<PhysicsBodyEntry*> group;
    forGroup(start, [&](PhysicsBodyEntry& b) {
      if (b.parked) group.push_back(&b);
    });
    for (auto* b : group) {
      parked.removeCollisionObject(b->body.get());
      b->transform->watchChanges(nullptr);
      b->parked = false;
      unlistParked(*b);
      pushIndexed(awake, b);
      insertBody(*b);
      b->body->activate(true);
    }
    for (auto* b : group) attachJoints(*b);
  }

  /// Parked bodies whose layers meet the mover's.
  struct ParkedQuery : btBroadphaseAabbCallback {
    explicit ParkedQuery(const LayerBits& bits) : mover(bits) {}
    LayerBits mover;
    std::vector<PhysicsBodyEntry*> found;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (mover.meet(layerBitsOf(*obj)))
        found.push_back(static_cast<PhysicsBodyEntry*>(obj->getUserPointer()));
      return true;
    }
  };

  /// Whether anything parked may meet an object of these layers (skips the query when not).
  bool parkedMayMeet(const LayerBits& mover) const {
    return !parkedBodies.empty() && mover.meet(LayerBits{parkedLayers, parkedMeets});
  }

  /// Wakes the parked groups that a mover of these layers and bounds meets.
  void wakeParkedAround(const LayerBits& bits, const btVector3& lo, const btVector3& hi) {
    if (!parkedMayMeet(bits)) return;
    ParkedQuery q(bits);
    parkedBroadphase.aabbTest(lo, hi, q);
    for (auto* b : q.found) unparkGroup(*b);
  }

  void wakeParkedTouchedByAwake() {
    if (parkedBodies.empty()) return;
    std::vector<PhysicsBodyEntry*> movers;
    for (auto* b : awake)
      if (b->body->isActive() && !b->colliders.empty() && parkedMayMeet({b->layers, b->meets}))
        movers.push_back(b);
    for (auto* b : movers) {
      btVector3 lo, hi;
      b->body->getAabb(lo, hi);
      const btVector3 reach = (b->body->getLinearVelocity() * dt).absolute() + btVector3(0.05f, 0.05f, 0.05f);
      ParkedQuery q({b->layers, b->meets});
      parkedBroadphase.aabbTest(lo - reach, hi + reach, q);
      for (auto* p : q.found) unparkGroup(*p);
    }
  }

  /// Parked transforms count their changes into parkedMoves; only then are they looked at.
  void checkParkedTransforms() {
    if (parkedMoves == parkedMovesSeen) return;
    parkedMovesSeen = parkedMoves;
    std::vector<PhysicsBodyEntry*> moved;
    for (auto* b : parkedBodies)
      if (b->transform->version() != b->seenVersion) moved.push_back(b);
    for (auto* b : moved) {
      unparkGroup(*b);
      syncBody(*b);
    }
  }

  // ---- joints ----

  PhysicsBodyEntry* bodyEntryOf(Rigidbody* rb) { return rb ? PhysicsAccess::entry(*rb) : nullptr; }

  /// Creates the constraint when both bodies are simulated; false when one is missing.
  bool buildJoint(PhysicsJointEntry& j) {
    Joint& joint = *j.joint;
    PhysicsBodyEntry* a = bodyEntryOf(joint.gameObject().getComponent<Rigidbody>());
    if (!a) return false;
    PhysicsBodyEntry* b = nullptr;
    const Ref<Rigidbody> other = joint.connectedBody();
    if (other.object()) {  // names an object: it must be simulated
      b = bodyEntryOf(other.get());
      if (!b || b == a) return false;
    }
    if (a->parked) unparkGroup(*a);
    if (b && b->parked) unparkGroup(*b);
    if (b && b->world != a->world) {
      if (!j.refused)
        engineLog().error("physics: joint on '" + joint.gameObject().name() +
                          "' joins bodies of worlds stepped apart (the separate layer); not built");
      j.refused = true;
      return false;
    }
    const Transform& t = *a->transform;
    const Vec3 pivot = t.transformPoint(joint.anchor());
    Vec3 axis = t.transformDirection(joint.axis());
    if (glm::length(axis) < 1e-6f) axis = t.right();
    axis = glm::normalize(axis);
    Vec3 second{0};
    if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) second = t.transformDirection(cone->swingAxis());
    second -= axis * glm::dot(second, axis);
    if (glm::length(second) < 1e-6f) {
      second = glm::cross(axis, std::abs(axis.y) < 0.9f ? kUp : kRight);
    }
    second = glm::normalize(second);
    const Vec3 third = glm::cross(axis, second);
    btTransform frame;
    frame.setOrigin(toBt(pivot));
    const bool hinge = dynamic_cast<HingeJoint*>(&joint) != nullptr;
    // Cone-twist frames twist about x; hinge frames turn about z.
    const btMatrix3x3 basis =
        hinge ? btMatrix3x3(second.x, third.x, axis.x, second.y, third.y, axis.y, second.z, third.z, axis.z)
              : btMatrix3x3(axis.x, second.x, third.x, axis.y, second.y, third.y, axis.z, second.z, third.z);
    frame.setBasis(basis);
    const btTransform inA = a->body->getWorldTransform().inverse() * frame;
    std::unique_ptr<btTypedConstraint> c;
    if (auto* h = dynamic_cast<HingeJoint*>(&joint)) {
      std::unique_ptr<btHingeConstraint> hc;
      if (b)
        hc = std::make_unique<btHingeConstraint>(*a->body, *b->body, inA,
                                                 b->body->getWorldTransform().inverse() * frame);
      else
        hc = std::make_unique<btHingeConstraint>(*a->body, inA);
      if (h->useLimits())
        hc->setLimit(glm::radians(h->lowerLimit()), glm::radians(h->upperLimit()));
      c = std::move(hc);
    } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
      std::unique_ptr<btConeTwistConstraint> cc;
      if (b)
        cc = std::make_unique<btConeTwistConstraint>(*a->body, *b->body, inA,
                                                     b->body->getWorldTransform().inverse() * frame);
      else
        cc = std::make_unique<btConeTwistConstraint>(*a->body, inA);
      // Bullet's first span turns about the frame's z (our swing 2), the second about y.
      cc->setLimit(glm::radians(cone->swingLimit2()), glm::radians(cone->swingLimit1()),
                   glm::radians(cone->twistLimit()));
      c = std::move(cc);
    } else {
      return false;
    }
    j.constraint = std::move(c);
    j.a = a;
    j.b = b;
    a->joints.push_back(&j);
    if (b) b->joints.push_back(&j);
    a->world->addConstraint(j.constraint.get(), !joint.enableCollision());
    j.inWorld = true;
    a->body->activate(true);
    if (b) b->body->activate(true);
    return true;
  }

  void unbuildJoint(PhysicsJointEntry& j) {
    if (!j.constraint) return;
    if (j.inWorld) j.a->world->removeConstraint(j.constraint.get());
    j.inWorld = false;
    for (PhysicsBodyEntry* b : {j.a, j.b})
      if (b) std::erase(b->joints, &j);
    j.constraint.reset();
    j.a = j.b = nullptr;
  }

  void retryPendingJoints() {
    if (pendingJoints.empty()) return;
    auto waiting = std::move(pendingJoints);
    pendingJoints.clear();
    for (auto* j : waiting)
      if (!buildJoint(*j)) pendingJoints.push_back(j);
  }

  // ---- triggers ----

  Collider* colliderOf(const btCollisionObject* obj, int childIndex) const {
    if (obj->getUserIndex() == static_cast<int>(PhysicsObjectKind::StaticCollider))
      return static_cast<PhysicsColliderEntry*>(obj->getUserPointer())->collider;
    auto* b = static_cast<PhysicsBodyEntry*>(obj->getUserPointer());
    if (!b || b->colliders.empty()) return nullptr;
    if (b->compound && childIndex >= 0 && static_cast<size_t>(childIndex) < b->colliders.size())
      return b->colliders[static_cast<size_t>(childIndex)]->collider;
    return b->colliders[0]->collider;
  }

  bool isParkedCollider(Collider* c) const {
    const PhysicsColliderEntry* e = PhysicsAccess::entry(*c);
    return e && e->body && e->body->parked;
  }

  void collectTriggerStarts(std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& starts) {
    std::vector<PairKey>& now = contactsNow;
    now.clear();
    forEachSpace([&](PhysicsSpace& space) { collectTriggerContacts(space.dispatcher, now); });
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    auto old = touching.begin();
    for (const PairKey& k : now) {
      while (old != touching.end() && *old < k) ++old;
      if (old == touching.end() || k < *old) starts.emplace_back(k.a, k.b);
    }
    // Pairs of parked bodies are out of the contact search but still touch.
    stillTouching.clear();
    std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(),
                        std::back_inserter(stillTouching));
    std::erase_if(stillTouching, [&](const PairKey& k) {
      return !isParkedCollider(k.a) && !isParkedCollider(k.b);
    });
    touching.clear();
    std::merge(now.begin(), now.end(), stillTouching.begin(), stillTouching.end(),
               std::back_inserter(touching));
  }

  void collectTriggerContacts(btCollisionDispatcher& d, std::vector<PairKey>& now) {
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = d.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      if (!(o0->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
          !(o1->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
        continue;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() > 0) continue;
        Collider* c0 = colliderOf(o0, p.m_index0);
        Collider* c1 = colliderOf(o1, p.m_index1);
        if (!c0 || !c1 || c0 == c1 || !(c0->isTrigger() || c1->isTrigger())) continue;
        if (c1->serial() < c0->serial()) std::swap(c0, c1);
        now.push_back(PairKey{c0->serial(), c1->serial(), c0, c1});
      }
    }
  }

  void forgetPairs(Collider* c) {
    std::erase_if(touching, [c](const PairKey& k) { return k.a == c || k.b == c; });
  }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return toVec(impl_->dynamics.getGravity()); }

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->forEachSpace([&](PhysicsSpace& s) { s.dynamics.setGravity(toBt(g)); });
  for (auto* list : {&impl_->awake, &impl_->parkedBodies})
    for (auto* b : *list)
      if (b->rb->useGravity()) b->body->setGravity(toBt(g));
}

int PhysicsWorld::solverIterations() const {
  return impl_->dynamics.getSolverInfo().m_numIterations;
}

void PhysicsWorld::setSolverIterations(int iterations) {
  impl_->forEachSpace([&](PhysicsSpace& s) {
    s.dynamics.getSolverInfo().m_numIterations = std::clamp(iterations, 1, 100);
  });
}

void PhysicsWorld::setSeparateLayer(int layer) {
  Impl& m = *impl_;
  if (!m.separate.empty() || layer < 0 || layer > 31) return;
  btSetCustomEnterProfileZoneFunc(&noProfileZone);
  btSetCustomLeaveProfileZoneFunc(&noProfileLeave);
  m.separateLayer = layer;
  const btVector3 g = m.dynamics.getGravity();
  const int iterations = m.dynamics.getSolverInfo().m_numIterations;
  for (size_t i = 0; i < kSeparateSpaces; ++i) {
    m.separate.push_back(std::make_unique<PhysicsSpace>(separateSpaceInfo(), m.layerFilter));
    m.separate.back()->dynamics.setGravity(g);
    m.separate.back()->dynamics.getSolverInfo().m_numIterations = iterations;
  }
  for (auto* e : m.statics) m.addStaticCopies(*e);
  // Bodies already simulated move to their worlds (with their joints).
  const auto bodies = m.awake;
  for (auto* b : bodies)
    if (&m.spaceFor(*b) != &m.main) m.reinsert(*b);
}

void PhysicsWorld::sceneBuilt(World& world) {
  impl_->adopted = true;
  for (Collider* c : world.findObjectsOfType<Collider>())
    if (c->isActiveAndEnabled()) PhysicsAccess::addCollider(*this, *c);
  for (Rigidbody* rb : world.findObjectsOfType<Rigidbody>())
    if (rb->isActiveAndEnabled()) PhysicsAccess::addBody(*this, *rb);
  for (Joint* j : world.findObjectsOfType<Joint>())
    if (j->isActiveAndEnabled()) PhysicsAccess::addJoint(*this, *j);
}

void PhysicsWorld::fixedStep(World& world, double dt) {
  Impl& m = *impl_;
  if (!m.adopted) sceneBuilt(world);
  const float step = static_cast<float>(dt);
  if (step != m.dt) {
    m.dt = step;
    for (auto* list : {&m.awake, &m.parkedBodies})
      for (auto* b : *list)
        b->body->setDamping(dampingFor(b->rb->drag(), step), dampingFor(b->rb->angularDrag(), step));
  }
  WorkerPool* pool = world.service<WorkerPool>();
  if (m.main.dynamics.getNonStaticRigidBodies().size() == 0) m.mainBodies = {};
  const bool placedOnly = m.stageStatics(pool);
  if (placedOnly && m.separateFirst()) {
    // Nothing of the main world's share of the sync reaches the separate worlds: they start
    // stepping (on workers, or here and now without them) while the main world is brought up
    // to date and stepped. Each world sees the same operations in the same order as below.
    m.commitStatics(Impl::kApartPart);
    m.syncBodies(false);
    m.checkParkedTransforms();
    m.wakeParkedTouchedByAwake();
    // Jobs take the worlds in turn, so that a late worker leaves none waiting.
    m.nextSpace.store(0);
    auto run = [&m, step] {
      for (size_t i; (i = m.nextSpace.fetch_add(1)) < m.separate.size();)
        m.separate[i]->dynamics.stepSimulation(step, 0);
    };
    const size_t jobs =
        pool ? std::min(kSteppingJobs, static_cast<size_t>(std::max(pool->threads() - 1, 0))) : 0;
    for (size_t j = 0; j < jobs; ++j) m.stepping.push_back(pool->launch(run));
    if (jobs == 0) run();
    m.commitStatics(Impl::kMainPart);
    m.syncBodies(true);
    m.main.dynamics.stepSimulation(step, 0);
    for (auto& job : m.stepping) job->wait();
    m.stepping.clear();
  } else {
    m.commitStatics(Impl::kBothParts);
    for (size_t i = 0; i < m.awake.size(); ++i) m.syncBody(*m.awake[i]);
    m.checkParkedTransforms();
    m.wakeParkedTouchedByAwake();

    // The worlds share nothing; each steps on its own thread when the world has a pool.
    const size_t spaces = 1 + m.separate.size();
    auto stepSpace = [&](size_t i) {
      (i == 0 ? m.main : *m.separate[i - 1]).dynamics.stepSimulation(step, 0);
    };
    if (pool && spaces > 1)
      pool->parallelFor(spaces, stepSpace);
    else
      for (size_t i = 0; i < spaces; ++i) stepSpace(i);
  }

  // Parents before children: writing a parent moves its children's world poses.
  // Both passes wait mostly on memory (bodies, components and transforms lie apart): what the
  // next few bodies read is asked for ahead.
  auto& moved = m.movedBodies;
  moved.clear();
  for (size_t i = 0; i < m.awake.size(); ++i) {
    if (i + kPrefetchAhead < m.awake.size()) {
      const PhysicsBodyEntry* next = m.awake[i + kPrefetchAhead];
      __builtin_prefetch(next->rb);
      __builtin_prefetch(next->body.get());
      __builtin_prefetch(next->transform);
    }
    PhysicsBodyEntry* b = m.awake[i];
    if (!b->rb->isKinematic() && b->body->isActive()) moved.emplace_back(depthOf(b->transform), b);
  }
  std::sort(moved.begin(), moved.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t i = 0; i < moved.size(); ++i) {
    if (i + kPrefetchAhead < moved.size()) {
      const PhysicsBodyEntry* next = moved[i + kPrefetchAhead].second;
      __builtin_prefetch(&next->body->getWorldTransform());
      __builtin_prefetch(next->transform, 1);
    }
    PhysicsBodyEntry* b = moved[i].second;
    const btTransform& pose = b->body->getWorldTransform();
    b->transform->setPositionAndRotation(toVec(pose.getOrigin()), toQuat(pose.getRotation()));
  }
  for (auto& [depth, b] : moved) b->seenVersion = b->transform->version();

  // Listeners may add and remove colliders while they hear; the list is theirs meanwhile.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> starts = std::move(m.triggerStarts);
  starts.clear();
  m.collectTriggerStarts(starts);
  m.parkSleepingGroups();

  for (auto& [ra, rb] : starts) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = (side == 0 ? ra : rb).get();
      Collider* other = (side == 0 ? rb : ra).get();
      if (!self || !other || !PhysicsAccess::entry(*self) || !PhysicsAccess::entry(*other)) break;
      std::vector<Behaviour*> listeners;
      for (auto& c : self->gameObject().components())
        if (c && c->isBehaviour() && c->isActiveAndEnabled())
          listeners.push_back(static_cast<Behaviour*>(c.get()));
      for (Behaviour* l : listeners)
        if (l->isActiveAndEnabled()) l->onTriggerEnter(*other);
    }
  }
  starts.clear();
  m.triggerStarts = std::move(starts);
}

namespace {

struct RayCollector : btCollisionWorld::RayResultCallback {
  struct Hit {
    float fraction;
    btVector3 normal;
    Collider* collider;
  };
  RayCollector(const PhysicsWorld::Impl& impl, bool all, uint32_t mask, bool triggers)
      : impl_(impl), all_(all), mask_(mask), triggers_(triggers) {}

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1
                          ? r.m_localShapeInfo->m_triangleIndex
                          : -1;
    Collider* c = impl_.colliderOf(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    const int layer = c->layer();
    if (layer < 0 || layer > 31 || !(mask_ & (1u << layer))) return m_closestHitFraction;
    if (!triggers_ && c->isTrigger()) return m_closestHitFraction;
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_collisionObject->getWorldTransform().getBasis() *
                                                      r.m_hitNormalLocal;
    m_collisionObject = r.m_collisionObject;
    if (all_) {
      hits.push_back({r.m_hitFraction, normal, c});
      return m_closestHitFraction;
    }
    if (hits.empty())
      hits.push_back({r.m_hitFraction, normal, c});
    else if (r.m_hitFraction < hits[0].fraction)
      hits[0] = {r.m_hitFraction, normal, c};
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (skipStatics && (proxy->m_collisionFilterGroup & btBroadphaseProxy::StaticFilter))
      return false;
    return RayResultCallback::needsCollision(proxy);
  }

  std::vector<Hit> hits;
  bool skipStatics = false;

 private:
  const PhysicsWorld::Impl& impl_;
  bool all_;
  uint32_t mask_;
  bool triggers_;
};

/// The part [t0, t1] of the ray inside `lo..hi`; false when the ray misses the box.
bool clipToBox(const Ray& ray, const btVector3& lo, const btVector3& hi, float& t0, float& t1) {
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.origin[axis];
    const float d = ray.direction[axis];
    if (std::abs(d) < 1e-12f) {
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float a = (lo[axis] - o) / d;
    float b = (hi[axis] - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

static std::vector<RaycastHit> rayQuery(PhysicsWorld::Impl& m, Ray ray, float maxDistance,
                                 uint32_t layerMask, TriggerHits triggers, bool all) {
  std::vector<RaycastHit> out;
  if (!isFinite(ray.origin) || !isFinite(ray.direction) || glm::length(ray.direction) < 1e-12f ||
      !(maxDistance >= 0))
    return out;
  ray.direction = glm::normalize(ray.direction);
  // Transforms may have moved since the last step; rays see where objects are now.
  m.bodiesInFixedSet = m.anyBodyInFixedSet();
  for (size_t i = 0; i < m.statics.size(); ++i) m.syncStatic(*m.statics[i]);
  for (size_t i = 0; i < m.awake.size(); ++i) m.syncBody(*m.awake[i]);

  // Unlimited rays are clipped to the bounds of everything there is, which keeps Bullet's
  // single-precision ray tests exact near the origin.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  bool any = false;
  std::vector<const btCollisionWorld*> worlds{&m.dynamics, &m.parked};
  for (auto& s : m.separate) worlds.push_back(&s->dynamics);
  for (const btCollisionWorld* w : worlds) {
    if (w->getNumCollisionObjects() == 0) continue;
    btVector3 wlo, whi;
    w->getBroadphase()->getBroadphaseAabb(wlo, whi);
    lo.setMin(wlo);
    hi.setMax(whi);
    any = true;
  }
  if (!any) return out;
  const btVector3 margin(kRayClipMargin, kRayClipMargin, kRayClipMargin);
  float t0 = 0, t1 = maxDistance;
  if (!clipToBox(ray, lo - margin, hi + margin, t0, t1)) return out;
  const btVector3 from = toBt(ray.at(t0)), to = toBt(ray.at(t1));
  RayCollector collector(m, all, layerMask, triggers == TriggerHits::Include);
  m.dynamics.rayTest(from, to, collector);
  if (!m.parkedBodies.empty()) m.parked.rayTest(from, to, collector);
  // The statics in the separate worlds are copies of the main world's: only bodies there.
  collector.skipStatics = true;
  for (auto& s : m.separate)
    if (s->dynamics.getNonStaticRigidBodies().size() > 0) s->dynamics.rayTest(from, to, collector);

  for (auto& h : collector.hits) {
    const float distance = t0 + h.fraction * (t1 - t0);
    if (distance > maxDistance) continue;
    RaycastHit hit;
    hit.distance = distance;
    hit.point = ray.at(distance);
    hit.normal = glm::normalize(toVec(h.normal));
    hit.collider = h.collider;
    hit.gameObject = &h.collider->gameObject();
    const PhysicsColliderEntry* e = PhysicsAccess::entry(*h.collider);
    hit.rigidbody = e && e->body ? e->body->rb : nullptr;
    out.push_back(hit);
  }
  std::sort(out.begin(), out.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  // One hit per collider: a mesh reports every triangle it crosses.
  std::vector<RaycastHit> unique;
  for (auto& h : out)
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const RaycastHit& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Ray& ray, float maxDistance,
                                                uint32_t layerMask, TriggerHits triggers) const {
  auto hits = rayQuery(*impl_, ray, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance,
                                                 uint32_t layerMask, TriggerHits triggers) const {
  return rayQuery(*impl_, ray, maxDistance, layerMask, triggers, true);
}

PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats s;
  s.bodies = impl_->awake.size() + impl_->parkedBodies.size();
  for (auto* b : impl_->awake) {
    s.colliders += b->colliders.size();
    if (b->body->isActive()) ++s.awakeBodies;
  }
  for (auto* b : impl_->parkedBodies) s.colliders += b->colliders.size();
  s.colliders += impl_->statics.size();
  s.joints = impl_->joints.size();
  return s;
}

std::optional<RaycastHit> raycast(World& world, const Ray& ray, float maxDistance,
                                  uint32_t layerMask, TriggerHits triggers) {
  auto* p = world.system<PhysicsWorld>();
  return p ? p->raycast(ray, maxDistance, layerMask, triggers) : std::nullopt;
}

Vec3 pointBelow(World& world, const Vec3& origin, float maxDistance) {
  auto hit = raycast(world, Ray{origin, Vec3(0, -1, 0)}, maxDistance);
  return hit ? hit->point : Vec3(0);
}

Vec3 groundPoint(World& world, float x, float z, float fromHeight) {
  return pointBelow(world, Vec3(x, fromHeight, z));
}

// ---------------------------------------------------------------------------------------------
// Registration, called by the components.

PhysicsWorld* PhysicsAccess::systemOf(Component& c) { return c.world().system<PhysicsWorld>(); }

void PhysicsAccess::addCollider(PhysicsWorld& p, Collider& c) {
  if (c.entry_) return;
  PhysicsWorld::Impl& m = p.impl();
  auto* e = new PhysicsColliderEntry;
  e->collider = &c;
  e->transform = &c.gameObject().transform();
  c.entry_ = e;
  c.physics_ = &p;
  Rigidbody* rb = c.gameObject().getComponent<Rigidbody>();
  PhysicsBodyEntry* body = rb ? rb->entry_ : nullptr;
  if (body && !isConcave(c)) {
    buildShape(*e, absScale(*e->transform));
    e->body = body;
    body->colliders.push_back(e);
    m.reinsert(*body);
  } else {
    buildShape(*e, absScale(*e->transform));
    m.addStatic(*e);
  }
}

void PhysicsAccess::removeCollider(PhysicsWorld& p, Collider& c) {
  PhysicsColliderEntry* e = c.entry_;
  if (!e) return;
  PhysicsWorld::Impl& m = p.impl();
  m.forgetPairs(&c);
  if (e->body) {
    PhysicsBodyEntry* body = e->body;
    const size_t removed = std::erase(body->colliders, e);
    BS_ASSERT(removed == 1, "removing a collider its body does not hold");
    m.reinsert(*body);
  } else {
    m.removeStatic(*e);
  }
  delete e;
  unbind(c);
}

void PhysicsAccess::colliderChanged(Collider& c) {
  PhysicsColliderEntry* e = c.entry_;
  if (!e) return;
  PhysicsWorld::Impl& m = c.physics_->impl();
  if (e->body) {
    // Back into the simulation first: parked, the body still points at the shape replaced here.
    m.unparkGroup(*e->body);
    buildShape(*e, absScale(*e->transform));
    m.reinsert(*e->body);
  } else {
    // Rebuilding through the version check keeps a single path for shape and pose updates.
    m.removeStatic(*e);
    buildShape(*e, absScale(*e->transform));
    m.addStatic(*e);
  }
}

void PhysicsAccess::addBody(PhysicsWorld& p, Rigidbody& rb) {
  if (rb.entry_) return;
  PhysicsWorld::Impl& m = p.impl();
  auto* b = new PhysicsBodyEntry;
  b->rb = &rb;
  b->transform = &rb.gameObject().transform();
  rb.entry_ = b;
  rb.physics_ = &p;
  // Colliders registered as static on this object become the body's shapes.
  for (Collider* c : rb.gameObject().getComponents<Collider>()) {
    PhysicsColliderEntry* e = c->entry_;
    if (!e || e->body || isConcave(*c)) continue;
    m.removeStatic(*e);
    e->body = b;
    b->colliders.push_back(e);
  }
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr);
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserIndex(static_cast<int>(PhysicsObjectKind::Body));
  b->body->setUserPointer(b);
  m.configureBody(*b);
  const btTransform pose = poseOf(*b->transform);
  b->body->setWorldTransform(pose);
  b->body->setInterpolationWorldTransform(pose);
  b->seenVersion = b->transform->version();
  if (!rb.isKinematic()) {
    b->body->setLinearVelocity(toBt(rb.velocity_));
    b->body->setAngularVelocity(toBt(rb.angularVelocity_));
    b->body->applyCentralForce(toBt(rb.pendingForce_));
    b->body->applyTorque(toBt(rb.pendingTorque_));
  }
  rb.pendingForce_ = rb.pendingTorque_ = Vec3(0);
  m.insertBody(*b);
  pushIndexed(m.awake, b);
  m.retryPendingJoints();
}

void PhysicsAccess::removeBody(PhysicsWorld& p, Rigidbody& rb) {
  PhysicsBodyEntry* b = rb.entry_;
  if (!b) return;
  PhysicsWorld::Impl& m = p.impl();
  // The body's state stays with the component for when it comes back.
  rb.velocity_ = toVec(b->body->getLinearVelocity());
  rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
  auto joints = b->joints;
  for (auto* j : joints) {
    m.unbuildJoint(*j);
    m.pendingJoints.push_back(j);
  }
  if (b->parked) {
    m.parked.removeCollisionObject(b->body.get());
    b->transform->watchChanges(nullptr);
    m.unlistParked(*b);
  } else {
    b->world->removeRigidBody(b->body.get());
    swapRemove(m.awake, b);
  }
  for (auto* e : b->colliders) {
    m.forgetPairs(e->collider);
    e->body = nullptr;
    m.addStatic(*e);
  }
  delete b;
  unbind(rb);
}

void PhysicsAccess::bodyChanged(Rigidbody& rb) {
  if (rb.entry_) rb.physics_->impl().reinsert(*rb.entry_);
}

void PhysicsAccess::wake(Rigidbody& rb) {
  PhysicsBodyEntry* b = rb.entry_;
  if (!b) return;
  b->rb->physics_->impl().unparkGroup(*b);
  if (!rb.isKinematic()) b->body->activate(true);
}

bool PhysicsAccess::sleeping(const Rigidbody& rb) {
  const PhysicsBodyEntry* b = rb.entry_;
  if (!b) return false;
  return b->parked || b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsAccess::sleep(Rigidbody& rb) {
  PhysicsBodyEntry* b = rb.entry_;
  if (!b || rb.isKinematic() || b->parked) return;
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->forceActivationState(ISLAND_SLEEPING);
}

btRigidBody* PhysicsAccess::bulletBody(const Rigidbody& rb) {
  return rb.entry_ ? rb.entry_->body.get() : nullptr;
}

void PhysicsAccess::addJoint(PhysicsWorld& p, Joint& j) {
  if (j.entry_) return;
  PhysicsWorld::Impl& m = p.impl();
  auto* e = new PhysicsJointEntry;
  e->joint = &j;
  j.entry_ = e;
  j.physics_ = &p;
  m.joints.push_back(e);
  if (!m.buildJoint(*e)) m.pendingJoints.push_back(e);
}

void PhysicsAccess::removeJoint(PhysicsWorld& p, Joint& j) {
  PhysicsJointEntry* e = j.entry_;
  if (!e) return;
  PhysicsWorld::Impl& m = p.impl();
  m.unbuildJoint(*e);
  std::erase(m.pendingJoints, e);
  std::erase(m.joints, e);
  delete e;
  unbind(j);
}

void PhysicsAccess::jointChanged(Joint& j) {
  PhysicsJointEntry* e = j.entry_;
  if (!e) return;
  PhysicsWorld::Impl& m = j.physics_->impl();
  m.unbuildJoint(*e);
  std::erase(m.pendingJoints, e);
  if (!m.buildJoint(*e)) m.pendingJoints.push_back(e);
}

}  // namespace bs
