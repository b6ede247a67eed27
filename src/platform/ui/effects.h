#pragma once
// Drop-shadow and outline effects on a UI element's drawing.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

/// A copy of the element drawn offset by effectDistance in effectColor. On or off with
/// setEnabled.
class Shadow : public Component {
  BS_COMPONENT(Shadow)
 public:
  Vec4 effectColor{0, 0, 0, 0.5f};
  /// Offset in canvas units (x right, y up).
  Vec2 effectDistance{1, -1};
  bool useGraphicAlpha = true;
  void describe(nlohmann::json& out) const override;
};

/// Four shadow copies at (+-x, +-y): a border round the element.
class Outline : public Shadow {
  BS_COMPONENT(Outline)
};

}  // namespace bs
