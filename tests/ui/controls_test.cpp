/*
 * Drives dropdowns, sliders and buttons through direct calls and through simulated pointer input,
 * then checks the stored value, the caption and what the listeners recorded. The pointer tests
 * place controls at known screen positions, post input or click there, and let frames process it
 * before reading the control back. The template tests copy whole object trees to see which
 * references move to the copy and which stay shared. Listeners write to locals of the test body,
 * so a hook that outlives one test has to be cleared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"
#include "platform/ui/effects.h"
#include "support/components.h"
#include "ui_fixture.h"

namespace bs {
namespace {

class ControlsTest : public test::UiFixture {};

// The recorded list is never reset, so each step also shows that the calls before it, including
// setValue(1) and setOptions, sent nothing extra.
TEST_F(ControlsTest, DropdownNotifiesOncePerChangeOfValue) {
  GameObject& c = canvas();
  GameObject& o = rect(c, "Speed", {0, 0}, {100, 30});
  auto& d = o.addComponent<Dropdown>();
  auto& caption = rect(o, "Label", {0, 0}, {100, 30}).addComponent<Text>();
  d.captionText = &caption;
  std::vector<int> seen;
  d.onValueChanged.addListener([&](int v) { seen.push_back(v); });

  d.setValue(1);  // no options yet: nothing to choose
  EXPECT_EQ(d.value(), 0);
  d.setOptions({"0x", "0.5x", "1x", "2x", "4x"});
  const struct {
    int set, value;
    std::vector<int> notified;
  } steps[] = {
      {2, 2, {2}},       {2, 2, {2}},         // the same value again notifies nothing
      {9, 4, {2, 4}},    {-3, 0, {2, 4, 0}},  // out of range clamps
      {0, 0, {2, 4, 0}},
  };
  // With five options the last index is 4, so 9 is stored as 4 and -3 as 0. The final 0 equals
  // what the clamp left behind and adds no notification.
  for (const auto& s : steps) {
    d.setValue(s.set);
    EXPECT_EQ(d.value(), s.value);
    EXPECT_EQ(seen, s.notified);
  }
  EXPECT_EQ(caption.text, "0x");
  // Skips the listeners but still refreshes the caption: index 3 shows "2x" while the notification
  // count stays at 3.
  d.setValueWithoutNotify(3);
  EXPECT_EQ(d.value(), 3);
  EXPECT_EQ(caption.text, "2x");
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ControlsTest, SliderClampsRoundsAndNotifiesOnlyWhenTheValueMoves) {
  // This slider belongs to no object, so its range and value rules have to work without a world or
  // a rectangle.
  Slider s;
  std::vector<float> seen;
  s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
  s.setMaxValue(10);
  const struct {
    float set, value;
    size_t notifications;
  } steps[] = {{15, 10, 1}, {10, 10, 1}, {-2, 0, 2}, {3.6f, 3.6f, 3}};
  // A change is judged after clamping: 15 becomes 10 and counts, 10 then moves nothing, and -2
  // becomes 0 and counts again.
  for (const auto& k : steps) {
    s.setValue(k.set);
    EXPECT_FLOAT_EQ(s.value(), k.value);
    EXPECT_EQ(seen.size(), k.notifications);
  }
  // Changing a rule can move the value too, and such a move notifies like any other: 3.6 rounds to
  // 4.
  s.setWholeNumbers(true);
  EXPECT_FLOAT_EQ(s.value(), 4);
  s.setMaxValue(2);  // a shrinking range pulls the value in
  EXPECT_FLOAT_EQ(s.value(), 2);
  EXPECT_EQ(seen, (std::vector<float>{10, 0, 3.6f, 4, 2}));
  EXPECT_FLOAT_EQ(s.normalizedValue(), 1);
}

TEST_F(ControlsTest, DraggingASliderFollowsThePointerAcrossItsWidth) {
  GameObject& c = canvas();
  GameObject& o = rect(c, "Volume", {100, 100}, {200, 20});
  o.addComponent<Image>();
  auto& s = o.addComponent<Slider>();
  s.setMaxValue(100);
  // The slider spans x 100 to 300, so a press at 150 is a quarter of the way along and gives 25 of
  // 100.
  mouseTo({150, 110});
  input.post(InputEvent::mouseDown(0));
  frames(1);
  EXPECT_FLOAT_EQ(s.value(), 25);
  // This is 200 pixels past the right end; the slider is still held, so it keeps following and
  // stops at its maximum.
  mouseTo({500, 110});
  frames(1);
  EXPECT_FLOAT_EQ(s.value(), 100);
  input.post(InputEvent::mouseUp(0));
  frames(1);
  // A click at the left edge would give 0 if the locked slider still took input, so an unchanged
  // 100 is a real check.
  s.interactable = false;
  clickAt({100, 110});
  EXPECT_FLOAT_EQ(s.value(), 100);
}

TEST_F(ControlsTest, HandlersAddedDuringAClickRunFromTheNextClick) {
  int first = 0, added = 0;
  GameObject& c = canvas();
  int unused = 0;
  Button& live = button(c, "B", {0, 0}, {10, 10}, unused);
  // Empties the list, so that a press runs just the handlers added below.
  live.onClick.removeAllListeners();
  // The handler extends the very list it is called from. The first press runs it and adds one
  // counter; the second runs it and that counter, and adds another that has not run yet, hence
  // first is 2 and added is 1.
  live.onClick.addListener([&] {
    ++first;
    live.onClick.addListener([&] { ++added; });
  });
  EXPECT_TRUE(live.press());
  EXPECT_EQ(added, 0);
  EXPECT_TRUE(live.press());
  EXPECT_EQ(first, 2);
  EXPECT_EQ(added, 1);
}

TEST_F(ControlsTest, TemplateCopiesKeepTheirOwnCaptionAndEffects) {
  GameObject& tpl = world.createTemplate("Choice");
  tpl.addComponent<RectTransform>();
  auto& d = tpl.addComponent<Dropdown>();
  GameObject& label = world.createObject("Label", &tpl);
  // Points into the template's own tree. Copying has to redirect it to the copy's label, or the
  // copy would write its caption into the template.
  d.captionText = &label.addComponent<Text>();
  auto& outline = tpl.addComponent<Outline>();
  outline.effectDistance = {2, -2};
  outline.setEnabled(false);

  GameObject& c = canvas();
  GameObject& copy = world.instantiate(tpl, &c);
  auto* cd = copy.getComponent<Dropdown>();
  cd->setOptions({"low", "high"});
  cd->setValue(1);
  EXPECT_EQ(test::need<Text>(copy.findChild("Label")).text, "high");
  EXPECT_EQ(test::need<Text>(label).text, "");
  auto* co = copy.getComponent<Outline>();
  ASSERT_NE(co, nullptr);
  EXPECT_FALSE(co->enabled());
  EXPECT_EQ(co->effectDistance, Vec2(2, -2));
  EXPECT_EQ(copy.getComponent<Shadow>(), co);  // an outline is a kind of shadow
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

// Counts its own selections, as a troop button's selector would.
class Selector : public Behaviour {
  BS_COMPONENT(Selector)
 public:
  int selected = 0;
  void select() { ++selected; }
};

TEST_F(ControlsTest, HandlersBoundToAComponentFollowTemplateCopies) {
  GameObject& outside = world.createObject("Controller");
  auto& controller = outside.addComponent<Selector>();

  GameObject& tpl = world.createTemplate("TroopButton");
  tpl.addComponent<RectTransform>();
  auto& selector = tpl.addComponent<Selector>();
  auto& b = tpl.addComponent<Button>();
  // The target sits inside the template, so the handler in each copy has to act on that copy's own
  // selector.
  b.onClick.addListener(selector, &Selector::select);
  // The target sits outside the template, so both copies share it. Adding 10 instead of 1 keeps
  // the two handlers apart in the results.
  b.onClick.addListener(controller, [](Selector& s) { s.selected += 10; });

  GameObject& c = canvas();
  GameObject& first = world.instantiate(tpl, &c);
  GameObject& second = world.instantiate(tpl, &c);
  EXPECT_TRUE(test::need<Button>(first).press());
  EXPECT_EQ(test::need<Selector>(first).selected, 1);
  EXPECT_EQ(test::need<Selector>(second).selected, 0);
  EXPECT_EQ(selector.selected, 0);
  EXPECT_EQ(controller.selected, 10);  // a target outside the copied tree stays the same

  world.destroy(outside);
  // Gives the destruction a frame to take effect before the press. From here on `controller` must
  // not be read, since its object is gone.
  frames(1);
  EXPECT_TRUE(test::need<Button>(second).press());  // the destroyed target is skipped
  EXPECT_EQ(test::need<Selector>(second).selected, 1);
}

// The open list: rows as high as the dropdown below it; the press after opening closes it and
// picks the row under the pointer, if any, and reaches nothing else.
TEST_F(ControlsTest, ADropdownListOpensOnClickAndTheNextPressChoosesOrCloses) {
  GameObject& c = canvas();
  // The dropdown covers y 500 to 540, so the 40-unit rows hang below it: row 0 from 460 to 500,
  // row 1 from 420 to 460, row 2 from 380 to 420.
  GameObject& o = rect(c, "Speed", {100, 500}, {200, 40});
  o.addComponent<Image>();
  auto& d = o.addComponent<Dropdown>();
  d.setOptions({"0", "1", "2"});
  int changes = 0;
  d.onValueChanged.addListener([&changes](int) { ++changes; });
  int clicks = 0;
  // Reaches up to y 450, so the click at y 440 lies on both row 1 and this button.
  button(c, "Behind", {100, 300}, {200, 150}, clicks);

  clickAt({200, 520});
  ASSERT_TRUE(d.expanded());
  EXPECT_EQ(d.optionRect(1), (Rect{{100, 420}, {300, 460}}));
  input.post(InputEvent::mouseMove({200, 440}));
  frames(1);
  EXPECT_TRUE(isPointerOverUi(world));

  clickAt({200, 440});  // the second row, over the button behind the list
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.value(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 0);

  clickAt({200, 520});
  ASSERT_TRUE(d.expanded());
  clickAt({900, 100});  // outside: closes, nothing chosen
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.value(), 1);

  d.interactable = false;
  clickAt({200, 520});
  EXPECT_FALSE(d.expanded());
}

// An open list stays open while its dropdown stays put, and closes, choosing nothing, when the
// dropdown moves away under it (its panel slides out) or stops being usable.
TEST_F(ControlsTest, AnOpenDropdownListClosesWhenItsDropdownMovesOrIsLocked) {
  GameObject& c = canvas();
  GameObject& o = rect(c, "Speed", {100, 500}, {200, 40});
  o.addComponent<Image>();
  auto& d = o.addComponent<Dropdown>();
  d.setOptions({"0", "1", "2"});
  clickAt({200, 520});
  ASSERT_TRUE(d.expanded());
  frames(5);
  EXPECT_TRUE(d.expanded()) << "nothing moved";
  // Lifts the dropdown from y 500..540 to 560..600, which is why the click that reopens it goes to
  // y 580.
  test::need<RectTransform>(o).anchoredPosition += Vec2(0, 60);
  frames(1);
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.value(), 0);

  clickAt({200, 580});
  ASSERT_TRUE(d.expanded());
  d.interactable = false;
  frames(1);
  EXPECT_FALSE(d.expanded());
}

TEST_F(ControlsTest, EveryPointerClickOnAnInteractableButtonGivesFeedback) {
  GameObject& c = canvas();
  int clicks = 0, feedback = 0;
  Button& b = button(c, "OK", {100, 100}, {200, 60}, clicks);
  // The hook is set on the class, not on one button, and captures a local of this test, so it has
  // to be cleared before the test returns.
  Button::setClickFeedback([&feedback](Button&) { ++feedback; });
  clickAt({200, 130});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(feedback, 1);
  b.interactable = false;
  clickAt({200, 130});
  EXPECT_EQ(feedback, 1);
  // The operands of && run left to right, so the count is read after the press on the locked
  // button has been refused.
  EXPECT_TRUE(b.press() == false && feedback == 1) << "code presses give none";
  Button::setClickFeedback(nullptr);
}

}  // namespace
}  // namespace bs
