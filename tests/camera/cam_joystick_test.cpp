// The touch camera: the knob inside its base, pinch zoom with its slider, and the swipe.
#include "camera/cam_joystick.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "battle/character_placement.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/case_name.h"
#include "support/world_fixture.h"

namespace bs::test {
namespace {

// Touches go to the Input system as events, and the tests read back what one CamJoystick made of
// them in its knob, the rig it steers and the camera's field of view. The fixture builds a canvas,
// a base with its knob, a zoom slider and a camera under a rig, then sets the speeds on which the
// expected numbers rest. A posted event has no effect until frames() runs, so a press and the move
// that follows need a frame between them. A finger pressed on the base holds the knob, one pressed
// elsewhere swipes, and two together pinch.
constexpr float kEps = 1e-3f;
// The base: 200 x 200 units from (40, 40), pivot in its lower-left corner; centre (140, 140).
constexpr Vec2 kBaseCentre{140, 140};

class CamJoystickTest : public WorldFixture {
 protected:
  CamJoystickTest() : input(world.addSystem<Input>()) {
    world.addSystem<UiSystem>();
    GameObject& rigObject = world.createObject("Camera rig");
    rigObject.transform().setPosition({10, 0, 0});
    // Yaw is put on the rig and pitch on the camera below it, so a test can tell a turn of one
    // from a turn of the other.
    rigObject.transform().setEulerAngles({0, 30, 0});
    GameObject& camObject = world.createObject("Main Camera", &rigObject);
    camObject.setTag(std::string(Camera::kMainCameraTag));
    camObject.transform().setLocalEulerAngles({45, 0, 0});
    cam = &camObject.addComponent<Camera>();
    rig = &rigObject.transform();

    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    GameObject& base = world.createObject("Joystick", &canvas);
    auto& baseRect = base.addComponent<RectTransform>();
    // With anchors and pivot at zero, the offset of 40 and the size of 200 make the base span 40
    // to 240 in both axes.
    baseRect.anchorMin = baseRect.anchorMax = baseRect.pivot = Vec2(0);
    baseRect.anchoredPosition = Vec2(40);
    baseRect.sizeDelta = Vec2(200);
    auto& baseImage = base.addComponent<Image>();
    GameObject& knobObject = world.createObject("Knob", &base);
    knobRect = &knobObject.addComponent<RectTransform>();
    knobRect->sizeDelta = Vec2(80);
    auto& knobImage = knobObject.addComponent<Image>();
    GameObject& zoom = world.createObject("Zoom slider", &canvas);
    auto& zoomRect = zoom.addComponent<RectTransform>();
    zoomRect.anchorMin = zoomRect.anchorMax = Vec2(1, 0.5f);
    zoomRect.sizeDelta = Vec2(300, 30);
    slider = &zoom.addComponent<Slider>();
    slider->setMinValue(CamJoystick::kMinFieldOfView);
    slider->setMaxValue(CamJoystick::kMaxFieldOfView);
    // Starts hidden, so a test that finds it active knows that a pinch switched it on.
    zoom.setActive(false);

    stick = &base.addComponent<CamJoystick>();
    stick->background = &baseImage;
    stick->knob = &knobImage;
    stick->zoomIndicator = slider;
    stick->sensitivity = -10;
    stick->zoomSpeed = 100;
    stick->rotateSpeed = 0.2f;
    // Comes after the references and speeds are set, so that the stick's first frame already sees
    // them.
    frames(1);
  }

  // Queues the event and returns. Positions share the base's coordinates, with the origin at the
  // lower left.
  void touch(int finger, Vec2 p, bool down = false) {
    input.post(down ? InputEvent::touchDown(finger, p) : InputEvent::touchMove(finger, p));
  }
  float yaw() const { return rig->eulerAngles().y; }

