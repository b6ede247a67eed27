#pragma once
// The touch camera: an on-screen joystick slides the camera rig, a two-finger pinch zooms the
// main camera and a one-finger swipe turns the rig about the vertical axis.
#include <nlohmann/json_fwd.hpp>

#include "battle/character_placement.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/pointer.h"

namespace bs {

class CharacterPlacement;
class Image;
class Slider;

/// The joystick on its UI object: pointer down and drag on the base move the knob, pointer up
/// releases it. Its presence in a level scene also puts the battle controller in mobile mode.
class CamJoystick : public TouchJoystickBase, public PointerHandler {
  BS_COMPONENT(CamJoystick)
  BS_HANDLES(background, knob, zoomIndicator, cameraController, characterPlacer)

 public:
  /// Field-of-view bounds a pinch does not push beyond (by more than one step).
  static constexpr float kMaxFieldOfView = 100.0f;
  static constexpr float kMinFieldOfView = 15.0f;

  /// The base; its rectangle is the touch area. Its pivot must be 0 or 1 on each axis.
  Ref<Image> background;
  /// The knob, anchored inside the base.
  Ref<Image> knob;
  /// Rig speed, distance per second at full deflection (the rig moves against it: a negative
  /// value moves the rig the way the knob points).
  float sensitivity = 0;
  /// Field-of-view change per pixel of pinch, before the factor 0.001.
  float zoomSpeed = 0;
  /// Degrees of yaw per pixel of horizontal swipe.
  float rotateSpeed = 0;
  /// Shown while pinching; its value is the field of view.
  Ref<Slider> zoomIndicator;
  /// The rig: the main camera's parent.
  Handle cameraController;
  /// Current deflection: x right, z up, y 0; length at most 1.
  Vec3 direction{0};
  /// The scene's battle controller: source of the troop panel's state.
  Ref<CharacterPlacement> characterPlacer;
  /// Screen x of the pointer when the swipe began.
  float start = 0;
  /// The rig's yaw when the swipe began, degrees.
  float startRotation = 0;
  /// The knob is being dragged.
  bool joystick = false;
  /// No finger touched the screen since the last pinch; swiping needs it.
  bool noTouch = false;

  /// Finds the rig and the battle controller (at creation: the scene exists by then).
  void awake() override;
  /// Slides the rig by the knob, then pinch and swipe unless the troop panel shows.
  void update() override;
  /// Pinch zoom on two-finger frames; otherwise the swipe and the zoom slider hidden.
  void Zoom();
  /// Turns the rig about the vertical axis while the primary pointer is held.
  void Rotate();

  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
