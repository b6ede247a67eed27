/*
 * Builds the menus' widgets from game objects and components, and keeps two kinds of derived look
 * up to date while they run. Labels, buttons and controls are layered on two helpers: uiRect for a
 * placed rectangle and uiFill for a stretched one. Dropdown and slider rows share the width
 * constants, so their columns line up. The lateUpdate methods poll the panel or slider they refer
 * to instead of being notified. The animator builders address "anchoredPosition.y" and "alpha" by
 * name, so those properties must be registered for clips (registerUiAnimationProperties) before
 * the panels and overlays can move or fade.
 */
#include "content/ui_builders.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "menus/scene_flow.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"

namespace bs {

// Polls the panel, so it does not matter who opened or closed it. A panel that is unset or gone
// resolves to null and counts as closed.
void TabHighlight::lateUpdate() {
  Image* image = gameObject().getComponent<Image>();
  const GameObject* shown = panel.get();
  if (image) image->color = shown && shown->activeSelf() ? ui_colors::kOpenTab : ui_colors::kButton;
}

// The slider's range picks the format, not the value, so the text does not change style while the
// handle moves. On a range of 0 to 10, 2.5 gives "2.5" and 3 gives "3"; on 20 to 150, 99.9 gives
// "99".
std::string sliderValueText(float value, float min, float max) {
  char buf[32];
  // Rounds to the nearest percent, as a plain cast would lose one whenever the float product falls
  // just below a whole number: 0.756 gives "76%".
  if (min >= 0 && max <= 1)
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::lround(value * 100)));
  else if (max - min >= 100)
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(value));  // as shadowDistance keeps it
  else
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
  std::string out = buf;
  // Drops a trailing ".0", which only the one-decimal branch can produce. The size test comes
  // first because size() - 2 would wrap around for a one-character text such as "5".
  if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
  return out;
}

// Uses the same formatter as uiSlider does for the first text, so the label does not change on the
// first frame. Once the slider is gone, the last text stays.
void SliderValueText::lateUpdate() {
  const Slider* s = slider.get();
  Text* text = gameObject().getComponent<Text>();
  if (s && text) text->text = sliderValueText(s->value(), s->minValue(), s->maxValue());
}

namespace {

// Columns of a settings row, measured from its left edge: the label takes 0 to 260, the control
// 260 to 590, and a slider's value 596 to 660 after a gap of 6.
constexpr float kRowHeight = 48;
constexpr float kLabelWidth = 260;
constexpr float kControlWidth = 330;
constexpr float kValueWidth = 64;
constexpr float kSlideSeconds = 0.3f;

}  // namespace

GameObject& makeCanvas(World& world, const std::string& name, int sortingOrder) {
  GameObject& canvas = world.createObject(name);
  canvas.addComponent<RectTransform>();
  canvas.addComponent<Canvas>().sortingOrder = sortingOrder;
  auto& scaler = canvas.addComponent<CanvasScaler>();
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = Vec2(1280, 720);
  // Halfway between following the width and following the height. At 2560 x 1440 both ratios are
  // 2, so the whole canvas doubles.
  scaler.matchWidthOrHeight = 0.5f;
  return canvas;
}

GameObject& uiRect(World& world, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   Vec2 size) {
  GameObject& o = world.createObject(name, &parent);
  auto& rect = o.addComponent<RectTransform>();
  // With both anchors and the pivot on one point, `size` is the real size and `pos` the distance
  // between equal points of child and parent. Vec2(0, 1) ties top left to top left, where a lower
  // row needs a more negative y.
  rect.anchorMin = rect.anchorMax = rect.pivot = anchor;
  rect.anchoredPosition = pos;
  rect.sizeDelta = size;
  return o;
}

GameObject& uiFill(World& world, GameObject& parent, const std::string& name) {
  GameObject& o = world.createObject(name, &parent);
  o.addComponent<RectTransform>().stretchToParent();
  return o;
}

Image& uiImage(World& world, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos,
               Vec2 size, Vec4 color) {
  auto& image = uiRect(world, parent, name, anchor, pos, size).addComponent<Image>();
  image.color = color;
  return image;
}

Text& uiText(World& world, GameObject& parent, const std::string& name, const std::string& text,
             Vec2 anchor, Vec2 pos, Vec2 size, int fontSize, TextAnchor alignment) {
  auto& label = uiRect(world, parent, name, anchor, pos, size).addComponent<Text>();
  showText(label, text);
  label.fontSize = fontSize;
  label.alignment = alignment;
  label.color = ui_colors::kText;
  label.raycastTarget = false;
  return label;
}

Button& uiButton(World& world, GameObject& parent, const std::string& name,
                 const std::string& caption, Vec2 anchor, Vec2 pos, Vec2 size, int fontSize) {
  GameObject& o = uiRect(world, parent, name, anchor, pos, size);
  o.addComponent<Image>().color = ui_colors::kButton;
  o.addComponent<Shadow>().effectDistance = Vec2(3, -3);
  auto& button = o.addComponent<Button>();
  GameObject& textObject = uiFill(world, o, "Text");
  auto& text = textObject.addComponent<Text>();
  showText(text, caption);
  text.fontSize = fontSize;
  text.alignment = TextAnchor::MiddleCenter;
  text.color = ui_colors::kButtonText;
  // The caption covers the whole button, so it must leave the pointer to the image beneath it.
  text.raycastTarget = false;
  return button;
}

