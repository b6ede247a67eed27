// A level opened from the command line, as a level designer opens one: any level with any army,
// the battle started at once, the campaign's progress kept true and the stored settings applied
// without the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "../support/program.h"

namespace bs::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kAssets = std::string(" --assets ") + BS_SOURCE_DIR "/assets";
const std::string kLevel3Army = BS_SOURCE_DIR "/assets/placements/level-03.json";

// A fresh settings file for one case.
std::string freshPrefs(const std::string& name) {
  const std::string file = ::testing::TempDir() + "opening-" + name + ".db";
  fs::remove(file);
  return file;
}

// The JSON after `prefix` on the last line that starts with it.
Json lastJson(const std::string& out, const std::string& prefix) {
  std::istringstream in(out);
  Json found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found = Json::parse(line.substr(prefix.size()));
  return found;
}

int storedInt(const std::string& prefs, const std::string& key) {
  const ProgramRun r = runProgram("prefs --prefs " + prefs + " get " + key);
  return r.status == 0 ? std::stoi(r.out.substr(r.out.find(' ') + 1)) : -1;
}

TEST(LevelOpening, AStoredArmyStartedAtOncePlaysToWinAndKeepsTheCampaignsProgressTrue) {
  // A win on an opened level stores progress as in the campaign, and never lowers it.
  const struct {
    const char* name;
    int storedBefore;  // -1: never written
    int storedAfter;
  } cases[] = {{"fresh store", -1, 4}, {"behind the level", 1, 4}, {"past the level", 9, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefs = freshPrefs(std::string("win-") + std::to_string(c.storedBefore));
    if (c.storedBefore >= 0) {
      const std::string set = "set level int " + std::to_string(c.storedBefore);
      ASSERT_EQ(runProgram("prefs --prefs " + prefs + " " + set).status, 0);
    }
    const ProgramRun r = runProgram("--headless --level 3 --placements " + kLevel3Army +
                                        " --start --prefs " + prefs + kAssets + " --script -",
                                    "print state\nuntil END::: 300\nprint state\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("log WIN"), std::string::npos) << r.out;
    const Json end = lastJson(r.out, "state ");
    EXPECT_EQ(end["level"], 3);
    EXPECT_EQ(end["placed"], 9) << "every unit of the file stood";
    EXPECT_EQ(storedInt(prefs, "level"), c.storedAfter);
    EXPECT_EQ(storedInt(prefs, "level4"), 1);
  }
}

TEST(LevelOpening, OpeningNeitherStoresTheLevelNorResetsTheStoredSettings) {
  // An unseeded store leaves the camera its default speeds (a speed of 0 would hold it still);
  // a seeded one gives its own and keeps every key, progress included.
  const std::string unseeded = freshPrefs("unseeded");
  const std::string seeded = freshPrefs("seeded");
  for (const char* set :
       {"camMoveSpeed float 20", "camZoomSpeed float 900", "camMouseSensitivity float 50",
        "camClampAngle float 60", "level int 7", "level7 int 1"})
    ASSERT_EQ(runProgram("prefs --prefs " + seeded + " set " + set).status, 0);
  const struct {
    const char* name;
    std::string prefs;
    double move, zoom, turn, pitch;
    int storedLevel;  // -1: never written
  } cases[] = {{"unseeded", unseeded, 12, 1200, 120, 80, -1},
               {"seeded", seeded, 20, 900, 50, 60, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r =
        runProgram("--headless --level 12 --prefs " + c.prefs + kAssets + " --script -",
                   "frames 5\nprint state\nprint object Camera rig\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastJson(r.out, "state ")["level"], 12);
    const std::string rig = r.out.substr(r.out.find("object {"));
    for (const auto& [field, value] : {std::pair{"movespeed", c.move},
                                       {"zoomSpeed", c.zoom},
                                       {"mouseSensitivity", c.turn},
                                       {"clampAngle", c.pitch}})
      EXPECT_NE(rig.find("\"" + std::string(field) + "\":" + Json(value).dump()), std::string::npos)
          << field << " in " << rig;
    EXPECT_EQ(storedInt(c.prefs, "level"), c.storedLevel);
  }
  EXPECT_EQ(storedInt(seeded, "level7"), 1) << "no first-start reset";
}

TEST(LevelOpening, ARefusedPlacementIsNamedAndTheBattleWaits) {
  // The second entry is a troop level 3 does not offer: the first stands, the battle waits.
  const std::string file = ::testing::TempDir() + "opening-refused.json";
  std::ofstream(file) << R"([{"troop": 0, "x": 9, "z": 1}, {"troop": 9, "x": 9, "z": 3}])";
  const ProgramRun r = runProgram("--headless --level 3 --placements " + file +
                                      " --start --prefs :memory:" + kAssets + " --script -",
                                  "until placement 60\nframes 30\nprint state\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(file + ": placement 1 (troop 9 at x=9 z=3): troop 9 is not offered on "
                              "this level (6 troops)"),
            std::string::npos)
      << r.out;
  const Json state = lastJson(r.out, "state ");
  EXPECT_EQ(state["placed"], 1);
  EXPECT_EQ(state["battleStarted"], false);
}

TEST(LevelOpening, BadCommandLinesAreRefusedBeforeAnythingRuns) {
  const struct {
    const char* name;
    std::string args;
    std::string message;
  } cases[] = {
      {"no such level", "--level 22", "no level 22 (levels 0 to 21)"},
      {"placements without a level", "--placements " + kLevel3Army, "go with --level N"},
      {"start without a level", "--start", "go with --level N"},
      {"level and scene", "--level 1 --scene Desert", "give --level or --scene"},
      {"level and replay", "--level 1 --replay " + kLevel3Army, "give --level or --replay"},
      {"unreadable placements", "--level 1 --placements /nonexistent.json", "/nonexistent.json"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = runProgram("--headless --prefs :memory:" + kAssets + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

}  // namespace
}  // namespace bs::test
