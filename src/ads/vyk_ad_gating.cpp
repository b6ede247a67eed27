// The ad manager's show gating (first-time lock, interval, delay, cool-down, pause), the request
// step, the banner switch and the per-frame timers.
#include <algorithm>
#include <exception>

#include "ads/back_key.h"
#include "ads/vyk_ad_manager.h"
#include "ads/vyk_test_ads.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

using VykType::Channel;
using VykType::ShowAdType;

namespace {

// Only these actions can pause the game, since only their branches in RequestAd store the resume
// callback that ends the pause.
bool isInterstitialAction(ShowAdType t) {
  return t == ShowAdType::showInterstitialAd || t == ShowAdType::showInterstitialVideoAd ||
         t == ShowAdType::showNativeInterstitialAd ||
         t == ShowAdType::showNativeInterstitialTemplate;
}

}  // namespace

// Without a channel there are no ads, so the callback runs at once and the game's flow goes on.
void VykAdManager::ShowAD(const std::string& key, AdCallback callBack,
                          AdCallback /*failCallBack*/) {
  if (channel != Channel::NONE) {
    ShowAdData(key, std::move(callBack));
    return;
  }
  if (callBack) callBack();
}

// The first entry with the key wins. The result is a fresh copy, so changing it leaves the table
// as it was; null means an unknown key.
VykAdManager::Entry VykAdManager::SearchAdParam(const std::string& key) const {
  for (const VykShowAD& e : showAdList)
    if (e.key == key) return GetVykShowAd(e);
  return nullptr;
}

VykAdManager::Entry VykAdManager::GetVykShowAd(const VykShowAD& ad) {
  return std::make_shared<VykShowAD>(ad);
}

// The first raise of a key puts a working copy into adParamPool, and later raises use that same
// copy. This is how a released lock or an ended interval or cool-down lasts from one raise to the
// next. An unknown key is not stored, so it is searched for again each time.
void VykAdManager::ShowAdData(const std::string& key, AdCallback callBack) {
  Entry e;
  if (auto it = adParamPool.find(key); it != adParamPool.end()) {
    e = it->second;
  } else {
    try {
      Entry found = SearchAdParam(key);
      if (!found) {
        ShowLog("error!!!!! the key is null");
        return;
      }
      found->key = key;
      adParamPool[key] = found;
      e = found;
    } catch (const std::exception&) {
      ShowLog("error!!!!! advertisement request fail");
      return;
    }
  }

  // Close entries skip the lock, interval and delay below, and RequestAd exempts them from
  // cool-down and pause as well.
  if (e->isClose) {
    startRoutine(DelayTimeAd(0, e, std::move(callBack)));
    return;
  }

  // Starts the refresh countdown before the gates, so even a refused raise starts it. A countdown
  // already running is not restarted.
  if (e->isRefresh && !adRefreshPool.count(key))
    adRefreshPool[key] = static_cast<float>(e->refreshTime);

  // The locked first raise is refused but counts as one skip. With interval 3 it stores 2, the
  // next two raises bring that to 0, the fourth goes through and sets 3, and three more are then
  // refused.
  if (!e->isFirst) {
    journal.refuse(key, now(), VykAdJournal::kFirstLock);
    ShowLog("lock for first");
    e->isFirst = true;
    if (e->isInterval) {
      ShowLog("lock!!! , number of intervals - 1.");
      // With interval 0 the counter starts at 0: the next raise shows.
      if (!intervalPool.count(key)) intervalPool[key] = std::max(e->interval - 1, 0);
    }
    if (e->isCD) {
      ShowLog("lock!!!，open timekeeper");
      CDTimePool[key] = static_cast<float>(e->CDTime);
    }
    return;
  }

  const float delay = e->isDealyTime ? static_cast<float>(e->delayTime) : 0.0f;
  if (e->isInterval) {
    if (auto it = intervalPool.find(key); it != intervalPool.end()) {
      if (it->second != 0) {
        journal.refuse(key, now(), VykAdJournal::kInterval);
        ShowLog("lock!!! , number of intervals - 1.");
        --it->second;
        return;
      }
      ShowLog("unlock!!! , show advertisement.");
      // The entry is the pooled one, so from the next raise on the key takes the path without an
      // interval.
      if (e->stopInterval) e->isInterval = false;
    }
    startRoutine(DelayTimeAd(delay, e, std::move(callBack)));
    // The counter is reloaded when the request is scheduled, whether or not the cool-down check in
    // RequestAd later lets it through.
    intervalPool[key] = e->interval;
    return;
  }
  startRoutine(DelayTimeAd(delay, e, std::move(callBack)));
}

