#pragma once
// The render step of the world. Headless it only counts what would be drawn.
#include <cstddef>

#include "platform/core/system.h"

namespace bs {

/// What the last render step saw.
struct RenderStats {
  size_t renderers = 0;
  size_t triangles = 0;
  size_t particles = 0;
  bool hasCamera = false;
};

/// Gathers the visible renderers each frame (draws them once a GL backend is attached).
class RenderSystem : public System {
 public:
  void render(World& world) override;
  const RenderStats& stats() const { return stats_; }

 private:
  RenderStats stats_;
};

}  // namespace bs
