#pragma once
// The single ad manager: set-up (records, slot registration, placement table), show gating and
// timers, and the result handlers of the SDK's callback messages.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_records.h"
#include "ads/vyk_bridge.h"
#include "ads/vyk_type.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace bs {

/// A float in its shortest decimal form ("29.5", "1"), as the diagnostics write it.
std::string decimalText(float v);

/// The ad manager on the object made from the manager template; lives across scene loads.
class VykAdManager : public Behaviour {
  BS_COMPONENT(VykAdManager)

 public:
  using Entry = std::shared_ptr<VykShowAD>;

  VykType::Channel channel = VykType::Channel::NONE;
  bool isLoad = false;
  std::vector<VykShowAD> showAdList;
  std::vector<AdData> adParam;
  std::map<int, AdCallback> rewardCompleteDict;
  std::map<int, AdCallback> rewardFailDict;
  std::map<int, bool> rewardReadyDict;
  std::map<int, AdCallback> nativeInterstitialCloseDict;
  std::map<int, AdCallback> nativeInterstitialClosePauseDict;
  std::map<int, AdCallback> interstitialCloseDict;
  std::map<int, AdCallback> interstitialClosePauseDict;
  bool isTest = false;
  bool isRefresh = false;
  std::pair<std::string, bool> showBannerAble;
  Entry bannerParam;
  float setBannerIntervalTime = 0;
  float timer = 0;
  std::map<std::string, int> intervalPool;
  std::map<std::string, Entry> adParamPool;
  std::map<std::string, float> CDTimePool;
  std::map<std::string, float> adRefreshPool;
  std::map<std::string, VykType::Ads> adInitPool;
  VykAdEditor adEditor;
  bool testAds = false;
  bool isLog = false;
  bool isSceneRefresh = false;
  std::vector<VykShowAD> sceneBanners;
  Handle vykToolsObj;
  Ref<VykBridge> vykBridge;
  std::vector<std::string> msgArr;
  bool isPause = false;

  /// Where the channel folders of records are; empty for the assets' "Ad/Init".
  std::string recordsRoot;

  // ---- set-up ----
  void awake() override;
  void onDestroy() override;
  void InitAdParam();
  void InitAd(VykType::InitAdType adType, const std::string& adId, const std::string& openId,
              int param, int limit, const std::string& style);
  void CreateVykShowAD(const AdData& ad, int type);
  void ShowLog(const std::string& msg);
  void ShowLog(int msg);
  void ShowLog(float msg);
  void ShowToast(const std::string& msg);

  // ---- gating and timers ----
  void ShowAD(const std::string& key, AdCallback callBack, AdCallback failCallBack);
  void ShowAdData(const std::string& key, AdCallback callBack);
  Entry SearchAdParam(const std::string& key) const;
  static Entry GetVykShowAd(const VykShowAD& ad);
  Routine DelayTimeAd(float time, Entry showAdData, AdCallback callBack);
  void RequestAd(const Entry& adShow, int param, AdCallback callBack);
  void ShowRewardVideo(int param, AdCallback callBack);
  void update() override;
  void Subtraction();
  void PauseCheck();
  void AdRefreshPool();
  /// The banner wish.
  const std::pair<std::string, bool>& ShowBannerAble() const { return showBannerAble; }
  /// The banner switch: show the banner of `key` or close the current one.
  void ShowBannerAble(const std::string& key, bool isShow);

  // ---- results ----
  bool IsRewardAdAvaliable(const std::string& key) const;
  void RewardVideo(const std::string& param);
  void RewardIsReady(const std::string& param);
  void RewardFailVideo(const std::string& param);
  void NativeBannerClose(const std::string& param);
  void NativePatchClose(const std::string& param);
  void NativeInterstitialClose(const std::string& param);
  void InterstitialClose(const std::string& param);
  void ShowMoreGame();

  bool onMessage(std::string_view method, const std::string& arg) override;
  void describe(nlohmann::json& out) const override;

 private:
  VykBridge* bridge() const { return vykBridge.get(); }
  void subscribeResults();
  void onSceneLoaded(const std::string& sceneName);
  void closeCurrentBanner();
  AdCallback makeResume(float captured);

  std::vector<std::pair<VykEvent VykBridge::*, int>> subscriptions_;
  int sceneLoadedListener_ = 0;
  float pausedTimeScale_ = 1;
};

}  // namespace bs
