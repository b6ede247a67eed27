/*
 * Turns pointer events and setter calls into state changes of buttons, dropdowns and sliders.
 * Dropdown and slider setters meet in an assign() that limits the value and reports whether it
 * changed, so listeners hear only of real changes and the WithoutNotify forms simply drop that
 * result. User input is ignored while a control is not interactable, but setting values from code
 * is not.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

bool Button::press() {
  if (!isInteractable()) return false;
  onClick.invoke();
  return true;
}

namespace {
// One hook for the process; tools build and run worlds on several threads at once.
struct ClickFeedback {
  std::mutex mutex;
  std::function<void(Button&)> hook;
};
ClickFeedback& clickFeedback() {
  static ClickFeedback f;
  return f;
}
}  // namespace

void Button::setClickFeedback(std::function<void(Button&)> feedback) {
  ClickFeedback& f = clickFeedback();
  const std::lock_guard lock(f.mutex);
  f.hook = std::move(feedback);
}

// Feedback follows the click listeners and is skipped when the press was refused; calling press()
// directly gives none. The hook is copied under the lock and called after it is released, so it
// can replace itself without a deadlock.
void Button::onPointerClick(const PointerEvent&) {
  if (!press()) return;
  std::function<void(Button&)> hook;
  {
    ClickFeedback& f = clickFeedback();
    const std::lock_guard lock(f.mutex);
    hook = f.hook;
  }
  if (hook) hook(*this);
}

void Button::describe(nlohmann::json& out) const { out["interactable"] = interactable; }

bool Dropdown::assign(int v) {
  // Without this return the upper bound below would be -1, which is not a valid range for
  // std::clamp.
  if (options.empty()) return false;
  v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (v == value_) return false;
  value_ = v;
  refreshShownValue();
  return true;
}

void Dropdown::setValue(int v) {
  if (assign(v)) onValueChanged.invoke(value_);
}

void Dropdown::setValueWithoutNotify(int v) { assign(v); }

void Dropdown::setOptions(const std::vector<std::string>& texts) {
  options.clear();
  for (const auto& t : texts) options.push_back({t, {}});
  // A shorter list can move the selection without notifying listeners. An empty list keeps the old
  // index and blanks the caption.
  if (!options.empty()) value_ = std::clamp(value_, 0, static_cast<int>(options.size()) - 1);
  refreshShownValue();
}

void Dropdown::refreshShownValue() {
  Text* caption = captionText.get();
  if (!caption) return;
  const bool valid = value_ >= 0 && value_ < static_cast<int>(options.size());
  caption->text = valid ? options[static_cast<size_t>(value_)].text : std::string();
}

void Dropdown::show() {
  if (!isInteractable() || options.empty()) return;
  expanded_ = true;
  openedAt_ = screenRect();
}

// Compares both corners with the rectangle saved by show(): a shift of 0.4 on an axis leaves the
// list open, 0.6 closes it.
void Dropdown::closeIfMoved() {
  if (!expanded_) return;
  const Rect now = screenRect();
  const Vec2 moved = glm::max(glm::abs(now.min - openedAt_.min), glm::abs(now.max - openedAt_.max));
  if (!isInteractable() || std::max(moved.x, moved.y) > 0.5f) hide();
}

Rect Dropdown::screenRect() const {
  const auto* rt = gameObject().getComponent<RectTransform>();
  return rt ? rt->screenRect() : Rect{};
}

// Rows have the control's height and stack towards smaller y. With the control's lower edge at 100
// and height 30, row 0 spans 70 to 100 and row 1 spans 40 to 70.
Rect Dropdown::optionRect(int i) const {
  const auto* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return {};
  const Rect r = rt->screenRect();
  const float h = r.height();
  const float top = r.min.y - h * static_cast<float>(i);
  return {{r.min.x, top - h}, {r.max.x, top}};
}

int Dropdown::optionAt(Vec2 screen) const {
  for (int i = 0; i < static_cast<int>(options.size()); ++i)
    if (optionRect(i).contains(screen)) return i;
  return -1;
}

void Dropdown::onPointerClick(const PointerEvent&) {
  if (expanded_) {
    hide();
  } else {
    show();
  }
}

void Dropdown::describe(nlohmann::json& out) const {
  out["value"] = value_;
  out["expanded"] = expanded_;
  auto texts = nlohmann::json::array();
  for (const auto& o : options) texts.push_back(o.text);
  out["options"] = texts;
}

bool Slider::assign(float v) {
  // NaN would pass through the clamp and never equal the old value, so it is refused first.
  if (std::isnan(v)) return false;
  // Sorting the ends allows a reversed slider, where min_ is above max_.
  const float lo = std::min(min_, max_);
  const float hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  if (v == value_) return false;
  value_ = v;
  return true;
}

void Slider::setValue(float v) {
  if (assign(v)) onValueChanged.invoke(value_);
}

void Slider::setValueWithoutNotify(float v) { assign(v); }

// Setting the current value again pulls it into the new range and notifies if it moved: with value
// 2 and maximum 10, a new minimum of 5 makes it 5.
void Slider::setMinValue(float v) {
  min_ = v;
  setValue(value_);
}

void Slider::setMaxValue(float v) {
  max_ = v;
  setValue(value_);
}

void Slider::setWholeNumbers(bool on) {
  whole_ = on;
  setValue(value_);
}

// Also works for a reversed range: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
float Slider::normalizedValue() const {
  if (min_ == max_) return 0;
  return (value_ - min_) / (max_ - min_);
}

void Slider::setNormalizedValue(float t) { setValue(std::lerp(min_, max_, t)); }

void Slider::setFromPointer(const PointerEvent& e) {
  if (!isInteractable()) return;
  auto* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return;
  const Rect r = rt->screenRect();
  if (r.width() <= 0) return;
  // Only x counts, and a drag beyond either edge holds that end. With the left edge at 100 and
  // width 200, a pointer at 150 gives 0.25.
  setNormalizedValue(std::clamp((e.position.x - r.min.x) / r.width(), 0.0f, 1.0f));
}

void Slider::onPointerDown(const PointerEvent& e) { setFromPointer(e); }
void Slider::onDrag(const PointerEvent& e) { setFromPointer(e); }

void Slider::describe(nlohmann::json& out) const {
  out["value"] = value_;
  out["minValue"] = min_;
  out["maxValue"] = max_;
}

}  // namespace bs
