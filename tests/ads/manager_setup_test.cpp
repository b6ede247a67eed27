// The facade and the manager's set-up: one manager, its bridge and tools, slot registration and
// the placement table.
#include "ad_fixture.h"
#include "support/components.h"

namespace bs::test {
namespace {

using VykType::InitAdType;
using VykType::ShowAdType;

// Starts the manager from a few records and looks at what it built: its objects in the world, the
// registration calls, and the tables that later raises are looked up in. The startAds() used here
// keeps the registration calls in the list, so some tests compare them directly and others drop
// them with take(). Channel, logging and refresh are editor settings, chosen before the start.
class ManagerSetUpTest : public AdFixture {};

TEST_F(ManagerSetUpTest, OneManagerWithBridgeAndToolsSurvivesSceneLoads) {
  world.addScene("Other", [](World&) {});
  startAds();
  // A manager already exists at this point, so the second init must not add another one.
  VykInit::AdManageInit(world);
  frames(1);
  EXPECT_EQ(world.findObjectsOfType<VykAdManager>().size(), 1u);
  EXPECT_TRUE(VykInit::isInit(world));
  ASSERT_NE(world.find("VykAdManager"), nullptr);
  ASSERT_NE(world.find("SDKManager"), nullptr);
  ASSERT_NE(world.find("VykTools"), nullptr);
  world.loadScene("Other");
  frames(1);
  EXPECT_EQ(world.activeScene(), "Other");
  EXPECT_NE(world.find("VykAdManager"), nullptr);
  EXPECT_NE(world.find("SDKManager"), nullptr);
  EXPECT_NE(world.find("VykTools"), nullptr);
  // A later copy of the manager (with its own bridge and tools) removes itself.
  world.instantiate(*world.findTemplate(VykInit::kManagerTemplate));
  frames(1);
  EXPECT_EQ(world.findObjectsOfType<VykAdManager>().size(), 1u);
  EXPECT_EQ(world.findObjectsOfType<VykBridge>().size(), 1u);
  EXPECT_EQ(world.findObjectsOfType<VykTools>().size(), 1u);
}

// StartAds() still returns something to chain on, so game code needs no check of its own. The
// callback is not run here, in contrast to channel NONE, where it is.
TEST_F(ManagerSetUpTest, WithoutAManagerTheFacadeDoesNothing) {
  bool called = false;
  VykGlobal::StartAds().CallAds("nat", [&] { called = true; }).CallRefreshBanner("ban", true);
  VykGlobal::MoreGame();
  VykGlobal::ShowToast("hi");
  frames(2);
  EXPECT_FALSE(called);
  EXPECT_EQ(VykGlobal::GetChannel(), VykType::Channel::NONE);
  EXPECT_FALSE(VykGlobal::IsRewardAdAvaliable("reward"));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(toasts.empty());
}

// The callback count is checked before any frame runs, which proves that it is called inside
// CallAds. The record asks for a pause, but no ad follows that could end one, so the time scale
// has to stay at 1.
TEST_F(ManagerSetUpTest, ChannelNoneInvokesTheCallbackAtOnceAndTouchesNoState) {
  editor.channel = VykType::Channel::NONE;
  record({{"adType", "initInterstitialAd"}, {"adId", "i"}, {"showKey", "nat"}, {"isPause", true}});
  VykAdManager& m = startAds();
  EXPECT_TRUE(log.contains("vyk:::current channel:NONE"));
  take();
  int called = 0;
  VykGlobal::StartAds().CallAds("nat", [&] { ++called; });
  EXPECT_EQ(called, 1);
  frames(2);
  EXPECT_TRUE(m.adParamPool.empty());
  EXPECT_TRUE(m.interstitialCloseDict.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(world.timeScale(), 1.0f);
  EXPECT_EQ(VykGlobal::GetChannel(), VykType::Channel::NONE);
}

TEST_F(ManagerSetUpTest, ChainedRequestsRunInOrder) {
  editor.isRefresh = true;
  record({{"adType", "initBanner"}, {"adId", "b"}, {"showKey", "ban"}, {"param", 11}});
  record({{"adType", "initNativePatch"}, {"adId", "p"}, {"closeKey", "cpat"}, {"param", 12}});
  startAds();
  VykGlobal::StartAds().CallRefreshBanner("ban", true);
  take();
  VykGlobal::StartAds().CallRefreshBanner("ban", false).CallAds("cpat");
  frames(1);
  EXPECT_EQ(take(),
            (std::vector<std::string>{"java closeBanner(11)", "java closeWaterFallPatchAd(12)"}));
}

TEST_F(ManagerSetUpTest, RecordsSharingAnAdIdAndTypeShareOneSlot) {
  record({{"adType", "initInterstitialAd"}, {"adId", "same"}, {"showKey", "nat"}});
  record(
      {{"adType", "initInterstitialAd"}, {"adId", "same"}, {"showKey", "cpat"}, {"closeKey", "x"}});
  record({{"adType", "initNativeBanner"}, {"adId", "twice"}, {"showKey", "ban"}, {"param", 3}});
  record({{"adType", "initBanner"}, {"adId", "twice"}, {"showKey", "ban2"}, {"param", 4}});
  VykAdManager& m = startAds();
  const int slot = m.adParam[0].param;
  EXPECT_EQ(m.adParam[1].param, slot);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "java initInterstitialAd(\"same\", \"\", " + std::to_string(slot) + ", -1)",
                       "java initWaterFallBannerAd(\"twice\", \"\", 3, -1)",
                       "java initBanner(\"twice\", \"\", 4, -1)"}));
  ASSERT_EQ(m.showAdList.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.showAdList[static_cast<size_t>(i)].param, slot);
  EXPECT_EQ(m.adInitPool.at("twice").adType, InitAdType::initBanner);
  EXPECT_EQ(m.adInitPool.at("twice").param, 4);
}

