/*
 * Caps effect copies per template by keeping the game time at which each copy is expected to end,
 * dropping passed times before every count instead of watching the objects.
 */
#include "units/battle_effects.h"

#include "platform/core/world.h"
#include "units/delete_particles.h"

namespace bs {

BattleEffects& BattleEffects::of(World& world) { return world.serviceOrCreate<BattleEffects>(); }

BattleEffects::Track* BattleEffects::track(World& world, const GameObject& effect) {
  Track& t = tracks_[effect.id()];
  if (t.name.empty()) t.name = effect.name();
  // Checking only the front is enough while a template's lifetime stays the same, since end times
  // are then added in rising order.
  const double now = world.time().time;
  while (!t.ends.empty() && t.ends.front() <= now) t.ends.pop_front();
  return &t;
}

size_t BattleEffects::live(World& world, const Handle& effect) {
  const GameObject* tpl = effect.get();
  return tpl ? track(world, *tpl)->ends.size() : 0;
}

GameObject* BattleEffects::spawn(World& world, const Handle& effect, Vec3 position, Quat rotation) {
  const GameObject* tpl = effect.get();
  if (!tpl) return nullptr;
  Track& t = *track(world, *tpl);
  // With 40 end times left the next copy is refused, and a limit of 0 refuses even the first.
  if (t.ends.size() >= mostLive) {
    ++skipped;
    return nullptr;
  }
  // A template that never removes its copies counts each one for a second.
  const DeleteParticles* removal = tpl->getComponent<DeleteParticles>();
  t.ends.push_back(world.time().time + (removal ? removal->lifetime : 1.0f));
  ++t.made;
  return &world.instantiate(*tpl, position, rotation);
}

std::map<std::string, uint64_t> BattleEffects::made() const {
  std::map<std::string, uint64_t> out;
  // Templates that share a name are added together: 3 and 5 copies give 8.
  for (const auto& entry : tracks_) out[entry.second.name] += entry.second.made;
  return out;
}

}  // namespace bs
