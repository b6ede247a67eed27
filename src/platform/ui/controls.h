#pragma once
// Interactive UI controls: buttons, dropdowns and sliders, with their change notifications.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/world.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace bs {

class Text;

/// A list of handlers called in the order they were added. Handlers added or removed while
/// it is being invoked take effect from the next invocation.
///
/// A handler bound to a component (addListener(target, fn)) follows template copies: in a copy
/// of a tree holding both the control and the target, the copy's handler calls the target's
/// copy. A handler whose target was destroyed is skipped.
template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;
  /// Adds a handler; returns its id for removeListener.
  int addListener(Handler fn) {
    entries_.push_back({++nextId_, std::move(fn), {}, {}});
    return nextId_;
  }
  /// Adds a handler that calls `fn(target, args...)` on the target component.
  template <class T, class Fn>
  int addListener(T& target, Fn fn) {
    auto call = [fn = std::move(fn)](Component& c, Args... args) {
      if (auto* t = dynamic_cast<T*>(&c)) fn(*t, args...);
    };
    entries_.push_back({++nextId_, {}, Ref<Component>(&target), std::move(call)});
    return nextId_;
  }
  /// Adds a handler that calls `(target.*method)(args...)`.
  template <class T>
  int addListener(T& target, void (T::*method)(Args...)) {
    return addListener(target, [method](T& t, Args... args) { (t.*method)(args...); });
  }
  void removeListener(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void removeAllListeners() { entries_.clear(); }
  size_t listenerCount() const { return entries_.size(); }
  void invoke(Args... args) const {
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
      if (e.plain) {
        e.plain(args...);
      } else if (Component* c = e.target.get()) {
        e.bound(*c, args...);
      }
    }
  }
  /// Visits the targets of the bound handlers as the list field `name` (see BS_HANDLES).
  void visitHandles(HandleVisitor& v, std::string_view name);

 private:
  struct Entry {
    int id;
    Handler plain;
    Ref<Component> target;
    std::function<void(Component&, Args...)> bound;
  };
  std::vector<Entry> entries_;
  int nextId_ = 0;
};

/// A control that can be switched off for the player without hiding it. A control that is not
/// interactable (or disabled) still blocks the pointer but reacts to nothing.
class Selectable : public Component, public PointerHandler {
 public:
  Selectable() = default;
  Selectable(const Selectable&) = default;
  bool interactable = true;
  /// Interactable, enabled and on an active object.
  bool isInteractable() const { return interactable && isActiveAndEnabled(); }
};

/// A push button: click handlers run on a click (press and release over it).
class Button : public Selectable {
  BS_COMPONENT(Button)
  BS_HANDLES(onClick)
 public:
  UiEvent<> onClick;
  /// Runs the click handlers when the button is interactable; returns whether it did.
  bool press();
  /// What every pointer click on an interactable button also does (the click sound); set once
  /// by the game, none by default.
  static void setClickFeedback(std::function<void(Button&)> feedback);
  void onPointerClick(const PointerEvent& e) override;
  void describe(nlohmann::json& out) const override;
};

/// A choice among text options; `value` is the chosen option's index.
class Dropdown : public Selectable {
  BS_COMPONENT(Dropdown)
  BS_HANDLES(captionText, onValueChanged)
 public:
  struct Option {
    std::string text;
    std::string image;
  };
  std::vector<Option> options;
  /// The caption that shows the chosen option's text (optional).
  Ref<Text> captionText;
  /// Fired with the new index whenever the value changes.
  UiEvent<int> onValueChanged;

  int value() const { return value_; }
  /// Chooses option `v` (clamped to the options); fires onValueChanged once when it changed.
  /// Without options nothing changes.
  void setValue(int v);
  void setValueWithoutNotify(int v);
  /// Replaces the options with plain texts and keeps the value within them.
  void setOptions(const std::vector<std::string>& texts);
  /// Writes the chosen option's text into the caption.
  void refreshShownValue();

  /// Whether the list of options is open. A click on the dropdown opens it; the next press
  /// anywhere closes it, choosing the option under it if there is one.
  bool expanded() const { return expanded_; }
  void show();
  void hide() { expanded_ = false; }
  /// The screen rectangle of option `i` in the open list: rows as high as the dropdown, one
  /// under the other below it.
  Rect optionRect(int i) const;
  /// The option whose row holds the screen point, or -1.
  int optionAt(Vec2 screen) const;

  /// Closes the open list once the dropdown has moved from where it opened (its panel slid
  /// away) or can no longer be used; the UI system asks every frame.
  void closeIfMoved();

  void onPointerClick(const PointerEvent& e) override;
  void onDisable() override { expanded_ = false; }
  void describe(nlohmann::json& out) const override;

 private:
  bool assign(int v);
  Rect screenRect() const;
  int value_ = 0;
  bool expanded_ = false;
  Rect openedAt_;
};

/// A value between a minimum and a maximum, dragged along the rectangle's width.
class Slider : public Selectable {
  BS_COMPONENT(Slider)
  BS_HANDLES(onValueChanged)
 public:
  /// Fired with the new value whenever it changes.
  UiEvent<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  /// Changing the range or wholeNumbers re-clamps the value (and notifies if it moved).
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);
  float value() const { return value_; }
  /// Clamped to min..max (rounded when wholeNumbers); fires onValueChanged when it changed.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  /// The value as 0..1 of the range (0 when the range is empty).
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void describe(nlohmann::json& out) const override;

 private:
  bool assign(float v);
  void setFromPointer(const PointerEvent& e);
  float min_ = 0;
  float max_ = 1;
  bool whole_ = false;
  float value_ = 0;
};

template <class... Args>
void UiEvent<Args...>::visitHandles(HandleVisitor& v, std::string_view name) {
  const auto bound =
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.plain; });
  v.list(name, static_cast<size_t>(bound));
  int index = 0;
  for (auto& e : entries_)
    if (!e.plain) v.field(name, e.target.object(), index++);
}

/// UI events are handle fields: BS_HANDLES visits the targets of their bound handlers.
template <class... Args>
void visitHandleField(HandleVisitor& v, std::string_view name, UiEvent<Args...>& event, int) {
  event.visitHandles(v, name);
}

}  // namespace bs
