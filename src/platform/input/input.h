#pragma once
// Player input: keys, mouse buttons and position, named axes and touches, read by game code
// once per frame. Device events (window or script) are queued and applied at the next frame's
// start, so "went down this frame" holds for exactly one frame.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"

namespace bs {

/// Key codes. Printable keys carry their lower-case character code.
enum class Key : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Quote = 39,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Semicolon = 59,
  Equals = 61,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  BackQuote = 96,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8,
  Keypad9, KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
  KeypadEquals,
  UpArrow = 273, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
};

/// The key of an input name ("x", "escape", "left shift", "[0]", "f1") or of a key-code name
/// ("X", "Escape", "LeftShift", "Alpha1") or a decimal code ("304"); nullopt when unknown.
std::optional<Key> keyFromName(std::string_view name);
/// The input name of a key ("left shift"); empty for None or an unnamed code.
std::string_view keyName(Key key);

/// Mouse buttons by number: 0 left, 1 right, 2 middle.
enum class MouseButton : int { Left = 0, Right = 1, Middle = 2 };
/// "left", "right", "middle" (or "0", "1", "2"); nullopt otherwise.
std::optional<MouseButton> mouseButtonFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen in this frame.
struct Touch {
  int fingerId = 0;
  Vec2 position{0};       // screen pixels, origin bottom-left
  Vec2 deltaPosition{0};  // movement since the last frame
  TouchPhase phase = TouchPhase::Began;
};

/// One device event. Positions are screen pixels, origin bottom-left.
struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    MouseMove,    // pointer to `position`; the movement counts toward the mouse axes
    MouseDelta,   // `delta` pixels of movement without moving the pointer (relative mode)
    MouseDown,    // `button`
    MouseUp,      // `button`
    Scroll,       // `delta.y`: scroll-wheel axis value
    TouchDown,    // `finger` at `position`
    TouchMove,    // `finger` to `position`
    TouchUp,      // `finger` lifted (at `position` when `hasPosition`)
    TouchCancel,  // `finger` lost (the system took the touch)
    FocusLost,    // everything held is released
  };
  Type type = Type::KeyDown;
  Key key = Key::None;
  int button = 0;
  int finger = 0;
  Vec2 position{0};
  Vec2 delta{0};
  bool hasPosition = false;

  static InputEvent keyDown(Key k) { return {Type::KeyDown, k}; }
  static InputEvent keyUp(Key k) { return {Type::KeyUp, k}; }
  static InputEvent mouseMove(Vec2 p) { return {Type::MouseMove, Key::None, 0, 0, p}; }
  static InputEvent mouseDelta(Vec2 d) { return {Type::MouseDelta, Key::None, 0, 0, {}, d}; }
  static InputEvent mouseDown(int b) { return {Type::MouseDown, Key::None, b}; }
  static InputEvent mouseUp(int b) { return {Type::MouseUp, Key::None, b}; }
  static InputEvent scroll(float axis) { return {Type::Scroll, Key::None, 0, 0, {}, {0, axis}}; }
  static InputEvent touchDown(int f, Vec2 p) { return {Type::TouchDown, Key::None, 0, f, p}; }
  static InputEvent touchMove(int f, Vec2 p) { return {Type::TouchMove, Key::None, 0, f, p}; }
  static InputEvent touchUp(int f) { return {Type::TouchUp, Key::None, 0, f}; }
  static InputEvent touchCancel(int f) { return {Type::TouchCancel, Key::None, 0, f}; }
};

/// The input state of the current frame, fed by a backend through post().
///
/// Axes: "Mouse X" / "Mouse Y" are this frame's mouse movement in pixels times
/// kMouseAxisPerPixel (right and up positive); "Mouse ScrollWheel" is the wheel's axis value
/// (one wheel notch is kScrollPerNotch). Unknown axis names read 0.
///
/// With simulateMouseWithTouches (on by default) the first finger also drives mouse button 0 and
/// the pointer position, as on a phone. Install with world.addSystem<Input>() before UiSystem.
class Input : public System {
 public:
  static constexpr float kMouseAxisPerPixel = 0.1f;
  static constexpr float kScrollPerNotch = 0.1f;

  /// The world's input, or an idle one (nothing held, no touches) when none is installed.
  static const Input& of(const World& world);

  /// Queues an event for the next frame. Main thread only.
  void post(const InputEvent& event);
  /// Applies the queued events (an event that would end a press begun in the same frame waits
  /// for the next frame, so every press is seen down for at least one frame).
  void beginFrame(World& world) override;

  bool getKey(Key key) const;
  bool getKeyDown(Key key) const;
  bool getKeyUp(Key key) const;
  /// By input name ("x", "escape"); an unknown name reads false.
  bool getKey(std::string_view name) const;
  bool getKeyDown(std::string_view name) const;
  bool getKeyUp(std::string_view name) const;
  /// Any key held / went down this frame.
  bool anyKey() const;
  bool anyKeyDown() const;

  /// Button 0 left, 1 right, 2 middle; others read false.
  bool getMouseButton(int button) const;
  bool getMouseButtonDown(int button) const;
  bool getMouseButtonUp(int button) const;
  /// The pointer in screen pixels, origin bottom-left.
  Vec2 mousePosition() const { return mousePosition_; }
  /// The pointer's movement this frame in pixels (moves and relative deltas together).
  Vec2 mouseDelta() const { return mouseDelta_; }
  float getAxis(std::string_view name) const;
  /// Same as getAxis: the mouse axes are not smoothed.
  float getAxisRaw(std::string_view name) const { return getAxis(name); }

  int touchCount() const { return static_cast<int>(touches_.size()); }
  /// Touch i of this frame (0 <= i < touchCount()), in the order the fingers went down.
  const Touch& getTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
  const std::vector<Touch>& touches() const { return touches_; }
  /// This frame's touch of a finger, or nullptr.
  const Touch* touchById(int fingerId) const;

  bool simulateMouseWithTouches() const { return simulateMouse_; }
  void setSimulateMouseWithTouches(bool on) { simulateMouse_ = on; }
  /// Whether mouse button 0 and the pointer are driven by a finger right now.
  bool mouseFromTouch() const { return mouseFinger_.has_value(); }
  /// Events waiting for the next frame.
  size_t pendingEvents() const { return queue_.size(); }

 private:
  struct KeyState {
    bool held = false, down = false, up = false;
  };
  static constexpr int kKeySlots = 512;
  bool apply(const InputEvent& e);
  bool applyTouch(const InputEvent& e);
  static bool press(KeyState& s, bool on);
  const KeyState* keyState(Key key) const;

  std::vector<InputEvent> queue_;
  std::array<KeyState, kKeySlots> keys_{};
  KeyState mouse_[3];
  Vec2 mousePosition_{0};
  Vec2 mouseDelta_{0};
  float scroll_ = 0;
  std::vector<Touch> touches_;
  std::vector<int> begunThisFrame_;
  std::optional<int> mouseFinger_;
  bool simulateMouse_ = true;
};

}  // namespace bs