// The parameters are taken by value because the coroutine outlives its caller; the shared entry
// stays alive through the wait. The due time is computed once, so the journal gets the same value
// before and after the wait.
Routine VykAdManager::DelayTimeAd(float time, Entry showAdData, AdCallback callBack) {
  const std::string key = showAdData ? showAdData->key : std::string();
  const double due = now() + time;
  journal.delayed(key, due);
  co_await WaitSeconds{time};
  journal.ran(key, due);
  const int param = showAdData ? showAdData->param : 0;
  RequestAd(showAdData, param, std::move(callBack));
}

// The returned callback holds a Ref, so it does nothing once the manager is gone. It has to clear
// isPause, or PauseCheck would force the scale back to 0 in the next frame.
AdCallback VykAdManager::makeResume(float captured) {
  Ref<VykAdManager> self(this);
  return [self, captured] {
    VykAdManager* m = self.get();
    if (!m) return;
    m->isPause = false;
    m->world().setTimeScale(captured);
    m->ShowLog("game resum : timeScale = " + decimalText(captured));
  };
}

// Common end of delayed raises, banner refreshes and test ads. The cool-down is checked here
// rather than in ShowAdData, so it is judged after the delay and also covers the banner requests
// that bypass ShowAdData.
void VykAdManager::RequestAd(const Entry& e, int param, AdCallback callBack) {
  if (!e) {
    ShowLog("error !!!!!! request losed");
    return;
  }
  AdCallback resume;
  if (!e->isClose) {
    if (e->isCD) {
      auto it = CDTimePool.find(e->key);
      if (it != CDTimePool.end() && it->second > 0) {
        journal.refuse(e->key, now(), VykAdJournal::kCoolDown);
        ShowLog("存在间隔剩余间隔" + decimalText(it->second) + "秒");
        return;
      }
      ShowLog("无间隔 ，弹出 ，开始计时");
      // An existing entry here has run down to 0, as Subtraction keeps finished cool-downs in the
      // pool. With stopCDTime the gate therefore ends after one full cool-down, not at a first
      // request that found no entry.
      const bool expired = it != CDTimePool.end();
      CDTimePool[e->key] = static_cast<float>(e->CDTime);
      if (expired && e->stopCDTime) e->isCD = false;
    }
    if (e->isPause && isInterstitialAction(e->showAdType)) {
      // While an earlier pause holds, the scale now is the forced 0; keep the game's own value.
      const float captured = isPause ? pausedTimeScale_ : world().timeScale();
      pausedTimeScale_ = captured;
      // The scale is not changed here; PauseCheck sets it to 0 in update and holds it there until
      // the resume callback runs.
      isPause = true;
      ShowLog("game pause");
      resume = makeResume(captured);
    }
  }
  // Placed after the cool-down check, so a refused request leaves the other key's refresh running.
  if (e->isRemoveKey) adRefreshPool.erase(e->removeKey);

  VykBridge* b = bridge();
  switch (e->showAdType) {
    case ShowAdType::showBanner:
      journal.bannersUp.insert(param);
      if (b) b->ShowBanner(param);
      break;
    case ShowAdType::closeBanner:
      journal.bannersUp.erase(param);
      if (b) b->CloseBanner(param);
      break;
    case ShowAdType::showNativeBanner:
    case ShowAdType::showNativeBannerTemplate:
      journal.bannersUp.insert(param);
      if (b) b->ShowNativeBanner(param);
      break;
    case ShowAdType::closeNativeBanner:
    case ShowAdType::closeNativeBannerTemplate:
      journal.bannersUp.erase(param);
      if (b) b->CloseNativeBanner(param);
      break;
    case ShowAdType::showInterstitialAd:
    case ShowAdType::showInterstitialVideoAd:
      // Both callbacks are stored by slot before the bridge is called, so they are in place when
      // the ad closes. A new request for the same slot replaces them, and the resume callback is
      // empty when nothing was paused.
      interstitialCloseDict[param] = std::move(callBack);
      interstitialClosePauseDict[param] = std::move(resume);
      if (b) b->ShowInterstitialAd(param);
      break;
    case ShowAdType::showRewardVideo:
      ShowRewardVideo(param, std::move(callBack));
      break;
    case ShowAdType::showNativeInterstitialAd:
    case ShowAdType::showNativeInterstitialTemplate:
      nativeInterstitialCloseDict[param] = std::move(callBack);
      nativeInterstitialClosePauseDict[param] = std::move(resume);
      if (b) b->ShowNativeInterstitialAd(param);
      break;
    case ShowAdType::showSplashAd:
      break;
    case ShowAdType::showNativePatch:
      if (b) b->ShowNativePatch(param);
      break;
    case ShowAdType::closeNativePatch:
      if (b) b->CloseNativePatch(param);
      break;
    case ShowAdType::showIcon:
      if (b) b->ShowSpecAd(param);
      break;
    case ShowAdType::showFullVideo:
      if (b) b->ShowFullVideo(param);
      break;
  }
}

