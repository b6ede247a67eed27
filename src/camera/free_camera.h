#pragma once
// The sandbox's camera: flies with the keys, looks with the mouse (or two fingers), and follows
// the unit the sandbox picked until it falls.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class SandboxController;

/// Moves and turns the rig it sits on in real time, so that it flies as fast in slow motion.
/// "w"/"s" fly along the view, "a"/"d" sideways, "e"/"q" up and down ("left shift" three times
/// faster); the middle mouse button (also the right one during the battle, and wherever there is
/// no sandbox set-up) turns the view; the
/// wheel flies forward. Two fingers turn the view and a pinch flies along it.
class FreeCamera : public Behaviour {
  BS_COMPONENT(FreeCamera)
  BS_HANDLES(sandbox)

 public:
  /// World units a second of the movement keys.
  float moveSpeed = 18;
  /// Degrees per unit of the mouse axes ("Mouse X" reads a tenth of the pixels moved).
  float lookSensitivity = 2.5f;
  /// Degrees per pixel of a two-finger swipe.
  float touchSensitivity = 0.2f;
  /// World units per unit of the scroll axis (a notch is 0.1).
  float scrollSpeed = 40;
  /// The pitch stays within this many degrees of the horizon.
  float pitchLimit = 85;
  /// Where a followed unit is seen from: this far behind it and this high above it.
  float followDistance = 9;
  float followHeight = 5;
  /// Current yaw and pitch, degrees.
  float yaw = 0;
  float pitch = 0;
  /// The scene's sandbox, whose followed unit the camera follows.
  Ref<SandboxController> sandbox;

  void start() override;
  void lateUpdate() override;
  /// Turns by `dx`, `dy` degrees (yaw free, pitch clamped, no roll).
  void look(float dx, float dy);

  void describe(nlohmann::json& out) const override;

 private:
  float previousPinch_ = 0;
};

}  // namespace bs
