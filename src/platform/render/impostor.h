#pragma once
// Far figures drawn as pictures: one camera-facing quad a figure instead of its many parts.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

class GameObject;

/// Marks an object whose mesh parts below it make one figure (a troop). Far from the camera
/// the renderer draws the figure as a picture of it instead of its parts: one quad facing the
/// camera, showing the figure from the nearest of kAngles directions around it, in its current
/// pose. Figures of one `look` share their pictures, taken from the first one drawn far away.
/// A figure any of whose parts is see-through or has a material of its own is always drawn as
/// parts.
class Impostor final : public Component {
  BS_COMPONENT(Impostor)

 public:
  /// Pictures per figure: kPoses poses, each seen from kAngles directions.
  static constexpr int kPoses = 8;
  static constexpr int kAngles = 8;
  /// Beyond this distance (metres, times the figure's scale) figures are drawn as pictures.
  static constexpr float kDistance = 45.0f;

  /// The local matrix `part` (an object under `figure`) has in pose `pose`; nothing keeps the
  /// one it has now.
  using PoseFn = std::optional<Mat4> (*)(const GameObject& figure, const GameObject& part,
                                         int pose);

  /// Figures that look the same (one troop of one side).
  std::string look;
  /// The pose shown now, 0 to kPoses - 1.
  int pose = 0;
  /// How the parts stand in each pose; none: every pose shows the figure as it stands.
  PoseFn poseOf = nullptr;
  /// The renderer's: whether the figure may be drawn as a picture (-1 not looked at yet).
  int8_t pictured = -1;
  /// The renderer's: the last frame showed the picture (or nothing): its parts' poses are not
  /// seen, so they need not be set until it comes near.
  bool far = false;
};

}  // namespace bs
