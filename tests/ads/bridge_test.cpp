// The native ad bridge: the Java calls it makes, and the callback messages it turns into events.
#include "ad_fixture.h"
#include "ads/callback_info.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Starts the ads with Android on and then empties the recorded calls, so a test's first take()
// holds nothing from the set-up. Eight of the bridge's events are written to one list, which lets
// a test check their order across different events as well as their arguments.
class BridgeTest : public AdFixture {
 protected:
  BridgeTest() {
    startAds();
    take();
    VykBridge* b = bridge();
    // Record every event the bridge raises, in order, as "EVENT(arg)".
    auto watch = [this](VykEvent& e, std::string name) {
      // The name is captured by value because the lambda outlives the call of watch that received
      // it.
      e.add([this, name](const std::string& arg) { events.push_back(name + "(" + arg + ")"); });
    };
    watch(b->RewardCompleteCallBack, "RewardComplete");
    watch(b->RewardFailCallBack, "RewardFail");
    watch(b->IsRewardAdAvaliable, "IsRewardAdAvaliable");
    watch(b->NativeBannerCloseCallBack, "NativeBannerClose");
    watch(b->NativeInterstitialCloseCallBack, "NativeInterstitialClose");
    watch(b->NativePatchCloseCallBack, "NativePatchClose");
    watch(b->InterstitialCloseCallBack, "InterstitialClose");
    watch(b->ShowToast, "ShowToast");
  }
  std::vector<std::string> events;
};

TEST_F(BridgeTest, SetUpNamesTheObjectAndTakesTheActivity) {
  VykBridge* b = bridge();
  EXPECT_EQ(b->gameObject().name(), "SDKManager");
  EXPECT_TRUE(b->isLoad);
  EXPECT_TRUE(b->ac);
  EXPECT_TRUE(b->ao);
}

// Runs the registration methods through one member pointer type, with distinct arguments "A", "B",
// the parameter and -1, so that swapped arguments would show in the text.
TEST_F(BridgeTest, RegistrationCallsPassTheirArgumentsInOrder) {
  using Init = void (VykBridge::*)(const std::string&, const std::string&, int, int);
  struct Case {
    Init op;
    int param;
    const char* expected;
  };
  // The waterfall calls carry an empty second string where the others pass "B". InitNativePatch
  // picks its Java method by the parameter: 5 goes to the patch call, 2740 to the float icon call.
  const Case cases[] = {
      {&VykBridge::InitBanner, 5, R"(java initBanner("A", "B", 5, -1))"},
      {&VykBridge::InitInterstitialAd, 5, R"(java initInterstitialAd("A", "B", 5, -1))"},
      {&VykBridge::InitNativeBanner, 5, R"(java initWaterFallBannerAd("A", "", 5, -1))"},
      {&VykBridge::InitNativeInterstitialAd, 5,
       R"(java initWaterFallInterstitialAd("A", "", 5, -1))"},
      {&VykBridge::InitRewardVideo, 5, R"(java initWaterFallRewardAd("A", "", 5, -1))"},
      {&VykBridge::InitNativePatch, 5, R"(java initWaterFallPatchAd("A", "", 5, -1))"},
      {&VykBridge::InitNativePatch, 2740, R"(java initWaterFallFloatIconAd("A", "", 2740, -1))"},
      {&VykBridge::InitSpecAd, 5, R"(java initSpecAd("A", "B", 5, -1))"},
      {&VykBridge::InitFullVideo, 5, R"(java initFullVideo("A", "B", 5, -1))"},
  };
  for (const Case& c : cases) {
    (need(bridge()).*c.op)("A", "B", c.param, -1);
    // Taking empties the record, so the next case is compared with its own call alone.
    EXPECT_EQ(take(), std::vector<std::string>{c.expected});
  }
}