Dropdown& uiDropdown(World& world, GameObject& parent, const std::string& name,
                     const std::string& label, const std::vector<std::string>& options, Vec2 pos) {
  uiText(world, parent, name + " label", label, Vec2(0, 1), pos, Vec2(kLabelWidth, kRowHeight), 26,
         TextAnchor::MiddleLeft);
  // The control starts where the label column ends and is 40 high in a row of 48, which leaves 8
  // units between dropdowns in neighbouring rows.
  GameObject& o = uiRect(world, parent, name + " dropdown", Vec2(0, 1), pos + Vec2(kLabelWidth, 0),
                         Vec2(kControlWidth, kRowHeight - 8));
  o.addComponent<Image>().color = ui_colors::kControl;
  auto& dropdown = o.addComponent<Dropdown>();
  GameObject& caption = uiFill(world, o, "Label");
  auto& text = caption.addComponent<Text>();
  text.fontSize = 24;
  text.alignment = TextAnchor::MiddleCenter;
  text.color = ui_colors::kText;
  text.raycastTarget = false;
  // The caption text and the options must both be in place before refreshShownValue, which writes
  // the chosen option into the caption.
  dropdown.captionText = &text;
  showOptions(dropdown, options);
  dropdown.refreshShownValue();
  return dropdown;
}

Slider& uiSlider(World& world, GameObject& parent, const std::string& name,
                 const std::string& label, float min, float max, float value, Vec2 pos) {
  uiText(world, parent, name + " label", label, Vec2(0, 1), pos, Vec2(kLabelWidth, kRowHeight), 26,
         TextAnchor::MiddleLeft);
  // Lowered by 14 and 20 high, the slider sits in the middle of the 48 unit row: 14 + 20 + 14.
  GameObject& o = uiRect(world, parent, name + " slider", Vec2(0, 1), pos + Vec2(kLabelWidth, -14),
                         Vec2(kControlWidth, kRowHeight - 28));
  // The slider draws its own track; the clear image only takes the pointer.
  o.addComponent<Image>().color = Vec4(0);
  auto& slider = o.addComponent<Slider>();
  // The range is set before the value, so the value is not held against limits that belong to no
  // one. Setting it without notification keeps the building of a menu from looking like a change
  // by the player.
  slider.setMinValue(min);
  slider.setMaxValue(max);
  slider.setValueWithoutNotify(value);
  Text& shown = uiText(world, parent, name + " value", sliderValueText(value, min, max), Vec2(0, 1),
                       pos + Vec2(kLabelWidth + kControlWidth + 6, 0),
                       Vec2(kValueWidth, kRowHeight), 22, TextAnchor::MiddleRight);
  shown.gameObject().addComponent<SliderValueText>().slider = &slider;
  return slider;
}

// The panel must already have its RectTransform and its final position: y is read once here and
// baked into the clips, which then own that coordinate. A panel at y = -40 slides out to -760, one
// reference screen height lower.
Animator& addSlidingPanelAnimator(GameObject& panel, const std::string& parameter) {
  const float y = panel.getComponent<RectTransform>()->anchoredPosition.y;
  const float below = y - 720;
  auto shown = std::make_shared<AnimationClip>("Shown");
  shown->curve("", "anchoredPosition.y", {{0, y}});
  auto showing = std::make_shared<AnimationClip>("Showing");
  // Keys run from 0 to 1 as fractions of the state's length, so kSlideSeconds alone sets the speed
  // of both slides.
  showing->curve("", "anchoredPosition.y", {{0, below}, {1, y}});
  auto hidden = std::make_shared<AnimationClip>("Hidden");
  hidden->curve("", "anchoredPosition.y", {{0, y}, {1, below}});
  auto controller = std::make_shared<AnimatorController>(panel.name());
  // The default must agree with the opening state "Shown"; false would send the panel out as soon
  // as the scene starts.
  controller->addBool(parameter, true);
  // The scene opens on the panel in place; it slides only when it is hidden or shown again.
  controller->addState("Shown", 1.0f, true, shown);
  controller->addState("Showing", kSlideSeconds, false, showing);
  // This state is both the slide out and the resting place: it does not loop, so the panel stays
  // at the last key until the parameter turns true.
  controller->addState("Hidden", kSlideSeconds, false, hidden);
  controller->addTransition("Shown", "Hidden").whenFalse(parameter);
  // Lets a panel be hidden again while it is still sliding in, without waiting for "Shown".
  controller->addTransition("Showing", "Hidden").whenFalse(parameter);
  controller->addTransition("Hidden", "Showing").whenTrue(parameter);
  controller->addTransition("Showing", "Shown").afterExitTime(1);
  auto& animator = panel.addComponent<Animator>(controller);
  animator.unscaledTime = true;
  return animator;
}

Animator& addTransitionOverlay(World& world, GameObject& canvas) {
  GameObject& overlay = uiFill(world, canvas, "Transition");
  auto& image = overlay.addComponent<Image>();
  image.color = Vec4(0, 0, 0, 0);
  // The overlay lies over the whole canvas even when transparent, so it must not catch clicks
  // meant for the menu.
  image.raycastTarget = false;
  auto fadeIn = std::make_shared<AnimationClip>("Fade in");
  fadeIn->curve("", "alpha", {{0, 1}, {1, 0}});
  auto fade = std::make_shared<AnimationClip>("Fade");
  fade->curve("", "alpha", {{0, 0}, {1, 1}});
  auto controller = std::make_shared<AnimatorController>("Transition");
  controller->addTrigger("fade");
  controller->addState("Fade in", 0.4f, false, fadeIn);
  controller->addState("Fade", kFadeSeconds, false, fade);
  // Leaving from any state lets a fade to black begin even while the opening fade of 0.4 seconds
  // is still running.
  controller->addAnyStateTransition("Fade").onTrigger("fade");
  return overlay.addComponent<Animator>(controller);
}

}  // namespace bs
