/*
 * Covers the level record from its JSON form to the scene that is set up from it. The first tests
 * pin the plain functions that turn a stored level into a troop count, a title and a key. The
 * parse tests each start from one valid document, change it and compare the returned record with
 * the list of reported problems: a malformed field yields no record, while a wrong unit list is
 * repaired and reported. The last group stores a level, loads a scene and checks what the
 * controller made of both, including the move to the end screen.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle_fixture.h"
#include "platform/ui/graphic.h"
#include "support/components.h"

namespace bs::test {
namespace {

TEST(OfferedTroops, FollowTheStoredLevel) {
  const struct {
    // The count grows by one per level up to level 3 and then in steps: levels 4 to 8 offer 8,
    // levels 9 to 13 offer 10, and from 14 on it stays at 13. A negative level also offers 13,
    // although its title is that of the first level.
    int stored, offered;
  } cases[] = {{0, 3},   {1, 4},   {2, 5},   {3, 6},   {4, 8},    {8, 8},   {9, 10},
               {13, 10}, {14, 13}, {18, 13}, {19, 13}, {100, 13}, {-1, 13}, {-50, 13}};
  for (const auto& c : cases) EXPECT_EQ(offeredTroopCount(c.stored), c.offered) << c.stored;
  // The argument is a number of levels, and the result is what the last of them offers: 9 levels
  // end at stored level 8, which offers 8 troops.
  EXPECT_EQ(requiredCatalogueSize(1), 3);
  EXPECT_EQ(requiredCatalogueSize(9), 8);
  EXPECT_EQ(requiredCatalogueSize(15), 13);
}

TEST(LevelTitle, NumberAndTheme) {
  LevelData data;
  // Only the exact word "Forest" gives the forest title; the lower-case form and the one with a
  // trailing space both fall to the desert title, as the last two rows expect.
  for (const char* scene : {"Forest", "Desert", "Forest", "forest", "Forest "})
    data.levels.push_back(EnemyArmyLevel{0, {}, 0, scene});
  const struct {
    int level;
    const char* title;
  } cases[] = {{0, "第 1 关 - 森林"},
               {1, "第 2 关 - 沙漠"},
               {2, "第 3 关 - 森林"},
               {3, "第 4 关 - 沙漠"},  // letter case counts
               {4, "第 5 关 - 沙漠"}};
  for (const auto& c : cases) EXPECT_EQ(levelTitle(data, c.level), c.title) << c.level;
  EXPECT_EQ(levelOpenKey(12), "level12");
}

// ---- the resource ----

class LevelDataParse : public BattleFixture {
 protected:
  // Unit names in the document are matched against the world's templates, so this one must exist
  // before any parse.
  LevelDataParse() { unitTemplate("Enemy Grunt", "Enemy"); }

  // Each level's unit list holds gridSize squared entries, 4 for a grid of 2 and 9 for a grid of
  // 3, with null for an empty cell. Callers get a fresh value and may change it freely.
  static Json valid() {
    return Json::parse(R"({
      "levels": [
        {"gridSize": 2, "playerCoins": 100, "scene": "Forest",
         "units": ["Enemy Grunt", null, null, "Enemy Grunt"]},
        {"gridSize": 3, "playerCoins": 250, "scene": "Desert",
         "units": ["Enemy Grunt", null, null, null, null, null, null, null, null]}],
      "armyToEdit": 0, "customEnemyImages": [], "customImages": false,
      "spawnDelay": 0.1, "grid": true,
      "buttonHighlight": [1, 1, 0, 1], "tileColor": [0, 1, 0, 0.5],
      "invalidPosition": [1, 0, 0, 0.5], "removeColor": [1, 0.5, 0, 0.5],
      "eraseButtonColor": [1, 0, 0, 1], "selectedPanelColor": [1, 1, 1, 1],
      "borderColor": [1, 1, 1, 1], "demoCharacterAlpha": 0.8, "buttonEffectTime": 0.5,
      "checkRange": 1.5, "rotationStep": 45, "placeRange": 60, "gridSize": 4,
      "snappingKey": "left shift", "spreadUnits": true})");
  }
};

TEST_F(LevelDataParse, ReadsEveryField) {
  std::vector<std::string> problems;
  auto d = parseLevelData(world, "Level data.json", valid(), &problems);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(d->levels.size(), 2u);
  EXPECT_EQ(d->levels[0].units.size(), 4u);
  EXPECT_TRUE(d->levels[0].units[0].get());
  EXPECT_FALSE(d->levels[0].units[1].get());
  EXPECT_EQ(d->levels[1].playerCoins, 250);
  EXPECT_EQ(d->levels[1].scene, "Desert");
  EXPECT_FLOAT_EQ(d->spawnDelay, 0.1f);
  EXPECT_EQ(d->snappingKey, Key::LeftShift);
  EXPECT_EQ(d->tileColor, Vec4(0, 1, 0, 0.5f));
  EXPECT_TRUE(d->spreadUnits);
}

// Malformed data: the resource counts as missing, and the one message names level and field.
TEST_F(LevelDataParse, MalformedDataNamesLevelAndField) {
  // Each row breaks one field of the valid document: pointer says where, value is what goes in,
  // and field is the name expected in the message. A null value stands for removing the field
  // instead of replacing it.
  const struct {
    const char* pointer;
    Json value;
    const char* field;
  } cases[] = {
      {"/levels/1/playerCoins", "many", "levels[1].playerCoins"},
      {"/levels/0/scene", nullptr, "levels[0].scene"},
      {"/levels/1/units", 7, "levels[1].units"},
      {"/levels/0/gridSize", -2, "levels[0].gridSize"},
      {"/levels", 5, "levels"},
      {"/tileColor", Json::array({1, 2, 0, 1}), "tileColor"},
      {"/snappingKey", "hyper", "snappingKey"},
      {"/spawnDelay", -1, "spawnDelay"},
      {"/gridSize", 0, "gridSize"},
  };
  for (const auto& c : cases) {
    Json data = valid();
    // The removal erases the key "scene" from the object that holds it, here levels[0], so a null
    // row has to point at a level's scene.
    if (c.value.is_null())
      data.at(Json::json_pointer(c.pointer).parent_pointer()).erase("scene");
    else
      data[Json::json_pointer(c.pointer)] = c.value;
    std::vector<std::string> problems;
    EXPECT_EQ(parseLevelData(world, "Level data.json", data, &problems), nullptr) << c.field;
    ASSERT_EQ(problems.size(), 1u) << c.field;
    // The quotes on both sides of the name make the match exact: 'levels' does not pass for
    // 'levels[1].units', nor 'gridSize' for 'levels[0].gridSize'.
    EXPECT_NE(problems[0].find("Level data.json: field '" + std::string(c.field) + "'"),
              std::string::npos)
        << problems[0];
  }
  // No level at all is a finished game, not a broken file.
  Json none = valid();
  none["levels"] = Json::array();
  std::vector<std::string> problems;
  const auto empty = parseLevelData(world, "Level data.json", none, &problems);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->levels.empty());
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(pastLastLevel(*empty, 0));
}

// Wrong lengths and unknown templates are reported per level and field, and made safe.
TEST_F(LevelDataParse, WrongLengthsAndUnknownTemplatesAreReportedAndMadeSafe) {
  Json data = valid();
  data["levels"][0]["units"] = {"Enemy Grunt", "Enemy Ghost", nullptr};  // needs 4
  data["levels"][1]["units"].push_back("Enemy Grunt");                   // one too many
  std::vector<std::string> problems;
  auto d = parseLevelData(world, "Level data.json", data, &problems);
  ASSERT_NE(d, nullptr);
  // Level 0 gives two reports, its length first and then the unknown name, and level 1 gives one
  // for its tenth entry.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("field 'levels[0].units': holds 3 entries, gridSize 2 needs 4"),
            std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("field 'levels[0].units[1]': no unit template named \"Enemy Ghost\""),
            std::string::npos)
      << problems[1];
  EXPECT_NE(problems[2].find("field 'levels[1].units': holds 10 entries"), std::string::npos);
  // The short list is padded with empty cells up to 4, the unknown template becomes an empty cell,
  // and the long list is cut back to 9.
  EXPECT_EQ(d->levels[0].units.size(), 4u);
  EXPECT_FALSE(d->levels[0].units[1].get());
  EXPECT_FALSE(d->levels[0].units[3].get());
  EXPECT_EQ(d->levels[1].units.size(), 9u);
}

TEST_F(LevelDataParse, MissingResourceIsLoggedOnceAndReadsAsNone) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("battle-no-level-data-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // A separate world whose assets come from the empty directory, so the lookup has nothing to
  // find; its messages are counted in the fixture's log.
  World other(3);
  other.provide(std::make_shared<Assets>(dir.string()));
  EXPECT_EQ(loadLevelData(other), nullptr);
  EXPECT_EQ(loadLevelData(other), nullptr);
  EXPECT_EQ(
      std::count_if(log.lines.begin(), log.lines.end(),
                    [](const std::string& l) { return l.find("Level data") != std::string::npos; }),
      1);
  std::filesystem::remove_all(dir);
}

// ---- the controller's set-up ----

class ControllerSetUp : public BattleFixture {
 protected:
  ControllerSetUp() {
    world.addScene("End screen", [](World& w) { w.createObject("The end"); });
    // A grid of one cell holding an empty handle leaves the spawner with nothing to create, so
    // only the title, the grid and the scene change matter here.
    EnemyArmyLevel forest{1, {Handle()}, 100, "Forest"};
    EnemyArmyLevel desert{1, {Handle()}, 200, "Desert"};
    data = levels({forest, desert, forest});
  }

  /// Builds a level scene's controller (with a title text) and spawner, as at a scene load.
  CharacterPlacement& setUp(int stored) {
    // The level has to be stored before the scene loads, because the controller's set-up picks its
    // title and level from it.
    prefs->setInt("level", stored);
    world.addScene("Level", [this](World& w) {
      GameObject& army = w.createObject("Enemy Army");
      army.transform().setPosition(Vec3(-16, 0.5f, 4));
      army.addComponent<EnemyArmy>();
      // Points into the scene built last; each further setUp call builds a new text and replaces
      // this pointer.
      title = &w.createObject("Level info").addComponent<Text>();
      w.createObject("CharacterPlacement").addComponent<CharacterPlacement>().levelInfo = title;
    });
    world.loadScene("Level");
    // One frame is enough for the load and the controller's set-up. A load that the controller
    // itself asks for shows up one frame later, which leaves callers time to look at the
    // controller first.
    frames(1);
    return need(world.findObjectOfType<CharacterPlacement>());
  }

  std::shared_ptr<LevelData> data;
  Text* title = nullptr;
};

TEST_F(ControllerSetUp, TitleAndGridFollowTheStoredLevel) {
  const struct {
    int stored;
    const char* title;
  } cases[] = {
      {0, "第 1 关 - 森林"}, {1, "第 2 关 - 沙漠"}, {2, "第 3 关 - 森林"}, {-4, "第 1 关 - 森林"}};
  for (const auto& c : cases) {
    CharacterPlacement& cp = setUp(c.stored);
    EXPECT_EQ(world.activeScene(), "Level");
    EXPECT_EQ(title->text, c.title) << c.stored;
    EXPECT_EQ(cp.gridSize, 8);
    // The grid centre is the spawner's position mirrored in x: (-16, 0.5, 4) becomes (16, 0.5, 4).
    EXPECT_EQ(cp.gridCenter, Vec3(16, 0.5f, 4));
    EXPECT_EQ(cp.levelData, data) << "every reader shares the loaded record";
  }
}

TEST_F(ControllerSetUp, PastTheLastLevelLoadsTheEndScreen) {
  // With three levels, 3 is the first index past the end and 40 lies far beyond it; both must act
  // alike.
  for (int stored : {3, 40}) {
    CharacterPlacement& cp = setUp(stored);
    EXPECT_TRUE(cp.pastLastLevel());
    EXPECT_EQ(title->text, "") << "no title";
    frames(1);
    EXPECT_EQ(world.activeScene(), "End screen") << stored;
    EXPECT_NE(world.find("The end"), nullptr);
  }
}

}  // namespace
}  // namespace bs::test
