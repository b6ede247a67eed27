// The live ad debugger as an ad team uses it on the shipped channel records: `print ads` shows
// each placement's gates as they stand and why raises were refused, the overlay's buttons reset
// a placement or force a test ad, and the framework's own log lines stay as they were.
#include <nlohmann/json.hpp>
#include <sstream>

#include "ad_fixture.h"
#include "ads/vyk_ad_debugger.h"
#include "app/script_runner.h"

namespace bs::test {
namespace {

using Json = nlohmann::json;

class AdDebugger : public ::testing::Test {
 protected:
  AdDebugger() {
    options.headless = true;
    options.android = true;
    options.channel = "OPPO";
    options.prefsPath = ":memory:";
    options.assetsRoot = BS_SOURCE_DIR "/assets";
  }

  /// Runs script lines in `session`; returns the lines they printed. Fails on a command error.
  std::vector<std::string> run(GameSession& session, const std::string& script) {
    const std::vector<std::string> before = session.output().recent();
    ScriptRunner runner(session);
    std::istringstream in(script);
    EXPECT_EQ(runner.run(in), 0) << script;
    const std::vector<std::string>& all = session.output().recent();
    return {all.begin() + static_cast<long>(before.size()), all.end()};
  }

  /// The state of the last `ads {...}` line of `lines`.
  static Json lastAds(const std::vector<std::string>& lines) {
    Json found;
    for (const std::string& l : lines)
      if (l.rfind("ads ", 0) == 0) found = Json::parse(l.substr(4));
    return found;
  }

  static std::vector<std::string> reasons(const Json& placement) {
    std::vector<std::string> out;
    for (const Json& r : placement["refused"]) out.push_back(r["reason"]);
    return out;
  }

  static long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  }

  LaunchOptions options;
};

TEST_F(AdDebugger, ASecondPauseRaiseIsRefusedByTheCoolDownAndAResetLetsTheNextThrough) {
  GameSession session(options, nullptr);
  session.start();
  // Both raises wait out the record's 2 s delay; the first shows, the second meets its cool-down.
  auto lines = run(session, "raise pause\nraise pause\nwait 2.5\nprint ads\n");
  Json pause = lastAds(lines)["placements"]["pause"];
  const std::string shown =
      "java showInterstitialAd(" + std::to_string(pause["slot"].get<int>()) + ")";
  EXPECT_EQ(count(lines, shown), 1);
  EXPECT_GT(pause["cooldownLeft"].get<double>(), 59);
  EXPECT_LE(pause["cooldownLeft"].get<double>(), 60);
  EXPECT_EQ(pause["delayLeft"], 0.0);
  EXPECT_EQ(reasons(pause), std::vector<std::string>{"cool-down"});
  EXPECT_EQ(lastAds(lines)["paused"], true);
  // The framework's own lines say it as they always did; reasons are the debugger's alone.
  EXPECT_EQ(count(lines, "log vyk:::存在间隔剩余间隔60秒"), 1);
  for (const std::string& l : lines) {
    if (l.rfind("log ", 0) == 0) {
      EXPECT_EQ(l.find("cool-down"), std::string::npos) << l;
    }
  }

  // The ad closes, the debugger's reset of the placement clears its cool-down and refusals.
  lines =
      run(session, "message SDKManager onAdClose {\"type\":\"30\",\"param\":\"" +
                       std::to_string(pause["slot"].get<int>()) +
                       "\",\"msg\":\"\"}\nframes 2\nkey down f9\nframes 1\nkey up f9\nframes 1\n"
                       "click VykAdDebugger/Canvas/Panel/Rows/pause/Reset\nprint ads\n");
  EXPECT_EQ(count(lines, "callback pause"), 1) << "the shown raise's callback only";
  pause = lastAds(lines)["placements"]["pause"];
  EXPECT_EQ(pause["cooldownLeft"], 0.0);
  EXPECT_TRUE(pause["refused"].empty());
  lines = run(session, "raise pause\nwait 2.5\nprint ads\n");
  EXPECT_EQ(count(lines, shown), 1) << "the raise after the reset shows";
  EXPECT_GT(lastAds(lines)["placements"]["pause"]["cooldownLeft"].get<double>(), 59);

  // The journal holds the calls and the callback with their game times, in order (the menu's
  // own raises come between).
  const Json events = lastAds(lines)["events"];
  const std::vector<std::string> expected = {"SDKManager.onAdClose {\"type\":\"30\",\"param\":\"" +
                                                 std::to_string(pause["slot"].get<int>()) +
                                                 "\",\"msg\":\"\"}",
                                             "callback pause", "reset pause", "CallAds(\"pause\")"};
  size_t next = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (next < expected.size() && events[i]["event"] == expected[next]) ++next;
    if (i > 0) {
      EXPECT_LE(events[i - 1]["time"].get<double>(), events[i]["time"].get<double>());
    }
  }
  EXPECT_EQ(next, expected.size()) << events.dump(1);
}

