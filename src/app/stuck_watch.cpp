/*
 * Measures how long a unit stays within kStill of one spot while its living target is beside it
 * but beyond its stopping distance. Each observe call builds a new table from the old one, so a
 * unit that no longer qualifies loses its start time, while longest_ and who_ keep the record.
 */
#include "app/stuck_watch.h"

#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "units/battle_index.h"
#include "units/unit.h"

namespace bs {

void StuckWatch::observe(World& world) {
  const double now = world.time().time;
  std::unordered_map<uint64_t, Watch> seen;
  for (const char* side : {"Knight", "Enemy"}) {
    for (GameObject* o : world.findObjectsWithTag(side)) {
      const Unit* u = o->getComponent<Unit>();
      const GameObject* target = u && u->isActiveAndEnabled() ? u->currentTarget.get() : nullptr;
      const Unit* victim = target ? target->getComponent<Unit>() : nullptr;
      if (!victim || victim->dead || u->dead) continue;
      const Vec3 at = o->transform().position();
      const float d = targetDistance(at, target->transform().position());
      const float reach = u->defaultStoppingDistance;
      // Next to the target: their bodies (the agents' radii) all but touch.
      const NavMeshAgent* mine = o->getComponent<NavMeshAgent>();
      const NavMeshAgent* theirs = target->getComponent<NavMeshAgent>();
      const float contact = (mine ? mine->radius() : 0) + (theirs ? theirs->radius() : 0) + kNear;
      if (d <= reach || d > contact) continue;
      const ObjectId id = o->handle().id();
      const uint64_t key = (uint64_t(id.generation) << 32) | id.index;
      Watch w{at, now};
      // The anchor stays where the stand-still began, so slow creeping adds up: at 0.1 a frame the
      // clock restarts after about three frames.
      if (auto it = watches_.find(key);
          it != watches_.end() && glm::distance(it->second.anchor, at) < kStill)
        w = it->second;
      seen[key] = w;
      if (now - w.since > longest_) {
        longest_ = now - w.since;
        who_ = o->name() + " beside " + target->name();
      }
    }
  }
  watches_ = std::move(seen);
}

}  // namespace bs
