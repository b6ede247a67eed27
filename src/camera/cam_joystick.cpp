/*
 * Moves the camera rig by touch. Pointer events turn a drag into a deflection and place the knob,
 * and update applies that deflection every frame, so a knob held still keeps the rig moving. The
 * joystick and noTouch flags keep the gestures apart: a swipe turns the rig only while the knob is
 * free and the fingers of the last pinch have been lifted.
 */
#include "camera/cam_joystick.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "battle/character_placement.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

/// The knob travels at most this fraction of the base's size from its anchor.
constexpr float kKnobTravel = 1.0f / 2.5f;

Transform* rigOf(const Handle& h) {
  GameObject* o = h.get();
  return o ? &o->transform() : nullptr;
}

void showIndicator(const Ref<Slider>& indicator, bool on) {
  if (Slider* s = indicator.get()) s->gameObject().setActive(on);
}

}  // namespace

// Without a main camera, or with one that has no parent, the rig handle stays empty; sliding and
// swiping then do nothing.
void CamJoystick::awake() {
  cameraController = Handle();
  if (Camera* cam = Camera::main(world()))
    if (GameObject* parent = cam->gameObject().parent()) cameraController = parent->handle();
  direction = Vec3(0);
  characterPlacer = world().findObjectOfType<CharacterPlacement>();
}

void CamJoystick::update() {
  if (Transform* rig = rigOf(cameraController)) {
    // With sensitivity -5, a frame of 0.02 s and the knob fully right, k is 0.1 and the rig moves
    // 0.1 to its right.
    const float k = static_cast<float>(world().time().deltaTime) * -sensitivity;
    rig->translate(rig->right() * (direction.x * k) + rig->forward() * (direction.z * k));
  }
  // The slide above comes before this return, so an open troop panel blocks pinch and swipe but
  // not the knob.
  if (CharacterPlacement* placer = characterPlacer.get())
    if (Animator* panel = placer->leftPanelAnimator.get())
      if (!panel->getBool("hide panel") && panel->gameObject().activeInHierarchy()) return;
  Zoom();
}

void CamJoystick::Zoom() {
  const Input& input = Input::of(world());
  const int fingers = input.touchCount();
  if (fingers == 0) noTouch = true;
  if (fingers == 2) {
    const Touch& t0 = input.getTouch(0);
    const Touch& t1 = input.getTouch(1);
    // Subtracting the deltas recovers the previous finger positions. Fingers closing from 300 to
    // 250 pixels with zoomSpeed 100 give 50 x 0.001 x 100 = 5, a wider view.
    const float prev =
        glm::length((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition));
    const float now = glm::length(t0.position - t1.position);
    const float change = (prev - now) * 0.001f * zoomSpeed;
    Camera* cam = Camera::main(world());
    if (cam && ((change > 0 && cam->fieldOfView < kMaxFieldOfView) ||
                (change < 0 && cam->fieldOfView > kMinFieldOfView)))
      cam->fieldOfView += change;
    // Keeps the finger left over from a pinch from turning the rig; only a frame without touches
    // lifts this.
    noTouch = false;
    showIndicator(zoomIndicator, true);
    if (Slider* s = zoomIndicator.get(); s && cam) s->setValue(cam->fieldOfView);
    return;
  }
  if (!joystick && noTouch) Rotate();
  showIndicator(zoomIndicator, false);
}

void CamJoystick::Rotate() {
  Transform* rig = rigOf(cameraController);
  if (!rig) return;
  const Input& input = Input::of(world());
  if (input.getMouseButtonDown(0)) {
    start = input.mousePosition().x;
    startRotation = rig->eulerAngles().y;
  }
  // Computed from the swipe's start rather than added up, so returning the finger restores the
  // yaw. Pitch and roll become 0.
  if (input.getMouseButton(0))
    rig->setEulerAngles({0, startRotation + (input.mousePosition().x - start) * rotateSpeed, 0});
}

void CamJoystick::onPointerDown(const PointerEvent& e) { onDrag(e); }

void CamJoystick::onDrag(const PointerEvent& e) {
  Image* base = background.get();
  RectTransform* rect = base ? base->rectTransform() : nullptr;
  if (!rect) return;
  const auto point = screenPointToLocalPointInRectangle(*rect, e.position);
  if (!point) return;
  const Vec2 size = rect->rect().size();
  if (size.x == 0 || size.y == 0) return;
  joystick = true;
  const Vec2 p = *point / size;
  // Maps the base to -1..1 with 0 at its centre. Local points are measured from the pivot: with
  // pivot 0, p runs 0..1 and the centre is 0.5; with pivot 1 it runs -1..0 and the centre is -0.5.
  const float dx = rect->pivot.x == 1 ? 2 * p.x + 1 : 2 * p.x - 1;
  const float dz = rect->pivot.y == 1 ? 2 * p.y + 1 : 2 * p.y - 1;
  direction = Vec3(dx, 0, dz);
  // Shortened only beyond length 1, so smaller deflections stay proportional.
  if (glm::length(direction) > 1) direction = glm::normalize(direction);
  if (Image* k = knob.get())
    if (RectTransform* kr = k->rectTransform())
      kr->anchoredPosition = Vec2(direction.x * size.x, direction.z * size.y) * kKnobTravel;
}

void CamJoystick::onPointerUp(const PointerEvent&) {
  direction = Vec3(0);
  if (Image* k = knob.get())
    if (RectTransform* kr = k->rectTransform()) kr->anchoredPosition = Vec2(0);
  joystick = false;
}

void CamJoystick::describe(nlohmann::json& out) const {
  out["CamJoystick"] = {{"direction", {direction.x, direction.y, direction.z}},
                        {"joystick", joystick},
                        {"noTouch", noTouch}};
}

}  // namespace bs