TEST_F(AdDebugger, EveryGateNamesItsRefusal) {
  // nat: first raise locked, then every second raise skipped; reward: the SDK had none to show.
  GameSession session(options, nullptr);
  session.start();
  auto lines = run(session, "print ads\n");
  const int rewardSlot = lastAds(lines)["placements"]["reward"]["slot"];
  const struct {
    const char* name;
    std::string script;
    const char* key;
    std::vector<std::string> refused;
    int skipsLeft;
    bool firstLocked;
  } cases[] = {
      {"before any raise", "", "nat", {}, 0, true},
      {"first-time lock", "raise nat\n", "nat", {"first-time lock"}, 1, false},
      {"interval", "raise nat\n", "nat", {"first-time lock", "interval"}, 0, false},
      {"shows and counts again",
       "raise nat\nframes 2\n",
       "nat",
       {"first-time lock", "interval"},
       2,
       false},
      {"not ready",
       "raise reward\nframes 2\nmessage SDKManager onAdFailed {\"type\":\"140\",\"param\":\"" +
           std::to_string(rewardSlot) + "\",\"msg\":\"\"}\n",
       "reward",
       {"not ready"},
       0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json p = lastAds(run(session, c.script + "print ads\n"))["placements"][c.key];
    EXPECT_EQ(reasons(p), c.refused);
    EXPECT_EQ(p["intervalSkipsLeft"], c.skipsLeft);
    EXPECT_EQ(p["firstLocked"], c.firstLocked);
  }
}

TEST_F(AdDebugger, ABannerShowsUpUntilItCloses) {
  GameSession session(options, nullptr);
  session.start();
  EXPECT_EQ(lastAds(run(session, "banner ban on\nprint ads\n"))["placements"]["ban"]["bannerUp"],
            true);
  EXPECT_EQ(lastAds(run(session, "banner ban off\nprint ads\n"))["placements"]["ban"]["bannerUp"],
            false);
}

TEST_F(AdDebugger, ATestAdOnTheDesktopShowsThroughTheHarnessPastEveryGate) {
  options.android = false;
  GameSession session(options, nullptr);
  session.start();
  // The patch has no harness yet: the test ad makes one and shows its stand-in; nat's
  // first-time lock and counters stay as they are.
  const auto lines = run(session,
                         "key down f9\nframes 1\nkey up f9\nframes 1\n"
                         "click VykAdDebugger/Canvas/Panel/Rows/pat/Test\n"
                         "click VykAdDebugger/Canvas/Panel/Rows/nat/Test\nframes 40\n"
                         "print object VykTestAds/Overlays/NativePatch\n"
                         "print object VykTestAds/Overlays/NativeInterstitial\nprint ads\n");
  size_t active = 0;
  for (const std::string& l : lines)
    if (l.rfind("object ", 0) == 0) active += Json::parse(l.substr(7))["active"].get<bool>();
  EXPECT_EQ(active, 2u);
  EXPECT_EQ(lastAds(lines)["placements"]["nat"]["firstLocked"], true);
}

TEST_F(AdDebugger, IsThereWithTheRecordsLoggingOrWhenAskedForAndNeverOtherwise) {
  TempFolder editor;
  editor.write("quiet.json", R"({"channel": "OPPO", "isLog": false})");
  const struct {
    const char* name;
    std::string editorFile;
    bool adDebug;
    bool there;
  } cases[] = {{"shipped record logs", "", false, true},
               {"quiet record", (editor.path() / "quiet.json").string(), false, false},
               {"quiet record, asked for", (editor.path() / "quiet.json").string(), true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.adEditor = c.editorFile;
    options.adDebug = c.adDebug;
    GameSession session(options, nullptr);
    session.start();
    run(session, "key down f9\nframes 1\nkey up f9\nframes 1\n");
    const auto* debugger = session.world().findObjectOfType<VykAdDebugger>();
    EXPECT_EQ(debugger != nullptr, c.there);
    if (debugger) {
      EXPECT_TRUE(debugger->shown());
    }
    // `print ads` answers whatever the record says.
    EXPECT_FALSE(lastAds(run(session, "print ads\n")).is_null());
  }
}

}  // namespace
}  // namespace bs::test