TEST_F(ManagerSetUpTest, PlacementTableListsCloseBeforeShowEntries) {
  record({{"adType", "initNativePatch"},
          {"adId", "p"},
          {"showKey", "pat"},
          {"closeKey", "cpat"},
          {"isRefresh", true},
          {"refreshTime", 60},
          {"CDTime", 5}});
  record({{"adType", "initRewardVideo"}, {"adId", "none"}});
  record({{"adType", "initFullVideo"}, {"adId", "fv"}, {"showKey", "pause"}});
  VykAdManager& m = startAds();
  ASSERT_EQ(m.showAdList.size(), 3u);
  const VykShowAD& close = m.showAdList[0];
  const VykShowAD& show = m.showAdList[1];
  EXPECT_EQ(close.key, "cpat");
  EXPECT_TRUE(close.isClose);
  EXPECT_EQ(close.showAdType, ShowAdType::closeNativePatch);
  EXPECT_TRUE(close.isRemoveKey);
  EXPECT_EQ(close.removeKey, "pat");
  EXPECT_EQ(close.CDTime, 5);
  EXPECT_EQ(show.key, "pat");
  EXPECT_FALSE(show.isClose);
  EXPECT_EQ(show.showAdType, ShowAdType::showNativePatch);
  EXPECT_FALSE(show.isRemoveKey);
  EXPECT_EQ(show.refreshTime, 60);
  EXPECT_EQ(m.showAdList[2].showAdType, ShowAdType::showFullVideo);
  // The record without keys is registered; the full video is not.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[1].find("initWaterFallRewardAd(\"none\""), std::string::npos);
  EXPECT_TRUE(m.adInitPool.count("fv"));
}

// A record that is left out adds no placement either, so its key is later reported as unknown.
TEST_F(ManagerSetUpTest, RecordWithoutAdIdIsReportedAndLeftOut) {
  record({{"adType", "initBanner"}, {"showKey", "ban"}});
  VykAdManager& m = startAds();
  EXPECT_TRUE(log.contains("vyk:::error adid is null"));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(m.showAdList.empty());
  raise("ban");
  EXPECT_TRUE(log.contains("vyk:::error!!!!! the key is null"));
}

TEST_F(ManagerSetUpTest, DiagnosticsOnlyWhileLoggingIsOn) {
  editor.isLog = false;
  startAds();
  raise("nothing");
  // rfind with position 0 can match only at the start, so this tests the prefix without searching
  // the whole line.
  for (const std::string& l : log.lines) EXPECT_EQ(l.rfind("vyk:::", 0), std::string::npos) << l;
}

TEST_F(ManagerSetUpTest, ToastsOfTheBridgeAndTheFacadeReachTheTools) {
  startAds();
  need(bridge()).ShowToast.raise("from sdk");
  VykGlobal::ShowToast("from game");
  EXPECT_EQ(toasts, (std::vector<std::string>{"from sdk", "from game"}));
}

class SceneBannerTest : public AdFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneBannerTest, ShowsWhenItsSceneLoadsOnlyWithRefreshOn) {
  const bool refresh = GetParam();
  world.addScene("menu", [](World&) {});
  editor.isRefresh = refresh;
  record({{"adType", "initNativeBanner"},
          {"adId", "nb"},
          {"showKey", "ban"},
          {"param", 21},
          {"isBannerRefreshForScene", true},
          {"sceneName", "menu"}});
  startAds();
  take();
  world.loadScene("menu");
  frames(1);
  EXPECT_EQ(take(), refresh ? std::vector<std::string>{"java showWaterFallBannerAd(21)"}
                            : std::vector<std::string>{});
  EXPECT_EQ(need(manager()).ShowBannerAble().second, refresh);
}

INSTANTIATE_TEST_SUITE_P(RefreshOnAndOff, SceneBannerTest, ::testing::Bool());

}  // namespace
}  // namespace bs::test
