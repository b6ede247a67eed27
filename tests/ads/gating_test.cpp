// Show gating and timers: first-time lock, interval counter, cool-down, delay, pause, refresh,
// banner switch and the back key.
#include "ad_fixture.h"
#include "platform/input/input.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Measures gating by the Java calls that come out. raiseShows handles a single raise, and
// showingRaises repeats it to get the sequence a record produces. Records and editor values have
// to be in place before startAds, because the manager is set up there.
class GatingTest : public AdFixture {
 protected:
  /// Starts the ads and forgets the registration calls.
  VykAdManager& startAds() {
    // The qualified name is needed: this method hides the base one, and a plain call would recurse
    // without end.
    VykAdManager& m = AdFixture::startAds();
    take();
    return m;
  }
  /// Raises `key` and tells whether that raise made the Java call `expected`.
  bool raiseShows(const std::string& key, const std::string& expected) {
    // Drops calls left from earlier steps, so an old show is not taken for the result of this
    // raise. The raise then runs one frame, which suffices for a request without a delay.
    take();
    raise(key);
    const auto made = take();
    return std::find(made.begin(), made.end(), expected) != made.end();
  }
  /// The numbers (from 1) of the raises among `n` that showed.
  std::vector<int> showingRaises(int n, const std::string& key, const std::string& expected) {
    std::vector<int> shown;
    for (int i = 1; i <= n; ++i)
      if (raiseShows(key, expected)) shown.push_back(i);
    return shown;
  }
};

