#pragma once
// The back keys (Backspace, Escape) of the ad manager's per-frame step.

namespace bs {

class World;

/// Whether Backspace or Escape went down in this frame.
bool backKeyWentDown(World& world);

}  // namespace bs
