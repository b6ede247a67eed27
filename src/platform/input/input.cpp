/*
 * Turns queued device events into key, mouse and touch state that holds still for one frame, and
 * translates between keys and their names. Events wait in a queue until beginFrame clears the last
 * frame's edges and deltas, then applies them in arrival order. An event that would hide a press
 * or touch begun in the same frame is refused, which leaves it and everything behind it for the
 * next frame. Queries only read the resulting state, so beginFrame must run before a posted event
 * can be seen.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/core/world.h"

namespace bs {

namespace {

struct KeyNames {
  Key key;
  std::string_view input;  // the name scripts and game code use
  std::string_view code;   // the key-code name
};

// Order matters to the case-blind search in keyFromName, where the first matching row wins.
// "Equals" finds Key::Equals by its code name before the row for KeypadEquals is reached.
constexpr KeyNames kKeyNames[] = {
    {Key::Backspace, "backspace", "Backspace"},
    {Key::Tab, "tab", "Tab"},
    {Key::Return, "return", "Return"},
    {Key::Pause, "pause", "Pause"},
    {Key::Escape, "escape", "Escape"},
    {Key::Space, "space", "Space"},
    {Key::Quote, "'", "Quote"},
    {Key::Comma, ",", "Comma"},
    {Key::Minus, "-", "Minus"},
    {Key::Period, ".", "Period"},
    {Key::Slash, "/", "Slash"},
    {Key::Alpha0, "0", "Alpha0"}, {Key::Alpha1, "1", "Alpha1"}, {Key::Alpha2, "2", "Alpha2"},
    {Key::Alpha3, "3", "Alpha3"}, {Key::Alpha4, "4", "Alpha4"}, {Key::Alpha5, "5", "Alpha5"},
    {Key::Alpha6, "6", "Alpha6"}, {Key::Alpha7, "7", "Alpha7"}, {Key::Alpha8, "8", "Alpha8"},
    {Key::Alpha9, "9", "Alpha9"},
    {Key::Semicolon, ";", "Semicolon"},
    {Key::Equals, "=", "Equals"},
    {Key::LeftBracket, "[", "LeftBracket"},
    {Key::Backslash, "\\", "Backslash"},
    {Key::RightBracket, "]", "RightBracket"},
    {Key::BackQuote, "`", "BackQuote"},
    {Key::A, "a", "A"}, {Key::B, "b", "B"}, {Key::C, "c", "C"}, {Key::D, "d", "D"},
    {Key::E, "e", "E"}, {Key::F, "f", "F"}, {Key::G, "g", "G"}, {Key::H, "h", "H"},
    {Key::I, "i", "I"}, {Key::J, "j", "J"}, {Key::K, "k", "K"}, {Key::L, "l", "L"},
    {Key::M, "m", "M"}, {Key::N, "n", "N"}, {Key::O, "o", "O"}, {Key::P, "p", "P"},
    {Key::Q, "q", "Q"}, {Key::R, "r", "R"}, {Key::S, "s", "S"}, {Key::T, "t", "T"},
    {Key::U, "u", "U"}, {Key::V, "v", "V"}, {Key::W, "w", "W"}, {Key::X, "x", "X"},
    {Key::Y, "y", "Y"}, {Key::Z, "z", "Z"},
    {Key::Delete, "delete", "Delete"},
    {Key::Keypad0, "[0]", "Keypad0"}, {Key::Keypad1, "[1]", "Keypad1"},
    {Key::Keypad2, "[2]", "Keypad2"}, {Key::Keypad3, "[3]", "Keypad3"},
    {Key::Keypad4, "[4]", "Keypad4"}, {Key::Keypad5, "[5]", "Keypad5"},
    {Key::Keypad6, "[6]", "Keypad6"}, {Key::Keypad7, "[7]", "Keypad7"},
    {Key::Keypad8, "[8]", "Keypad8"}, {Key::Keypad9, "[9]", "Keypad9"},
    {Key::KeypadPeriod, "[.]", "KeypadPeriod"}, {Key::KeypadDivide, "[/]", "KeypadDivide"},
    {Key::KeypadMultiply, "[*]", "KeypadMultiply"}, {Key::KeypadMinus, "[-]", "KeypadMinus"},
    {Key::KeypadPlus, "[+]", "KeypadPlus"}, {Key::KeypadEnter, "enter", "KeypadEnter"},
    {Key::KeypadEquals, "equals", "KeypadEquals"},
    {Key::UpArrow, "up", "UpArrow"}, {Key::DownArrow, "down", "DownArrow"},
    {Key::RightArrow, "right", "RightArrow"}, {Key::LeftArrow, "left", "LeftArrow"},
    {Key::Insert, "insert", "Insert"}, {Key::Home, "home", "Home"}, {Key::End, "end", "End"},
    {Key::PageUp, "page up", "PageUp"}, {Key::PageDown, "page down", "PageDown"},
    {Key::F1, "f1", "F1"}, {Key::F2, "f2", "F2"}, {Key::F3, "f3", "F3"}, {Key::F4, "f4", "F4"},
    {Key::F5, "f5", "F5"}, {Key::F6, "f6", "F6"}, {Key::F7, "f7", "F7"}, {Key::F8, "f8", "F8"},
    {Key::F9, "f9", "F9"}, {Key::F10, "f10", "F10"}, {Key::F11, "f11", "F11"},
    {Key::F12, "f12", "F12"},
    {Key::RightShift, "right shift", "RightShift"}, {Key::LeftShift, "left shift", "LeftShift"},
    {Key::RightControl, "right ctrl", "RightControl"},
    {Key::LeftControl, "left ctrl", "LeftControl"},
    {Key::RightAlt, "right alt", "RightAlt"}, {Key::LeftAlt, "left alt", "LeftAlt"},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters from b as a has. The
  // casts are needed since std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int slotOf(Key key) { return static_cast<int>(key); }

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  // Exact input names go first because the two name columns overlap once case is ignored: "equals"
  // must give KeypadEquals here, while the looser loop below would stop at Key::Equals.
  for (const auto& k : kKeyNames)
    if (k.input == name) return k.key;
  for (const auto& k : kKeyNames)
    if (sameIgnoringCase(k.input, name) || sameIgnoringCase(k.code, name)) return k.key;
  // Last resort is a decimal key value. The whole name must parse, so "12x" fails, as does a
  // number too large for int, and the value must belong to a key in the table. Single digits never
  // mean a value: "5" has already matched Alpha5 above.
  int code = 0;
  auto r = std::from_chars(name.data(), name.data() + name.size(), code);
  if (name.size() > 1 && r.ec == std::errc() && r.ptr == name.data() + name.size())
    for (const auto& k : kKeyNames)
      if (static_cast<int>(k.key) == code) return k.key;
  return std::nullopt;
}

// Returns the input name, which keyFromName maps back to the same key, or an empty view for a key
// without a row. The view points at a string literal, so it stays valid.
std::string_view keyName(Key key) {
  for (const auto& k : kKeyNames)
    if (k.key == key) return k.input;
  return {};
}

// Unlike key names, these are matched exactly, so "Left" gives nullopt.
std::optional<MouseButton> mouseButtonFromName(std::string_view name) {
  if (name == "left" || name == "0") return MouseButton::Left;
  if (name == "right" || name == "1") return MouseButton::Right;
  if (name == "middle" || name == "2") return MouseButton::Middle;
  return std::nullopt;
}

namespace {
const Input& idleInput() {
  static const Input idle;
  return idle;
}
}  // namespace

// A world without an Input system gets one shared, default-constructed instance, so callers need
// no null check.
const Input& Input::of(const World& world) {
  const Input* in = world.system<Input>();
  return in ? *in : idleInput();
}

void Input::post(const InputEvent& event) { queue_.push_back(event); }

void Input::beginFrame(World&) {
  // Only the edges are cleared; held carries over until a release is applied.
  for (auto& k : keys_) k.down = k.up = false;
  for (auto& m : mouse_) m.down = m.up = false;
  mouseDelta_ = Vec2(0);
  scroll_ = 0;
  // Ended and canceled touches stayed readable for the frame in which they finished. They must go
  // before the queue is applied, or a new press with the same finger id would be refused again.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0);
  }
  begunThisFrame_.clear();

  // Stops at the first refused event instead of skipping it, which keeps the order across devices.
  // With key down, key up, mouse move queued, this frame takes the down and the next one takes the
  // up and the move.
  size_t applied = 0;
  while (applied < queue_.size() && apply(queue_[applied])) ++applied;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));
}

// Returns false when the event must wait for a later frame. Repeated downs while held raise no
// second down edge, and a release of something not held is accepted without effect. A release
// followed by a press in one frame sets both up and down.
bool Input::press(KeyState& s, bool on) {
  if (on) {
    if (!s.held) s.held = s.down = true;
    return true;
  }
  if (!s.held) return true;
  if (s.down) return false;  // released in the frame it went down: seen held first
  s.held = false;
  s.up = true;
  return true;
}

bool Input::apply(const InputEvent& e) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::KeyDown:
    case T::KeyUp: {
      const int slot = slotOf(e.key);
      // Unusable keys count as applied; returning false would block the queue for good.
      if (slot <= 0 || slot >= kKeySlots) return true;
      return press(keys_[static_cast<size_t>(slot)], e.type == T::KeyDown);
    }
    case T::MouseMove:
      // Moves add up over the frame: x going 10, 15, 12 leaves a delta of 2.
      mouseDelta_ += e.position - mousePosition_;
      mousePosition_ = e.position;
      return true;
    case T::MouseDelta:
      mouseDelta_ += e.delta;
      return true;
    case T::MouseDown:
    case T::MouseUp:
      if (e.button < 0 || e.button > 2) return true;
      return press(mouse_[e.button], e.type == T::MouseDown);
    case T::Scroll:
      scroll_ += e.delta.y;
      return true;
    case T::FocusLost: {
      // Losing focus releases everything, so it waits until no key, button or touch has begun in
      // this frame. After these checks no press call below can refuse, which is why their results
      // are ignored.
      for (const auto& k : keys_)
        if (k.down) return false;
      for (const auto& m : mouse_)
        if (m.down) return false;
      if (!begunThisFrame_.empty()) return false;
      for (auto& k : keys_) press(k, false);
      for (auto& m : mouse_) press(m, false);
      for (auto& t : touches_) t.phase = TouchPhase::Canceled;
      mouseFinger_.reset();
      return true;
    }
    default:
      return applyTouch(e);
  }
}

bool Input::applyTouch(const InputEvent& e) {
  using T = InputEvent::Type;
  auto it = std::find_if(touches_.begin(), touches_.end(),
                         [&](const Touch& t) { return t.fingerId == e.finger; });
  const bool exists = it != touches_.end();
  const bool finished = exists && (it->phase == TouchPhase::Ended ||
                                   it->phase == TouchPhase::Canceled);
  const bool begun = std::find(begunThisFrame_.begin(), begunThisFrame_.end(), e.finger) !=
                     begunThisFrame_.end();
  const bool drivesMouse = mouseFinger_ == e.finger;

  // A new finger also acts as the left button if simulation is on, no other finger does so and the
  // button is not already held. It keeps that role until it lifts or is canceled.
  if (e.type == T::TouchDown && !exists) {
    touches_.push_back({e.finger, e.position, Vec2(0), TouchPhase::Began});
    begunThisFrame_.push_back(e.finger);
    if (simulateMouse_ && !mouseFinger_ && !mouse_[0].held) {
      mouseFinger_ = e.finger;
      mousePosition_ = e.position;
      press(mouse_[0], true);
    }
    return true;
  }
  // A finger that went down or up in this frame shows that phase for a whole frame first.
  if (begun) return false;
  // A new press waits for beginFrame to erase the old touch, since ids must stay unique in
  // touches_.
  if (finished) return e.type != T::TouchDown;  // lifted: moves are stale, a new press waits
  if (!exists) return true;

  // A lift or cancel may carry no position; the touch then ends where it last was. A second down
  // for a live finger is treated as a move.
  const Vec2 to = (e.type == T::TouchMove || e.type == T::TouchDown || e.hasPosition)
                      ? e.position
                      : it->position;
  // Accumulates over the frame, so several moves report their total.
  it->deltaPosition += to - it->position;
  it->position = to;
  if (drivesMouse) mousePosition_ = to;
  if (e.type == T::TouchMove || e.type == T::TouchDown) {
    if (it->deltaPosition != Vec2(0)) it->phase = TouchPhase::Moved;
    return true;
  }
  it->phase = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
  if (drivesMouse) {
    press(mouse_[0], false);
    mouseFinger_.reset();
  }
  return true;
}

const Input::KeyState* Input::keyState(Key key) const {
  const int slot = slotOf(key);
  // Same range as in apply: slot 0 and anything outside the array give null, which the getters
  // report as not pressed.
  return slot > 0 && slot < kKeySlots ? &keys_[static_cast<size_t>(slot)] : nullptr;
}

bool Input::getKey(Key key) const {
  auto* s = keyState(key);
  return s && s->held;
}
bool Input::getKeyDown(Key key) const {
  auto* s = keyState(key);
  return s && s->down;
}
bool Input::getKeyUp(Key key) const {
  auto* s = keyState(key);
  return s && s->up;
}
bool Input::getKey(std::string_view name) const {
  auto k = keyFromName(name);
  return k && getKey(*k);
}
bool Input::getKeyDown(std::string_view name) const {
  auto k = keyFromName(name);
  return k && getKeyDown(*k);
}
bool Input::getKeyUp(std::string_view name) const {
  auto k = keyFromName(name);
  return k && getKeyUp(*k);
}
// Mouse buttons count as keys here; a touch counts only through the button it simulates.
bool Input::anyKey() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& s) { return s.held; }) ||
         std::any_of(std::begin(mouse_), std::end(mouse_), [](const KeyState& s) { return s.held; });
}
bool Input::anyKeyDown() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& s) { return s.down; }) ||
         std::any_of(std::begin(mouse_), std::end(mouse_), [](const KeyState& s) { return s.down; });
}

bool Input::getMouseButton(int button) const {
  return button >= 0 && button <= 2 && mouse_[button].held;
}
bool Input::getMouseButtonDown(int button) const {
  return button >= 0 && button <= 2 && mouse_[button].down;
}
bool Input::getMouseButtonUp(int button) const {
  return button >= 0 && button <= 2 && mouse_[button].up;
}

float Input::getAxis(std::string_view name) const {
  if (name == "Mouse X") return mouseDelta_.x * kMouseAxisPerPixel;
  if (name == "Mouse Y") return mouseDelta_.y * kMouseAxisPerPixel;
  if (name == "Mouse ScrollWheel") return scroll_;
  // The first two keys count as +1 and the last two as -1. D with RightArrow is still 1, and D
  // with LeftArrow cancels to 0.
  auto pair = [this](Key a, Key b, Key c, Key d) {
    return static_cast<float>((getKey(a) || getKey(b)) - (getKey(c) || getKey(d)));
  };
  if (name == "Horizontal") return pair(Key::D, Key::RightArrow, Key::A, Key::LeftArrow);
  if (name == "Vertical") return pair(Key::W, Key::UpArrow, Key::S, Key::DownArrow);
  return 0;
}

// The pointer refers into touches_, so don't keep it past the next beginFrame, which erases and
// adds entries.
const Touch* Input::touchById(int fingerId) const {
  for (const auto& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

}  // namespace bs
