#pragma once
// Canvases: the roots of UI trees, their draw order and how canvas units map to pixels.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

/// The root of a UI tree. A screen-space overlay covers the screen; world-space canvases (unit
/// health bars) are drawn in the scene and take no pointer input here.
class Canvas : public Component {
  BS_COMPONENT(Canvas)
 public:
  enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  /// Higher orders draw later and are hit first.
  int sortingOrder = 0;

  /// Canvas units to screen pixels: the scaler's factor, or 1 without a scaler.
  float scaleFactor() const;
  /// The screen size in pixels (from the platform info, else 1280 x 720).
  Vec2 screenSize() const;
  /// Screen space overlay on an object active in the hierarchy, component enabled.
  bool takesPointer() const;
};

/// Sizes a canvas for the screen: constant pixel size or scaled from a reference resolution.
class CanvasScaler : public Component {
  BS_COMPONENT(CanvasScaler)
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class MatchMode { MatchWidthOrHeight, Expand, Shrink };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  /// Scale factor in constant pixel size mode.
  float scaleFactor = 1;
  Vec2 referenceResolution{800, 600};
  MatchMode screenMatchMode = MatchMode::MatchWidthOrHeight;
  /// 0 matches the width, 1 the height, between blends logarithmically. Stored as set; values
  /// outside 0..1 act as the nearer end.
  float matchWidthOrHeight = 0;

  /// Canvas units to pixels for a screen of `screen` pixels.
  float factorFor(Vec2 screen) const;
};

}  // namespace bs
