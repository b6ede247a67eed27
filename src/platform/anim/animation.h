#pragma once
// The animation step: advances every active animator once a frame.
#include "platform/core/system.h"

namespace bs {

/// Steps every enabled animator on an active object in the world's animation step, with game
/// delta time (or real delta time for animators with unscaledTime).
class Animation : public System {
 public:
  void animate(World& world) override;
};

}  // namespace bs
