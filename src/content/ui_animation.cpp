/*
 * Fills the AnimatedProperties table with a name and a small setter for each UI value, building
 * the per-axis and per-channel names in loops and guarding the whole fill with a once flag.
 */
#include "content/ui_animation.h"

#include <mutex>

#include "platform/anim/animation_clip.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

void addUiAnimationProperties() {
  const char* axes[] = {"x", "y"};
  for (int axis = 0; axis < 2; ++axis) {
    // The setter runs long after this loop has ended, so it captures `axis` by value; axis 1 gives
    // "anchoredPosition.y", the name that the sliding panels' curves key.
    AnimatedProperties::add<RectTransform>(
        std::string("anchoredPosition.") + axes[axis],
        [axis](RectTransform& r, float v) { r.anchoredPosition[axis] = v; });
    AnimatedProperties::add<RectTransform>(
        std::string("sizeDelta.") + axes[axis],
        [axis](RectTransform& r, float v) { r.sizeDelta[axis] = v; });
  }
  const char* channels[] = {"color.r", "color.g", "color.b", "color.a"};
  for (int c = 0; c < 4; ++c)
    AnimatedProperties::add<Graphic>(channels[c], [c](Graphic& g, float v) { g.color[c] = v; });
  AnimatedProperties::add<Graphic>("alpha", [](Graphic& g, float v) { g.color.a = v; });
  AnimatedProperties::add<Image>("fillAmount", [](Image& i, float v) { i.setFillAmount(v); });
}

}  // namespace

void registerUiAnimationProperties() {
  // The table is the process's; worlds made on several threads at once register it once.
  static std::once_flag once;
  std::call_once(once, addUiAnimationProperties);
}

}  // namespace bs
