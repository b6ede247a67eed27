// The physics system's step: static colliders and bodies brought to their transforms, the worlds
// stepped, poses written back, sleepers parked and trigger contacts told.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/core/phase_clock.h"
#include "platform/core/world.h"
#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

const PhaseId kStaticsPhase("physics: statics");
const PhaseId kSyncPhase("physics: sync");
const PhaseId kMainWorldPhase("physics: main world");
const PhaseId kSeparateWaitPhase("physics: finishing separate worlds");
const PhaseId kWorldsPhase("physics: worlds side by side");
const PhaseId kWriteBackPhase("physics: write back");
const PhaseId kParkPhase("physics: triggers and parking");

size_t depthOf(const Transform* t) {
  size_t d = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

PhysicsWorld::Impl::Impl() {
  main.dispatcher.setNearCallback(&mainNearCallback);
  parked.setForceUpdateAllAabbs(false);
  parked.getPairCache()->setOverlapFilterCallback(&layerFilter);
}

PhysicsWorld::Impl::~Impl() {
  // Components outlive the system only when the world is torn down out of order; detach them.
  for (auto* j : joints) {
    PhysicsAccess::unbind(*j->joint);
    if (j->inWorld) j->a->world->removeConstraint(j->constraint.get());
  }
  for (auto* list : {&awake, &parkedBodies})
    for (auto* b : *list) {
      for (auto* c : b->colliders) PhysicsAccess::unbind(*c->collider);
      PhysicsAccess::unbind(*b->rb);
      if (b->parked) {
        b->transform->watchChanges(nullptr);
        parked.removeCollisionObject(b->body.get());
      } else {
        b->world->removeRigidBody(b->body.get());
      }
    }
  for (auto* s : statics) {
    PhysicsAccess::unbind(*s->collider);
    removeStaticCopies(*s);
    dynamics.removeCollisionObject(s->object.get());
  }
  // Out of every world now, the entries go: joints, then colliders, then bodies.
  jointPool.clear();
  colliderPool.clear();
  bodyPool.clear();
}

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
        b->body->setDamping(dampingFor(b->rb->drag(), step),
                            dampingFor(b->rb->angularDrag(), step));
  }
  WorkerPool* pool = world.service<WorkerPool>();
  if (m.main.dynamics.getNonStaticRigidBodies().size() == 0) m.mainBodies = {};
  std::optional<PhaseSpan> span(std::in_place, kStaticsPhase);
  const bool placedOnly = m.stageStatics(pool);
  if (placedOnly && m.separateFirst()) {
    // Nothing of the main world's share of the sync reaches the separate worlds: they start
    // stepping (on workers, or here and now without them) while the main world is brought up
    // to date and stepped. Each world sees the same operations in the same order as below.
    m.commitStatics(Impl::kApartPart);
    span.emplace(kSyncPhase);
    m.syncBodies(false);
    m.checkParkedTransforms();
    m.wakeParkedTouchedByAwake();
    m.startSeparateSteps(pool, step);
    m.commitStatics(Impl::kMainPart);
    m.syncBodies(true);
    span.emplace(kMainWorldPhase);
    m.main.dynamics.stepSimulation(step, 0);
    span.emplace(kSeparateWaitPhase);
    m.finishSeparateSteps();
  } else {
    m.commitStatics(Impl::kBothParts);
    span.emplace(kSyncPhase);
    for (size_t i = 0; i < m.awake.size(); ++i) m.syncBody(*m.awake[i]);
    m.checkParkedTransforms();
    m.wakeParkedTouchedByAwake();
    span.emplace(kWorldsPhase);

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
  span.emplace(kWriteBackPhase);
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

  span.emplace(kParkPhase);
  // Listeners may add and remove colliders while they hear; the list is theirs meanwhile.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> starts = std::move(m.triggerStarts);
  starts.clear();
  m.collectTriggerStarts(starts);
  m.parkSleepingGroups();
  Impl::notifyTriggerStarts(starts);
  starts.clear();
  m.triggerStarts = std::move(starts);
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

PhysicsWorld* PhysicsAccess::systemOf(Component& c) { return c.world().system<PhysicsWorld>(); }

}  // namespace bs
