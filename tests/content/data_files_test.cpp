// Broken data files: every bad value gives one error naming file and field, nothing throws
// past the loader, and nothing recurses on the input.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "battle/level_data.h"
#include "content/game.h"
#include "content/troop_catalogue.h"
#include "platform/assets/assets.h"
#include "support/world_fixture.h"

namespace bs::test {
namespace {

// Loads a JSON file from the assets in the source tree, so the cases below start from the game's
// real data. A file that does not load is recorded as a failure and gives a null Json; EXPECT is
// used because ASSERT cannot stand in a function that returns a value.
Json shipped(const char* name) {
  auto file = Assets::loadFile(std::string(BS_SOURCE_DIR "/assets/") + name + ".json");
  EXPECT_TRUE(file.has_value()) << name;
  return file ? file->data : Json();
}

TEST(DataFiles, TheLoaderRefusesTextItCannotHoldWithoutThrowing) {
  struct Case {
    const char* name;
    std::string text;
    const char* expect;  // part of the error
  };
  // The row of 70 open braces is broken JSON from its second character on, yet the depth error is
  // expected, so depth has to be judged ahead of the grammar.
  const Case cases[] = {
      {"a number beyond a double", R"({"spawnDelay": 1e400})", "not valid JSON"},
      {"nesting past the limit", std::string(100000, '[') + std::string(100000, ']'),
       "nested deeper than 64"},
      {"nesting in objects", std::string(70, '{'), "nested deeper"},
      {"cut off", R"({"levels": [1, 2)", "not valid JSON"},
      {"bytes that are no text", std::string("{\"a\": \"\xff\xfe\"}"), "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    // The outer check catches an exception leaving the parser, the inner one a value where an
    // error is due. Neither stops the loop, so the message is still compared and the later cases
    // still run.
    EXPECT_NO_THROW(EXPECT_FALSE(parseDataJson(c.text, why).has_value()));
    EXPECT_NE(why.find(c.expect), std::string::npos) << why;
  }
  std::string why;
  // Exactly 64 levels must be accepted, which fixes the limit as inclusive.
  const std::string deepButFine = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(parseDataJson(deepButFine, why).has_value()) << why;
  EXPECT_TRUE(parseDataJson(R"({"brackets in text": "[[[[{{{{"})", why).has_value()) << why;
}

TEST(DataFiles, IntegerFieldsRefuseWhatTheyCannotHold) {
  // "big" is 2^64 - 1, which fits an unsigned 64-bit number but no signed one. "fine" is written
  // with a fraction point and still counts as whole, because its value is 4.
  const Json data = Json::parse(R"({"big": 18446744073709551615, "huge": 1e300, "half": 2.5,
                                    "fine": 4.0, "neg": -3})");
  struct Case {
    const char* field;
    bool ok;
  };
  for (const Case& c : {Case{"big", false}, Case{"huge", false}, Case{"half", false},
                        Case{"fine", true}, Case{"neg", true}}) {
    SCOPED_TRACE(c.field);
    // Each field gets its own reader, so an error from one case cannot be taken for the result of
    // the next.
    FieldReader r("f.json", data);
    r.integer(c.field);
    EXPECT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      EXPECT_NE(r.error().text().find(std::string("'") + c.field + "'"), std::string::npos);
    }
  }
  FieldReader r("f.json", data);
  // A refused field still returns a number, here 0 for -3, so callers have to look at ok() or
  // error() and not at the value.
  EXPECT_EQ(r.integerIn("neg", 0, 10), 0);
  EXPECT_EQ(r.error().text(),
            "f.json: field 'neg': expected a whole number from 0 to 10, found -3");
}

class BrokenData : public WorldFixture {
 protected:
  BrokenData() { registerGame(world); }
};

TEST_F(BrokenData, LevelDataOutOfRangeNamesFileAndField) {
  struct Case {
    const char* pointer;  // the field changed in the shipped data
    Json value;
    const char* field;  // the field the error names
  };
  // An array position in a pointer comes back in brackets: "/levels/2/playerCoins" is reported as
  // levels[2].playerCoins.
  const Case cases[] = {
      {"/gridSize", 100000, "'gridSize'"},
      {"/gridSize", 0, "'gridSize'"},
      {"/levels/0/gridSize", 2147483647, "'levels[0].gridSize'"},
      {"/levels/0/gridSize", Json::parse("18446744073709551615"), "'levels[0].gridSize'"},
      {"/levels/2/playerCoins", 0, "'levels[2].playerCoins'"},
      {"/levels/2/playerCoins", -50, "'levels[2].playerCoins'"},
      {"/checkRange", 0, "'checkRange'"},
      {"/checkRange", -1.5, "'checkRange'"},
      {"/rotationStep", 0, "'rotationStep'"},
      {"/rotationStep", 720, "'rotationStep'"},
      {"/spawnDelay", 600, "'spawnDelay'"},
      {"/spawnDelay", -1, "'spawnDelay'"},
      {"/placeRange", -80, "'placeRange'"},
      {"/demoCharacterAlpha", 3, "'demoCharacterAlpha'"},
      {"/buttonHighlight", Json::parse("[1, 2, 3, 4]"), "'buttonHighlight'"},
      {"/levels/1/units/0", 7, "'levels[1].units[0]'"},
      {"/levels/1/units/0", "Dragon", "'levels[1].units[0]'"},
  };
  const Json good = shipped("Level data");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
    // Starts from the good data again, so each parse sees one bad value and the count of one
    // problem below holds.
    Json data = good;
    // The non-const operator[] adds a missing key instead of failing, so a mistyped pointer leaves
    // the real field good and shows up only in the checks below.
    data[Json::json_pointer(c.pointer)] = c.value;
    std::vector<std::string> problems;
    log.lines.clear();
    EXPECT_NO_THROW(parseLevelData(world, "Level data.json", data, &problems));
    // Has to be an ASSERT, because problems[0] is read next and an empty list would be read out of
    // bounds.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Level data.json: field " + std::string(c.field)), std::string::npos)
        << problems[0];
    EXPECT_EQ(log.lines.size(), 1u);
  }
}

TEST_F(BrokenData, TroopCatalogueOutOfRangeNamesFileAndField) {
  struct Case {
    const char* name;
    // A function and not a pointer with a value, since some cases copy from another troop or
    // remove an entry.
    std::function<void(Json&)> edit;
    const char* field;
  };
  // 4294967296 is 2^32, one more than an unsigned 32-bit number holds. For a name used twice the
  // later troop is blamed, and a list that is too short is reported as 'troops' without an index.
  const Case cases[] = {
      {"a cost of 0", [](Json& d) { d["troops"][0]["cost"] = 0; }, "'troops[0].cost'"},
      {"a cost past 32 bits", [](Json& d) { d["troops"][1]["cost"] = 4294967296; },
       "'troops[1].cost'"},
      {"lives past sense", [](Json& d) { d["troops"][2]["lives"] = 1e12; }, "'troops[2].lives'"},
      {"no speed", [](Json& d) { d["troops"][3]["speed"] = 0; }, "'troops[3].speed'"},
      {"a negative reach", [](Json& d) { d["troops"][0]["stoppingDistance"] = -1; },
       "'troops[0].stoppingDistance'"},
      {"a name used twice", [](Json& d) { d["troops"][4]["name"] = d["troops"][0]["name"]; },
       "'troops[4].name'"},
      {"an unknown arrow", [](Json& d) { d["troops"][1]["arrow"] = "Spear"; }, "'troops[1].arrow'"},
      {"too few troops", [](Json& d) { d["troops"].erase(d["troops"].size() - 1); }, "'troops'"},
      {"an unknown hit effect", [](Json& d) { d["troops"][2]["hitEffect"] = "Smoke"; },
       "'troops[2].hitEffect'"},
      {"an arrow as fall effect", [](Json& d) { d["troops"][0]["fallEffect"] = "Arrow"; },
       "'troops[0].fallEffect'"},
      {"a hit effect that is no text", [](Json& d) { d["troops"][1]["hitEffect"] = 1; },
       "'troops[1].hitEffect'"},
  };
  const Json good = shipped("troops");
  // The unknown arrow case edits troop 1, so that troop must have an arrow in the shipped file.
  // Reordering the troops fails here with a clear message.
  ASSERT_TRUE(good["troops"][1]["arrow"].is_string()) << "troop 1 is expected to shoot";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json data = good;
    c.edit(data);
    std::vector<std::string> problems;
    EXPECT_FALSE(parseTroopSpecs("troops.json", data, &problems).has_value());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("troops.json: field " + std::string(c.field)), std::string::npos)
        << problems[0];
  }
  // The unedited file has to pass, which shows that the refusals above come from the edits.
  EXPECT_TRUE(parseTroopSpecs("troops.json", good).has_value());
}

}  // namespace
}  // namespace bs::test
