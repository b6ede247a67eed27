#pragma once
// Stand-ins for the SDK's native ads where there is no SDK: four overlays, each shown with a
// placeholder picture drawn at random. Closing the native interstitial reports it to the ad
// manager as the SDK's callback would.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace bs {

/// The native ad test harness; one instance, kept across scene loads.
class VykTestAds : public Behaviour {
  BS_COMPONENT(VykTestAds)
  BS_HANDLES(nativeBanner, nativeInterstitial, nativePatch, fullVideo)

 public:
  /// The banner's size in landscape, anchored at the bottom centre.
  static constexpr float kLandscapeBannerWidth = 1000;
  static constexpr float kLandscapeBannerHeight = 150;

  int nowNativeInterstitialParam = 0;  // slot of the native interstitial now shown
  Handle nativeBanner;                 // an image with a rectangle
  Handle nativeInterstitial;           // its child "Panel" carries the image
  Handle nativePatch;                  // an image
  Handle fullVideo;                    // an image
  std::vector<std::string> ads;        // placeholder sprites; four are drawn from

  void start() override;
  void ShowNativeBanner();
  /// Remembers `param` and shows the native interstitial.
  void ShowNativeInterstitial(int param);
  void ShowNativePatch();
  void ShowFullVideo();
  void CloseNativeBanner();
  void CloseNativePatch();
  /// Hides the native interstitial and reports the remembered slot to the ad manager.
  void CloseNativeInterstitial();
  /// Logs "播放".
  void PlayVideo();

  bool onMessage(std::string_view method, const std::string& arg) override;
  void describe(nlohmann::json& out) const override;

 private:
  /// Hides, waits, lays out and shows `overlay` with a fresh picture on `picture`'s image.
  void show(GameObject* overlay, GameObject* picture, bool isBanner);
  Routine Time();
};

}  // namespace bs
