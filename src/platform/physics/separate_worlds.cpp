// Separate worlds: bodies of the separate layer (ragdolls) are simulated in worlds of their
// own, shared out by object tree, which step side by side with the main world on the workers.
#include <algorithm>
#include <numeric>

#include "platform/core/phase_clock.h"
#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

// Worlds that the separate layer's bodies are shared out over. Fixed, so that a body's world
// (and with it every result) does not depend on the number of threads.
constexpr size_t kSeparateSpaces = 8;
// Jobs that step the separate worlds beside the main world's share of the step.
constexpr size_t kSteppingJobs = kSeparateSpaces;

const PhaseId kSeparateWorldPhase("physics: one separate world");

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

}  // namespace

void PhysicsWorld::Impl::addStaticCopies(PhysicsColliderEntry& e) {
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

void PhysicsWorld::Impl::removeStaticCopies(PhysicsColliderEntry& e) {
  for (size_t i = 0; i < e.copies.size(); ++i)
    separate[i]->dynamics.removeCollisionObject(e.copies[i].get());
  e.copies.clear();
}

PhysicsSpace& PhysicsWorld::Impl::spaceFor(const PhysicsBodyEntry& b) {
  if (separate.empty() || b.layers != (1u << separateLayer)) return main;
  const Transform* root = b.transform;
  while (root->parent()) root = root->parent();
  return *separate[mix(root->gameObject().serial()) % separate.size()];
}

bool PhysicsWorld::Impl::separateFirst() const {
  return !separate.empty() && parkedFromMain == 0 && !parkedMayMeet(mainBodies);
}

void PhysicsWorld::Impl::startSeparateSteps(WorkerPool* pool, float step) {
  // The worlds are taken in turn, the biggest first: the last to start is a small one, so no
  // thread is left stepping a big world while the others wait. Each world steps alone, so the
  // order changes nothing in its results.
  spaceOrder.resize(separate.size());
  std::iota(spaceOrder.begin(), spaceOrder.end(), size_t{0});
  auto load = [this](size_t i) {
    const btDiscreteDynamicsWorld& d = separate[i]->dynamics;
    return d.getNonStaticRigidBodies().size() + static_cast<size_t>(d.getNumConstraints());
  };
  std::stable_sort(spaceOrder.begin(), spaceOrder.end(),
                   [&](size_t a, size_t b) { return load(a) > load(b); });
  separateDt = step;
  nextSpace.store(0);
  const size_t jobs =
      pool ? std::min(kSteppingJobs, static_cast<size_t>(std::max(pool->threads() - 1, 0))) : 0;
  if (jobs == 0) {
    stepUntakenSeparateWorlds();
    return;
  }
  std::vector<std::function<void()>> steps(jobs, [this] { stepUntakenSeparateWorlds(); });
  stepping = pool->launchAll(std::move(steps));
}

void PhysicsWorld::Impl::stepUntakenSeparateWorlds() {
  for (size_t i; (i = nextSpace.fetch_add(1)) < separate.size();) {
    PhaseSpan span(kSeparateWorldPhase);
    separate[spaceOrder[i]]->dynamics.stepSimulation(separateDt, 0);
  }
}

void PhysicsWorld::Impl::finishSeparateSteps() {
  // Workers busy with other steps (the crowd's) may not have come to these jobs yet.
  stepUntakenSeparateWorlds();
  for (auto& job : stepping) job->wait();
  stepping.clear();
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

}  // namespace bs
