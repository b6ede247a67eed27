#pragma once
// The box of the scene inside which units without a target wander.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

/// A box in world coordinates that bounds the wandering of units.
class WalkArea : public Component {
  BS_COMPONENT(WalkArea)

 public:
  /// Centre of the box, world coordinates.
  Vec3 center{0};
  /// Extent of the box along x, y and z.
  Vec3 area{0};

  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
