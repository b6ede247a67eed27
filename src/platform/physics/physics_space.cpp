// The Bullet worlds the physics system steps: the island solver, the statics' bounds left to
// the system, and the main world's narrowphase.
#include <algorithm>

#include "platform/physics/internal/physics_impl.h"

namespace bs {

namespace {

// Constraint solver passes per step (Bullet's default): holds the ragdolls' joints.
constexpr int kSolverIterations = 10;

int islandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : c->getRigidBodyB().getIslandTag();
}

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

}  // namespace

void IslandSolver::processIsland(btCollisionObject** islandBodies, int numBodies,
                                 btPersistentManifold** islandManifolds, int numManifolds,
                                 int islandId) {
  if (islandId < 0) {
    solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, sorted, count, *info,
                       nullptr, dispatcher);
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

void IslandSolver::flush() {
  solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                     manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(),
                     constraints.size() ? &constraints[0] : nullptr, constraints.size(), *info,
                     nullptr, dispatcher);
  bodies.resize(0);
  manifolds.resize(0);
  constraints.resize(0);
}

void DynamicsWorld::updateAabbs() {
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

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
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

PhysicsSpace::PhysicsSpace(const btDefaultCollisionConstructionInfo& info, LayerFilter& filter,
                           bool holdsStatics)
    : config(info) {
  dynamics.bodiesOnly = holdsStatics;
  dynamics.setGravity(btVector3(0, -9.81f, 0));
  dynamics.setForceUpdateAllAabbs(false);
  dynamics.getSolverInfo().m_numIterations = kSolverIterations;
  dynamics.getPairCache()->setOverlapFilterCallback(&filter);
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

}  // namespace bs
