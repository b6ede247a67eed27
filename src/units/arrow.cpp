/*
 * Gives a flying arrow its side and time limit at set-up, then decides on each trigger contact
 * whether it sticks, vanishes or flies on.
 */
#include "units/arrow.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "units/battle_effects.h"

namespace bs {

void Arrow::start() {
  // An owner already gone keeps the side its archer gave the arrow at the shot.
  if (const GameObject* owner = arrowOwner.get()) archerTag = owner->tag();
  world().destroy(gameObject(), kLifetime);
}

void Arrow::onTriggerEnter(Collider& other) {
  GameObject& hit = other.gameObject();
  const bool unit = hit.compareTag("Enemy") || hit.compareTag("Knight");
  // A unit of the arrow's own side falls through to the ground test and fails it, so the arrow
  // passes its allies.
  if (unit && hit.tag() != archerTag) {
    if (Rigidbody* body = gameObject().getComponent<Rigidbody>()) {
      // Motion is stopped before the arrow is attached, so it rests on the unit it hit.
      body->setVelocity(Vec3(0));
      body->setKinematic(true);
    }
    gameObject().transform().setParent(&hit.transform(), true);
    BattleEffects::of(world()).spawn(world(), hitEffect, gameObject().transform().position());
    return;
  }
  if (hit.compareTag("Battle ground")) world().destroy(gameObject());
}

void Arrow::describe(nlohmann::json& out) const { out["archerTag"] = archerTag; }

}  // namespace bs
