#pragma once
// The SDK tools object "VykTools": toasts (and, later, the notice panels), kept across loads.
#include <functional>
#include <string>

#include "platform/core/component.h"

namespace bs {

/// Where shown toasts are reported besides the screen (scripted runs print `toast TEXT`).
/// A world service; without one toasts are only shown.
struct VykToastOutput {
  std::function<void(const std::string& text)> shown;
};

/// The SDK tools on the root of the "VykTools" template.
class VykTools : public Behaviour {
  BS_COMPONENT(VykTools)

 public:
  /// The canvas scaler's width-or-height match weight: 1 - 1920 / longer screen side.
  float matchWidthOrHeight = 0;

  void awake() override;
  /// Shows one toast with the given font size.
  void ShowToast(const std::string& msg, int fontSize);
  void describe(nlohmann::json& out) const override;

  /// The match weight for a screen of `width` x `height` pixels.
  static float matchWeightFor(int width, int height);

 private:
  std::string lastToast_;
  int lastFontSize_ = 0;
};

}  // namespace bs
