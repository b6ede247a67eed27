/*
 * Connects the ad manager with the SDK's Java side. Calls go out through callJava, which needs the
 * activity object that awake fetches on Android and does nothing without it. Answers come back as
 * named messages in onMessage, are parsed into a type and a param, and are raised as events for
 * the manager's handlers. Two flags shared by the reward calls and the message handlers,
 * isRequestReward and isComplete, decide whether a reward failure or a native-banner close is
 * passed on.
 */
#include "ads/vyk_bridge.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ads/callback_info.h"
#include "ads/vyk_ad_manager.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

namespace {
// Ad types as the callback messages carry them; they are compared as text and never parsed into
// numbers.
constexpr std::string_view kInterstitial = "30";
constexpr std::string_view kNativeBanner = "60";
constexpr std::string_view kNativePatch = "80";
constexpr std::string_view kNativeInterstitial = "120";
constexpr std::string_view kRewardVideo = "140";
}  // namespace

int VykEvent::add(Subscriber fn) {
  subscribers_.emplace_back(next_, std::move(fn));
  // Ids only count up and are not handed out again, so removing an id twice cannot hit a later
  // subscriber.
  return next_++;
}

void VykEvent::remove(int id) {
  std::erase_if(subscribers_, [id](const auto& s) { return s.first == id; });
}

void VykEvent::raise(const std::string& arg) const {
  // A subscriber may add or remove subscribers; call the list as it was.
  auto list = subscribers_;
  // Because this walks the copy, a subscriber removed during the raise is still called by it, and
  // one added during the raise waits for the next. Subscribers must therefore cope with a call
  // after their removal.
  for (auto& [id, fn] : list)
    if (fn) fn(arg);
}

void VykBridge::awake() {
  gameObject().setName("SDKManager");
  for (VykBridge* other : world().findObjectsOfType<VykBridge>()) {
    if (other != this && other->isLoad) {
      world().destroy(gameObject());
      return;
    }
  }
  // Off Android, or without a PlatformInfo service, ao stays empty and every later SDK call is
  // dropped in callJava; the rest of the set-up is the same.
  const auto* platform = world().service<PlatformInfo>();
  if (platform && platform->android) {
    AndroidBridge& java = androidBridge(world());
    ac = java.findClass(kPlayerClass);
    ao = java.staticObjectField(ac, "currentActivity");
  }
  isLoad = true;
  world().keepAcrossLoads(gameObject());
}

bool VykBridge::onMessage(std::string_view method, const std::string& arg) {
  // Journalled before the dispatch, so the manager sees every message, including those with a
  // method name that is not handled below and makes this return false.
  if (VykAdManager* manager = world().findObjectOfType<VykAdManager>())
    manager->noteSdkMessage(method, arg);
  if (method == "onAdReady")
    onAdReady(arg);
  else if (method == "onAdShow")
    onAdShow(arg);
  else if (method == "onAdClick")
    onAdClick(arg);
  else if (method == "onAdClose")
    onAdClose(arg);
  else if (method == "onAdFailed")
    onAdFailed(arg);
  else if (method == "onAdComplete")
    onAdComplete(arg);
  else
    return false;
  return true;
}

void VykBridge::describe(nlohmann::json& out) const {
  out["VykBridge"] = {{"isLoad", isLoad},
                      {"android", static_cast<bool>(ao)},
                      {"isRequestReward", isRequestReward},
                      {"isComplete", isComplete}};
}

void VykBridge::onAdReady(const std::string& message) {
  const auto info = readCallBackInfo(message);
  if (!info) return;
  // Ready messages of other ad types end here; only reward videos have a ready state that the
  // manager keeps.
  if (info->type == kRewardVideo) IsRewardAdAvaliable.raise(info->param);
}

void VykBridge::onAdShow(const std::string&) {}

void VykBridge::onAdClick(const std::string&) {}

void VykBridge::onAdComplete(const std::string& message) {
  const auto info = readCallBackInfo(message);
  if (!info || info->type != kRewardVideo) return;
  // Both flags are set before the raise because the reward callback may request the next video at
  // once: ShowRewardVideo then sets isRequestReward, and clearing it afterwards would lose that
  // request's failure.
  isRequestReward = false;
  isComplete = true;
  RewardCompleteCallBack.raise(info->param);
}

// Picks the event by ad type and hands it the slot text unchanged. Reward videos and unknown types
// raise nothing and give false.
bool VykBridge::raiseClose(const std::string& type, const std::string& param) {
  if (type == kNativeBanner)
    NativeBannerCloseCallBack.raise(param);
  else if (type == kNativePatch)
    NativePatchCloseCallBack.raise(param);
  else if (type == kNativeInterstitial)
    NativeInterstitialCloseCallBack.raise(param);
  else if (type == kInterstitial)
    InterstitialCloseCallBack.raise(param);
  else
    return false;
  return true;
}