TEST_F(BridgeTest, ShowAndCloseCallsPassTheSlotNumber) {
  using Op = void (VykBridge::*)(int);
  struct Case {
    Op op;
    int param;
    const char* expected;
  };
  // Show and close make the same choice as registration: 2740 turns a native patch into a float
  // icon, while 9 stays a patch. A negative number, as in the last case, is passed on unchanged.
  const Case cases[] = {
      {&VykBridge::ShowBanner, 9, "java showBanner(9)"},
      {&VykBridge::CloseBanner, 9, "java closeBanner(9)"},
      {&VykBridge::ShowNativeBanner, 9, "java showWaterFallBannerAd(9)"},
      {&VykBridge::CloseNativeBanner, 9, "java closeWaterFallBannerAd(9)"},
      {&VykBridge::ShowInterstitialAd, 9, "java showInterstitialAd(9)"},
      {&VykBridge::ShowNativeInterstitialAd, 9, "java showWaterFallInterstitialAd(9)"},
      {&VykBridge::CloseNativeInterstitialAd, 9, "java closeWaterFallInterstitialAd(9)"},
      {&VykBridge::ShowRewardVideo, 9, "java showWaterFallRewardAd(9)"},
      {&VykBridge::ShowNativePatch, 9, "java showWaterFallPatchAd(9)"},
      {&VykBridge::ShowNativePatch, 2740, "java showWaterFallFloatIconAd(2740)"},
      {&VykBridge::CloseNativePatch, 9, "java closeWaterFallPatchAd(9)"},
      {&VykBridge::CloseNativePatch, 2740, "java closeWaterFallFloatIconAd(2740)"},
      {&VykBridge::ShowSpecAd, 9, "java showSpecAd(9)"},
      {&VykBridge::ShowFullVideo, -3, "java showFullVideo(-3)"},
  };
  for (const Case& c : cases) {
    (need(bridge()).*c.op)(c.param);
    EXPECT_EQ(take(), std::vector<std::string>{c.expected});
  }
  need(bridge()).OnQuitGame();
  need(bridge()).MoreGame();
  EXPECT_EQ(take(), (std::vector<std::string>{"java onQuitGame()", "java jump(3)"}));
  // Still set from ShowRewardVideo in the table; the calls made after it do not clear the request.
  EXPECT_TRUE(need(bridge()).isRequestReward);
}

TEST(JavaCallText, StringsAreJsonStrings) {
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  // Quotes and backslashes are escaped, while the Chinese text stays as it is.
  EXPECT_EQ(formatJavaCall("m", {std::string("a\"b\\c"), std::string("广告"), 0, -2147483647 - 1}),
            R"(java m("a\"b\\c", "广告", 0, -2147483648))");
  // A lone 0xff byte is not valid UTF-8; it becomes the replacement character U+FFFD, whose three
  // bytes are EF BF BD, and the call is still formatted.
  EXPECT_EQ(formatJavaCall("m", {std::string("\xff")}), "java m(\"\xEF\xBF\xBD\")");
}

// Sends one message per case with slot 7 and compares the events it raised. The cases share one
// bridge, so state left by one would reach the next. That is why a reward completion, which sets
// isComplete, is not among them.
TEST_F(BridgeTest, MessagesAreRoutedByMethodAndTypeCode) {
  struct Case {
    const char* method;
    const char* type;
    std::vector<std::string> expected;
  };
  // For types 30, 60, 80 and 120 a failure raises the same event as a close, so whoever waits for
  // the ad to end hears of both.
  const std::vector<Case> cases = {
      {"onAdReady", "140", {"IsRewardAdAvaliable(7)"}},
      {"onAdReady", "30", {}},
      {"onAdReady", "60", {}},
      {"onAdClose", "140", {}},
      {"onAdClose", "30", {"InterstitialClose(7)"}},
      {"onAdClose", "60", {"NativeBannerClose(7)"}},
      {"onAdClose", "80", {"NativePatchClose(7)"}},
      {"onAdClose", "120", {"NativeInterstitialClose(7)"}},
      {"onAdFailed", "30", {"InterstitialClose(7)"}},
      {"onAdFailed", "60", {"NativeBannerClose(7)"}},
      {"onAdFailed", "80", {"NativePatchClose(7)"}},
      {"onAdFailed", "120", {"NativeInterstitialClose(7)"}},
      {"onAdFailed", "140", {}},  // no reward was requested
      {"onAdComplete", "30", {}},
      {"onAdShow", "30", {}},
      {"onAdClick", "140", {}},
      // Unknown type codes are ignored by every method.
      {"onAdClose", "31", {}},
      {"onAdFailed", "", {}},
      {"onAdReady", "1400", {}},
      {"onAdComplete", "14", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.type);
    message(c.method, c.type, "7");
    // Empties the list while reading it, so that events do not carry over into the next case.
    EXPECT_EQ(std::exchange(events, {}), c.expected);
    EXPECT_FALSE(need(bridge()).isComplete);
  }
  EXPECT_TRUE(toasts.empty());
}

// ShowRewardVideo sets the request flag, and while it is set a failure raises the toast first and
// RewardFail second. Two failures therefore give four events. The completion clears the flag, so
// the last failure adds nothing after RewardComplete(4).
TEST_F(BridgeTest, RewardFailureToastsOnlyAfterARequestUntilACompletion) {
  need(bridge()).ShowRewardVideo(4);
  take();
  message("onAdFailed", "140", "4");
  message("onAdFailed", "140", "4");  // the request flag stays set after a failure
  EXPECT_EQ(events,
            (std::vector<std::string>{"ShowToast(Advertisement request failed)", "RewardFail(4)",
                                      "ShowToast(Advertisement request failed)", "RewardFail(4)"}));
  // The ShowToast events also reach the toast output, once per failure.
  EXPECT_EQ(toasts, (std::vector<std::string>{"Advertisement request failed",
                                              "Advertisement request failed"}));
  events.clear();
  message("onAdComplete", "140", "4");
  EXPECT_FALSE(need(bridge()).isRequestReward);
  message("onAdFailed", "140", "4");
  EXPECT_EQ(events, std::vector<std::string>{"RewardComplete(4)"});
}

