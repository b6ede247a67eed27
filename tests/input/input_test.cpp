/*
 * Checks how posted key, mouse and focus events turn into state that is read frame by frame. The
 * tests queue events, run frames on the world and then query the input system, since a query does
 * not change until a frame has run. A press and its release queued together are spread over two
 * frames, and events behind them wait their turn. Two tests need no fixture: one reads input from
 * a world that has none installed, the other maps names to keys and mouse buttons.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "support/world_fixture.h"

namespace bs {
namespace {

class InputTest : public test::WorldFixture {
 protected:
  InputTest() : input(world.addSystem<Input>()) {}
  void post(const InputEvent& e) { input.post(e); }
  Input& input;
};

// Expected answers for one key in one frame. `down` and `up` are true just in the frame of the
// change, while `held` already counts the press frame: a press is {true, true, false}, a release
// {false, false, true}.
struct KeyFrame {
  bool held, down, up;
};

// Asks each question twice, by key code and by the name keyName() gives, so both lookups must
// agree. `frame` only labels a failure.
void expectKey(const Input& in, Key k, KeyFrame f, int frame) {
  SCOPED_TRACE("frame " + std::to_string(frame));
  EXPECT_EQ(in.getKey(k), f.held);
  EXPECT_EQ(in.getKeyDown(k), f.down);
  EXPECT_EQ(in.getKeyUp(k), f.up);
  EXPECT_EQ(in.getKey(keyName(k)), f.held);
  EXPECT_EQ(in.getKeyDown(keyName(k)), f.down);
  EXPECT_EQ(in.getKeyUp(keyName(k)), f.up);
}

TEST_F(InputTest, KeyGoesDownForOneFrameIsHeldThenGoesUpForOneFrame) {
  post(InputEvent::keyDown(Key::X));
  expectKey(input, Key::X, {false, false, false}, 0);  // queued events wait for the next frame
  frames(1);
  expectKey(input, Key::X, {true, true, false}, 1);
  frames(1);
  expectKey(input, Key::X, {true, false, false}, 2);
  post(InputEvent::keyDown(Key::X));  // a repeat while held is not a new press
  frames(1);
  expectKey(input, Key::X, {true, false, false}, 3);
  post(InputEvent::keyUp(Key::X));
  frames(1);
  expectKey(input, Key::X, {false, false, true}, 4);
  frames(1);
  expectKey(input, Key::X, {false, false, false}, 5);
  EXPECT_FALSE(input.getKey(Key::Escape));
}

TEST_F(InputTest, PressAndReleaseQueuedTogetherAreSeenInTwoFramesAndLaterEventsKeepOrder) {
  post(InputEvent::keyDown(Key::Escape));
  post(InputEvent::keyUp(Key::Escape));
  // The mouse pair shows that the hold-back covers the whole queue. Frame 1 takes the Escape press
  // and stops at its release; frame 2 takes that release and the mouse press; frame 3 takes the
  // mouse release. With a queue per key or button, the mouse would already be down in frame 1.
  post(InputEvent::mouseDown(1));
  post(InputEvent::mouseUp(1));
  frames(1);
  expectKey(input, Key::Escape, {true, true, false}, 1);
  EXPECT_FALSE(input.getMouseButton(1));  // queued after the release, so it waits with it
  frames(1);
  expectKey(input, Key::Escape, {false, false, true}, 2);
  EXPECT_TRUE(input.getMouseButtonDown(1));
  frames(1);
  EXPECT_TRUE(input.getMouseButtonUp(1));
  EXPECT_FALSE(input.getMouseButton(1));
  EXPECT_EQ(input.pendingEvents(), 0u);
}

TEST_F(InputTest, MouseButtonsFollowTheSameFrameRules) {
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE("button " + std::to_string(b));
    post(InputEvent::mouseDown(b));
    frames(1);
    EXPECT_TRUE(input.getMouseButton(b) && input.getMouseButtonDown(b));
    for (int other = 0; other < 3; ++other)
      if (other != b) {
        EXPECT_FALSE(input.getMouseButton(other));
      }
    frames(1);
    EXPECT_TRUE(input.getMouseButton(b) && !input.getMouseButtonDown(b));
    post(InputEvent::mouseUp(b));
    frames(1);
    EXPECT_TRUE(!input.getMouseButton(b) && input.getMouseButtonUp(b));
  }
  // Numbers on either side of the range 0 to 2 read as not pressed.
  EXPECT_FALSE(input.getMouseButton(3));
  EXPECT_FALSE(input.getMouseButtonDown(-1));
}

TEST_F(InputTest, MouseAxesAreThisFramesMovementScaled) {
  post(InputEvent::mouseMove({100, 50}));
  post(InputEvent::mouseDelta({10, -20}));
  post(InputEvent::scroll(0.3f));
  frames(1);
  EXPECT_EQ(input.mousePosition(), Vec2(100, 50));  // a relative delta leaves the pointer
  // Absolute and relative movement add up before scaling. From a pointer at (0, 0), the move gives
  // 100 and 50 and the delta adds 10 and -20, so the sums are 110 and 30.
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 110 * Input::kMouseAxisPerPixel);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 30 * Input::kMouseAxisPerPixel);
  // The wheel value comes through without the per-pixel factor.
  EXPECT_FLOAT_EQ(input.getAxis("Mouse ScrollWheel"), 0.3f);
  EXPECT_FLOAT_EQ(input.getAxis("No Such Axis"), 0);
  frames(1);
  EXPECT_EQ(input.mousePosition(), Vec2(100, 50));
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 0);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse ScrollWheel"), 0);
}

TEST_F(InputTest, FocusLossReleasesEverythingHeld) {
  post(InputEvent::keyDown(Key::W));
  post(InputEvent::mouseDown(2));
  post(InputEvent::touchDown(0, {5, 5}));
  // Two frames, so the presses are plain holds by the time focus goes and the releases below can
  // come only from losing it.
  frames(2);
  post({InputEvent::Type::FocusLost});
  frames(1);
  EXPECT_TRUE(input.getKeyUp(Key::W));
  EXPECT_TRUE(input.getMouseButtonUp(2));
  // A canceled touch is still listed for one frame, which lets game code see the phase before the
  // touch disappears.
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Canceled);
  frames(1);
  EXPECT_FALSE(input.anyKey());
  EXPECT_EQ(input.touchCount(), 0);
}

TEST(InputOf, AWorldWithoutInputReadsIdle) {
  World w;
  const Input& in = Input::of(w);
  EXPECT_FALSE(in.getKey(Key::X));
  EXPECT_EQ(in.touchCount(), 0);
  Input& installed = w.addSystem<Input>();
  EXPECT_EQ(&Input::of(w), &installed);
}

TEST(KeyNames, NamesAndCodesMapToKeys) {
  const struct {
    const char* name;
    std::optional<Key> key;
  } cases[] = {
      {"x", Key::X},           {"X", Key::X},
      {"escape", Key::Escape}, {"Escape", Key::Escape},
      {"backspace", Key::Backspace},
      {"left shift", Key::LeftShift}, {"LeftShift", Key::LeftShift}, {"304", Key::LeftShift},
      {"1", Key::Alpha1},      {"Alpha1", Key::Alpha1},
      {"[0]", Key::Keypad0},   {"f12", Key::F12},
      {"up", Key::UpArrow},    {"space", Key::Space},
      {"", std::nullopt},      {"leftshift ", std::nullopt}, {"nope", std::nullopt},
      {"99999", std::nullopt},
  };
  // The way back is checked from key to name to key, because several names share one key: "left
  // shift", "LeftShift" and "304" all give LeftShift. Names are not trimmed, so a trailing space
  // makes a name unknown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keyFromName(c.name), c.key);
    if (c.key) {
      EXPECT_EQ(keyFromName(keyName(*c.key)), c.key);
    }
  }
  EXPECT_EQ(mouseButtonFromName("middle"), MouseButton::Middle);
  EXPECT_EQ(mouseButtonFromName("side"), std::nullopt);
}

}  // namespace
}  // namespace bs