struct IntervalCase {
  const char* name;
  bool isFirst;
  int interval;
  bool stopInterval;
  std::vector<int> shown;  // of 8 raises
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class IntervalTest : public GatingTest, public ::testing::WithParamInterface<IntervalCase> {};

// With interval 2 and no first-time lock, raise 1 shows, raises 2 and 3 use up the count and raise
// 4 shows again. With the lock, raise 1 is refused but already counts, so raise 2 brings the count
// to 0 and raise 3 shows. With stopInterval the counting ends after one full wait, so everything
// from raise 4 on shows.
TEST_P(IntervalTest, RaisesShowInTheCountedSequence) {
  const IntervalCase& c = GetParam();
  record({{"adType", "initBanner"},
          {"adId", "b"},
          {"showKey", "ban"},
          {"param", 5},
          {"isFirst", c.isFirst},
          {"isInterval", true},
          {"interval", c.interval},
          {"stopInterval", c.stopInterval}});
  startAds();
  EXPECT_EQ(showingRaises(8, "ban", "java showBanner(5)"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, IntervalTest,
    ::testing::Values(
        IntervalCase{"Every3rd", true, 2, false, {1, 4, 7}},
        IntervalCase{"LockedFirst", false, 2, false, {3, 6}},
        IntervalCase{"Zero", true, 0, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        IntervalCase{"StopAfterOneWait", true, 2, true, {1, 4, 5, 6, 7, 8}},
        // A locked first raise with interval 0 does not count below zero: every later raise shows.
        IntervalCase{"ZeroLockedFirst", false, 0, false, {2, 3, 4, 5, 6, 7, 8}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Follows the LockedFirst sequence through the log. Raise 1 logs the lock and takes the count from
// 2 to 1, raise 2 takes it to 0, and raise 3 unlocks. That makes one lock line, two counting lines
// and one unlock line.
TEST_F(GatingTest, LockedSequenceLogsItsSteps) {
  record({{"adType", "initBanner"},
          {"adId", "b"},
          {"showKey", "ban"},
          {"param", 5},
          {"isFirst", false},
          {"isInterval", true},
          {"interval", 2}});
  startAds();
  showingRaises(3, "ban", "java showBanner(5)");
  EXPECT_EQ(log.count("vyk:::lock for first"), 1u);
  EXPECT_EQ(log.count("vyk:::lock!!! , number of intervals - 1."), 2u);
  EXPECT_EQ(log.count("vyk:::unlock!!! , show advertisement."), 1u);
}

TEST_F(GatingTest, CoolDownBlocksRaisesForItsRealSeconds) {
  record({{"adType", "initBanner"},
          {"adId", "b"},
          {"showKey", "ban"},
          {"param", 5},
          {"isCD", true},
          {"CDTime", 30}});
  startAds();
  EXPECT_TRUE(raiseShows("ban", "java showBanner(5)"));
  world.setTimeScale(0);  // real time runs on while the game stands still
  // After 10 of the 30 seconds the raise is refused. That refusal must not restart the cool-down,
  // or the raise 20 seconds later would be refused as well.
  seconds(10);
  EXPECT_FALSE(raiseShows("ban", "java showBanner(5)"));
  EXPECT_TRUE(log.contains("vyk:::存在间隔剩余间隔"));
  EXPECT_TRUE(log.lines.back().ends_with("秒")) << log.lines.back();
  seconds(20);
  EXPECT_TRUE(raiseShows("ban", "java showBanner(5)"));
  // The second show has started a cool-down of its own, which blocks the raise right after it and
  // accounts for the two start lines in the log.
  EXPECT_FALSE(raiseShows("ban", "java showBanner(5)"));
  EXPECT_EQ(log.count("vyk:::无间隔 ，弹出 ，开始计时"), 2u);
}

// The refused first raise starts the 30 seconds although nothing was shown. Otherwise the raise
// after 5 seconds, with the lock already gone, would show. The further 26 seconds bring the total
// to 31, past the end.
TEST_F(GatingTest, LockedFirstRaiseStartsTheCoolDown) {
  record({{"adType", "initBanner"},
          {"adId", "b"},
          {"showKey", "ban"},
          {"param", 5},
          {"isFirst", false},
          {"isCD", true},
          {"CDTime", 30}});
  startAds();
  EXPECT_FALSE(raiseShows("ban", "java showBanner(5)"));
  EXPECT_TRUE(log.contains("vyk:::lock!!!，open timekeeper"));
  seconds(5);
  EXPECT_FALSE(raiseShows("ban", "java showBanner(5)"));
  seconds(26);
  EXPECT_TRUE(raiseShows("ban", "java showBanner(5)"));
}

// The first show starts a normal cool-down of 10 seconds. The show after 11 seconds would restart
// it, and at that point stopCDTime turns isCD off in the pool's entry instead, so the third raise
// shows at once.
TEST_F(GatingTest, StopCDTimeEndsTheCoolDownAtItsFirstRestart) {
  record({{"adType", "initBanner"},
          {"adId", "b"},
          {"showKey", "ban"},
          {"param", 5},
          {"isCD", true},
          {"CDTime", 10},
          {"stopCDTime", true}});
  VykAdManager& m = startAds();
  EXPECT_TRUE(raiseShows("ban", "java showBanner(5)"));
  EXPECT_TRUE(m.adParamPool.at("ban")->isCD);  // a first cool-down keeps the switch
  EXPECT_FALSE(raiseShows("ban", "java showBanner(5)"));
  seconds(11);
  EXPECT_TRUE(raiseShows("ban", "java showBanner(5)"));
  EXPECT_FALSE(m.adParamPool.at("ban")->isCD);
  EXPECT_TRUE(raiseShows("ban", "java showBanner(5)"));
  EXPECT_TRUE(m.showAdList[0].isCD);  // the placement table keeps its values
}

TEST_F(GatingTest, DelayRunsOnGameTimeAndStandsStillAtTimeScaleZero) {
  record({{"adType", "initNativePatch"},
          {"adId", "p"},
          {"showKey", "pat"},
          {"param", 6},
          {"isDealyTime", true},
          {"delayTime", 2}});
  startAds();
  // Calls the facade directly because raise would run a frame of its own and shift the timing.
  // Nothing is shown after 1.9 seconds; at 2.1 the 2 second delay is over.
  VykGlobal::StartAds().CallAds("pat");
  seconds(1.9);
  EXPECT_TRUE(calls.empty());
  seconds(0.2);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallPatchAd(6)"});

  VykGlobal::StartAds().CallAds("pat");
  // One second of the delay passes, then 10 real seconds at scale 0 add nothing, and 1.1 more make
  // 2.1 seconds of game time.
  seconds(1);
  world.setTimeScale(0);
  seconds(10);
  EXPECT_TRUE(calls.empty());
  world.setTimeScale(1);
  seconds(1.1);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallPatchAd(6)"});
}

// CallAds returns before a Java call is made, and the request follows in the next frame. Code that
// needs the call to have happened must let a frame run.
TEST_F(GatingTest, RequestIsMadeAfterTheRaiseNeverInsideIt) {
  record({{"adType", "initBanner"}, {"adId", "b"}, {"showKey", "ban"}, {"param", 5}});
  startAds();
  take();
  VykGlobal::StartAds().CallAds("ban");
  EXPECT_TRUE(calls.empty());
  frames(1);
  EXPECT_EQ(take(), std::vector<std::string>{"java showBanner(5)"});
}

struct PauseCase {
  const char* name;
  const char* adType;
  const char* showCall;
  const char* method;  // the message that ends the ad
  const char* typeCode;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PauseTest : public GatingTest, public ::testing::WithParamInterface<PauseCase> {};

// The scale of 2 set before the raise is the one to be restored, not the 1 written during the ad.
// While the ad is up, a frame puts the scale back to 0 whatever the game has written. No frame
// runs between the closing message and the checks, so the callback and the restoring both happen
// inside the message, in that order.
TEST_P(PauseTest, HeldUntilCloseOrFailureThenCapturedScaleAfterTheCallback) {
  const PauseCase& c = GetParam();
  record(
      {{"adType", c.adType}, {"adId", "i"}, {"showKey", "nat"}, {"param", 8}, {"isPause", true}});
  VykAdManager& m = startAds();
  world.setTimeScale(2);
  // Starts at -1 so that a callback that never ran cannot pass for one that saw a scale of 0.
  float scaleInCallback = -1;
  raise("nat", [&] { scaleInCallback = world.timeScale(); });
  EXPECT_EQ(take(), std::vector<std::string>{c.showCall});
  EXPECT_TRUE(m.isPause);
  EXPECT_TRUE(log.contains("vyk:::game pause"));
  frames(1);
  EXPECT_EQ(world.timeScale(), 0.0f);
  world.setTimeScale(1);  // game code writes the scale meanwhile
  frames(1);
  EXPECT_EQ(world.timeScale(), 0.0f);
  message(c.method, c.typeCode, "8");
  EXPECT_EQ(scaleInCallback, 0.0f);  // the game's callback runs while still paused
  EXPECT_EQ(world.timeScale(), 2.0f);
  EXPECT_FALSE(m.isPause);
  EXPECT_TRUE(log.contains("vyk:::game resum : timeScale = 2"));
  // Further frames show that the hold has ended and the scale is not pushed back to 0.
  frames(2);
  EXPECT_EQ(world.timeScale(), 2.0f);
}

// The video and template types use the Java show call and the type code of their plain forms: 30
// for interstitials, 120 for native ones. Close and failure are spread over both kinds, since
// either has to end the pause.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PauseTest,
    ::testing::Values(PauseCase{"InterstitialClose", "initInterstitialAd",
                                "java showInterstitialAd(8)", "onAdClose", "30"},
                      PauseCase{"InterstitialFailed", "initInterstitialVideoAd",
                                "java showInterstitialAd(8)", "onAdFailed", "30"},
                      PauseCase{"NativeClose", "initNativeInterstitialAd",
                                "java showWaterFallInterstitialAd(8)", "onAdClose", "120"},
                      PauseCase{"NativeTemplateFailed", "initNativeInterstitialTemplate",
                                "java showWaterFallInterstitialAd(8)", "onAdFailed", "120"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The record asks for a pause, but a reward video does not honour isPause, so the scale stays at
// 1.
TEST_F(GatingTest, PauseIsOnlyForInterstitialActions) {
  record({{"adType", "initRewardVideo"}, {"adId", "r"}, {"showKey", "reward"}, {"isPause", true}});
  VykAdManager& m = startAds();
  raise("reward");
  frames(1);
  EXPECT_FALSE(m.isPause);
  EXPECT_EQ(world.timeScale(), 1.0f);
}

TEST_F(GatingTest, RequestStoppedByTheCoolDownDoesNotPause) {
  record({{"adType", "initInterstitialAd"},
          {"adId", "i"},
          {"showKey", "nat"},
          {"param", 8},
          {"isPause", true},
          {"isCD", true},
          {"CDTime", 30}});
  VykAdManager& m = startAds();
  raise("nat");
  // The first show pauses the game itself, so it must be closed before the refused raise can be
  // judged. The assertion on the scale stops the test if that did not work.
  message("onAdClose", "30", "8");
  frames(1);
  ASSERT_EQ(world.timeScale(), 1.0f);
  take();
  raise("nat");
  frames(1);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(m.isPause);
  EXPECT_EQ(world.timeScale(), 1.0f);
}

// The second ad is requested while the scale is already 0. If that 0 were remembered as the scale
// to restore, the game would stay frozen after both closes; the value expected is the 1 from
// before the first ad.
TEST_F(GatingTest, OverlappingPausesRestoreTheGamesOwnScale) {
  record({{"adType", "initInterstitialAd"},
          {"adId", "a"},
          {"showKey", "nat"},
          {"param", 8},
          {"isPause", true}});
  record({{"adType", "initNativeInterstitialAd"},
          {"adId", "b"},
          {"showKey", "pause"},
          {"param", 9},
          {"isPause", true}});
  startAds();
  raise("nat");
  frames(1);
  ASSERT_EQ(world.timeScale(), 0.0f);
  raise("pause");  // requested while the first ad still holds the game at 0
  message("onAdClose", "30", "8");
  message("onAdClose", "120", "9");
  EXPECT_EQ(world.timeScale(), 1.0f);
  frames(1);
  EXPECT_EQ(world.timeScale(), 1.0f);
}

TEST_F(GatingTest, RefreshRaisesEveryRefreshTimeUntilTheCloseKey) {
  record({{"adType", "initNativePatch"},
          {"adId", "p"},
          {"showKey", "flo"},
          {"closeKey", "cflo"},
          {"param", 2740},
          {"isRefresh", true},
          {"refreshTime", 60}});
  VykAdManager& m = startAds();
  world.setTimeScale(0);  // refresh counts real seconds
  EXPECT_TRUE(raiseShows("flo", "java showWaterFallFloatIconAd(2740)"));
  take();
  // No refresh has come at 59.9 seconds, one has at 60.1, and the next falls within the following
  // 60.
  seconds(59.9);
  EXPECT_TRUE(calls.empty());
  seconds(0.2);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallFloatIconAd(2740)"});
  seconds(60);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallFloatIconAd(2740)"});
  raise("cflo");
  EXPECT_EQ(take(), std::vector<std::string>{"java closeWaterFallFloatIconAd(2740)"});
  EXPECT_FALSE(m.adRefreshPool.count("flo"));
  // Longer than two refresh times, so a timer that survived the close key would be noticed.
  seconds(130);
  EXPECT_TRUE(calls.empty());
  // The next raise starts it again.
  raise("flo");
  take();
  seconds(60.1);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallFloatIconAd(2740)"});
}

// For an interstitial the close key makes a show request instead of closing. The gates in the
// record would each spoil the three raises: the lock would refuse the first, the cool-down would
// block those that follow a show, and the 5 second delay would outlast the single frame of a
// raise.
TEST_F(GatingTest, CloseKeyOfAnInterstitialRequestsItWithoutGates) {
  record({{"adType", "initInterstitialAd"},
          {"adId", "i"},
          {"showKey", "nat"},
          {"closeKey", "cpat"},
          {"param", 8},
          {"isFirst", false},
          {"isCD", true},
          {"CDTime", 30},
          {"isDealyTime", true},
          {"delayTime", 5}});
  startAds();
  take();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(raiseShows("cpat", "java showInterstitialAd(8)"));
}

// Prepares two banners of different forms without starting the ads, so a test can still set
// editor.isRefresh or add a record before it calls startAds.
class BannerSwitchTest : public GatingTest {
 protected:
  BannerSwitchTest() {
    editor.setBannerIntervalTime = 30;
    record({{"adType", "initNativeBanner"}, {"adId", "nb"}, {"showKey", "ban"}, {"param", 3}});
    record({{"adType", "initBanner"}, {"adId", "b"}, {"showKey", "ban2"}, {"param", 4}});
  }
};

// CallRefreshBanner makes its Java calls at once, without a frame in between as CallAds needs.
// Switching to "ban2" closes slot 3 before slot 4 is shown. Switching off closes the banner that
// is up, slot 4, although the key given is "ban". The 65 seconds span two intervals of 30 and
// prove that the refresh has stopped.
TEST_F(BannerSwitchTest, WithRefreshOnShowsReRequestsAndCloses) {
  editor.isRefresh = true;
  startAds();
  take();
  VykGlobal::StartAds().CallRefreshBanner("ban", true);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallBannerAd(3)"});
  seconds(29.9);
  EXPECT_TRUE(calls.empty());
  seconds(0.2);
  EXPECT_EQ(take(), std::vector<std::string>{"java showWaterFallBannerAd(3)"});
  VykGlobal::StartAds().CallRefreshBanner("ban2", true);
  EXPECT_EQ(take(),
            (std::vector<std::string>{"java closeWaterFallBannerAd(3)", "java showBanner(4)"}));
  VykGlobal::StartAds().CallRefreshBanner("ban", false);
  EXPECT_EQ(take(), std::vector<std::string>{"java closeBanner(4)"});
  seconds(65);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(need(manager()).ShowBannerAble(), (std::pair<std::string, bool>{"ban", false}));
}

TEST_F(BannerSwitchTest, EachBannerFormClosesThroughItsOwnMethod) {
  editor.isRefresh = true;
  record(
      {{"adType", "initNativeBannerTemplate"}, {"adId", "nbt"}, {"showKey", "ban3"}, {"param", 5}});
  startAds();
  const std::pair<const char*, const char*> cases[] = {
      {"ban", "java closeWaterFallBannerAd(3)"},
      {"ban2", "java closeBanner(4)"},
      {"ban3", "java closeWaterFallBannerAd(5)"},
  };
  for (auto [key, close] : cases) {
    VykGlobal::StartAds().CallRefreshBanner(key, true);
    // Drops the show call, so that the next take holds the close alone.
    take();
    VykGlobal::StartAds().CallRefreshBanner(key, false);
    EXPECT_EQ(take(), std::vector<std::string>{close}) << key;
  }
}

// With the refresh left off, the switch makes no Java call and sets no bannerParam, yet
// ShowBannerAble still gives back the last key and state passed in.
TEST_F(BannerSwitchTest, WithRefreshOffOnlyStoresTheWish) {
  startAds();
  take();
  VykGlobal::StartAds().CallRefreshBanner("ban", true);
  seconds(65);
  VykGlobal::StartAds().CallRefreshBanner("ban", false);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(need(manager()).ShowBannerAble(), (std::pair<std::string, bool>{"ban", false}));
  EXPECT_FALSE(need(manager()).bannerParam);
}

TEST_F(GatingTest, UnknownKeyIsReportedAndItsCallbackDropped) {
  startAds();
  bool called = false;
  raise("nope", [&] { called = true; });
  EXPECT_TRUE(log.contains("vyk:::error!!!!! the key is null"));
  EXPECT_FALSE(called);
  // A request without a placement is logged and dropped, not dereferenced.
  need(manager()).RequestAd(nullptr, 0, {});
  EXPECT_TRUE(log.contains("vyk:::error !!!!!! request losed"));
}

TEST_F(GatingTest, BackKeyAsksTheAndroidSideToQuit) {
  Input& input = world.addSystem<Input>();
  startAds();
  take();
  // Both keys count as the back key. Releasing one and running frames before the next press keeps
  // the presses apart, and a press gives exactly one quit call.
  for (Key k : {Key::Escape, Key::Backspace}) {
    input.post(InputEvent::keyDown(k));
    frames(1);
    input.post(InputEvent::keyUp(k));
    frames(2);
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"java onQuitGame()", "java onQuitGame()"}));
}

}  // namespace
}  // namespace bs::test
