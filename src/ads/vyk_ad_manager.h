#pragma once
// The single ad manager: set-up (records, slot registration, placement table), show gating and
// timers, and the result handlers of the SDK's callback messages.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_records.h"
#include "ads/vyk_ad_journal.h"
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
  BS_HANDLES(vykToolsObj, vykBridge)

 public:
  using Entry = std::shared_ptr<VykShowAD>;

  VykType::Channel channel = VykType::Channel::NONE;  // the build's channel; NONE turns ads off
  bool isLoad = false;                                // set-up guard
  std::vector<VykShowAD> showAdList;             // every show and close entry, in the order built
  std::vector<AdData> adParam;                   // the loaded records, in load order
  std::map<int, AdCallback> rewardCompleteDict;  // slot -> reward callback
  std::map<int, AdCallback> rewardFailDict;      // slot -> reward failure callback
  std::map<int, bool> rewardReadyDict;           // slot -> reward video ready
  std::map<int, AdCallback> nativeInterstitialCloseDict;       // slot -> close callback
  std::map<int, AdCallback> nativeInterstitialClosePauseDict;  // slot -> resume action
  std::map<int, AdCallback> interstitialCloseDict;             // slot -> close callback
  std::map<int, AdCallback> interstitialClosePauseDict;        // slot -> resume action
  bool isTest = false;                                         // copied from the editor record
  bool isRefresh = false;                       // banner switch, re-requests and scene banners on
  std::pair<std::string, bool> showBannerAble;  // the last banner wish (key, isShow)
  Entry bannerParam;                            // the current banner entry
  float setBannerIntervalTime = 0;              // real seconds between banner re-requests
  float timer = 0;  // real seconds since the last banner switch or re-request
  std::map<std::string, int> intervalPool;         // key -> raises left to skip
  std::map<std::string, Entry> adParamPool;        // key -> its working entry
  std::map<std::string, float> CDTimePool;         // key -> cool-down seconds left
  std::map<std::string, float> adRefreshPool;      // key -> seconds to its automatic raise
  std::map<std::string, VykType::Ads> adInitPool;  // ad id -> its registered slot
  VykAdEditor adEditor;                            // the editor record, set in the template
  bool testAds = false;                            // copied from the editor record
  bool isLog = false;                              // diagnostics to the engine log
  bool isSceneRefresh = false;                     // unused
  std::vector<VykShowAD> sceneBanners;             // show entries shown when their scene loads
  Handle vykToolsObj;                              // the SDK tools object
  Ref<VykBridge> vykBridge;                        // the bridge
  std::vector<std::string> msgArr;                 // toasts waiting for the tools object
  bool isPause = false;                            // an interstitial holds the game at time scale 0

  /// Where the channel folders of records are; empty for the assets' "Ad/Init".
  std::string recordsRoot;
  /// The records of the channel, and the editor record, that failed to load (each also
  /// logged), from the last set-up.
  std::vector<AssetError> recordErrors;
  /// Why the editor record could not be read (its defaults are used), set in the template.
  std::optional<AssetError> editorError;
  /// What the framework did lately, for the ad debugger and `print ads`.
  VykAdJournal journal;

  // ---- set-up ----
  void awake() override;
  void onDestroy() override;
  /// Loads the channel's records, registers their slots and builds the placement table.
  void InitAdParam();
  /// The assets the channel's records come from (their folder "<CHANNEL>" below it).
  Assets recordsAssets() const;
  /// Reads the channel's records again, as saved while the game runs: when every record
  /// loads, the placement table is built anew (new slots registered, working entries and
  /// counters of the old table dropped) and true is returned; otherwise the table stays and
  /// the errors go to `errors`.
  bool reloadRecords(std::vector<AssetError>& errors);
  /// Registers one slot with the SDK (a full video makes no call).
  void InitAd(VykType::InitAdType adType, const std::string& adId, const std::string& openId,
              int param, int limit, const std::string& style);
  /// Builds the show (`type` 1) or close (0) entry of a record.
  void CreateVykShowAD(const AdData& ad, int type);
  /// Writes "vyk:::" + msg to the engine log while logging is on.
  void ShowLog(const std::string& msg);
  void ShowLog(int msg);
  void ShowLog(float msg);
  /// Shows a toast through the tools object, or queues it while there is none.
  void ShowToast(const std::string& msg);

  // ---- gating and timers ----
  /// A raise from game code; on channel NONE the callback runs at once.
  void ShowAD(const std::string& key, AdCallback callBack, AdCallback failCallBack);
  /// The gate: first-time lock, interval, then a delayed request.
  void ShowAdData(const std::string& key, AdCallback callBack);
  /// A copy of the first entry with `key`, or none.
  Entry SearchAdParam(const std::string& key) const;
  /// A new entry with every property of `ad`.
  static Entry GetVykShowAd(const VykShowAD& ad);
  /// Waits `time` game seconds, then requests.
  Routine DelayTimeAd(float time, Entry showAdData, AdCallback callBack);
  /// The request step: cool-down, pause, remove key, then the bridge call.
  void RequestAd(const Entry& adShow, int param, AdCallback callBack);
  /// Requests a reward video and keeps its callback under the slot.
  void ShowRewardVideo(int param, AdCallback callBack);
  void update() override;
  /// Counts the cool-downs down by the real frame time.
  void Subtraction();
  /// Holds the time scale at 0 while a paused ad is up.
  void PauseCheck();
  /// Raises refreshing keys again when their countdown runs out.
  void AdRefreshPool();
  /// The banner wish.
  const std::pair<std::string, bool>& ShowBannerAble() const { return showBannerAble; }
  /// The banner switch: show the banner of `key` or close the current one.
  void ShowBannerAble(const std::string& key, bool isShow);

  // ---- results ----
  /// Whether the reward video of `key`'s slot reported ready.
  bool IsRewardAdAvaliable(const std::string& key) const;
  /// Result handlers; each takes the slot number as decimal text and ignores other text.
  void RewardVideo(const std::string& param);
  void RewardIsReady(const std::string& param);
  void RewardFailVideo(const std::string& param);
  void NativeBannerClose(const std::string& param);
  void NativePatchClose(const std::string& param);
  void NativeInterstitialClose(const std::string& param);
  void InterstitialClose(const std::string& param);
  /// Opens the page of more games.
  void ShowMoreGame();

  bool onMessage(std::string_view method, const std::string& arg) override;
  void describe(nlohmann::json& out) const override;

  // ---- the ad debugger ----
  /// Every placement of the table with its live state (type, slot, first-time lock, interval
  /// skips, cool-down and delay left, banner up, refused raises) and the journal's last calls
  /// and callbacks, as `print ads` prints it.
  nlohmann::json debugState() const;
  /// Forgets the interval counter, the cool-down and the refusals of `key` (every key when
  /// empty), so that its next raise passes those gates.
  void resetCounters(const std::string& key = {});
  /// Shows the ad of `key`'s entry past every gate: through the SDK on Android, through the
  /// test harness's stand-ins elsewhere. False when the table has no such key.
  bool forceTestAd(const std::string& key);
  /// Game seconds since the world started, as the journal stamps its entries.
  double now() const;
  /// Journals a message of the SDK; a failed ad counts as a raise refused as not ready.
  void noteSdkMessage(std::string_view method, const std::string& arg);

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
