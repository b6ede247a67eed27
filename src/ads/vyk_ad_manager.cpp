// The ad manager's set-up: editor values, bridge and tools objects, records, slot registration
// and the placement table.
#include "ads/vyk_ad_manager.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "ads/vyk_tools.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace bs {

using VykType::InitAdType;

namespace {
constexpr int kToastFontSize = 70;
}

// A manager that finds another one already set up destroys its own object and returns before it
// creates or subscribes to anything. isLoad is raised only past that check, so it marks the one
// manager whose set-up ran.
void VykAdManager::awake() {
  for (VykAdManager* other : world().findObjectsOfType<VykAdManager>()) {
    if (other != this && other->isLoad) {
      world().destroy(gameObject());
      return;
    }
  }
  isLoad = true;
  world().keepAcrossLoads(gameObject());

  channel = adEditor.channel;
  isRefresh = adEditor.isRefresh;
  setBannerIntervalTime = adEditor.setBannerIntervalTime;
  isTest = adEditor.isTest;
  testAds = adEditor.testAds;
  isLog = adEditor.isLog;

  if (GameObject* t = world().findTemplate("VykAdBridge")) {
    GameObject& obj = world().instantiate(*t);
    vykBridge = obj.getComponent<VykBridge>();
  } else {
    engineLog().error("ads: no \"VykAdBridge\" template; ads stay silent");
  }
  // The stored callbacks reach the manager through a Ref and test it at each call, so a call that
  // arrives when the manager is gone does nothing.
  Ref<VykAdManager> self(this);
  if (VykBridge* b = bridge()) {
    subscriptions_.emplace_back(&VykBridge::ShowToast,
                                b->ShowToast.add([self](const std::string& text) {
                                  if (VykAdManager* m = self.get()) m->ShowToast(text);
                                }));
  }

  if (GameObject* t = world().findTemplate("VykTools"))
    vykToolsObj = world().instantiate(*t).handle();
  else
    engineLog().error("ads: no \"VykTools\" template; toasts are queued");
  // The toast subscription above exists before the tools object does, so toasts may already be
  // waiting in msgArr; they are shown here in the order they came.
  if (GameObject* tools = vykToolsObj.get())
    if (auto* vt = tools->getComponent<VykTools>())
      for (const std::string& text : msgArr) vt->ShowToast(text, kToastFontSize);

  subscribeResults();
  // Needs the channel and the bridge from the steps above: the channel selects the records, and
  // InitAd registers their slots through the bridge.
  InitAdParam();
  sceneLoadedListener_ = world().onSceneLoaded([self](const std::string& name) {
    if (VykAdManager* m = self.get()) m->onSceneLoaded(name);
  });
}

void VykAdManager::onDestroy() {
  // Each subscription pairs a pointer to the event member with the id that add returned, so one
  // loop detaches handlers from different events. A duplicate manager that left awake early has an
  // empty list and a listener id of 0, and nothing is removed for it.
  if (VykBridge* b = bridge())
    for (auto& [event, id] : subscriptions_) (b->*event).remove(id);
  subscriptions_.clear();
  if (sceneLoadedListener_) world().removeSceneLoaded(sceneLoadedListener_);
  sceneLoadedListener_ = 0;
}

// An explicit recordsRoot is used as it stands, without "Ad/Init" below it; that folder is added
// just for the world's Assets service and for the default root.
Assets VykAdManager::recordsAssets() const {
  const auto* assets = world().service<Assets>();
  return !recordsRoot.empty() ? Assets(recordsRoot)
         : assets             ? assets->sub("Ad/Init")
                              : Assets(Assets::defaultRoot()).sub("Ad/Init");
}

bool VykAdManager::reloadRecords(std::vector<AssetError>& errors) {
  errors.clear();
  // A trial load whose records are thrown away: only its errors matter. The pools are cleared
  // after it succeeds, so a broken record leaves the running table untouched, and InitAdParam then
  // reads the records a second time. adInitPool is kept, so slots the SDK already knows are not
  // registered again.
  loadChannelRecords(recordsAssets(), channel, &errors);
  if (!errors.empty()) return false;
  showAdList.clear();
  adParamPool.clear();
  intervalPool.clear();
  CDTimePool.clear();
  adRefreshPool.clear();
  InitAdParam();
  return true;
}

void VykAdManager::InitAdParam() {
  ShowLog("current channel:" + VykType::nameOf(channel));
  const Assets records = recordsAssets();
  recordErrors.clear();
  // The editor record is read once, outside this method, so its error is put back after each clear
  // and stays listed after a reload.
  if (editorError) recordErrors.push_back(*editorError);
  adParam = loadChannelRecords(records, channel, &recordErrors);
  for (AdData& record : adParam) {
    if (record.adId.empty()) {
      ShowLog("error adid is null");
      // Without an ad id there is no slot to register or to show.
      continue;
    }
    // An ad id is registered once per type, and a later record with the same id and type takes
    // over the registered param. If two such records have params 5 and 6, the first registers slot
    // 5 and the second is changed to 5, so both build entries for the slot the SDK knows. A
    // different type under the same id registers again and replaces the pool entry.
    auto it = adInitPool.find(record.adId);
    if (it == adInitPool.end() || it->second.adType != record.adType)
      InitAd(record.adType, record.adId, record.openId, record.param, record.limit, record.style);
    else
      record.param = it->second.param;
    // One record can yield two entries, and the close entry goes into showAdList before the show
    // entry. This runs after the param is settled above, because the entries copy the record's
    // values.
    if (!record.closeKey.empty()) CreateVykShowAD(record, 0);
    if (!record.showKey.empty()) CreateVykShowAD(record, 1);
  }
}

