/*
 * Reports the wander box as two arrays ordered x, y, z.
 */
#include "units/walk_area.h"

#include <nlohmann/json.hpp>

namespace bs {

void WalkArea::describe(nlohmann::json& out) const {
  out["center"] = {center.x, center.y, center.z};
  out["area"] = {area.x, area.y, area.z};
}

}  // namespace bs
