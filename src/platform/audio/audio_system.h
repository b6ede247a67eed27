#pragma once
// The audio step: hands the frame's real time to the backend.
#include "platform/core/system.h"

namespace bs {

/// Updates the world's audio backend once a frame.
class AudioSystem : public System {
 public:
  void update(World& world) override;
};

}  // namespace bs
