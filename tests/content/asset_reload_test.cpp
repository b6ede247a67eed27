// Reload on save as a level designer meets it: a saved data file restarts the open level with
// the new data, a broken or half-written one changes nothing and says why on screen until the
// next good save, and the ad records, troops and the opened army reload too.
#include "app/asset_reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/level_opening.h"
#include "app/script_runner.h"
#include "platform/core/world.h"

namespace bs::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class AssetReloadTest : public ::testing::Test {
 protected:
  AssetReloadTest() {
    root =
        fs::path(::testing::TempDir()) /
        ("reload-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::copy(fs::path(BS_SOURCE_DIR) / "assets", root, fs::copy_options::recursive);
    options.headless = true;
    options.prefsPath = ":memory:";
    options.assetsRoot = root.string();
    options.level = 3;
  }
  ~AssetReloadTest() override { fs::remove_all(root); }

  /// Starts the session on the opened level; false when the level cannot open.
  std::unique_ptr<GameSession> open() {
    LevelOpening opening;
    opening.level = options.level;
    opening.file = options.placements;
    if (!opening.file.empty()) {
      std::string error;
      opening.army = *loadPlacements(opening.file, &error);
    }
    opening.startBattle = options.startBattle;
    auto session = std::make_unique<GameSession>(options, nullptr);
    std::string error;
    EXPECT_TRUE(prepareLevelOpening(*session, opening, error)) << error;
    session->start();
    return session;
  }

  /// Runs script lines; returns the last `state {...}` they printed (null without one).
  Json state(GameSession& session, const std::string& script) {
    ScriptRunner runner(session);
    std::istringstream in(script + "print state\n");
    EXPECT_EQ(runner.run(in), 0) << script;
    Json found;
    for (const std::string& l : session.output().recent())
      if (l.rfind("state ", 0) == 0) found = Json::parse(l.substr(6));
    return found;
  }

  /// Runs script lines; returns the `ads {...}` state after them.
  Json ads(GameSession& session, const std::string& script) {
    ScriptRunner runner(session);
    std::istringstream in(script + "print ads\n");
    EXPECT_EQ(runner.run(in), 0) << script;
    Json found;
    for (const std::string& l : session.output().recent())
      if (l.rfind("ads ", 0) == 0) found = Json::parse(l.substr(4));
    return found;
  }

  /// The JSON file `name` of the assets copy, edited by `edit` and saved as an editor saves:
  /// written beside and renamed into place.
  void save(const std::string& name, const std::function<void(Json&)>& edit) {
    const fs::path file = root / name;
    Json data = Json::parse(std::ifstream(file));
    edit(data);
    const fs::path beside = root / (name + ".tmp");
    std::ofstream(beside) << data.dump(1);
    fs::rename(beside, file);
  }

  static const AssetReload& reloader(GameSession& session) {
    const auto* r = session.world().findObjectOfType<AssetReload>();
    EXPECT_NE(r, nullptr);
    return *r;
  }

  static bool errorShown(GameSession& session) {
    GameObject* panel = session.world().find("Asset reload/Canvas/Error");
    return panel && panel->activeInHierarchy();
  }

  fs::path root;
  LaunchOptions options;
};

TEST_F(AssetReloadTest, ASavedLevelRestartsWithItsNewDataAndABrokenSaveChangesNothing) {
  auto session = open();
  ASSERT_EQ(state(*session, "frames 10\n")["coins"], 300);

  save("Level data.json", [](Json& d) { d["levels"][3]["playerCoins"] = 777; });
  EXPECT_EQ(state(*session, "wait 0.5\n")["coins"], 777) << "reloaded within half a second";
  EXPECT_FALSE(errorShown(*session));

  // A broken save: the level stays as it is and the error names the file and field.
  save("Level data.json", [](Json& d) { d["levels"][3]["playerCoins"] = "lots"; });
  const Json unchanged = state(*session, "wait 0.5\n");
  EXPECT_EQ(unchanged["coins"], 777);
  EXPECT_EQ(unchanged["scene"], "Forest");
  ASSERT_EQ(reloader(*session).errors().size(), 1u);
  const std::string error = reloader(*session).errors().begin()->second;
  EXPECT_NE(error.find("Level data.json: field 'levels[3].playerCoins'"), std::string::npos)
      << error;
  EXPECT_TRUE(errorShown(*session));

  // The next good save reloads and takes the error away.
  save("Level data.json", [](Json& d) { d["levels"][3]["playerCoins"] = 500; });
  EXPECT_EQ(state(*session, "wait 0.5\n")["coins"], 500);
  EXPECT_TRUE(reloader(*session).errors().empty());
  EXPECT_FALSE(errorShown(*session));
}

TEST_F(AssetReloadTest, AFileStillBeingWrittenIsNotRead) {
  auto session = open();
  state(*session, "frames 10\n");
  const fs::path file = root / "Level data.json";
  Json data = Json::parse(std::ifstream(file));
  data["levels"][3]["playerCoins"] = 640;
  const std::string text = data.dump(1);
  {
    // Half of it written and flushed, the file still open: nothing is read, nothing fails.
    std::ofstream out(file, std::ios::trunc);
    out << text.substr(0, text.size() / 2) << std::flush;
    const Json during = state(*session, "wait 0.6\n");
    EXPECT_EQ(during["coins"], 300);
    EXPECT_TRUE(reloader(*session).errors().empty());
    out << text.substr(text.size() / 2);
  }
  EXPECT_EQ(state(*session, "wait 0.5\n")["coins"], 640);
  EXPECT_TRUE(reloader(*session).errors().empty());
}

TEST_F(AssetReloadTest, TheOpenedArmyTheTroopsAndTheAdRecordsReloadToo) {
  const fs::path army = root / "army.json";
  std::ofstream(army) << R"([{"troop": 0, "x": 9, "z": 1}])";
  options.placements = army.string();
  options.channel = "OPPO";
  auto session = open();
  ASSERT_EQ(state(*session, "frames 60\n")["placed"], 1);

  // A second unit in the file: the level restarts and sets both down.
  std::ofstream(army) << R"([{"troop": 0, "x": 9, "z": 1}, {"troop": 0, "x": 9, "z": 3}])";
  EXPECT_EQ(state(*session, "wait 0.5\nframes 60\n")["placed"], 2);
  // A troop past the catalogue keeps the army as it was.
  std::ofstream(army) << R"([{"troop": 99, "x": 9, "z": 1}])";
  EXPECT_EQ(state(*session, "wait 0.5\nframes 60\n")["placed"], 2);
  EXPECT_NE(reloader(*session).errors().begin()->second.find("no troop 99"), std::string::npos);

  // The troops' prices come from the catalogue as saved.
  std::ofstream(army) << R"([{"troop": 0, "x": 9, "z": 1}])";
  save("troops.json", [](Json& d) { d["troops"][0]["cost"] = 25; });
  EXPECT_EQ(state(*session, "wait 0.5\nframes 60\n")["coins"], 300 - 25);
  EXPECT_TRUE(reloader(*session).errors().empty());

  // A record added to the channel's folder joins the placement table; a broken one leaves it.
  const fs::path records = root / "Ad" / "Init" / "OPPO";
  std::ofstream(records / "07_extra.json")
      << R"({"adType": "initInterstitialAd", "adId": "oppo-extra", "showKey": "extra"})";
  EXPECT_TRUE(ads(*session, "wait 0.5\n")["placements"].contains("extra"));
  std::ofstream(records / "08_broken.json") << R"({"adType": "initNowhere", "showKey": "gone"})";
  const Json table = ads(*session, "wait 0.5\n");
  EXPECT_TRUE(table["placements"].contains("extra"));
  EXPECT_FALSE(table["placements"].contains("gone"));
  EXPECT_TRUE(errorShown(*session));
  fs::remove(records / "08_broken.json");
  EXPECT_TRUE(ads(*session, "wait 0.5\n")["placements"].contains("extra"));
  EXPECT_FALSE(errorShown(*session));
}

TEST_F(AssetReloadTest, NothingIsWatchedWithNoReloadOrFromAnArchive) {
  const struct {
    const char* name;
    bool noReload;
    std::string assets;
  } cases[] = {{"--no-reload", true, root.string()},
               {"archive", false, std::string(BS_BINARY_DIR) + "/src/app/assets.zip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.noReload = c.noReload;
    options.assetsRoot = c.assets;
    auto session = open();
    EXPECT_EQ(session->world().findObjectOfType<AssetReload>(), nullptr);
  }
}

}  // namespace
}  // namespace bs::test
