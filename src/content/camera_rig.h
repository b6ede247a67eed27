#pragma once
// The level scenes' camera: a rig that the camera controllers move, with the main camera on it.
#include "platform/core/math.h"

namespace bs {

class GameObject;
class World;

/// Name of the rig object (the main camera's parent).
inline constexpr const char* kCameraRigObject = "Camera rig";

/// Adds the rig at `position` looking at `target`, with the main camera ("Camera rig/Main
/// Camera") clearing to `sky`. The desktop controller turns the whole rig, so the rig carries
/// the pitch; for the touch joystick (`touch`), whose swipe levels the rig, the camera carries
/// it. With `controlled` the rig gets the desktop controller (touch scenes too, for a keyboard);
/// only touch scenes get the joystick (addTouchJoystick).
GameObject& addCameraRig(World& world, Vec3 position, Vec3 target, Vec4 sky, bool touch,
                         bool controlled = true);

/// Adds the touch joystick (base, knob and zoom slider) on a canvas of its own ("Touch
/// camera"); its presence puts the level into mobile mode.
void addTouchJoystick(World& world);

}  // namespace bs