void VykAdManager::ShowRewardVideo(int param, AdCallback callBack) {
  if (VykBridge* b = bridge()) b->ShowRewardVideo(param);
  rewardCompleteDict[param] = std::move(callBack);
}

void VykAdManager::update() {
  Subtraction();
  PauseCheck();
  AdRefreshPool();
  if (backKeyWentDown(world()))
    if (VykBridge* b = bridge()) b->OnQuitGame();
  timer += static_cast<float>(world().time().unscaledDeltaTime);
  // Requests the current banner again directly, past the first-time lock and the interval. The
  // timer also runs while banners are hidden, and ShowBannerAble sets it to 0 when it shows one.
  if (isRefresh && timer >= setBannerIntervalTime) {
    timer = 0;
    if (showBannerAble.second && bannerParam) RequestAd(bannerParam, bannerParam->param, {});
  }
}

void VykAdManager::Subtraction() {
  const auto dt = static_cast<float>(world().time().unscaledDeltaTime);
  // Finished cool-downs stop at 0 and stay in the pool. Unscaled time lets them run on during an
  // ad pause.
  for (auto& [key, left] : CDTimePool) left = std::max(left - dt, 0.0f);
}

void VykAdManager::PauseCheck() {
  if (isPause && world().timeScale() != 0) world().setTimeScale(0);
}

void VykAdManager::AdRefreshPool() {
  const auto dt = static_cast<float>(world().time().unscaledDeltaTime);
  // The keys are copied first because a raised request can erase entries from adRefreshPool
  // through removeKey. The lookup below then skips a key that has gone.
  std::vector<std::string> keys;
  for (auto& [key, left] : adRefreshPool) keys.push_back(key);
  for (const std::string& key : keys) {
    auto it = adRefreshPool.find(key);
    if (it == adRefreshPool.end()) continue;
    it->second -= dt;
    if (it->second > 0) continue;
    const Entry e = SearchAdParam(key);
    // Restarted before the raise and whether or not the gates let it through: with a refreshTime
    // of 30, the key is raised about every 30 real seconds.
    it->second = e ? static_cast<float>(e->refreshTime) : 0.0f;
    if (channel != Channel::NONE) ShowAdData(key, {});
  }
}

void VykAdManager::ShowBannerAble(const std::string& key, bool isShow) {
  // Stored even when the refresh is off or the key is unknown. A false flag is what stops update
  // from requesting the banner again, since bannerParam stays set after a hide.
  showBannerAble = {key, isShow};
  if (!isRefresh || !SearchAdParam(key)) return;
  if (isShow) {
    timer = 0;
    // The old banner is closed before bannerParam is replaced, because closeCurrentBanner takes
    // the slot and the kind of banner from it.
    if (bannerParam) closeCurrentBanner();
    bannerParam = SearchAdParam(key);
    RequestAd(bannerParam, bannerParam->param, {});
  } else if (bannerParam) {
    closeCurrentBanner();
  }
}

// Requires bannerParam to be set, which both calls in ShowBannerAble check. The journal entry is
// removed first, so the slot reads as down on every platform.
void VykAdManager::closeCurrentBanner() {
  journal.bannersUp.erase(bannerParam->param);
  const auto* platform = world().service<PlatformInfo>();
  if (platform && platform->android) {
    VykBridge* b = bridge();
    if (!b) return;
    // The template form is registered and shown as a native banner, so it closes as one.
    if (bannerParam->showAdType == ShowAdType::showNativeBanner ||
        bannerParam->showAdType == ShowAdType::showNativeBannerTemplate)
      b->CloseNativeBanner(bannerParam->param);
    else
      b->CloseBanner(bannerParam->param);
    return;
  }
  // Off Android the test harness stands in for the native ads, whatever its object is called.
  if (VykTestAds* harness = world().findObjectOfType<VykTestAds>())
    harness->gameObject().sendMessage("CloseNativeBanner");
}

}  // namespace bs
