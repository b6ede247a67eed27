/*
 * Moves the camera rig each frame from keys, mouse and wheel, using speeds that are shared through
 * a world service. start must run first, because it sets the yaw and pitch that rotateCamera then
 * adds to. update stores the frame's step in timescale before it calls rotateCamera, which scales
 * the turn by it.
 */
#include "camera/cam_controller.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "battle/character_placement.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace bs {

namespace {

/// The step used while the game is paused, so that the camera still moves at a steady pace.
constexpr float kPausedStep = 0.033333335f;

}  // namespace

CamController::ClassValues& CamController::classValues(World& world) {
  return world.serviceOrCreate<ClassValues>();
}

void CamController::start() {
  const Vec3 angles = gameObject().transform().localEulerAngles();
  rotationY = angles.y;
  rotationX = angles.x;
  characterPlacer = world().findObjectOfType<CharacterPlacement>();
}

void CamController::update() {
  // A missing controller or grid animator counts as a hidden grid, so the camera stays usable.
  if (CharacterPlacement* placer = characterPlacer.get())
    if (Animator* grid = placer->grid.get(); grid && grid->getBool("show")) return;

  World& w = world();
  // While paused, movement is per frame: a movespeed of 30 gives 30 x 0.0333, about 1 unit each
  // frame.
  timescale = w.timeScale() != 0 ? static_cast<float>(w.time().deltaTime) : kPausedStep;
  const ClassValues& values = classValues(w);
  const Input& input = Input::of(w);
  Transform& rig = gameObject().transform();
  const float step = values.movespeed * timescale;
  // The moves add up without normalising: A and D cancel, while W with D covers about 1.41 steps.
  if (input.getKey(Key::A)) rig.translate(rig.right() * -step);
  if (input.getKey(Key::D)) rig.translate(rig.right() * step);
  if (input.getKey(Key::W)) rig.translate(rig.up() * step);
  if (input.getKey(Key::S)) rig.translate(rig.up() * -step);
  if (input.getMouseButton(static_cast<int>(MouseButton::Middle)))
    rotateCamera(input.getAxis("Mouse X"), -input.getAxis("Mouse Y"));
  // Comes after the turn, so the wheel follows the new forward direction.
  rig.translate(rig.forward() *
                (input.getAxis("Mouse ScrollWheel") * values.zoomSpeed * timescale));
}

void CamController::rotateCamera(float mouseX, float mouseY) {
  const ClassValues& values = classValues(world());
  rotationY += values.mouseSensitivity * mouseX * timescale;
  rotationX += values.mouseSensitivity * mouseY * timescale;
  // A negative limit (a bad stored value) clamps to 0 rather than giving an empty range.
  const float limit = std::max(values.clampAngle, 0.0f);
  // The clamped value is stored, so excess is not remembered: with a limit of 80, 75 + 10 becomes
  // 80 and turning back takes effect at once.
  rotationX = std::clamp(rotationX, -limit, limit);
  gameObject().transform().setEulerAngles({rotationX, rotationY, 0});
}

void CamController::describe(nlohmann::json& out) const {
  const ClassValues& values = classValues(world());
  out["CamController"] = {{"rotationX", rotationX},
                          {"rotationY", rotationY},
                          {"movespeed", values.movespeed},
                          {"zoomSpeed", values.zoomSpeed},
                          {"mouseSensitivity", values.mouseSensitivity},
                          {"clampAngle", values.clampAngle}};
}

}  // namespace bs
