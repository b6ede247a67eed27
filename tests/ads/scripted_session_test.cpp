// A scripted ad session end to end: launch options, the recording Java side, script commands and
// the order of the output lines.
#include <algorithm>
#include <regex>
#include <sstream>

#include "ad_fixture.h"
#include "app/script_runner.h"

namespace bs::test {
namespace {

// Runs a whole GameSession without a window and judges it by its text output. The constructor
// fills the launch options and writes one interstitial record; a test may add records or change
// options, but has to do so before it creates the session. run() feeds script lines to the runner
// and then refreshes `lines`, and indexOf() turns an output line into a position. Comparing
// positions is how the tests prove that one event came before another.
class ScriptedAdSession : public ::testing::Test {
 protected:
  ScriptedAdSession() {
    // The record gives no "param", so the session picks the slot number itself and the test has to
    // read it back from the output.
    records.write("OPPO/pause.json",
                  R"({"adType":"initInterstitialAd","adId":"oppo-it-1","showKey":"pause",)"
                  R"("isPause":true})");
    options.headless = true;
    options.android = true;
    options.channel = "OPPO";
    options.adRecords = records.path().string();
    options.prefsPath = ":memory:";
    options.assetsRoot = BS_SOURCE_DIR "/assets";
  }

  /// Runs script lines; fails the test on a command error.
  void run(GameSession& session, ScriptRunner& runner, const std::string& script) {
    std::istringstream in(script);
    // A failed ASSERT leaves just this helper, not the calling test, and `lines` then keeps its
    // former content.
    ASSERT_EQ(runner.run(in), 0);
    // The list is replaced, not appended to. A position saved from an earlier run stays useful
    // because the output still begins with the same lines.
    lines = session.output().recent();
  }

  /// The index of the first output line equal to `text` from `from` on, or -1.
  long indexOf(const std::string& text, long from = 0) const {
    // A start of -1 from an earlier miss becomes a huge index, so the loop is skipped and the
    // result is -1 again.
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
      if (lines[i] == text) return static_cast<long>(i);
    return -1;
  }

  TempFolder records;
  LaunchOptions options;
  std::vector<std::string> lines;
};

TEST_F(ScriptedAdSession, PausedInterstitialResumesAfterTheGamesCallback) {
  GameSession session(options, nullptr);
  session.start();
  ScriptRunner runner(session);
  run(session, runner, "raise pause\nframes 2\n");

  // The slot number comes from the registration line.
  std::smatch m;
  std::string slot;
  const std::regex init(R"re(java initInterstitialAd\("oppo-it-1", "", (\d+), -1\))re");
  for (const auto& l : lines)
    if (std::regex_match(l, m, init)) slot = m[1];
  ASSERT_FALSE(slot.empty());

  const long shown = indexOf("java showInterstitialAd(" + slot + ")");
  const long paused = indexOf("timescale 0");
  ASSERT_GE(shown, 0);
  EXPECT_GT(paused, shown);
  EXPECT_EQ(indexOf("callback pause"), -1);

  // Searching from the old end of the output keeps a "timescale 1" written before the pause from
  // passing as the resume.
  const long before = static_cast<long>(lines.size());
  // The message carries the slot as text inside JSON, and the two frames after it give the session
  // time to resume.
  run(session, runner,
      "message SDKManager onAdClose {\"type\":\"30\",\"param\":\"" + slot +
          "\",\"msg\":\"\"}\nframes 2\n");
  const long callback = indexOf("callback pause", before);
  const long resumed = indexOf("timescale 1", before);
  ASSERT_GE(callback, 0);
  // Time may run again only after the game's own callback, so the order of the two lines matters
  // and not just their presence.
  EXPECT_GT(resumed, callback);
  EXPECT_EQ(session.world().timeScale(), 1.0f);
}

TEST_F(ScriptedAdSession, RewardAndBannerCommandsAndTheirErrors) {
  records.write("OPPO/reward.json",
                R"({"adType":"initRewardVideo","adId":"rv","showKey":"reward","param":14})");
  GameSession session(options, nullptr);
  session.start();
  ScriptRunner runner(session);
  // run() expects no command errors, so the close message that is not JSON has to be accepted as a
  // command and leave the session running.
  run(session, runner,
      "reward reward\n"
      "message SDKManager onAdReady {\"type\":\"140\",\"param\":\"14\",\"msg\":\"\"}\n"
      "reward reward\n"
      "raise reward\nframes 1\n"
      "message SDKManager onAdFailed {\"type\":\"140\",\"param\":\"14\",\"msg\":\"\"}\n"
      "message SDKManager onAdClose not json at all\n"
      "banner ban on\n");
  const long notReady = indexOf("reward reward false");
  const long ready = indexOf("reward reward true");
  ASSERT_GE(notReady, 0);
  EXPECT_GT(ready, notReady);
  EXPECT_GE(indexOf("java showWaterFallRewardAd(14)"), 0);
  const bool toasted = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    // The failure toast may come in either language, so both texts count.
    return l == "toast Advertisement request failed" || l == "toast 广告加载失败";
  });
  EXPECT_TRUE(toasted);
  // A true result from runLine() means an error: missing arguments, a banner word that is not a
  // valid state, or an object that does not exist.
  for (const char* bad :
       {"raise", "banner ban maybe", "reward", "message SDKManager", "message Nobody onAdClose {}"})
    EXPECT_TRUE(runner.runLine(bad)) << bad;
}

