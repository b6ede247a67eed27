#pragma once
// The only door to the Android ad SDK: registration, show and close calls on the Android activity,
// and the SDK's callback messages to the object "SDKManager", raised as events.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/android/android_bridge.h"
#include "platform/core/component.h"

namespace bs {

/// A list of subscribers taking one string, called in the order they were added.
class VykEvent {
 public:
  using Subscriber = std::function<void(const std::string&)>;
  /// Adds a subscriber; returns its id for remove.
  int add(Subscriber fn);
  void remove(int id);
  void raise(const std::string& arg) const;
  size_t size() const { return subscribers_.size(); }

 private:
  std::vector<std::pair<int, Subscriber>> subscribers_;
  int next_ = 1;
};

/// The native ad bridge; lives on its own object, named "SDKManager", across scene loads.
class VykBridge : public Behaviour {
  BS_COMPONENT(VykBridge)

 public:
  using RewardCompleteCallBackDelegate = VykEvent::Subscriber;
  using RewardFailCallBackDelegate = VykEvent::Subscriber;
  using IsRewardAdAvaliableDelegate = VykEvent::Subscriber;
  using NativeBannerCloseCallBackDelegate = VykEvent::Subscriber;
  using NativeInterstitialCloseCallBackDelegate = VykEvent::Subscriber;
  using NativePatchCloseCallBackDelegate = VykEvent::Subscriber;
  using InterstitialCloseCallBackDelegate = VykEvent::Subscriber;
  using ShowToastDelegate = VykEvent::Subscriber;

  /// The engine's Android player class, whose static field "currentActivity" is the activity.
  static constexpr std::string_view kPlayerClass = "org/battlesim/engine/GamePlayer";
  /// The slot number whose native patch is the floating icon.
  static constexpr int kFloatIconParam = 2740;

  bool isLoad = false;
  JavaClass ac;
  JavaObject ao;
  bool isRequestReward = false;
  bool isComplete = false;

  VykEvent RewardCompleteCallBack;
  VykEvent RewardFailCallBack;
  VykEvent IsRewardAdAvaliable;
  VykEvent NativeBannerCloseCallBack;
  VykEvent NativeInterstitialCloseCallBack;
  VykEvent NativePatchCloseCallBack;
  VykEvent InterstitialCloseCallBack;
  VykEvent ShowToast;

  void awake() override;
  bool onMessage(std::string_view method, const std::string& arg) override;
  void describe(nlohmann::json& out) const override;

  // Callback methods of the Android side, by name.
  void onAdReady(const std::string& message);
  void onAdShow(const std::string& message);
  void onAdClick(const std::string& message);
  void onAdClose(const std::string& message);
  void onAdFailed(const std::string& message);
  void onAdComplete(const std::string& message);

  // Registration: ad id, second string, slot number, limit.
  void InitBanner(const std::string& adId, const std::string& openId, int param, int limit);
  void InitInterstitialAd(const std::string& adId, const std::string& openId, int param, int limit);
  void InitNativeBanner(const std::string& adId, const std::string& openId, int param, int limit);
  void InitNativeInterstitialAd(const std::string& adId, const std::string& openId, int param,
                                int limit);
  void InitRewardVideo(const std::string& adId, const std::string& openId, int param, int limit);
  void InitNativePatch(const std::string& adId, const std::string& openId, int param, int limit);
  void InitSpecAd(const std::string& adId, const std::string& openId, int param, int limit);
  void InitFullVideo(const std::string& adId, const std::string& openId, int param, int limit);

  // Show and close by slot number.
  void ShowBanner(int param);
  void CloseBanner(int param);
  void ShowNativeBanner(int param);
  void CloseNativeBanner(int param);
  void ShowInterstitialAd(int param);
  void ShowNativeInterstitialAd(int param);
  void CloseNativeInterstitialAd(int param);
  /// Marks a reward as requested, then asks the SDK for it.
  void ShowRewardVideo(int param);
  void ShowNativePatch(int param);
  void CloseNativePatch(int param);
  void ShowSpecAd(int param);
  void ShowFullVideo(int param);

  void OnQuitGame();
  void MoreGame();

  /// The toast for a failed reward, in the system language.
  std::string failureText() const;

 private:
  /// Raises the close event of a banner, patch or interstitial type code; false for others.
  bool raiseClose(const std::string& type, const std::string& param);
  void callJava(std::string_view method, JavaArgs args);
};

}  // namespace bs
