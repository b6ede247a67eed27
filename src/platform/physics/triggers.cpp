// Triggers: the pairs with a trigger collider that began touching in a step, found in every
// world's contacts and told to the colliders' behaviours in creation order.
#include <algorithm>
#include <iterator>

#include "platform/physics/internal/physics_impl.h"

namespace bs {

// Static copies in separate worlds carry the same user index and pointer as the original, so a hit
// on one resolves to the same collider. Anything else is taken as a body entry; a null entry or
// one without colliders gives nullptr.
Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* obj, int childIndex) const {
  if (obj->getUserIndex() == static_cast<int>(PhysicsObjectKind::StaticCollider))
    return static_cast<PhysicsColliderEntry*>(obj->getUserPointer())->collider;
  auto* b = static_cast<PhysicsBodyEntry*>(obj->getUserPointer());
  if (!b || b->colliders.empty()) return nullptr;
  // The contact's child index picks the collider only in a compound; an index out of range falls
  // back to the first collider.
  if (b->compound && childIndex >= 0 && static_cast<size_t>(childIndex) < b->colliders.size())
    return b->colliders[static_cast<size_t>(childIndex)]->collider;
  return b->colliders[0]->collider;
}

bool PhysicsWorld::Impl::isParkedCollider(Collider* c) const {
  const PhysicsColliderEntry* e = PhysicsAccess::entry(*c);
  return e && e->body && e->body->parked;
}

void PhysicsWorld::Impl::collectTriggerStarts(
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& starts) {
  std::vector<PairKey>& now = contactsNow;
  now.clear();
  forEachSpace([&](PhysicsSpace& space) { collectTriggerContacts(space.dispatcher, now); });
  // One pair can bring several contact points; sorting makes duplicates adjacent for unique and
  // allows the single forward walk below.
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  auto old = touching.begin();
  for (const PairKey& k : now) {
    while (old != touching.end() && *old < k) ++old;
    // Both lists are sorted, so old never steps back. With touching (1,2),(3,4) and now
    // (3,4),(5,6), only (5,6) starts.
    if (old == touching.end() || k < *old) starts.emplace_back(k.a, k.b);
  }
  // Pairs of parked bodies are out of the contact search but still touch.
  stillTouching.clear();
  std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(),
                      std::back_inserter(stillTouching));
  // One parked side is enough to keep a pair, so waking the body does not report the same touch
  // again.
  std::erase_if(stillTouching,
                [&](const PairKey& k) { return !isParkedCollider(k.a) && !isParkedCollider(k.b); });
  touching.clear();
  // The inputs are sorted and disjoint, which keeps touching sorted and free of duplicates for the
  // next step's walk.
  std::merge(now.begin(), now.end(), stillTouching.begin(), stillTouching.end(),
             std::back_inserter(touching));
}

void PhysicsWorld::Impl::collectTriggerContacts(btCollisionDispatcher& d,
                                                std::vector<PairKey>& now) {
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
      // Manifolds also hold points still slightly apart; only a distance of zero or less counts as
      // touching.
      if (p.getDistance() > 0) continue;
      Collider* c0 = colliderOf(o0, p.m_index0);
      Collider* c1 = colliderOf(o1, p.m_index1);
      if (!c0 || !c1 || c0 == c1 || !(c0->isTrigger() || c1->isTrigger())) continue;
      // Lower serial first, so a pair met as (7,3) and as (3,7) gives one key.
      if (c1->serial() < c0->serial()) std::swap(c0, c1);
      now.push_back(PairKey{c0->serial(), c1->serial(), c0, c1});
    }
  }
}

// If the collider touches again after this, the pair counts as a new start.
void PhysicsWorld::Impl::forgetPairs(Collider* c) {
  std::erase_if(touching, [c](const PairKey& k) { return k.a == c || k.b == c; });
}

void PhysicsWorld::Impl::notifyTriggerStarts(
    const std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& starts) {
  for (auto& [ra, rb] : starts) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = (side == 0 ? ra : rb).get();
      Collider* other = (side == 0 ? rb : ra).get();
      // Checked anew for each side, since an earlier callback may have destroyed or unregistered
      // either collider.
      if (!self || !other || !PhysicsAccess::entry(*self) || !PhysicsAccess::entry(*other)) break;
      // Gathered before any call, so callbacks that change the components do not disturb that
      // loop.
      std::vector<Behaviour*> listeners;
      for (auto& c : self->gameObject().components())
        if (c && c->isBehaviour() && c->isActiveAndEnabled())
          listeners.push_back(static_cast<Behaviour*>(c.get()));
      // An earlier listener may have disabled this one.
      for (Behaviour* l : listeners)
        if (l->isActiveAndEnabled()) l->onTriggerEnter(*other);
    }
  }
}

}  // namespace bs
