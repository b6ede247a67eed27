/*
 * Checks keyframe animation from a bare curve up to clips played by a state machine. Clips hold
 * curves addressed by a child path and a property name, and their key times run from 0 to 1 as a
 * fraction of the state's length, not in seconds. Some tests put a clip in a controller state and
 * step the world's frames so that an Animator plays it; others call apply directly with a chosen
 * time. Values then land on transforms, on components that take properties by name, or on setters
 * registered per component type.
 */
#include "platform/anim/animation_clip.h"

#include <gtest/gtest.h>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

TEST(AnimationCurve, InterpolatesBetweenKeysAndHoldsBeyond) {
  // Keys at 0, 0.5 and 1 give two slopes: t=0.25 is halfway from 1 to 0, so 0.5, and t=0.75 is
  // halfway from 0 to 4, so 2. Times outside the keys take the nearest end value.
  const AnimationCurve curve{"", "alpha", {{0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 4.0f}}};
  const std::pair<float, float> cases[] = {{-1.0f, 1.0f}, {0.0f, 1.0f}, {0.25f, 0.5f}, {0.5f, 0.0f},
                                           {0.75f, 2.0f}, {1.0f, 4.0f}, {3.0f, 4.0f}};
  for (auto [t, expected] : cases) EXPECT_FLOAT_EQ(curve.evaluate(t), expected) << "t=" << t;
  // No keys yields 0, and a single key yields its value at any time, even away from its own.
  EXPECT_FLOAT_EQ((AnimationCurve{"", "alpha", {}}.evaluate(0.5f)), 0.0f);
  EXPECT_FLOAT_EQ((AnimationCurve{"", "alpha", {{0.3f, 7.0f}}}.evaluate(0.9f)), 7.0f);
}

/// A UI-like component with an animatable opacity.
class Fader : public Component, public Animatable {
  BS_COMPONENT(Fader)

 public:
  float alpha = 1.0f;
  bool setAnimatedProperty(std::string_view property, float value) override {
    // The false result tells the caller that the name is not handled here, so alpha stays as it
    // was.
    if (property != "alpha") return false;
    alpha = value;
    return true;
  }
};

/// A component that knows nothing of animation (like one of another library).
class Bar : public Component {
  BS_COMPONENT(Bar)

 public:
  float fill = 0;
};

/// Derived classes pick up the properties registered for their base.
class HealthBar : public Bar {
  BS_COMPONENT(HealthBar)
};

class ClipTest : public test::WorldFixture {
 protected:
  ClipTest() { world.addSystem<Animation>(); }
  // A power of two is exact in binary, so adding up steps brings no rounding drift and frame
  // counts map to exact times.
  static constexpr double kStep = 1.0 / 64;
};

TEST_F(ClipTest, PanelSlidesInAndOutOnABool) {
  auto slideIn = std::make_shared<AnimationClip>("In");
  slideIn->localPosition("Panel", {{0.0f, Vec3(-300, 0, 0)}, {1.0f, Vec3(0, 0, 0)}});
  auto slideOut = std::make_shared<AnimationClip>("Out");
  slideOut->localPosition("Panel", {{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(-300, 0, 0)}});
  auto controller = std::make_shared<AnimatorController>("Left panel");
  controller->addBool("hide panel");
  controller->addState("In", 0.5f, false, slideIn).addState("Out", 0.5f, false, slideOut);
  controller->addTransition("In", "Out").whenTrue("hide panel");
  controller->addTransition("Out", "In").whenFalse("hide panel");

  GameObject& root = world.createObject("Canvas");
  GameObject& panel = world.createObject("Panel", &root);
  // The y of 40 differs from every key, so the later check for 0 proves that a position curve
  // drives all three axes.
  panel.transform().setLocalPosition({-300, 40, 0});
  Animator& a = root.addComponent<Animator>(controller);

  frames(16, kStep);  // half of 0.5 s
  EXPECT_NEAR(panel.transform().localPosition().x, -150, 1e-3f);
  // 48 steps make 0.75 s, past the 0.5 s state, which does not loop.
  frames(32, kStep);
  EXPECT_NEAR(panel.transform().localPosition().x, 0, 1e-3f) << "held at the last key";
  EXPECT_NEAR(panel.transform().localPosition().y, 0, 1e-3f);

  a.setBool("hide panel", true);
  // One frame lets the transition be taken; the 32 after it cover the 0.5 s of the new state.
  frames(1, kStep);
  EXPECT_EQ(a.currentStateName(), "Out");
  frames(32, kStep);
  EXPECT_NEAR(panel.transform().localPosition().x, -300, 1e-3f);
}

