#include "units/arrow.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace bs {

void Arrow::start() {}

void Arrow::onTriggerEnter(Collider&) {}

void Arrow::describe(nlohmann::json& out) const { out["archerTag"] = archerTag; }

}  // namespace bs
