/*
 * Checks how posted touch events become a list of touches with a phase, a position and a movement
 * for each frame, and how the first finger also drives the mouse. Events are queued first and show
 * up once a frame has run. A touch that ends or is canceled stays listed for that frame and is
 * gone in the next, so the tests run one more frame before they expect it to have left.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

class TouchTest : public test::WorldFixture {
 protected:
  TouchTest() : input(world.addSystem<Input>()) {}
  // GoogleTest's ASSERT macros need a function that returns void, so a wrong count is recorded
  // here and the test carries on with touch 0.
  const Touch& only() {
    EXPECT_EQ(input.touchCount(), 1);
    return input.getTouch(0);
  }
  Input& input;
};

TEST_F(TouchTest, PhasesAndDeltasFollowTheFinger) {
  input.post(InputEvent::touchDown(0, {10, 10}));
  frames(1);
  EXPECT_EQ(only().phase, TouchPhase::Began);
  EXPECT_EQ(only().position, Vec2(10, 10));
  EXPECT_EQ(only().deltaPosition, Vec2(0));
  frames(1);
  EXPECT_EQ(only().phase, TouchPhase::Stationary);
  input.post(InputEvent::touchMove(0, {15, 20}));
  input.post(InputEvent::touchMove(0, {18, 22}));  // moves within one frame add up
  frames(1);
  EXPECT_EQ(only().phase, TouchPhase::Moved);
  EXPECT_EQ(only().position, Vec2(18, 22));
  // Measured from where the last frame left the finger: (18, 22) minus (10, 10) is (8, 12). The
  // stop at (15, 20) does not show.
  EXPECT_EQ(only().deltaPosition, Vec2(8, 12));
  input.post(InputEvent::touchMove(0, {18, 22}));  // no movement is no move
  frames(1);
  EXPECT_EQ(only().phase, TouchPhase::Stationary);
  EXPECT_EQ(only().deltaPosition, Vec2(0));
  // The lift carries no position, so the ended touch keeps the last known one.
  input.post(InputEvent::touchUp(0));
  frames(1);
  EXPECT_EQ(only().phase, TouchPhase::Ended);
  EXPECT_EQ(only().position, Vec2(18, 22));
  frames(1);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(TouchTest, ADownWithItsLiftInOneFrameIsSeenBeganThenEnded) {
  const struct {
    InputEvent last;
    TouchPhase phase;
  } cases[] = {{InputEvent::touchUp(3), TouchPhase::Ended},
               {InputEvent::touchCancel(3), TouchPhase::Canceled}};
  // Both cases use finger 3, so the closing count of 0 also makes sure the second starts without a
  // leftover touch.
  for (const auto& c : cases) {
    input.post(InputEvent::touchDown(3, {1, 2}));
    input.post(c.last);
    frames(1);
    EXPECT_EQ(only().phase, TouchPhase::Began);
    EXPECT_EQ(only().fingerId, 3);
    frames(1);
    EXPECT_EQ(only().phase, c.phase);
    frames(1);
    EXPECT_EQ(input.touchCount(), 0);
  }
}

TEST_F(TouchTest, FingersKeepTheOrderTheyWentDownIn) {
  // Finger 1 goes down before finger 0, so a list sorted by id would fail.
  input.post(InputEvent::touchDown(1, {100, 0}));
  input.post(InputEvent::touchDown(0, {0, 100}));
  frames(1);
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.getTouch(0).fingerId, 1);
  EXPECT_EQ(input.getTouch(1).fingerId, 0);
  input.post(InputEvent::touchUp(1));
  input.post(InputEvent::touchMove(0, {0, 90}));
  frames(1);
  EXPECT_EQ(input.touchById(1)->phase, TouchPhase::Ended);
  EXPECT_EQ(input.touchById(0)->phase, TouchPhase::Moved);
  EXPECT_EQ(input.touchById(0)->deltaPosition, Vec2(0, -10));
  frames(1);
  // Finger 0 moves up from index 1 to index 0 once finger 1 has left. An index is therefore no
  // lasting identity; touchById() is the way to follow one finger.
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.getTouch(0).fingerId, 0);
  EXPECT_EQ(input.touchById(1), nullptr);
}

TEST_F(TouchTest, TheFirstFingerDrivesTheMouseUnlessSwitchedOff) {
  input.post(InputEvent::touchDown(0, {40, 50}));
  input.post(InputEvent::touchDown(1, {400, 500}));
  frames(1);
  EXPECT_TRUE(input.getMouseButtonDown(0));
  EXPECT_TRUE(input.mouseFromTouch());
  EXPECT_EQ(input.mousePosition(), Vec2(40, 50));
  input.post(InputEvent::touchMove(0, {45, 55}));
  input.post(InputEvent::touchMove(1, {0, 0}));
  frames(1);
  EXPECT_EQ(input.mousePosition(), Vec2(45, 55));
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0);  // fingers do not turn the mouse axes
  // Finger 1 is still down, yet the button goes up: the remaining finger does not take over the
  // mouse.
  input.post(InputEvent::touchUp(0));
  frames(1);
  EXPECT_TRUE(input.getMouseButtonUp(0));
  EXPECT_FALSE(input.mouseFromTouch());

  input.setSimulateMouseWithTouches(false);
  input.post(InputEvent::touchUp(1));
  // By now the other fingers have lifted, so finger 2 would drive the mouse if the simulation were
  // still on.
  input.post(InputEvent::touchDown(2, {1, 1}));
  frames(2);
  EXPECT_FALSE(input.getMouseButton(0));
}

}  // namespace
}  // namespace bs