void VykBridge::onAdClose(const std::string& message) {
  const auto info = readCallBackInfo(message);
  if (!info) return;
  // After a completed reward, a first close of type "60" clears isComplete and stops here, and a
  // second one raises the event. Closes of other types pass through and leave the flag set for the
  // next native banner.
  if (info->type == kNativeBanner && isComplete) {
    // The first native-banner close after a completed reward raises nothing.
    isComplete = false;
    return;
  }
  raiseClose(info->type, info->param);
}

void VykBridge::onAdFailed(const std::string& message) {
  const auto info = readCallBackInfo(message);
  if (!info) return;
  if (info->type != kRewardVideo) {
    // A failed banner, patch or interstitial reaches the game like its close.
    raiseClose(info->type, info->param);
    return;
  }
  // A failure counts only after ShowRewardVideo and before the completion message, so one that
  // arrives with no video requested shows no toast and reaches no callback.
  if (!isRequestReward) return;
  // The toast goes out before the failure event, so it is handed over before game code reacts in
  // its own callback.
  ShowToast.raise(failureText());
  RewardFailCallBack.raise(info->param);
}

std::string VykBridge::failureText() const {
  const auto* platform = world().service<PlatformInfo>();
  // English is also the choice when there is no platform service; every language other than
  // "English" gets the Chinese text.
  const bool english = !platform || platform->language == "English";
  return english ? "Advertisement request failed" : "广告加载失败";
}

void VykBridge::callJava(std::string_view method, JavaArgs args) {
  // The single guard for all SDK calls below, which is why none of them tests the platform itself.
  if (!ao) return;
  androidBridge(world()).call(ao, method, args);
}

void VykBridge::InitBanner(const std::string& adId, const std::string& openId, int param,
                           int limit) {
  callJava("initBanner", {adId, openId, param, limit});
}

void VykBridge::InitInterstitialAd(const std::string& adId, const std::string& openId, int param,
                                   int limit) {
  callJava("initInterstitialAd", {adId, openId, param, limit});
}

void VykBridge::InitNativeBanner(const std::string& adId, const std::string&, int param,
                                 int limit) {
  // The openId is not passed on, but its position in the argument list is still filled, so param
  // and limit stay third and fourth. The other waterfall calls do the same.
  callJava("initWaterFallBannerAd", {adId, std::string(), param, limit});
}

void VykBridge::InitNativeInterstitialAd(const std::string& adId, const std::string&, int param,
                                         int limit) {
  callJava("initWaterFallInterstitialAd", {adId, std::string(), param, limit});
}

void VykBridge::InitRewardVideo(const std::string& adId, const std::string&, int param, int limit) {
  callJava("initWaterFallRewardAd", {adId, std::string(), param, limit});
}

void VykBridge::InitNativePatch(const std::string& adId, const std::string&, int param, int limit) {
  // kFloatIconParam is a slot number that turns a patch into a float icon. Init, show and close
  // each make this same test and must stay in step, or a slot would be registered as one kind and
  // shown or closed as the other.
  callJava(param == kFloatIconParam ? "initWaterFallFloatIconAd" : "initWaterFallPatchAd",
           {adId, std::string(), param, limit});
}

void VykBridge::InitSpecAd(const std::string& adId, const std::string& openId, int param,
                           int limit) {
  callJava("initSpecAd", {adId, openId, param, limit});
}

void VykBridge::InitFullVideo(const std::string& adId, const std::string& openId, int param,
                              int limit) {
  callJava("initFullVideo", {adId, openId, param, limit});
}

void VykBridge::ShowBanner(int param) { callJava("showBanner", {param}); }
void VykBridge::CloseBanner(int param) { callJava("closeBanner", {param}); }
void VykBridge::ShowNativeBanner(int param) { callJava("showWaterFallBannerAd", {param}); }
void VykBridge::CloseNativeBanner(int param) { callJava("closeWaterFallBannerAd", {param}); }
void VykBridge::ShowInterstitialAd(int param) { callJava("showInterstitialAd", {param}); }
void VykBridge::ShowNativeInterstitialAd(int param) {
  callJava("showWaterFallInterstitialAd", {param});
}
void VykBridge::CloseNativeInterstitialAd(int param) {
  callJava("closeWaterFallInterstitialAd", {param});
}

void VykBridge::ShowRewardVideo(int param) {
  // Set before the call, so a failure that comes back while the call is still running is already
  // accepted by onAdFailed. It is set even where callJava does nothing.
  isRequestReward = true;
  callJava("showWaterFallRewardAd", {param});
}

void VykBridge::ShowNativePatch(int param) {
  callJava(param == kFloatIconParam ? "showWaterFallFloatIconAd" : "showWaterFallPatchAd", {param});
}

// Closes under the same kind that ShowNativePatch chose for this param.
void VykBridge::CloseNativePatch(int param) {
  callJava(param == kFloatIconParam ? "closeWaterFallFloatIconAd" : "closeWaterFallPatchAd",
           {param});
}

void VykBridge::ShowSpecAd(int param) { callJava("showSpecAd", {param}); }
void VykBridge::ShowFullVideo(int param) { callJava("showFullVideo", {param}); }
void VykBridge::OnQuitGame() { callJava("onQuitGame", {}); }
void VykBridge::MoreGame() { callJava("jump", {3}); }

}  // namespace bs
