#pragma once
// The SDK tools object "VykTools": the framework's own canvas, kept across loads. It shows
// toasts and opens the notice panels.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace bs {

/// Where shown toasts are reported besides the screen (scripted runs print `toast TEXT`).
/// A world service; without one toasts are only shown.
struct VykToastOutput {
  std::function<void(const std::string& text)> shown;
};

/// The SDK tools on the root of the "VykTools" template (a canvas with a scaler).
class VykTools : public Behaviour {
  BS_COMPONENT(VykTools)

 public:
  /// The canvas size in canvas units at a 1920-wide (or 1920-high) screen.
  static constexpr float kReferenceWidth = 1920;
  static constexpr float kReferenceHeight = 1080;

  Handle privacyPolicy;          // the privacy-policy panel template
  Handle AgeAppropriateTips;     // the age-tips panel template
  Handle Toast;                  // the toast template
  Handle privacyPolicyObj;       // the privacy panel instance, made on first use
  Handle AgeAppropriateTipsObj;  // the age-tips panel instance, made on first use

  void awake() override;
  /// Shows one toast with the given font size.
  void ShowToast(const std::string& msg, int fontSize);
  /// Opens the privacy policy (made on first use, reused after).
  void ShowPrivacyPolicy();
  /// Opens the age-appropriateness tips (made on first use, reused after).
  void ShowAgeAppropriateTips();
  bool onMessage(std::string_view method, const std::string& arg) override;
  void describe(nlohmann::json& out) const override;

  /// The match weight for a screen of `width` x `height` pixels: 1 - 1920 / the longer side.
  static float matchWeightFor(int width, int height);

 private:
  void showPanel(const Handle& panelTemplate, Handle& instance);
  std::string lastToast_;
  int lastFontSize_ = 0;
};

/// A toast's own animation: it rises and fades in, stays, fades out and removes itself. It runs
/// on real time, so toasts come and go while the game is paused.
class VykToast : public Behaviour {
  BS_COMPONENT(VykToast)

 public:
  static constexpr float kFadeIn = 0.25f;
  static constexpr float kShown = 2.0f;
  static constexpr float kFadeOut = 0.4f;

  void start() override;
  void update() override;
  /// Seconds since the toast started.
  float age() const { return age_; }

 private:
  void apply();
  float age_ = 0;
  float restY_ = 0;
  bool removed_ = false;
  bool live_ = false;  // started and not yet fading away for good
  std::vector<float> baseAlpha_;  // each graphic's own opacity, scaled by the fade
};

/// Builds the templates "VykTools", "VykToast" and the two panels (unless registered).
void registerToolsTemplates(World& world);

}  // namespace bs
