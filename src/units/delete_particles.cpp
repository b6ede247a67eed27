/*
 * Asks the world to destroy the component's own object after a delay of `lifetime`.
 */
#include "units/delete_particles.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace bs {

void DeleteParticles::start() { world().destroy(gameObject(), lifetime); }

void DeleteParticles::describe(nlohmann::json& out) const { out["lifetime"] = lifetime; }

}  // namespace bs