TEST_F(ScriptedAdSession, EditorRecordAndChannelComeFromTheLaunchOptions) {
  struct Case {
    const char* editor;
    const char* channel;
    VykType::Channel expected;
    const char* error;  // part of a log line, or empty
  };
  // An empty channel option leaves the record's choice, a known one overrides it and an unknown
  // one is logged and ignored. A bad channel in the record itself ends as NONE.
  const Case cases[] = {
      {R"({"channel":"VIVO","isLog":false})", "", VykType::Channel::VIVO, ""},
      {R"({"channel":"VIVO","isLog":false})", "P_233", VykType::Channel::P_233, ""},
      {R"({"channel":"VIVO","isLog":false})", "FOO", VykType::Channel::VIVO,
       "ads: unknown channel \"FOO\"; keeping VIVO"},
      {R"({"channel":"MARS","isLog":true})", "", VykType::Channel::NONE,
       "editor.json: field 'channel': expected one of NONE, OPPO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.editor) + " " + c.channel);
    records.write("editor.json", c.editor);
    options.adEditor = (records.path() / "editor.json").string();
    options.channel = c.channel;
    GameSession session(options, nullptr);
    session.start();
    EXPECT_EQ(VykGlobal::GetChannel(), c.expected);
    lines = session.output().recent();
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("log vyk:::", 0) == 0;
    });
    // This holds for the MARS row too, although its record asks for logging: a rejected record
    // does not switch the log on.
    EXPECT_FALSE(logged);
    if (*c.error) {
      const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(c.error) != std::string::npos;
      });
      EXPECT_TRUE(found) << c.error;
    }
  }
}

TEST_F(ScriptedAdSession, AdTestSceneDrivesTheHarnessPanelsAndToasts) {
  records.write("OPPO/nat.json",
                R"({"adType":"initNativeInterstitialAd","adId":"n","showKey":"nat","param":77})");
  options.scene = "Ad test";
  GameSession session(options, nullptr);
  session.start();
  ScriptRunner runner(session);
  run(session, runner,
      "frames 2\n"
      "click Ad test canvas/Controls/Show banner\n"
      "raise nat\n"
      "frames 1\n"
      "click Ad test canvas/Controls/Show interstitial\n"
      "print object VykTestAds\n"
      "click VykTestAds/Overlays/NativeInterstitial/Panel/Close\n"
      "click Ad test canvas/Controls/Toast\n"
      "click Ad test canvas/Controls/Privacy policy\n"
      "print object VykTools\n"
      "click VykTools/VykPrivacyPolicy(Clone)/Panel/Close\n"
      // Clickable again once the panel's backdrop is gone.
      "click Ad test canvas/Controls/Toast\n");
  const long shown = indexOf("java showWaterFallInterstitialAd(77)");
  ASSERT_GE(shown, 0);
  // Finds a printed object by a piece of its text. The names are passed with their quotes, so
  // "VykTestAds" does not match inside a longer name.
  auto objectLine = [&](const char* name, long from) {
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
      if (lines[i].starts_with("object ") && lines[i].find(name) != std::string::npos)
        return static_cast<long>(i);
    // The L suffix is needed: both returns of the lambda must have type long for its return type
    // to be deduced.
    return -1L;
  };
  const long harness = objectLine("\"VykTestAds\"", shown);
  ASSERT_GE(harness, 0);
  EXPECT_NE(lines[static_cast<size_t>(harness)].find("\"nativeBanner\":true"), std::string::npos);
  EXPECT_NE(lines[static_cast<size_t>(harness)].find("\"nowNativeInterstitialParam\":77"),
            std::string::npos);
  // Closing the stand-in resolves the game's request like the SDK's close message.
  EXPECT_GT(indexOf("callback nat", harness), harness);
  EXPECT_GT(indexOf("toast 这是一条测试提示", harness), harness);
  const long tools = objectLine("\"privacyPolicyObj\":true", harness);
  EXPECT_GT(tools, harness);
  // The search starts after the tools line, so the first toast cannot satisfy it; only the click
  // made after the panel closed can.
  EXPECT_GT(indexOf("toast 这是一条测试提示", tools), tools);
}

}  // namespace
}  // namespace bs::test