TEST_F(ClipTest, FadeDrivesAnAnimatableComponentAndSkipsMissingTargets) {
  auto fade = std::make_shared<AnimationClip>("Fade");
  fade->curve("", "alpha", {{0.0f, 0.0f}, {1.0f, 1.0f}});
  // Neither this path nor the property name below it matches anything, and the valid alpha curve
  // must still play.
  fade->curve("Missing/Child", "alpha", {{0.0f, 5.0f}});
  fade->curve("", "unknown", {{0.0f, 5.0f}});
  auto controller = std::make_shared<AnimatorController>("Fade");
  controller->addState("FadeIn", 1.0f, false, fade);
  GameObject& overlay = world.createObject("Overlay");
  Fader& f = overlay.addComponent<Fader>();
  overlay.addComponent<Animator>(controller);
  frames(16, kStep);
  EXPECT_NEAR(f.alpha, 0.25f, 1e-4f);
  frames(64, kStep);
  EXPECT_FLOAT_EQ(f.alpha, 1.0f);
}

TEST_F(ClipTest, RegisteredPropertiesDriveComponentsThatDoNotImplementAnimatable) {
  AnimatedProperties::add<Bar>("fillAmount", [](Bar& b, float v) { b.fill = v; });
  GameObject& root = world.createObject("Bars");
  Bar& plain = root.addComponent<Bar>();
  GameObject& child = world.createObject("Health", &root);
  HealthBar& derived = child.addComponent<HealthBar>();
  AnimationClip clip;
  // The empty path means the object passed to apply. At 0.25 the rising curve gives 0.25 and the
  // falling one 0.75.
  clip.curve("", "fillAmount", {{0, 0}, {1, 1}}).curve("Health", "fillAmount", {{0, 1}, {1, 0}});
  clip.apply(root, 0.25f);
  EXPECT_FLOAT_EQ(plain.fill, 0.25f);
  EXPECT_FLOAT_EQ(derived.fill, 0.75f);
  EXPECT_FALSE(AnimatedProperties::set(plain, "colour", 1));
}

TEST_F(ClipTest, SingleAxisCurvesLeaveTheOtherAxesAlone) {
  GameObject& root = world.createObject("Root");
  GameObject& a = world.createObject("A", &root);
  GameObject& b = world.createObject("B", &root);
  a.transform().setLocalPosition({1, 2, 3});
  b.transform().setLocalScale({2, 2, 2});
  AnimationClip clip;
  // One key per curve makes the time passed to apply irrelevant; y of A and x and z of B have no
  // curve and must keep their values.
  clip.curve("A", "localPosition.x", {{0, 10}})
      .curve("B", "localScale.y", {{0, 5}})
      .curve("A", "localPosition.z", {{0, 30}});
  clip.apply(root, 0.5f);
  EXPECT_EQ(a.transform().localPosition(), Vec3(10, 2, 30));
  EXPECT_EQ(b.transform().localScale(), Vec3(2, 5, 2));
}

TEST_F(ClipTest, LoopingPoseRepeatsEveryCycle) {
  auto swing = std::make_shared<AnimationClip>("Attack");
  swing->localEulerAngles("Arm",
                          {{0.0f, Vec3(0, 0, 0)}, {0.5f, Vec3(90, 0, 0)}, {1.0f, Vec3(0, 0, 0)}});
  auto controller = std::make_shared<AnimatorController>("Knight");
  controller->addState("Attack", 1.0f, true, swing);
  GameObject& unit = world.createObject("Knight");
  GameObject& arm = world.createObject("Arm", &unit);
  Animator& a = unit.addComponent<Animator>(controller);
  frames(64 * 2 + 16, kStep);  // 2.25 cycles
  // Normalized time keeps counting whole cycles; only its fraction, 0.25, picks the pose, halfway
  // to the 90 degree key at 0.5, hence 45.
  EXPECT_NEAR(a.normalizedTime(), 2.25f, 1e-4f);
  EXPECT_NEAR(arm.transform().localEulerAngles().x, 45, 1e-2f);
}

}  // namespace
}  // namespace bs
