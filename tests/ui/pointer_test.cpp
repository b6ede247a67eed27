/*
 * Sends mouse and touch input at overlapping, layered and nested controls and checks which one
 * receives it. Input is posted first and a frame then delivers it, so a test runs a frame between
 * the steps it wants to keep apart. Clicks are counted in locals handed to the buttons, while a
 * small recording component keeps the raw notifications with their arguments. Separate from
 * clicks, the tests ask whether the mouse or a given finger is over the UI, which depends on where
 * it is now and not on what it holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "support/components.h"
#include "ui_fixture.h"

namespace bs {
namespace {

using test::UiFixture;

class PointerTest : public UiFixture {};

TEST_F(PointerTest, TheButtonUnderThePointerTakesTheClick) {
  GameObject& c = canvas();
  int clicks = 0;
  button(c, "Play", {100, 100}, {200, 80}, clicks);
  mouseTo({150, 120});
  frames(1);
  EXPECT_TRUE(isPointerOverUi(world));
  clickAt({150, 120});
  EXPECT_EQ(clicks, 1);
  clickAt({50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(isPointerOverUi(world));
}

// Two buttons on top of each other: which one a click at the overlap reaches.
TEST_F(PointerTest, TheTopmostElementTakesTheClick) {
  // A plain function pointer is enough for `arrange`, because the lambdas capture nothing and get
  // the objects they change as arguments.
  struct Case {
    const char* name;
    void (*arrange)(GameObject& lower, Button& upper, GameObject& upperObj);
    int lowerClicks, upperClicks;
    bool overUi;
  };
  const Case cases[] = {
      {"later sibling on top", [](GameObject&, Button&, GameObject&) {}, 0, 1, true},
      {"upper moved below by sibling order",
       [](GameObject&, Button&, GameObject& u) { u.transform().setAsFirstSibling(); }, 1, 0, true},
      {"inactive upper takes nothing",
       [](GameObject&, Button&, GameObject& u) { u.setActive(false); }, 1, 0, true},
      {"non-interactable upper blocks and takes nothing",
       [](GameObject&, Button& b, GameObject&) { b.interactable = false; }, 0, 0, true},
      {"disabled upper button: its image still blocks",
       [](GameObject&, Button& b, GameObject&) { b.setEnabled(false); }, 0, 0, true},
      {"upper image not a pointer target lets it through",
       [](GameObject&, Button&, GameObject& u) { test::need<Image>(u).raycastTarget = false; }, 1,
       0, true},
      {"both inactive",
       [](GameObject& l, Button&, GameObject& u) {
         l.setActive(false);
         u.setActive(false);
       },
       0, 0, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject& c = canvas();
    int lower = 0, upper = 0;
    // The lower button covers 100 to 300 on both axes and the upper one 150 to 350, so the click
    // at (200, 200) lies on both.
    Button& lowerButton = button(c, "Lower", {100, 100}, {200, 200}, lower);
    Button& upperButton = button(c, "Upper", {150, 150}, {200, 200}, upper);
    k.arrange(lowerButton.gameObject(), upperButton, upperButton.gameObject());
    clickAt({200, 200});
    EXPECT_EQ(lower, k.lowerClicks);
    EXPECT_EQ(upper, k.upperClicks);
    EXPECT_EQ(isPointerOverUi(world), k.overUi);
    // Removes this case's buttons and runs a frame, so that they cannot take the click of the next
    // case.
    world.destroy(c);
    frames(1);
  }
}

TEST_F(PointerTest, AHigherSortingOrderCanvasIsHitFirst) {
  int front = 0, back = 0;
  // Made first with order 5, so the sorting order and the creation order disagree and just one of
  // them can explain the result.
  GameObject& top = canvas("Top", 5);
  button(top, "Front", {0, 0}, {300, 300}, front);
  GameObject& bottom = canvas("Bottom", 0);  // created later, but sorted below
  button(bottom, "Back", {0, 0}, {300, 300}, back);
  clickAt({10, 10});
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  // Drops below the other canvas, whose order is 0, so the same click now reaches Back.
  test::need<Canvas>(top).sortingOrder = -1;
  clickAt({10, 10});
  EXPECT_EQ(back, 1);
  // In world space the canvas no longer takes this click, which falls through to Front although
  // Front's canvas has the lower order.
  test::need<Canvas>(bottom).renderMode = Canvas::RenderMode::WorldSpace;
  clickAt({10, 10});
  EXPECT_EQ(front, 2);
}

TEST_F(PointerTest, AClickNeedsPressAndReleaseOnTheSameButton) {
  GameObject& c = canvas();
  int a = 0, b = 0;
  button(c, "A", {0, 0}, {100, 100}, a);
  // A covers x 0 to 100 and B covers 200 to 300: the press at 50 lands on A and the release at 250
  // on B, so neither may count a click.
  button(c, "B", {200, 0}, {100, 100}, b);
  mouseTo({50, 50});
  input.post(InputEvent::mouseDown(0));
  frames(1);
  mouseTo({250, 50});
  input.post(InputEvent::mouseUp(0));
  frames(1);
  EXPECT_EQ(a + b, 0);
  // The label inside a button passes its press on to the button.
  GameObject& label = rect(*c.findChild("A"), "Label", {10, 10}, {20, 20});
  label.addComponent<Text>().text = "A";
  // The label covers 10 to 30 on both axes inside A, so this point hits the text first and the
  // button through it.
  clickAt({15, 15});
  EXPECT_EQ(a, 1);
}

// Records the pointer notifications of its object's rectangle.
class Pad : public Behaviour, public PointerHandler {
  BS_COMPONENT(Pad)
 public:
  // Runs parallel to `args`: record() appends to both, so entry i of one belongs to entry i of the
  // other.
  std::vector<std::string> events;
  std::vector<PointerEvent> args;
  void onPointerDown(const PointerEvent& e) override { record("down", e); }
  void onPointerUp(const PointerEvent& e) override { record("up", e); }
  void onDrag(const PointerEvent& e) override { record("drag", e); }
  void onPointerClick(const PointerEvent& e) override { record("click", e); }

 private:
  void record(const char* what, const PointerEvent& e) {
    events.emplace_back(what);
    args.push_back(e);
  }
};

// The rectangle keeps the finger it was pressed with until release. Each delta is measured from
// the previous position, not from the press: (130, 90) to (400, 90) gives (270, 0). No click is
// recorded, since the finger lifts outside.
TEST_F(PointerTest, APressedRectangleGetsDownDragAndUpWithPositionsAndDeltas) {
  GameObject& c = canvas();
  GameObject& base = rect(c, "Joystick", {0, 0}, {200, 200});
  base.addComponent<Image>();
  Pad& pad = base.addComponent<Pad>();
  input.post(InputEvent::touchDown(0, {100, 100}));
  frames(1);
  input.post(InputEvent::touchMove(0, {130, 90}));
  frames(1);
  frames(1);                                        // a stationary finger sends nothing
  input.post(InputEvent::touchMove(0, {400, 90}));  // dragging beyond the rectangle keeps going
  frames(1);
  // The finger is at x 400 and the rectangle ends at 200, so it is not over the UI even though the
  // pad still receives its drags.
  EXPECT_FALSE(isPointerOverUi(world, 0));
  input.post(InputEvent::touchUp(0));
  frames(1);
  EXPECT_EQ(pad.events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  ASSERT_EQ(pad.args.size(), 4u);
  EXPECT_EQ(pad.args[0].pointerId, 0);
  EXPECT_EQ(pad.args[0].position, Vec2(100, 100));
  EXPECT_EQ(pad.args[1].delta, Vec2(30, -10));
  EXPECT_EQ(pad.args[2].delta, Vec2(270, 0));
  // The release is posted without a position, so the event has to carry the last known one.
  EXPECT_EQ(pad.args[3].position, Vec2(400, 90));
  EXPECT_EQ(pad.args[3].pressPosition, Vec2(100, 100));
}

TEST_F(PointerTest, PointerOverUiAsksPerFinger) {
  GameObject& c = canvas();
  rect(c, "Panel", {0, 0}, {100, 100}).addComponent<Image>();
  input.post(InputEvent::touchDown(0, {50, 50}));
  input.post(InputEvent::touchDown(1, {500, 500}));
  frames(1);
  EXPECT_TRUE(isPointerOverUi(world, 0));
  EXPECT_FALSE(isPointerOverUi(world, 1));
  // No finger 7 ever touched the screen; an unknown id gives false.
  EXPECT_FALSE(isPointerOverUi(world, 7));
  EXPECT_TRUE(isPointerOverUi(world));  // the mouse follows the first finger
}

TEST_F(PointerTest, TwoFingersPressTwoControlsIndependently) {
  GameObject& c = canvas();
  int left = 0, right = 0;
  button(c, "Left", {0, 0}, {100, 100}, left);
  button(c, "Right", {200, 0}, {100, 100}, right);
  input.post(InputEvent::touchDown(0, {50, 50}));
  input.post(InputEvent::touchDown(1, {250, 50}));
  frames(1);
  // Finger 0 is still down on Left, so lifting finger 1 must complete the click on Right and leave
  // the other press alone.
  input.post(InputEvent::touchUp(1));
  frames(1);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 0);
  input.post(InputEvent::touchCancel(0));  // the system took the touch: no click
  frames(1);
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace bs
