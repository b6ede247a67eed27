#pragma once
// The desktop camera: keys slide the camera rig, the middle mouse button turns it and the wheel
// moves it forward and back.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class CharacterPlacement;
class World;

/// Moves and turns the camera rig it sits on with keyboard and mouse; idle while the battle
/// controller shows its 2D grid panel.
class CamController : public Behaviour {
  BS_COMPONENT(CamController)
  BS_HANDLES(characterPlacer)

 public:
  /// The speeds and limits every camera controller of a game shares. They start at 0 and are
  /// written only by the settings menu; they live as long as the game (across scene loads).
  struct ClassValues {
    /// Distance per second of the movement keys.
    float movespeed = 0;
    /// Distance per second per unit of the scroll axis.
    float zoomSpeed = 0;
    /// Degrees per second per unit of the mouse axes.
    float mouseSensitivity = 0;
    /// The pitch stays within -clampAngle..+clampAngle degrees after each rotation.
    float clampAngle = 0;
  };
  /// The class-wide values of the game running in `world`.
  static ClassValues& classValues(World& world);

  /// Current yaw, degrees.
  float rotationY = 0;
  /// Current pitch, degrees.
  float rotationX = 0;
  /// This frame's step in seconds (one thirtieth while the game is paused).
  float timescale = 0;
  /// The scene's battle controller: source of the grid view's state.
  Ref<CharacterPlacement> characterPlacer;

  /// Takes yaw and pitch from the rig's local rotation and finds the battle controller.
  void start() override;
  /// Keys, middle-button turning and the scroll wheel, unless the grid panel shows.
  void update() override;
  /// Turns by the mouse movement: yaw free, pitch clamped, no roll.
  void rotateCamera(float mouseX, float mouseY);

  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
