/*
 * Drives the sandbox camera rig once a frame in lateUpdate: first turning by mouse or touch, then
 * flying by keys and wheel, and last the pull towards a followed unit. The yaw and pitch fields
 * hold the view, and the rig's rotation is written from them, so turning the rig from elsewhere
 * does not last past the next look. Steps use unscaled time, which keeps the speed the same in
 * slow motion.
 */
#include "camera/free_camera.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "battle/sandbox.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace bs {

namespace {

constexpr double kLongestStep = 0.1;  // real seconds; a stalled frame does not throw the camera
constexpr float kFastFactor = 3;
constexpr float kFollowEase = 6;  // per second: how quickly the camera closes on its place

// Euler angles can come back as 0 to 360. A rig tilted up by 10 degrees reads 350, which the pitch
// clamp would force to its lower limit; here it becomes -10.
float signedAngle(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

}  // namespace

void FreeCamera::start() {
  const Vec3 angles = gameObject().transform().eulerAngles();
  yaw = angles.y;
  pitch = signedAngle(angles.x);
  sandbox = world().findObjectOfType<SandboxController>();
}

// Positive pitch looks down, hence the negated vertical input in lateUpdate.
void FreeCamera::look(float dx, float dy) {
  yaw += dx;
  pitch = std::clamp(pitch + dy, -pitchLimit, pitchLimit);
  gameObject().transform().setEulerAngles({pitch, yaw, 0});
}

void FreeCamera::lateUpdate() {
  World& w = world();
  const Input& in = Input::of(w);
  const float dt = static_cast<float>(std::min(w.time().unscaledDeltaTime, kLongestStep));
  Transform& rig = gameObject().transform();
  const SandboxController* box = sandbox.get();
  // Without a sandbox (a replay of a level) nothing is placed with the mouse.
  const bool battle = !box || box->phase != SandboxController::Phase::SetUp;

  const bool turning = in.getMouseButton(static_cast<int>(MouseButton::Middle)) ||
                       (battle && in.getMouseButton(static_cast<int>(MouseButton::Right)));
  if (turning)
    look(in.getAxis("Mouse X") * lookSensitivity, -in.getAxis("Mouse Y") * lookSensitivity);
  if (in.touchCount() >= 2) {
    const Touch& a = in.getTouch(0);
    const Touch& b = in.getTouch(1);
    // The average of both fingers: opposite movements of a pure pinch cancel out, so it does not
    // turn the view.
    const Vec2 swipe = (a.deltaPosition + b.deltaPosition) * 0.5f;
    look(swipe.x * touchSensitivity, -swipe.y * touchSensitivity);
    // Spreading the fingers from 200 to 260 pixels flies 60 * 0.05 = 3 units forward.
    const float pinch = glm::distance(a.position, b.position);
    if (a.phase == TouchPhase::Moved || b.phase == TouchPhase::Moved)
      rig.translate(rig.forward() * ((pinch - previousPinch_) * 0.05f));
    previousPinch_ = pinch;
  } else if (battle && in.touchCount() == 1) {
    const Touch& t = in.getTouch(0);
    look(t.deltaPosition.x * touchSensitivity, -t.deltaPosition.y * touchSensitivity);
  }

  const float step = moveSpeed * dt * (in.getKey(Key::LeftShift) ? kFastFactor : 1.0f);
  Vec3 move(0);
  if (in.getKey(Key::W)) move += rig.forward();
  if (in.getKey(Key::S)) move -= rig.forward();
  if (in.getKey(Key::D)) move += rig.right();
  if (in.getKey(Key::A)) move -= rig.right();
  if (in.getKey(Key::E)) move += Vec3(0, 1, 0);
  if (in.getKey(Key::Q)) move -= Vec3(0, 1, 0);
  // The wheel term has no dt, as the axis is already an amount for this frame: a notch of 0.1
  // moves 4 units.
  rig.translate(move * step + rig.forward() * (in.getAxis("Mouse ScrollWheel") * scrollSpeed));

  // Following: behind the unit along the view's heading, looking down at it.
  const GameObject* unit = box ? box->following.get() : nullptr;
  if (!unit) return;
  const Vec3 target = unit->transform().position() + Vec3(0, 1, 0);
  const float heading = glm::radians(yaw);
  const Vec3 back(-std::sin(heading), 0, -std::cos(heading));
  const Vec3 wanted = target + back * followDistance + Vec3(0, followHeight, 0);
  // Exponential easing, so the approach hardly depends on the frame rate: about 0.095 of the gap
  // at 60 frames a second, 0.45 at the longest step.
  const float ease = 1 - std::exp(-kFollowEase * dt);
  rig.setPosition(rig.position() + (wanted - rig.position()) * ease);
  // Measured after the move, so the camera aims from its new place. At rest, 9 behind and 5 above,
  // the pitch is about 29 degrees. It overwrites the player's pitch, while yaw stays free to
  // circle the unit.
  const Vec3 toTarget = target - rig.position();
  const float flat = std::sqrt(toTarget.x * toTarget.x + toTarget.z * toTarget.z);
  pitch = std::clamp(glm::degrees(std::atan2(-toTarget.y, flat)), -pitchLimit, pitchLimit);
  rig.setEulerAngles({pitch, yaw, 0});
}

void FreeCamera::describe(nlohmann::json& out) const {
  const GameObject* unit = sandbox.get() ? sandbox.get()->following.get() : nullptr;
  out["FreeCamera"] = {{"yaw", yaw},
                       {"pitch", pitch},
                       {"moveSpeed", moveSpeed},
                       {"following", unit ? unit->name() : ""}};
}

}  // namespace bs
