// The ad manager's result handlers: rewards, closes and failures reach the callbacks that game
// code passed, and a paused game resumes.
#include "ads/callback_info.h"
#include "ads/vyk_ad_manager.h"
#include "platform/core/object.h"

namespace bs {

namespace {

// Takes the callback stored for `slot` out of `table` and invokes it; an empty callback stays.
bool invokeAndRemove(std::map<int, AdCallback>& table, int slot) {
  auto it = table.find(slot);
  // False covers both a missing entry and an empty callback, and only the second leaves something
  // in the table for the caller to deal with.
  if (it == table.end() || !it->second) return false;
  // Taken out first: the callback may store a new one for the same slot.
  AdCallback fn = std::move(it->second);
  table.erase(it);
  fn();
  return true;
}

}  // namespace

void VykAdManager::subscribeResults() {
  VykBridge* b = bridge();
  if (!b) return;
  Ref<VykAdManager> self(this);
  // Turns a handler into a subscriber that holds its own Ref to the manager, so an event raised
  // after the manager is gone calls nothing.
  auto relay = [self](void (VykAdManager::*handler)(const std::string&)) {
    return [self, handler](const std::string& text) {
      if (VykAdManager* m = self.get()) (m->*handler)(text);
    };
  };
  auto subscribe = [&](VykEvent VykBridge::*event,
                       void (VykAdManager::*handler)(const std::string&)) {
    // The id is kept together with its event because onDestroy needs both to unsubscribe.
    subscriptions_.emplace_back(event, (b->*event).add(relay(handler)));
  };
  subscribe(&VykBridge::RewardCompleteCallBack, &VykAdManager::RewardVideo);
  subscribe(&VykBridge::RewardFailCallBack, &VykAdManager::RewardFailVideo);
  subscribe(&VykBridge::NativeInterstitialCloseCallBack, &VykAdManager::NativeInterstitialClose);
  subscribe(&VykBridge::NativeBannerCloseCallBack, &VykAdManager::NativeBannerClose);
  subscribe(&VykBridge::NativePatchCloseCallBack, &VykAdManager::NativePatchClose);
  subscribe(&VykBridge::InterstitialCloseCallBack, &VykAdManager::InterstitialClose);
  subscribe(&VykBridge::IsRewardAdAvaliable, &VykAdManager::RewardIsReady);
}

void VykAdManager::RewardVideo(const std::string& param) {
  const auto n = parseSlotNumber(param);
  if (!n) return;
  // The erase drops an empty callback, and only when nothing was invoked: after a call, the slot
  // may already hold a new callback that the old one stored by requesting another video.
  if (!invokeAndRemove(rewardCompleteDict, *n)) rewardCompleteDict.erase(*n);
}

void VykAdManager::RewardIsReady(const std::string& param) {
  if (const auto n = parseSlotNumber(param)) rewardReadyDict[*n] = true;
}

bool VykAdManager::IsRewardAdAvaliable(const std::string& key) const {
  const Entry e = SearchAdParam(key);
  if (!e) return false;
  // Readiness is kept per slot, not per key, so keys whose entries share a param get the same
  // answer. A slot that never reported counts as not ready.
  auto it = rewardReadyDict.find(e->param);
  return it != rewardReadyDict.end() && it->second;
}

void VykAdManager::RewardFailVideo(const std::string& param) {
  const auto n = parseSlotNumber(param);
  if (!n) return;
  // The flag is lowered after the callback returns, so game code that asks IsRewardAdAvaliable
  // from inside it still sees the earlier value.
  if (invokeAndRemove(rewardFailDict, *n)) rewardReadyDict[*n] = false;
}

void VykAdManager::NativeBannerClose(const std::string&) {}

void VykAdManager::NativePatchClose(const std::string&) {}

// The game's close callback runs before the resume action, so it still finds the game held. A
// failed interstitial arrives here as well, through the bridge's raiseClose, which lets a game
// paused for it go on.
void VykAdManager::InterstitialClose(const std::string& param) {
  const auto n = parseSlotNumber(param);
  if (!n) return;
  invokeAndRemove(interstitialCloseDict, *n);
  invokeAndRemove(interstitialClosePauseDict, *n);
}

// Same order as InterstitialClose, on the tables of the native kind; the two kinds can use the
// same slot number without taking each other's callbacks.
void VykAdManager::NativeInterstitialClose(const std::string& param) {
  const auto n = parseSlotNumber(param);
  if (!n) return;
  invokeAndRemove(nativeInterstitialCloseDict, *n);
  invokeAndRemove(nativeInterstitialClosePauseDict, *n);
}

void VykAdManager::ShowMoreGame() {
  if (VykBridge* b = bridge()) b->MoreGame();
}

}  // namespace bs