TEST_F(BridgeTest, FailureTextFollowsTheSystemLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"English", "Advertisement request failed"},
      {"ChineseSimplified", "广告加载失败"},
      {"German", "广告加载失败"},
  };
  for (auto [language, text] : cases) {
    // The language is changed after the bridge was made, so the text has to be chosen at the time
    // of the call. German stands for a language without a text of its own and gets the Chinese
    // one.
    platform->language = language;
    EXPECT_EQ(need(bridge()).failureText(), text);
  }
}

// A completion sets isComplete, and the next native banner close uses the flag up instead of
// raising its event. Of the two closes sent, the second alone is reported, hence a single
// NativeBannerClose(3).
TEST_F(BridgeTest, FirstNativeBannerCloseAfterARewardCompletionRaisesNothing) {
  message("onAdComplete", "140", "4");
  EXPECT_TRUE(need(bridge()).isComplete);
  message("onAdClose", "60", "3");
  message("onAdClose", "60", "3");
  EXPECT_EQ(events, (std::vector<std::string>{"RewardComplete(4)", "NativeBannerClose(3)"}));
  EXPECT_FALSE(need(bridge()).isComplete);
}

TEST_F(BridgeTest, MalformedMessagesChangeNothing) {
  // The request is made first so that a wrongly accepted message would leave a trace: a failure
  // would raise events and a completion would clear isRequestReward. Without it an accepted
  // failure would be silent too.
  need(bridge()).ShowRewardVideo(4);
  // Covers text that is not JSON, JSON that is not an object, missing or non-string members, and
  // slot text that is not a plain decimal int. 2147483648 is one above the largest int, and the
  // last entry lacks its closing brace.
  const char* bad[] = {
      "",
      "not json",
      "[\"140\",\"4\"]",
      "\"140\"",
      R"({"type":"140"})",
      R"({"param":"4"})",
      R"({"type":140,"param":"4"})",
      R"({"type":"140","param":4})",
      R"({"type":"140","param":null})",
      R"({"type":"140","param":"4x"})",
      R"({"type":"140","param":" 4"})",
      R"({"type":"140","param":"+4"})",
      R"({"type":"140","param":"2147483648"})",
      R"({"type":"140","param":""})",
      R"({"type":"140","param":"4")",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    for (const char* method : {"onAdReady", "onAdComplete", "onAdClose", "onAdFailed"})
      world.sendMessage("SDKManager", method, text);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(need(bridge()).isRequestReward);
    EXPECT_FALSE(need(bridge()).isComplete);
  }
  // Extra members and a missing or odd "msg" do not matter.
  world.sendMessage("SDKManager", "onAdReady", R"({"type":"140","param":"-4","extra":[1]})");
  world.sendMessage("SDKManager", "onAdReady", R"({"msg":{},"type":"140","param":"2147483647"})");
  EXPECT_EQ(events, (std::vector<std::string>{"IsRewardAdAvaliable(-4)",
                                              "IsRewardAdAvaliable(2147483647)"}));
}

TEST(CallBackInfoReader, ReadsTheThreeStringMembers) {
  auto info = readCallBackInfo(R"({"type":"30","param":"12","msg":"ok"})");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, "30");
  EXPECT_EQ(info->param, "12");
  EXPECT_EQ(info->msg, "ok");
  // The lowest int is still accepted, and hexadecimal text is refused although it starts with a
  // digit.
  EXPECT_EQ(parseSlotNumber("-2147483648"), -2147483647 - 1);
  EXPECT_FALSE(parseSlotNumber("0x10"));
}

// Kept apart from BridgeTest, whose constructor starts the ads while Android is still on; here the
// platform must be changed before that.
class OffAndroidBridgeTest : public AdFixture {};

TEST_F(OffAndroidBridgeTest, HandlesStayEmptyAndCallsDoNothing) {
  platform->android = false;
  // The record makes "ban" a known key, so the raise is not dropped as an unknown one before it
  // gets to the bridge.
  record({{"adType", "initBanner"}, {"adId", "b"}, {"showKey", "ban"}});
  startAds();
  EXPECT_FALSE(need(bridge()).ac);
  EXPECT_FALSE(need(bridge()).ao);
  need(bridge()).ShowBanner(3);
  raise("ban");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace bs::test
