#pragma once
// The older ad script: its static entry points are still called beside the ad facade. It shows
// no ads; one live instance survives scene loads and runs a short waiting routine.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace bs {

/// The single live instance runs the interstitial waiting routine; the banner entry points do
/// nothing. Every entry point is safe to call from any scene, with or without an instance.
class ReklamScript : public Behaviour {
  BS_COMPONENT(ReklamScript)

 public:
  /// Seconds of game time the interstitial waiting routine waits.
  static constexpr double kInterstitialWait = 0.5;

  // Configuration set on the scene object; nothing here reads it.
  std::string androidGameId = "0000000";
  bool videoTestMode = false;
  std::string bannerID;
  std::string interstitialID;
  bool testMod = false;
  std::string testDeviceID;

  /// The running world's live instance, or nullptr.
  static ReklamScript* instance();
  /// Restarts the interstitial waiting routine on the live instance.
  static void ShowAd();
  /// The same as ShowAd.
  static void InsterstitialGoster();
  /// No effect.
  static void BannerGoster();
  /// No effect.
  static void BannerGizle();

  /// The first instance of a world becomes the live one and survives scene loads; a later one
  /// destroys its own object.
  void awake() override;
  /// Whether the interstitial waiting routine is running.
  bool waiting() const;
  void describe(nlohmann::json& out) const override;

 private:
  void restart();
  Routine interstitialWait();
  RoutineId wait_;
};

}  // namespace bs