void VykAdManager::InitAd(InitAdType adType, const std::string& adId, const std::string& openId,
                          int param, int limit, const std::string& /*style*/) {
  // Recorded before the bridge test, so records that share an ad id still agree on one param when
  // there is no bridge, and a full video is remembered although it makes no SDK call.
  adInitPool[adId] = VykType::Ads{param, adType};
  VykBridge* b = bridge();
  if (!b) return;
  switch (adType) {
    case InitAdType::initBanner:
      b->InitBanner(adId, openId, param, limit);
      break;
    case InitAdType::initInterstitialAd:
    case InitAdType::initInterstitialVideoAd:
      b->InitInterstitialAd(adId, openId, param, limit);
      break;
    case InitAdType::initNativeBanner:
    case InitAdType::initNativeBannerTemplate:
      b->InitNativeBanner(adId, openId, param, limit);
      break;
    case InitAdType::initNativeInterstitialAd:
    case InitAdType::initNativeInterstitialTemplate:
      b->InitNativeInterstitialAd(adId, openId, param, limit);
      break;
    case InitAdType::initRewardVideo:
      b->InitRewardVideo(adId, openId, param, limit);
      break;
    case InitAdType::initNativePatch:
      b->InitNativePatch(adId, openId, param, limit);
      break;
    case InitAdType::initIcon:
      b->InitSpecAd(adId, openId, param, limit);
      break;
    case InitAdType::initFullVideo:
      break;
  }
}

void VykAdManager::CreateVykShowAD(const AdData& ad, int type) {
  VykShowAD entry;
  entry.isClose = type != 1;
  entry.key = type == 1 ? ad.showKey : ad.closeKey;
  entry.showAdType = VykEditorTools::GetTyep(ad.adType, type);
  entry.copyShared(ad);
  if (type == 1) {
    // The entry is copied into both lists, so a later change to one copy does not reach the other.
    if (entry.isBannerRefreshForScene) sceneBanners.push_back(entry);
  } else if (ad.isRefresh) {
    // The close entry of a refreshing record carries the show key of the same record: with showKey
    // "a" and closeKey "b", entry "b" gets removeKey "a".
    entry.isRemoveKey = true;
    entry.removeKey = ad.showKey;
  }
  showAdList.push_back(entry);
}

void VykAdManager::ShowLog(const std::string& msg) {
  if (isLog) engineLog().info("vyk:::" + msg);
}

void VykAdManager::ShowLog(int msg) { ShowLog(std::to_string(msg)); }

void VykAdManager::ShowLog(float msg) { ShowLog(decimalText(msg)); }

// Without a precision argument, to_chars writes the shortest text that reads back as the same
// float, whatever the locale: 0.1f gives "0.1", where std::to_string gives "0.100000". It adds no
// terminator, so the string ends at r.ptr; 32 characters hold any float in this form.
std::string decimalText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The tools object is looked up at each call, and a missing object and a missing component both
// lead to the queue.
void VykAdManager::ShowToast(const std::string& msg) {
  GameObject* tools = vykToolsObj.get();
  VykTools* vt = tools ? tools->getComponent<VykTools>() : nullptr;
  if (!vt) {
    msgArr.push_back(msg);
    return;
  }
  vt->ShowToast(msg, kToastFontSize);
}

void VykAdManager::onSceneLoaded(const std::string& sceneName) {
  if (!isRefresh) return;
  // Loops over a copy, so a change to sceneBanners during ShowBannerAble cannot invalidate the
  // iteration.
  const auto banners = sceneBanners;
  for (const VykShowAD& b : banners)
    if (b.sceneName == sceneName) ShowBannerAble(b.key, true);
}

// Takes this one message when it is sent to the manager's object directly, and runs the same
// handler that the bridge's close event reaches.
bool VykAdManager::onMessage(std::string_view method, const std::string& arg) {
  if (method != "NativeInterstitialClose") return false;
  NativeInterstitialClose(arg);
  return true;
}

void VykAdManager::describe(nlohmann::json& out) const {
  // Starts as an object so that it prints as {} rather than null when no counter runs; a pool
  // without entries is left out.
  nlohmann::json pools = nlohmann::json::object();
  for (auto& [k, v] : CDTimePool) pools["CDTimePool"][k] = v;
  for (auto& [k, v] : intervalPool) pools["intervalPool"][k] = v;
  for (auto& [k, v] : adRefreshPool) pools["adRefreshPool"][k] = v;
  out["VykAdManager"] = {{"channel", VykType::nameOf(channel)},
                         {"isRefresh", isRefresh},
                         {"isPause", isPause},
                         {"isLog", isLog},
                         {"entries", showAdList.size()},
                         {"records", adParam.size()},
                         {"banner", showBannerAble.first},
                         {"bannerShown", showBannerAble.second},
                         {"pools", pools}};
}

}  // namespace bs
