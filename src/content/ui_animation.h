#pragma once
// Lets animation clips drive UI elements: panels slide, overlays fade, bars fill.

namespace bs {

/// Registers the UI properties clips can key: RectTransform "anchoredPosition.x|y" and
/// "sizeDelta.x|y"; every graphic's "alpha" and "color.r|g|b|a"; Image "fillAmount".
/// Once per process: later calls (one per world) do nothing.
void registerUiAnimationProperties();

}  // namespace bs
