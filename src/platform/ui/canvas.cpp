/*
 * Works out how many pixels a canvas unit covers: the canvas takes the screen size from the
 * platform service and passes it to an enabled scaler on the same object.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

Vec2 Canvas::screenSize() const {
  if (auto* info = world().service<PlatformInfo>())
    return {static_cast<float>(info->screenWidth), static_cast<float>(info->screenHeight)};
  return {1280, 720};
}

float Canvas::scaleFactor() const {
  auto* scaler = gameObject().getComponent<CanvasScaler>();
  return scaler && scaler->enabled() ? scaler->factorFor(screenSize()) : 1.0f;
}

bool Canvas::takesPointer() const {
  return renderMode == RenderMode::ScreenSpaceOverlay && isActiveAndEnabled();
}

float CanvasScaler::factorFor(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1;
  // For a 1600 x 900 screen and an 800 x 600 reference the ratios are 2 and 1.5, so Expand gives
  // 1.5 and Shrink gives 2.
  const float wr = screen.x / referenceResolution.x;
  const float hr = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case MatchMode::Expand:
      return std::min(wr, hr);
    case MatchMode::Shrink:
      return std::max(wr, hr);
    case MatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending the logarithms keeps a 2x wider and 2x narrower screen symmetric.
  const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // With ratios 2 and 0.5 and t = 0.5, the logarithms 1 and -1 average to 0, giving a factor of 1.
  // The size checks above keep log2 away from zero and negative input.
  return std::exp2(std::lerp(std::log2(wr), std::log2(hr), t));
}

}  // namespace bs
