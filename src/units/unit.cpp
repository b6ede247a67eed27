#include "units/unit.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "units/walk_area.h"

namespace bs {

void Unit::start() {}
void Unit::fixedUpdate() {}
Handle Unit::findCurrentTarget() { return {}; }
bool Unit::canAttack(const Handle&) const { return false; }
void Unit::walkRandomly() {}
Vec3 Unit::getRandomPosition(const WalkArea&) { return Vec3(0); }
Routine Unit::die() { co_return; }
bool Unit::attacking() const { return false; }
void Unit::setAttacking(bool) {}
void Unit::switchClip(const AudioClipPtr&) {}
void Unit::remapRefs(const CloneMap& map) {
  map.remap(currentTarget);
  map.remap(agent);
  map.remap(health);
  map.remap(healthbar);
  map.remap(animator);
  map.remap(source);
  map.remap(dustEffect);
}
void Unit::describe(nlohmann::json& out) const { out["lives"] = lives; }

}  // namespace bs
