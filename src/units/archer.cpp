#include "units/archer.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace bs {

Vec3 Archer::launchForce(float, float) { return Vec3(0); }
void Archer::start() {}
void Archer::update() {}
void Archer::lateUpdate() {}
Routine Archer::shoot() { co_return; }
void Archer::remapRefs(const CloneMap& map) {
  map.remap(arrowSpawner);
  map.remap(animationArrow);
  map.remap(newArrow);
  map.remap(animator);
}
void Archer::describe(nlohmann::json& out) const { out["shooting"] = shooting; }

}  // namespace bs
