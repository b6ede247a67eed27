#include "content/camera_rig.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "camera/cam_controller.h"
#include "camera/cam_joystick.h"
#include "content/ui_builders.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

// Tuned on a 1280 x 720 screen: a full push crosses the battlefield in about five seconds, a
// pinch across half the screen zooms by about 30 degrees, a full-width swipe turns 180 degrees.
constexpr float kJoystickSensitivity = -14;  // the rig moves against the value: this way, with it
constexpr float kPinchZoomSpeed = 50;
constexpr float kSwipeDegreesPerPixel = 180.0f / 1280.0f;
constexpr Vec2 kBaseSize{220, 220};
constexpr Vec2 kKnobSize{90, 90};

constexpr const char* kBaseSprite = "Joystick base";
constexpr const char* kKnobSprite = "Joystick knob";

/// A white disc sprite (alpha only): a faint fill inside a ring for the base, a solid disc for
/// the knob. Made once; later calls find it.
void makeRoundSprite(const char* name, bool ring) {
  if (TextureImage::find(name)) return;
  constexpr int kSize = 128;
  TextureImage img;
  img.name = name;
  img.width = img.height = kSize;
  img.rgba.assign(static_cast<size_t>(kSize * kSize * 4), 255);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
      const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float edge = std::clamp((1 - r) * kSize / 2, 0.0f, 1.0f);  // one pixel soft edge
      float a = edge;
      if (ring) a *= r > 0.9f ? 1.0f : 0.35f;
      img.rgba[static_cast<size_t>((y * kSize + x) * 4 + 3)] = static_cast<uint8_t>(a * 255);
    }
  TextureImage::add(std::move(img));
}

}  // namespace

GameObject& addCameraRig(World& world, Vec3 position, Vec3 target, Vec4 sky, bool touch,
                         bool controlled) {
  GameObject& rig = world.createObject(kCameraRigObject);
  rig.transform().setPosition(position);
  rig.transform().lookAt(target);
  const Vec3 look = rig.transform().eulerAngles();
  GameObject& cam = world.createObject("Main Camera", &rig);
  cam.setTag(std::string(Camera::kMainCameraTag));
  cam.addComponent<Camera>().backgroundColor = sky;
  if (touch) {
    rig.transform().setEulerAngles({0, look.y, 0});
    cam.transform().setLocalEulerAngles({look.x, 0, 0});
  }
  if (controlled) rig.addComponent<CamController>();
  return rig;
}

void addTouchJoystick(World& world) {
  makeRoundSprite(kBaseSprite, true);
  makeRoundSprite(kKnobSprite, false);
  GameObject& canvas = makeCanvas(world, "Touch camera", 5);
  Image& base =
      uiImage(world, canvas, "Joystick", Vec2(0), Vec2(60, 60), kBaseSize, Vec4(1, 1, 1, 0.6f));
  base.sprite = kBaseSprite;
  Image& knob = uiImage(world, base.gameObject(), "Knob", Vec2(0.5f), Vec2(0), kKnobSize,
                        Vec4(1, 1, 1, 0.8f));
  knob.sprite = kKnobSprite;
  knob.raycastTarget = false;
  knob.rectTransform()->pivot = Vec2(0.5f);

  GameObject& zoomObject =
      uiRect(world, canvas, "Zoom slider", Vec2(1, 0.5f), Vec2(-40, 0), Vec2(36, 320));
  zoomObject.addComponent<Image>().color = Vec4(1, 1, 1, 0.3f);
  auto& zoom = zoomObject.addComponent<Slider>();
  zoom.setMinValue(CamJoystick::kMinFieldOfView);
  zoom.setMaxValue(CamJoystick::kMaxFieldOfView);
  zoom.interactable = false;  // it only shows the zoom
  zoomObject.setActive(false);

  auto& stick = base.gameObject().addComponent<CamJoystick>();
  stick.background = &base;
  stick.knob = &knob;
  stick.zoomIndicator = &zoom;
  stick.sensitivity = kJoystickSensitivity;
  stick.zoomSpeed = kPinchZoomSpeed;
  stick.rotateSpeed = kSwipeDegreesPerPixel;
}

}  // namespace bs
