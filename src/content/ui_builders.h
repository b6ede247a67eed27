#pragma once
// Small builders for the menus' UI: rectangles, labels, buttons, dropdowns, sliders and the
// animation controllers of panels and overlays.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"

namespace bs {

class Animator;
class Button;
class Dropdown;
class GameObject;
class RectTransform;
class Slider;
class World;

/// Menu colours shared by every menu scene.
namespace ui_colors {
inline constexpr Vec4 kPanel{0.10f, 0.13f, 0.20f, 0.92f};
inline constexpr Vec4 kButton{0.85f, 0.62f, 0.20f, 1};
inline constexpr Vec4 kButtonText{0.12f, 0.08f, 0.03f, 1};
inline constexpr Vec4 kText{0.95f, 0.95f, 0.92f, 1};
inline constexpr Vec4 kControl{0.22f, 0.27f, 0.38f, 1};
/// A tab button whose panel shows.
inline constexpr Vec4 kOpenTab{0.98f, 0.93f, 0.78f, 1};
}  // namespace ui_colors

/// Marks a tab button while the panel it opens shows: its image takes the open-tab colour,
/// else the button colour.
class TabHighlight : public Behaviour {
  BS_COMPONENT(TabHighlight)
  BS_HANDLES(panel)
 public:
  Handle panel;
  void lateUpdate() override;
};

/// Writes its slider's value into a text every frame, so that a value set from code shows too:
/// a 0 to 1 range as a percentage, a range of 100 or more in whole numbers (cut toward zero), else
/// with at most one decimal.
class SliderValueText : public Behaviour {
  BS_COMPONENT(SliderValueText)
  BS_HANDLES(slider)
 public:
  Ref<Slider> slider;
  void lateUpdate() override;
};

/// How SliderValueText writes `value` of a slider ranging `min` to `max`.
std::string sliderValueText(float value, float min, float max);

/// A screen-space canvas scaled from 1280 x 720.
GameObject& makeCanvas(World& world, const std::string& name, int sortingOrder = 0);
/// A child rectangle anchored at `anchor` of its parent (pivot there too), offset by `pos`.
GameObject& uiRect(World& world, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   Vec2 size);
/// A child rectangle stretched over its parent.
GameObject& uiFill(World& world, GameObject& parent, const std::string& name);
/// A coloured rectangle (an image without a sprite).
Image& uiImage(World& world, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos,
               Vec2 size, Vec4 color);
/// A label that takes no pointer input.
Text& uiText(World& world, GameObject& parent, const std::string& name, const std::string& text,
             Vec2 anchor, Vec2 pos, Vec2 size, int fontSize,
             TextAnchor alignment = TextAnchor::MiddleCenter);
/// A button with an image and a child "Text" caption.
Button& uiButton(World& world, GameObject& parent, const std::string& name,
                 const std::string& caption, Vec2 anchor, Vec2 pos, Vec2 size, int fontSize = 28);
/// A labelled dropdown: "<name> label" text at the left, "<name> dropdown" control at the
/// right of a row at `pos`, with a caption child "Label".
Dropdown& uiDropdown(World& world, GameObject& parent, const std::string& name,
                     const std::string& label, const std::vector<std::string>& options, Vec2 pos);
/// A labelled slider: "<name> label", "<name> slider", range min..max at `value`, and its value
/// written right of it in "<name> value".
Slider& uiSlider(World& world, GameObject& parent, const std::string& name,
                 const std::string& label, float min, float max, float value, Vec2 pos);

/// An animator for a panel shown while bool `parameter` is true: it starts in place, slides out
/// below the screen on false and back in on true (in real time, so that it also moves while the
/// game is paused).
Animator& addSlidingPanelAnimator(GameObject& panel, const std::string& parameter);
/// A full-screen black overlay: fades in from black when the scene starts and fades to black
/// over half a second on the trigger "fade".
Animator& addTransitionOverlay(World& world, GameObject& canvas);

}  // namespace bs
