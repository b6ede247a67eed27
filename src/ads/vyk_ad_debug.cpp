// The ad manager's live state for the ad debugger and `print ads`, and the debugger's resets
// and test ads.
#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/callback_info.h"
#include "ads/vyk_ad_manager.h"
#include "ads/vyk_test_ads.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

using VykType::ShowAdType;

namespace {

// Seconds to the millisecond, so that the state reads the same however the float wanders.
double rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

}  // namespace

// Journal times and delay due times share this clock, so debugState can work out a remaining delay
// from it. Cool-downs do not use it: Subtraction counts them down frame by frame.
double VykAdManager::now() const { return world().time().time; }

// Builds a fresh snapshot and changes no state. The member names must match the strings that
// placementLine and VykAdDebugger::refresh read, so rename them on both sides together.
nlohmann::json VykAdManager::debugState() const {
  nlohmann::json placements = nlohmann::json::object();
  const double t = now();
  for (const VykShowAD& row : showAdList) {
    if (placements.contains(row.key)) continue;  // the first entry of a key is the one raised
    // The working entry once raised (its locks released, its counting stopped), else the table's.
    auto working = adParamPool.find(row.key);
    const VykShowAD& e = working != adParamPool.end() && working->second ? *working->second : row;
    nlohmann::json p;
    p["action"] = VykType::nameOf(e.showAdType);
    p["entry"] = e.isClose ? "close" : "show";
    p["slot"] = e.param;
    // A false isFirst means the next raise will be swallowed; ShowAdData sets it to true when that
    // happens, so the lock works once.
    p["firstLocked"] = !e.isFirst;
    auto skips = intervalPool.find(row.key);
    // When stopInterval has ended the gate, a number still stays in intervalPool. Checking
    // isInterval first makes such a key read 0 skips.
    p["intervalSkipsLeft"] = e.isInterval && skips != intervalPool.end() ? skips->second : 0;
    auto cd = CDTimePool.find(row.key);
    p["cooldownLeft"] = rounded(cd != CDTimePool.end() ? cd->second : 0.0f);
    p["delayLeft"] = rounded(journal.delayLeft(row.key, t));
    // Banners are tracked by slot, not by key, so a show entry and a close entry with the same
    // slot report the same value.
    p["bannerUp"] = journal.bannersUp.count(e.param) > 0;
    nlohmann::json refused = nlohmann::json::array();
    if (auto it = journal.refused.find(row.key); it != journal.refused.end())
      for (const VykAdJournal::Event& r : it->second)
        refused.push_back({{"time", rounded(r.time)}, {"reason", r.text}});
    p["refused"] = std::move(refused);
    placements[row.key] = std::move(p);
  }
  nlohmann::json events = nlohmann::json::array();
  for (const VykAdJournal::Event& ev : journal.events)
    events.push_back({{"time", rounded(ev.time)}, {"event", ev.text}});
  return {{"channel", VykType::nameOf(channel)},
          {"time", rounded(t)},
          {"paused", isPause},
          {"placements", std::move(placements)},
          {"events", std::move(events)}};
}

// An empty key resets every placement. Dropping a counter opens its gate: without an interval
// counter the next raise goes through, and a missing cool-down counts as none. The entries in
// adParamPool stay, so a first-time lock that was already released is not set again.
void VykAdManager::resetCounters(const std::string& key) {
  if (key.empty()) {
    intervalPool.clear();
    CDTimePool.clear();
    journal.refused.clear();
  } else {
    intervalPool.erase(key);
    CDTimePool.erase(key);
    journal.forget(key);
  }
  journal.event(now(), key.empty() ? "reset all" : "reset " + key);
}

// Returns false only when the key is not in the table; off Android it returns true even if there
// is no harness. SearchAdParam hands out a copy, so the flags changed below reach neither the
// table nor adParamPool.
bool VykAdManager::forceTestAd(const std::string& key) {
  Entry e = SearchAdParam(key);
  if (!e) return false;
  e->key = key;
  journal.event(now(), "test ad " + key);
  const auto* platform = world().service<PlatformInfo>();
  if (platform && platform->android) {
    // The SDK shows it past the gates; the key's own counters and cool-down stay as they are.
    e->isCD = false;
    // Otherwise RequestAd would stop the automatic refresh of the key named in removeKey.
    e->isRemoveKey = false;
    RequestAd(e, e->param, {});
    return true;
  }
  VykTestAds* harness = world().findObjectOfType<VykTestAds>();
  if (!harness) return true;
  switch (e->showAdType) {
    case ShowAdType::showBanner:
    case ShowAdType::showNativeBanner:
    case ShowAdType::showNativeBannerTemplate:
      harness->ShowNativeBanner();
      break;
    case ShowAdType::closeBanner:
    case ShowAdType::closeNativeBanner:
    case ShowAdType::closeNativeBannerTemplate:
      harness->CloseNativeBanner();
      break;
    case ShowAdType::showInterstitialAd:
    case ShowAdType::showInterstitialVideoAd:
    case ShowAdType::showNativeInterstitialAd:
    case ShowAdType::showNativeInterstitialTemplate:
      harness->ShowNativeInterstitial(e->param);
      break;
    case ShowAdType::showNativePatch:
    case ShowAdType::showIcon:
      harness->ShowNativePatch();
      break;
    case ShowAdType::closeNativePatch:
      harness->CloseNativePatch();
      break;
    case ShowAdType::showRewardVideo:
    case ShowAdType::showFullVideo:
      harness->ShowFullVideo();
      break;
    case ShowAdType::showSplashAd:
      break;
  }
  return true;
}

// Each message is journaled with its raw text first. Only onAdFailed is read further, and a
// malformed payload then leaves just that event.
void VykAdManager::noteSdkMessage(std::string_view method, const std::string& arg) {
  journal.event(now(), "SDKManager." + std::string(method) + " " + arg);
  if (method != "onAdFailed") return;
  const auto info = readCallBackInfo(arg);
  const auto slot = info ? parseSlotNumber(info->param) : std::nullopt;
  if (!slot) return;
  // Marks the first show entry that uses the slot. If a show key and a close key both use slot 12,
  // only the show key gets the refusal.
  for (const VykShowAD& row : showAdList)
    if (row.param == *slot && !row.isClose) {
      journal.refuse(row.key, now(), VykAdJournal::kNotReady);
      return;
    }
}

}  // namespace bs
