// Whole runs of the game driven by scripts, as QA plays them: the menu from a fresh store, and
// settings chosen in one run found applied in the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "session_fixture.h"

namespace bs::test {
namespace {

TEST_F(ScriptedMenuSession, SettingsChosenInOneRunAreAppliedInTheNext) {
  run(R"(until scene menu 10
frames 30
click Canvas/Start panel/Options button
wait 1
dropdown Canvas/Settings menu content/General panel/Anti-aliasing dropdown 3
click Canvas/Settings menu content/Lighting button
slider Canvas/Settings menu content/Lighting panel/Shadow distance slider 37.8
click Canvas/Settings menu content/Camera button
slider Canvas/Settings menu content/Camera panel/Move speed slider 25
click Canvas/Settings menu content/Close button
quit
)");
  const auto lines = run(R"(until scene menu 10
frames 2
print prefs
print object Menu
)");
  const nlohmann::json prefs = last(lines, "prefs ");
  EXPECT_EQ(prefs["AntiAliasing"], 8);
  EXPECT_EQ(prefs["shadowDistance"], 37);
  EXPECT_EQ(prefs["camMoveSpeed"], 25.0);
  const nlohmann::json applied = last(lines, "object ")["Settings"]["applied"];
  EXPECT_EQ(applied["antiAliasing"], 8);
  EXPECT_EQ(applied["shadowDistance"], 37.0);
  EXPECT_EQ(applied["camMoveSpeed"], 25.0);
}

TEST_F(ScriptedMenuSession, AFreshStoreStartsAtTheSplashAndOpensTheFirstLevel) {
  const auto lines = run(R"(print state
until scene menu 10
frames 30
click Canvas/Start panel/Campaign button
frames 30
print object Canvas/Level select/Levels/Page 1/1/Lock
click Canvas/Level select/Levels/Page 1/0
until scene Forest 5
print prefs
)");
  EXPECT_EQ(last(lines, "state ")["scene"], "Start");
  EXPECT_EQ(last(lines, "object ")["active"], true);  // level 2 is locked
  EXPECT_EQ(last(lines, "prefs ")["level"], 0);
}

// The menu's ad moments on a channel that shows them: the float icon and the banner when the
// menu starts, the banner closed when a level opens.
TEST_F(ScriptedMenuSession, TheMenuRaisesItsAdKeys) {
  const auto lines = run(R"(until scene menu 10
frames 2
echo started
frames 30
click Canvas/Start panel/Campaign button
frames 30
echo opening
click Canvas/Level select/Levels/Page 1/0
until scene Forest 5
)",
                         "OPPO");
  auto at = [&](const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i] == text) return i;
    ADD_FAILURE() << "no line " << text;
    return lines.size();
  };
  const size_t menu = at("scene menu");
  const size_t started = at("echo started", menu);
  const size_t floatIcon = at("java showWaterFallFloatIconAd(2740)", menu);
  EXPECT_LT(floatIcon, started);
  const size_t opening = at("echo opening", started);
  const size_t forest = at("scene Forest", opening);
  bool bannerClosed = false;
  for (size_t i = opening; i < forest; ++i)
    bannerClosed |= lines[i].rfind("java closeWaterFallBannerAd(", 0) == 0;
  EXPECT_TRUE(bannerClosed);
}

// The campaign from a fresh store: the splash, the menu with only the first level open, that
// level won with its stored winning army, back to the menu through the splash, and the second
// level open.
TEST_F(ScriptedMenuSession, WinningTheFirstLevelOpensTheSecondInTheMenu) {
  // The level is played as the content's own level script plays it, up to the battle's end.
  std::ifstream file(BS_SOURCE_DIR "/tests/content/scripts/level0_win.txt");
  std::string playLevel, line;
  bool ended = false;
  while (!ended && std::getline(file, line)) {
    playLevel += line + "\n";
    ended = line.rfind("until END:::", 0) == 0;
  }
  ASSERT_TRUE(ended) << "the level script no longer waits for the battle's end";

  const auto lines = run(R"(print state
until scene menu 10
frames 30
click Canvas/Start panel/Campaign button
frames 30
print object Menu
click Canvas/Level select/Levels/Page 1/0
until scene Forest 5
)" + playLevel + R"(frames 40
click Canvas/End Panel/Menu
until scene menu 10
frames 30
click Canvas/Start panel/Campaign button
frames 30
print object Menu
print prefs
)");
  std::vector<nlohmann::json> menus;
  for (const std::string& l : lines)
    if (l.rfind("object ", 0) == 0) menus.push_back(nlohmann::json::parse(l.substr(7))["Menu"]);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0]["open"], nlohmann::json::array({0}));
  EXPECT_EQ(menus[1]["open"], nlohmann::json::array({0, 1}));
  const auto win = std::find(lines.begin(), lines.end(), "log WIN");
  ASSERT_NE(win, lines.end());
  // Back through the start scene (the splash) to the menu.
  const auto start = std::find(win, lines.end(), "scene Start");
  EXPECT_NE(std::find(start, lines.end(), "scene menu"), lines.end());
  const nlohmann::json prefs = last(lines, "prefs ");
  EXPECT_EQ(prefs["level"], 1);
  EXPECT_EQ(prefs["level1"], 1);
}

}  // namespace
}  // namespace bs::test
