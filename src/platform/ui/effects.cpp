/*
 * Writes a shadow's settings to JSON; an outline shares the code, and its runtime type only picks
 * a different key.
 */
#include "platform/ui/effects.h"

#include <nlohmann/json.hpp>

namespace bs {

void Shadow::describe(nlohmann::json& out) const {
  const bool outline = dynamic_cast<const Outline*>(this) != nullptr;
  out[outline ? "outline" : "shadow"] = {
      {"enabled", enabled()},
      {"effectColor", {effectColor.r, effectColor.g, effectColor.b, effectColor.a}},
      {"effectDistance", {effectDistance.x, effectDistance.y}},
  };
}

}  // namespace bs
