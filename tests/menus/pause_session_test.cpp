// The pause menu as a player uses it, in whole scripted runs: Escape, resume, restart, the
// settings opened from it, the speed box after the next level and after an ad that held the
// game, back to the menu and quit.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "menus/pause_menu.h"
#include "menus/scene_flow.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"
#include "session_fixture.h"

namespace bs::test {
namespace {

using Json = nlohmann::json;

/// The window session of tests/content/scripts without its screenshots.
std::string pauseSessionScript() {
  std::ifstream file(BS_SOURCE_DIR "/tests/content/scripts/pause_session.txt");
  std::string script, line;
  while (std::getline(file, line))
    if (line.rfind("screenshot ", 0) != 0) script += line + "\n";
  return script;
}

/// The JSON lines starting with `prefix` that follow the line `marker`, up to the next echo.
std::vector<Json> after(const std::vector<std::string>& lines, const std::string& marker,
                        const std::string& prefix) {
  std::vector<Json> out;
  auto it = std::find(lines.begin(), lines.end(), marker);
  EXPECT_NE(it, lines.end()) << "no line " << marker;
  for (++it; it < lines.end() && it->rfind("echo ", 0) != 0; ++it)
    if (it->rfind(prefix, 0) == 0) out.push_back(Json::parse(it->substr(prefix.size())));
  return out;
}

TEST_F(ScriptedMenuSession, APausedLevelStandsStillAndEveryWayOutKeepsTheSpeedInEffect) {
  std::string savedFileAlone;
  const auto lines = run(pauseSessionScript(), {}, [&](GameSession& session) {
    // Quitting made the settings durable: the file alone, copied while the game still holds
    // it, has them.
    const fs::path copy = store.string() + ".copy";
    fs::remove(copy);
    fs::copy_file(store, copy);
    {
      Prefs alone(copy.string());
      savedFileAlone = std::to_string(alone.getFloat("camMoveSpeed"));
    }
    fs::remove(copy);
    EXPECT_TRUE(gameQuitRequested(session.world()));
  });

  // Escape: the game stops, and two seconds later its time has not moved.
  const auto paused = after(lines, "echo escape", "state ");
  ASSERT_EQ(paused.size(), 2u);
  EXPECT_EQ(paused[0]["timescale"], 0.0);
  EXPECT_EQ(paused[1]["time"], paused[0]["time"]);
  EXPECT_GE(paused[1]["frame"].get<int>() - paused[0]["frame"].get<int>(), 100);
  // Resume: at the speed it had.
  const auto resumed = after(lines, "echo resume", "state ");
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_EQ(resumed[0]["timescale"], 1.0);
  EXPECT_GT(resumed[0]["time"].get<double>(), paused[1]["time"].get<double>());
  // Restart: the level from its set-up, running.
  const auto restarted = after(lines, "echo restart", "state ");
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_EQ(restarted[0]["coins"], 100);
  EXPECT_EQ(restarted[0]["placed"], 0);
  EXPECT_EQ(restarted[0]["timescale"], 1.0);

  // The win at 2x, told on the end panel.
  const auto results = after(lines, "echo double speed", "object ");
  ASSERT_EQ(results.size(), 1u);
  const Json account = results[0]["BattleResults"];
  EXPECT_EQ(account["won"], true);
  EXPECT_GT(account["seconds"].get<double>(), 1.0);
  EXPECT_GT(account["playerSurvivors"].get<int>(), 0);
  EXPECT_EQ(account["enemySurvivors"], 0);
  EXPECT_EQ(account["coinsLeft"], 0);  // four archers spend the 100 coins

  // The next level runs at 2x, and its speed box says so.
  ASSERT_EQ(after(lines, "echo next", "state ").size(), 1u);
  const Json level1 = after(lines, "echo next", "state ")[0];
  EXPECT_EQ(level1["level"], 1);
  EXPECT_EQ(level1["timescale"], 2.0);
  EXPECT_EQ(after(lines, "echo next", "object ").at(0)["value"], 4);

  // The settings from the pause menu: applied and stored at once, no reset (the progress
  // stays), and closing them leaves the game stopped.
  const auto settings = after(lines, "echo settings", "state ");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0]["timescale"], 0.0);
  EXPECT_EQ(settings[0]["level"], 1);

  // Back to the menu, then quit: the script ends there.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "log Quit"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "echo after quit"), lines.end());
  EXPECT_EQ(savedFileAlone, std::to_string(25.0f));
}

// Escape opens the pause menu off Android; on Android it stays the system's back key, handed
// to the ad SDK as before.
TEST_F(ScriptedMenuSession, EscapePausesOffAndroidAndStaysTheBackKeyOnAndroid) {
  const struct {
    const char* channel;
    bool pauses;
  } cases[] = {{"", true}, {"OPPO", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("channel ") + c.channel);
    bool paused = false, quitShown = false;
    const auto lines = run(R"(scene Forest
frames 30
key down escape
frames 1
key up escape
frames 2
)",
                           c.channel, [&](GameSession& session) {
                             World& w = session.world();
                             if (PauseMenu* p = w.findObjectOfType<PauseMenu>())
                               paused = p->paused();
                             if (GameObject* q = w.find("Pause/Pause panel/Quit button"))
                               quitShown = q->activeSelf();
                           });
    EXPECT_EQ(paused, c.pauses);
    EXPECT_EQ(quitShown, c.pauses);
    const bool backKey = std::find(lines.begin(), lines.end(), "java onQuitGame()") != lines.end();
    EXPECT_EQ(backKey, !c.pauses);
    fs::remove(store);
  }
}

// An interstitial that holds the game stops it; when it closes, the game runs at the speed it
// had, and the speed box shows the speed in effect all along.
TEST_F(ScriptedMenuSession, TheSpeedBoxFollowsAnInterstitialThatHoldsTheGame) {
  const auto lines = run(R"(scene Forest
frames 30
timescale 2
click Canvas/Left Panel/Troops/1
aim 23 -1
mouse down left
frames 1
mouse up left
frames 1
click Canvas/Set-up Buttons/Start
frames 5
echo held
print object Canvas/Game Panel/Speed
message SDKManager onAdClose {"type":"30","param":"2037708697","msg":""}
frames 2
echo closed
print object Canvas/Game Panel/Speed
print state
timescale 3
frames 1
echo unoffered
print object Canvas/Game Panel/Speed/Label
)",
                         "P_4399");
  EXPECT_EQ(after(lines, "echo held", "object ").at(0)["value"], 0);
  EXPECT_EQ(after(lines, "echo closed", "object ").at(0)["value"], 4);
  EXPECT_EQ(after(lines, "echo closed", "state ").at(0)["timescale"], 2.0);
  EXPECT_EQ(after(lines, "echo unoffered", "object ").at(0)["text"], "3x");
}

}  // namespace
}  // namespace bs::test
