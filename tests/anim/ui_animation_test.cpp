// Clips driving UI elements through the properties the game registers for them.
#include "content/ui_animation.h"

#include <gtest/gtest.h>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

class UiAnimationTest : public test::WorldFixture {
 protected:
  UiAnimationTest() {
    // The property names used by the clips below, such as "anchoredPosition.y" and "alpha", come
    // from this registration, so it is done before any clip or animator exists.
    registerUiAnimationProperties();
    world.addSystem<Animation>();
  }
  static constexpr double kStep = 1.0 / 64;
};

TEST_F(UiAnimationTest, EndPanelSlidesInOnItsTrigger) {
  auto in = std::make_shared<AnimationClip>("In");
  // The keys lie at fractions of the state, not at seconds: in the 0.5 s Victory state the panel
  // needs half a second to go from -400 to 0.
  in->curve("", "anchoredPosition.y", {{0, -400}, {1, 0}});
  auto controller = std::make_shared<AnimatorController>("End panel");
  controller->addTrigger("victory").addTrigger("defeat");
  controller->addState("Hidden").addState("Victory", 0.5f, false, in);
  controller->addTransition("Hidden", "Victory").onTrigger("victory");
  GameObject& panel = world.createObject("End panel");
  RectTransform& rect = panel.addComponent<RectTransform>();
  rect.anchoredPosition = {20, -400};
  Animator& a = panel.addComponent<Animator>(controller);
  // Hidden has no clip, so the panel keeps the position it was given.
  frames(8, kStep);
  EXPECT_FLOAT_EQ(rect.anchoredPosition.y, -400);
  a.setTrigger("victory");
  frames(17, kStep);  // entered on the first, then half of 0.5 s
  EXPECT_NEAR(rect.anchoredPosition.y, -200, 1e-3f);
  // The clip has a curve for y only, and x must keep the value set by hand.
  EXPECT_FLOAT_EQ(rect.anchoredPosition.x, 20);
  // Another 0.5 s runs well past the end; a one-shot state holds its last key instead of jumping
  // back.
  frames(32, kStep);
  EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 0);
}

TEST_F(UiAnimationTest, OverlayFadesAndBarFillsThroughTheImage) {
  auto fade = std::make_shared<AnimationClip>("Fade");
  // An empty path means the animator's own object and "Bar" its child of that name. The fill keys
  // lie outside 0 to 1 on purpose: at a quarter of the way the curve gives 2 - 0.75 = 1.25, and at
  // the end -1.
  fade->curve("", "alpha", {{0, 0}, {1, 1}}).curve("Bar", "fillAmount", {{0, 2}, {1, -1}});
  auto controller = std::make_shared<AnimatorController>("Transition");
  controller->addState("Fade", 1.0f, false, fade);
  GameObject& overlay = world.createObject("Transition");
  Image& image = overlay.addComponent<Image>();
  Image& bar = world.createObject("Bar", &overlay).addComponent<Image>();
  overlay.addComponent<Animator>(controller);
  // The starting state advances from the very first frame, so 16 frames give exactly 0.25 s; no
  // frame goes to a transition.
  frames(16, kStep);
  EXPECT_NEAR(image.color.a, 0.25f, 1e-4f);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 1.0f) << "the image's own clamp applies";
  frames(64, kStep);
  EXPECT_FLOAT_EQ(image.color.a, 1.0f);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 0.0f);
}

}  // namespace
}  // namespace bs
