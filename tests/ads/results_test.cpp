// Result callbacks: rewards, readiness, closes and failures reach what game code passed.
#include "ad_fixture.h"
#include "support/components.h"

namespace bs::test {
namespace {

class ResultsTest : public AdFixture {
 protected:
  ResultsTest() {
    record({{"adType", "initRewardVideo"}, {"adId", "rv"}, {"showKey", "reward"}, {"param", 14}});
    record({{"adType", "initInterstitialAd"}, {"adId", "it"}, {"showKey", "cpat"}, {"param", 30}});
    record({{"adType", "initNativeInterstitialAd"},
            {"adId", "ni"},
            {"showKey", "nat"},
            {"param", 12},
            {"isPause", true}});
    startAds();
    take();
  }
};

TEST_F(ResultsTest, RewardReadinessFollowsReadyMessagesOfTheKeysSlot) {
  struct Step {
    const char* method;  // empty: no message, just ask
    const char* param;
    bool ready;
  };
  const Step steps[] = {
      {"", "", false},                   // before any ready message
      {"onAdReady", "99", false},        // another slot
      {"onAdReady", "fourteen", false},  // not a number
      {"onAdReady", "14", true},
      {"onAdComplete", "14", true},  // stays true after the reward was shown and earned
      {"onAdFailed", "14", true},    // no failure callback is stored, so readiness stays
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.method) + " " + s.param);
    if (*s.method) message(s.method, "140", s.param);
    EXPECT_EQ(VykGlobal::IsRewardAdAvaliable("reward"), s.ready);
  }
  EXPECT_FALSE(VykGlobal::IsRewardAdAvaliable("no such key"));
}

TEST_F(ResultsTest, RewardCallbackRunsOnceForTheLastRequestOfItsSlot) {
  std::vector<std::string> rewarded;
  raise("reward", [&] { rewarded.push_back("first"); });
  raise("reward", [&] { rewarded.push_back("second"); });
  EXPECT_EQ(take(), (std::vector<std::string>{"java showWaterFallRewardAd(14)",
                                              "java showWaterFallRewardAd(14)"}));
  for (const char* param : {"x14", "15", ""}) message("onAdComplete", "140", param);
  EXPECT_TRUE(rewarded.empty());
  message("onAdComplete", "140", "14");
  message("onAdComplete", "140", "14");
  EXPECT_EQ(rewarded, std::vector<std::string>{"second"});
  EXPECT_TRUE(need(manager()).rewardCompleteDict.empty());
}

TEST_F(ResultsTest, NativeBannerCloseAfterARewardCompletionIsSwallowedOnce) {
  raise("reward", [] {});
  message("onAdComplete", "140", "14");
  const auto before = need(manager()).rewardReadyDict;
  message("onAdClose", "60", "14");
  message("onAdClose", "60", "14");
  EXPECT_FALSE(need(bridge()).isComplete);
  EXPECT_EQ(need(manager()).rewardReadyDict, before);
}

TEST_F(ResultsTest, InterstitialWithoutCallbackLeavesItsEmptyEntries) {
  raise("cpat");
  message("onAdClose", "30", "30");
  EXPECT_EQ(need(manager()).interstitialCloseDict.count(30), 1u);
  EXPECT_EQ(need(manager()).interstitialClosePauseDict.count(30), 1u);
  EXPECT_EQ(world.timeScale(), 1.0f);
}

TEST_F(ResultsTest, InterstitialCallbackRunsOnceOnItsOwnSlot) {
  int closed = 0;
  raise("cpat", [&] { ++closed; });
  message("onAdClose", "120", "30");  // other kind of ad
  // The slot has to match as well as the type: 31 must not resolve the request waiting on 30.
  message("onAdClose", "30", "31");   // other slot
  EXPECT_EQ(closed, 0);
  message("onAdFailed", "30", "30");
  // The failure and this close share one stored callback, so two messages count as 1.
  message("onAdClose", "30", "30");
  EXPECT_EQ(closed, 1);
}

TEST_F(ResultsTest, HarnessCloseByNameResumesANativeInterstitial) {
  bool closed = false;
  raise("nat", [&] { closed = true; });
  frames(1);
  ASSERT_EQ(world.timeScale(), 0.0f);
  EXPECT_TRUE(world.sendMessage("VykAdManager", "NativeInterstitialClose", "12"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(world.timeScale(), 1.0f);
  EXPECT_FALSE(need(manager()).isPause);
}

TEST_F(ResultsTest, PatchAndBannerClosesChangeNothing) {
  raise("cpat", [] {});
  const auto before = need(manager()).interstitialCloseDict.size();
  for (const char* method : {"onAdClose", "onAdFailed"})
    for (const char* type : {"60", "80"}) message(method, type, "30");
  EXPECT_EQ(need(manager()).interstitialCloseDict.size(), before);
}

TEST_F(ResultsTest, MoreGamesJumpsOnTheAndroidSide) {
  VykGlobal::MoreGame();
  EXPECT_EQ(take(), std::vector<std::string>{"java jump(3)"});
}

}  // namespace
}  // namespace bs::test