  Input& input;
  Camera* cam = nullptr;
  Transform* rig = nullptr;
  RectTransform* knobRect = nullptr;
  Slider* slider = nullptr;
  CamJoystick* stick = nullptr;
};

TEST_F(CamJoystickTest, FindsTheRigAsTheMainCamerasParent) {
  // The fixture leaves cameraController unset, so a match shows that the stick looked the rig up
  // itself.
  EXPECT_EQ(stick->cameraController.get(), &rig->gameObject());
  EXPECT_EQ(stick->direction, Vec3(0));
  EXPECT_FALSE(stick->joystick);
}

// The finger's vertical offset ends up in direction.z, with y left at 0, while the knob keeps it
// in y.
struct KnobCase {
  const char* name;
  Vec2 dragTo;  // after a press at the base's centre
  Vec3 direction;
  Vec2 knob;
};

class CamJoystickKnob : public CamJoystickTest, public ::testing::WithParamInterface<KnobCase> {};

// The expected values are the offset from the centre divided by half the base's size, 100, and cut
// to length 1; the knob sits at 80 times that. For (190, 140) the offset of 50 gives 0.5 and 40.
// For (900, 140) the offset of 760 gives 7.6, which is cut to 1 and 80.
TEST_P(CamJoystickKnob, FollowsTheFingerWithinItsTravel) {
  const KnobCase& c = GetParam();
  touch(0, kBaseCentre, true);
  frames(1);
  touch(0, c.dragTo);
  frames(1);
  EXPECT_TRUE(stick->joystick);
  EXPECT_NEAR(stick->direction.x, c.direction.x, kEps);
  EXPECT_EQ(stick->direction.y, 0);
  EXPECT_NEAR(stick->direction.z, c.direction.z, kEps);
  // A corner must not count for more than an edge: an uncut (1, 1) would have length 1.41.
  EXPECT_LE(glm::length(stick->direction), 1 + kEps);
  EXPECT_NEAR(knobRect->anchoredPosition.x, c.knob.x, kEps);
  EXPECT_NEAR(knobRect->anchoredPosition.y, c.knob.y, kEps);
}

// One component of a unit vector at 45 degrees, about 0.707, which puts the knob at about 56.6 in
// both axes.
const float kDiag = 1 / std::sqrt(2.0f);
const KnobCase kKnobCases[] = {
    {"centre", kBaseCentre, {0, 0, 0}, {0, 0}},
    {"half_right", {190, 140}, {0.5f, 0, 0}, {40, 0}},
    {"right_edge", {240, 140}, {1, 0, 0}, {80, 0}},
    {"far_beyond_the_right_edge", {900, 140}, {1, 0, 0}, {80, 0}},
    {"below_the_base", {140, 0}, {0, 0, -1}, {0, -80}},
    {"beyond_a_corner", {600, 600}, {kDiag, 0, kDiag}, {80 * kDiag, 80 * kDiag}},
};
INSTANTIATE_TEST_SUITE_P(Drag, CamJoystickKnob, ::testing::ValuesIn(kKnobCases),
                         caseName<KnobCase>);

// No drag follows the press, so the knob has to move on pointer down alone. The point is the
// base's corner, offset (100, 100), which is cut to 0.707 in both axes.
TEST_F(CamJoystickTest, PointerDownMovesTheKnobAtOnceAndUpReleasesIt) {
  touch(0, {240, 240}, true);
  frames(1);
  EXPECT_TRUE(stick->joystick);
  EXPECT_NEAR(stick->direction.x, kDiag, kEps);
  EXPECT_NEAR(knobRect->anchoredPosition.x, 80 * kDiag, kEps);
  input.post(InputEvent::touchUp(0));
  frames(1);
  EXPECT_FALSE(stick->joystick);
  EXPECT_EQ(stick->direction, Vec3(0));
  EXPECT_EQ(knobRect->anchoredPosition, Vec2(0));
}

TEST_F(CamJoystickTest, PivotInTheUpperRightCornerMapsTheSameWay) {
  auto* baseRect = stick->background->rectTransform();
  // The pivot is now the corner at (1240, 680) and the centre (1140, 580), so a press 100 to the
  // right of the centre must still read 1, although it lies level with the pivot in x.
  baseRect->anchorMin = baseRect->anchorMax = baseRect->pivot = Vec2(1);
  baseRect->anchoredPosition = Vec2(-40);  // the base now spans 1040..1240 x 480..680
  touch(0, {1240, 580}, true);
  frames(1);
  EXPECT_NEAR(stick->direction.x, 1, kEps);
  EXPECT_NEAR(stick->direction.z, 0, kEps);
}

TEST_F(CamJoystickTest, TheKnobSlidesTheRigAgainstItsDeflectionTimesTheSensitivity) {
  const Vec3 before = rig->position();
  // The rig is yawed by 30 degrees, so the distance is measured along its own axis; 30 frames of
  // 1/60 s give 5 units.
  const Vec3 forward = rig->forward();
  touch(0, {140, 240}, true);  // full up
  frames(30);                  // half a second: the first frame's press already moved it
  const Vec3 moved = rig->position() - before;
  // sensitivity -10: the rig runs forward at 10 units a second.
  EXPECT_NEAR(glm::dot(moved, forward), 10 * 30 / 60.0f, 0.01f);
  EXPECT_NEAR(moved.y, 0, kEps);

  // The finger is still down, so a rig that stands still shows that the movement follows scaled
  // time.
  world.setTimeScale(0);
  const Vec3 paused = rig->position();
  frames(10);
  EXPECT_EQ(rig->position(), paused);
}

struct PinchCase {
  const char* name;
  float fieldOfView;
  float secondFingerTo;  // finger 1 starts at x 700, finger 0 stays at x 500
  float expected;
};

class CamJoystickPinch : public CamJoystickTest, public ::testing::WithParamInterface<PinchCase> {};

// The first frame fixes the starting distance of 200. Moving finger 1 to 800 makes it 300, and
// those 100 pixels of spread take 10 degrees off: 60 becomes 50.
TEST_P(CamJoystickPinch, ChangesTheFieldOfViewWithinItsBounds) {
  const PinchCase& c = GetParam();
  cam->fieldOfView = c.fieldOfView;
  touch(0, {500, 400}, true);
  touch(1, {700, 400}, true);
  frames(1);
  touch(1, {c.secondFingerTo, 400});
  frames(1);
  EXPECT_NEAR(cam->fieldOfView, c.expected, kEps);
  EXPECT_TRUE(slider->gameObject().activeSelf());
  // The bound holds back a step that starts at it, not one that crosses it. From 95 the camera
  // reaches 105, while the slider stops at its own maximum of 100.
  EXPECT_NEAR(slider->value(), std::clamp(c.expected, 15.0f, 100.0f), kEps);
}

// zoomSpeed 100: each pixel of change in the fingers' distance is a tenth of a degree.
const PinchCase kPinchCases[] = {
    {"spread_zooms_in", 60, 800, 50},
    {"pinch_zooms_out", 60, 600, 70},
    {"at_100_pinching_does_nothing", 100, 600, 100},
    {"at_100_spreading_narrows", 100, 800, 90},
    {"at_15_spreading_does_nothing", 15, 800, 15},
    {"at_15_pinching_widens", 15, 600, 25},
    {"one_step_may_pass_the_bound", 95, 600, 105},
};
INSTANTIATE_TEST_SUITE_P(Fingers, CamJoystickPinch, ::testing::ValuesIn(kPinchCases),
                         caseName<PinchCase>);

TEST_F(CamJoystickTest, TheZoomSliderShowsOnlyOnTwoFingerFrames) {
  // Two fingers are reached both from below and from above, so the slider has to show and hide in
  // both directions.
  const struct {
    int fingers;
    bool shown;
  } steps[] = {{0, false}, {1, false}, {2, true}, {3, false}, {2, true}, {1, false}, {0, false}};
  int down = 0;
  for (const auto& s : steps) {
    // The finger added last is lifted first, so those still down are numbered from 0 without gaps.
    while (down < s.fingers) {
      touch(down, {400.0f + 100 * down, 500}, true);
      ++down;
    }
    while (down > s.fingers) input.post(InputEvent::touchUp(--down));
    frames(1);
    // A lifted finger is still reported in the frame it ends.
    if (input.touchCount() != s.fingers) frames(1);
    EXPECT_EQ(slider->gameObject().activeSelf(), s.shown) << s.fingers << " fingers";
  }
}

TEST_F(CamJoystickTest, WhileTheTroopPanelShowsPinchAndSwipeRest) {
  GameObject& battle = world.createObject("CharacterPlacement");
  auto& placement = battle.addComponent<CharacterPlacement>();
  GameObject& panel = world.createObject("Left panel");
  auto& panelAnimator = panel.addComponent<Animator>();
  // With "hide panel" not yet set, the panel counts as shown.
  placement.leftPanelAnimator = &panelAnimator;
  stick->characterPlacer = &placement;
  frames(1);  // no fingers: swiping allowed
  touch(0, {500, 400}, true);
  touch(1, {700, 400}, true);
  frames(1);
  touch(1, {800, 400});
  frames(1);
  EXPECT_EQ(cam->fieldOfView, 60);
  EXPECT_FALSE(slider->gameObject().activeSelf());

  panelAnimator.setBool("hide panel", true);  // the panel hidden: the pinch works again
  // The distance grows from 300 to 400, so 60 becomes 50. The 100 pixels spread while the panel
  // showed are not made up for, or the result would be 40.
  touch(1, {900, 400});
  frames(1);
  EXPECT_NEAR(cam->fieldOfView, 50, kEps);
  EXPECT_TRUE(slider->gameObject().activeSelf());

  panelAnimator.setBool("hide panel", false);  // shown again: the slider keeps its state
  input.post(InputEvent::touchUp(1));
  frames(2);
  EXPECT_TRUE(slider->gameObject().activeSelf());
}

TEST_F(CamJoystickTest, AOneFingerSwipeTurnsTheRigAboutTheVerticalAxisOnly) {
  rig->setEulerAngles({10, 30, 0});
  frames(1);  // a frame without fingers allows the swipe
  touch(0, {600, 400}, true);
  frames(1);
  touch(0, {700, 450});
  frames(1);
  // 100 pixels to the right at 0.2 degrees each give 20, and the 50 pixels upward must add
  // nothing.
  EXPECT_NEAR(yaw(), 30 + 100 * 0.2f, 0.01f);
  EXPECT_NEAR(rig->eulerAngles().x, 0, 0.01f);  // every swipe step levels the rig
  EXPECT_NEAR(cam->gameObject().transform().localEulerAngles().x, 45, 0.01f);
}

TEST_F(CamJoystickTest, AfterAPinchSwipingWaitsUntilEveryFingerLeft) {
  touch(0, {500, 400}, true);
  touch(1, {700, 400}, true);
  frames(1);
  input.post(InputEvent::touchUp(1));
  // The lifted finger is still reported in the first of these frames, so the second is the one
  // with a single finger.
  frames(2);
  // These 150 pixels would turn the rig by 30 degrees if the swipe were allowed.
  touch(0, {650, 400});  // the finger left on the screen swipes
  frames(1);
  EXPECT_NEAR(yaw(), 30, 0.01f);
  input.post(InputEvent::touchUp(0));
  frames(2);
  touch(0, {600, 400}, true);
  frames(1);
  touch(0, {650, 400});
  frames(1);
  EXPECT_NEAR(yaw(), 40, 0.01f);
}

TEST_F(CamJoystickTest, ASecondFingerWhileTheKnobIsHeldPinchesAndDoesNotTurn) {
  frames(1);
  touch(0, {240, 140}, true);  // knob full right
  frames(1);
  touch(1, {900, 500}, true);
  frames(1);
  touch(1, {1000, 500});
  frames(1);
  EXPECT_TRUE(stick->joystick);
  // The distance grows from about 752 to about 841 pixels, nearly 9 degrees' worth, but just the
  // direction of the change is asked for.
  EXPECT_LT(cam->fieldOfView, 60);
  EXPECT_NEAR(yaw(), 30, 0.01f);
  const float fov = cam->fieldOfView;
  touch(0, {200, 140});  // moving the knob finger is a pinch step too
  frames(1);
  EXPECT_NE(cam->fieldOfView, fov);
  EXPECT_NEAR(yaw(), 30, 0.01f);
  input.post(InputEvent::touchUp(1));
  frames(1);
  // These 40 pixels would be 8 degrees of turn if they counted as a swipe.
  touch(0, {240, 140});  // one finger, on the knob: still no turn
  frames(2);
  EXPECT_NEAR(yaw(), 30, 0.01f);
}

}  // namespace
}  // namespace bs::test
