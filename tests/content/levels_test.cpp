// Every level is won by its stored placement and lost by a single cheapest troop; the sim is
// deterministic and refuses placements that break the rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <tuple>

#include "app/sim.h"
#include "app/tools.h"
#include "battle/level_data.h"
#include "platform/assets/assets.h"

namespace bs::test {
namespace {

// Levels run from 0 to 21. This count sizes the hash table and both parameter ranges, and serves
// as the first invalid level number in the bad-request test, so a new level needs a placement file
// and a recorded hash along with it.
constexpr int kLevels = 22;

// The level is padded to two digits, so level 3 reads level-03.json. The path hangs off the source
// tree, not off the directory the test is started from.
std::string placementsFile(int level) {
  char name[64];
  std::snprintf(name, sizeof name, "/assets/placements/level-%02d.json", level);
  return std::string(BS_SOURCE_DIR) + name;
}

// Fields not set here keep the defaults of SimRequest; tests copy the result and change just the
// field they are about. Seed 1 is the one the recorded hashes were taken with, so changing this
// default invalidates that table.
SimRequest request(int level, std::vector<SimPlacement> placements, uint64_t seed = 1) {
  SimRequest r;
  r.level = level;
  r.placements = std::move(placements);
  r.seed = seed;
  r.assetsRoot = BS_SOURCE_DIR "/assets";
  return r;
}

// The parameter is the level number.
class EveryLevel : public ::testing::TestWithParam<int> {};

// The game's frame rates: the outcome of a level must not depend on them.
class EveryLevelAtFrameRate : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Names a case after its parameters, for example level3_60fps. The test framework accepts only
// letters, digits and underscores here, and each name has to be unique within the suite.
std::string levelAndRate(const ::testing::TestParamInfo<std::tuple<int, int>>& p) {
  return "level" + std::to_string(std::get<0>(p.param)) + "_" +
         std::to_string(std::get<1>(p.param)) + "fps";
}

TEST_P(EveryLevelAtFrameRate, StoredPlacementWinsWithinTheBudget) {
  const auto [level, fps] = GetParam();
  std::string error;
  auto placements = loadPlacements(placementsFile(level), &error);
  ASSERT_TRUE(placements) << error;
  SimRequest r = request(level, *placements);
  // The 1.0 matters: with an integer 1 the division would give 0 for both rates, where 60 fps
  // should give about 0.0167 seconds.
  r.frameSeconds = 1.0 / fps;
  const SimResult result = runSimBattle(r);
  // Stops here when the battle was not played, as the checks below mean something only for a
  // finished battle; the error text then says why.
  ASSERT_EQ(result.status, SimResult::Status::Played) << result.error;
  EXPECT_TRUE(result.win) << formatSimResult(r, result) << " at " << fps << " fps";
  EXPECT_EQ(result.enemies, 0u);
  // Nobody stands pressed against a living target it cannot reach.
  EXPECT_LE(result.longestStandStill, 3) << result.standStill;
}

// The four numbers of a placement are troop, x, z and rotation.
TEST_P(EveryLevel, SingleCheapestTroopLoses) {
  // Troop 0 is the cheapest on every level; one of it, at the front of the grid.
  const SimResult r = runSimBattle(request(GetParam(), {{0, 9, 1, -90}}));
  ASSERT_EQ(r.status, SimResult::Status::Played) << r.error;
  EXPECT_FALSE(r.win);
  // The loss must come from the troop falling, not from a battle that ends with it still standing.
  EXPECT_EQ(r.knights, 0u);
}

// The result hash of each stored placement (seed 1, the game's frame rate). A change that alters
// battles on purpose updates this table in a commit of its own and says why.
constexpr const char* kRecordedHashes[kLevels] = {
    "07dd6186c784b3b3",  // level 0
    "a633e0840b192510",  // level 1
    "939ff71754115168",  // level 2
    "cbd5a16b2d22f43d",  // level 3
    "fcbd0df1fd5b48f5",  // level 4
    "e2e11985bccf8da5",  // level 5
    "b2cddce78fd396ea",  // level 6
    "e3003110c3fff719",  // level 7
    "5d8d48cf12700f31",  // level 8
    "209e1522e3ad42bd",  // level 9
    "978f66a23d02fde6",  // level 10
    "d7de7ab57fbd9c16",  // level 11
    "a940e651004e8451",  // level 12
    "ed64fcf274ce0f20",  // level 13
    "3dd3a959b72d1fb1",  // level 14
    "0606b65885b627ad",  // level 15
    "b480c00717a6b586",  // level 16
    "8f7b3afb25f8bfc7",  // level 17
    "19c47d982d5c546d",  // level 18
    "be91195f60ec450b",  // level 19
    "36356cb597172514",  // level 20
    "49ab779ac7cab9af",  // level 21
};

// The seed and frame length stay at their defaults, so the thread count is the one thing that
// varies, and all four runs are held to the same table entry.
TEST_P(EveryLevel, StoredPlacementKeepsItsRecordedHashOnEveryThreadCount) {
  const int level = GetParam();
  std::string error;
  auto placements = loadPlacements(placementsFile(level), &error);
  ASSERT_TRUE(placements) << error;
  for (int threads : {1, 2, 4, 8}) {
    SimRequest r = request(level, *placements);
    r.threads = threads;
    const SimResult result = runSimBattle(r);
    ASSERT_EQ(result.status, SimResult::Status::Played) << result.error;
    // Sixteen hex digits and the terminating zero.
    char hash[17];
    // The zero padding is needed because the comparison is on text: level 0's hash starts with 07,
    // and without padding it would come out one digit short and never match. The cast makes the
    // argument fit %llx whatever integer type the hash has.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(result.hash));
    EXPECT_STREQ(hash, kRecordedHashes[level])
        << formatSimResult(r, result) << " on " << threads << " threads";
  }
}

// The upper bound is exclusive, so this covers levels 0 to 21.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, kLevels));
// Each level is paired with each rate, giving 44 cases.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevelAtFrameRate,
                         ::testing::Combine(::testing::Range(0, kLevels),
                                            ::testing::Values(60, 30)),
                         levelAndRate);

TEST(SimRunner, SameSeedAndArmyGiveTheSameBattle) {
  SimRequest drawn = request(2, {}, 7);
  drawn.autoArmy = true;
  const SimResult a = runSimBattle(drawn);
  const SimResult b = runSimBattle(drawn);
  ASSERT_EQ(a.status, SimResult::Status::Played) << a.error;
  // Two empty armies would compare equal and make the checks below pass without testing anything.
  ASSERT_FALSE(a.army.empty());
  EXPECT_EQ(formatSimResult(drawn, a), formatSimResult(drawn, b));
  // Has to hold before the loop, which indexes both armies with the size of the first.
  ASSERT_EQ(a.army.size(), b.army.size());
  for (size_t i = 0; i < a.army.size(); ++i) {
    EXPECT_EQ(a.army[i].troop, b.army[i].troop);
    EXPECT_EQ(a.army[i].x, b.army[i].x);
    EXPECT_EQ(a.army[i].z, b.army[i].z);
  }
  // The drawn army keeps to the budget and the offered troops (5 on level 2).
  for (const SimPlacement& p : a.army) EXPECT_LT(p.troop, 5);
}

TEST(SimRunner, SameBattleForEveryThreadCount) {
  for (int level : {2, 9, 15}) {
    std::string error;
    auto placements = loadPlacements(placementsFile(level), &error);
    ASSERT_TRUE(placements) << error;
    SimRequest one = request(level, *placements);
    one.threads = 1;
    // Copied from the first request so that the two differ in the thread count alone.
    SimRequest many = one;
    many.threads = 4;
    const SimResult a = runSimBattle(one);
    const SimResult b = runSimBattle(many);
    ASSERT_EQ(a.status, SimResult::Status::Played) << a.error;
    // The formatted line carries the time, the counts and the battle hash but not the thread
    // count, so equal text means equal battles.
    EXPECT_EQ(formatSimResult(one, a), formatSimResult(many, b)) << "level " << level;
  }
}

TEST(SimRunner, ArchersShootAtTheGamesFrameRates) {
  // Level 2's enemy army holds archers; every attack cycle ends in a shot at 30 to 120 fps.
  std::string error;
  auto placements = loadPlacements(placementsFile(2), &error);
  ASSERT_TRUE(placements) << error;
  for (int fps : {30, 60, 120}) {
    SimRequest r = request(2, *placements);
    r.frameSeconds = 1.0 / fps;
    const SimResult result = runSimBattle(r);
    ASSERT_EQ(result.status, SimResult::Status::Played) << result.error;
    // Asks for at least one arrow at each rate; the counts are not compared between rates.
    EXPECT_GT(result.arrows, 0u) << fps << " fps";
  }
}

// The shipped troops leave sparks where blows and arrows land and dust where the heavy ones
// fall; the effects are only seen: without them every battle ends the same.
TEST(SimRunner, HitAndFallEffectsAppearAndChangeNothing) {
  for (int level : {2, 15}) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::string error;
    auto placements = loadPlacements(placementsFile(level), &error);
    ASSERT_TRUE(placements) << error;
    SimRequest with = request(level, *placements);
    SimRequest without = with;
    without.effects = false;
    const SimResult a = runSimBattle(with);
    const SimResult b = runSimBattle(without);
    ASSERT_EQ(a.status, SimResult::Status::Played) << a.error;
    EXPECT_EQ(formatSimResult(with, a), formatSimResult(without, b));
    // An effect that never appeared may have no entry, and at() would throw for it; counting first
    // turns that into a 0 and an ordinary test failure.
    EXPECT_GT(a.effects.count("Hit sparks") ? a.effects.at("Hit sparks") : 0, 0u);
    if (level == 15) {
      EXPECT_GT(a.effects.count("Dust cloud") ? a.effects.at("Dust cloud") : 0, 0u);
    }
    // Accepts both an empty map and entries that stayed at zero.
    for (const auto& [name, made] : b.effects) EXPECT_EQ(made, 0u) << name;
  }
}

TEST(SimRunner, RefusesPlacementsOutsideTheRulesNamingTheEntry) {
  // Messages are compared as prefixes, so they may stop early. In the over-budget case the third
  // troop finds 30 coins left after two at 35 each, which puts level 0's budget at 100: 100, 65,
  // 30. The entry named is the one that breaks the rule, not the first in the list.
  const struct {
    const char* name;
    std::vector<SimPlacement> placements;
    const char* message;
  } cases[] = {
      {"not offered", {{3, 9, 1, -90}}, "placement 0 (troop 3 at x=9 z=1): troop 3 is not offered"},
      {"negative troop", {{-1, 9, 1, -90}}, "placement 0 (troop -1 at x=9 z=1): troop -1 is not"},
      {"over budget",
       {{2, 9, 1, -90}, {2, 9, 3, -90}, {2, 9, 5, -90}},
       "placement 2 (troop 2 at x=9 z=5): troop 2 costs 35, 30 coins left"},
      {"enemy side", {{0, -9, 1, -90}}, "placement 0 (troop 0 at x=-9 z=1): the player's side"},
      {"off the grid",
       {{0, 25, 1, -90}},
       "placement 0 (troop 0 at x=25 z=1): outside the placement grid"},
      {"between cells", {{0, 10, 1, -90}}, "placement 0 (troop 0 at x=10 z=1): not a cell centre"},
      {"on another unit",
       {{0, 9, 1, -90}, {1, 9, 1, 0}},
       "placement 1 (troop 1 at x=9 z=1): closer than 1.5"},
  };
  for (const auto& c : cases) {
    const SimResult r = runSimBattle(request(0, c.placements));
    EXPECT_EQ(r.status, SimResult::Status::Refused) << c.name;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // error begins with the expected message.
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << c.name << ": " << r.error;
  }
}

TEST(SimRunner, BadLevelAndBrokenPlacementFilesAreBadRequests) {
  // 22 is the first number past the last level and -1 the one just before the first, so both ends
  // of the range are tested.
  EXPECT_EQ(runSimBattle(request(kLevels, {})).status, SimResult::Status::BadRequest);
  EXPECT_EQ(runSimBattle(request(-1, {})).status, SimResult::Status::BadRequest);
  const std::string file = ::testing::TempDir() + "placements-broken.json";
  const struct {
    const char* text;
    const char* field;
  } cases[] = {{"[{\"troop\": 1, \"x\": 9}]", "field '[0].z'"},
               {"[{\"troop\": \"two\", \"x\": 9, \"z\": 1}]", "field '[0].troop'"},
               {"{\"troop\": 1}", "a list of placements"},
               {"[{", ""}};
  for (const auto& c : cases) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. Opening it also truncates what the previous case wrote.
    std::ofstream(file) << c.text;
    std::string error;
    EXPECT_FALSE(loadPlacements(file, &error)) << c.text;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

// Calls the tool's entry point within the test process, with a command line built from the given
// arguments. The final 2 is the index in argv where those arguments start, after the two words put
// in front.
int runTool(std::vector<std::string> args) {
  args.insert(args.begin(), {"battlesim", "sim"});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change after this; that is why
  // the two leading words are inserted first. No null pointer ends the list, and argc alone bounds
  // it.
  for (std::string& a : args) argv.push_back(a.data());
  return runSimTool(static_cast<int>(argv.size()), argv.data(), 2);
}

TEST(SimTool, PrintsOneResultLinePerRunAndTheSameBattleForTheSameSeed) {
  const std::vector<std::string> args = {"--level", "1", "--auto", "--seed", "11", "--runs", "2"};
  std::string out[2];
  for (std::string& o : out) {
    ::testing::internal::CaptureStdout();
    // A non-fatal check, so that the capture is always ended; returning early would leave stdout
    // captured for the tests that follow.
    EXPECT_EQ(runTool(args), 0);
    o = ::testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(out[0], out[1]);
  // An army needs at least one entry. The first is checked field by field: x is never negative,
  // being on the player's side, while z may be. Later entries are matched only by their braces.
  const std::string army =
      "\\[\\{\"troop\": [0-9]+, \"x\": [0-9]+, \"z\": -?[0-9]+, \"rotation\": -90\\}"
      "(, \\{[^}]*\\})*\\]\n";
  // Each run adds one to the seed, so two runs from 11 use 11 and 12.
  const std::regex expected(
      "army level=1 seed=11 " + army +
      "result (WIN|LOSE) level=1 seed=11 time=[0-9]+\\.[0-9]{2} knights=[0-9]+ enemies=[0-9]+ "
      "arrows=[0-9]+ hash=[0-9a-f]{16}\n"
      "army level=1 seed=12 " +
      army +
      "result (WIN|LOSE) level=1 seed=12 time=[0-9]+\\.[0-9]{2} knights=[0-9]+ enemies=[0-9]+ "
      "arrows=[0-9]+ hash=[0-9a-f]{16}\n"
      "summary level=1 runs=2 wins=[0-2]\n");
  // The whole output has to match, so an extra or missing line fails too.
  EXPECT_TRUE(std::regex_match(out[0], expected)) << out[0];
}

TEST(SimTool, ASavedDrawnArmyPlaysTheSameBattleFromItsFile) {
  const std::string file = ::testing::TempDir() + "saved-army.json";
  // Removes a file left by an earlier run, which could otherwise pass for the one saved now.
  std::remove(file.c_str());
  std::string drawn, replayed;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(runTool({"--level", "3", "--auto", "--seed", "5", "--save-army", file}), 0);
  drawn = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  // The seed is given again because it is part of the result line and of what decides the battle;
  // the file holds only the army.
  EXPECT_EQ(runTool({"--level", "3", "--placements", file, "--seed", "5"}), 0);
  replayed = ::testing::internal::GetCapturedStdout();
  // The dot does not match a line break, so the match stays within one result line.
  const std::regex result("result .* hash=[0-9a-f]{16}");
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(drawn, a, result)) << drawn;
  ASSERT_TRUE(std::regex_search(replayed, b, result)) << replayed;
  EXPECT_EQ(a.str(), b.str());
  // The printed army is the saved one.
  std::string error;
  const auto saved = loadPlacements(file, &error);
  ASSERT_TRUE(saved) << error;
  EXPECT_FALSE(saved->empty());
  // Loading the file and formatting it again with ", " between entries must reproduce the printed
  // army exactly.
  EXPECT_NE(drawn.find("army level=3 seed=5 " + placementsJson(*saved, ", ") + "\n"),
            std::string::npos)
      << drawn;
}

TEST(SimTool, TheResultLineCountsEachSideOnItsOwn) {
  // The stored placement of level 0 wins with knights left and no enemy.
  SimRequest request;
  // The local variable hides the helper function of the same name, so the fields are set by hand
  // and the assets folder keeps its default.
  request.level = 0;
  request.seed = 3;
  std::string error;
  const auto placements = loadPlacements(placementsFile(0), &error);
  ASSERT_TRUE(placements) << error;
  request.placements = *placements;
  const SimResult result = runSimBattle(request);
  ASSERT_EQ(result.status, SimResult::Status::Played) << result.error;
  ASSERT_TRUE(result.win);
  // Kept in a named string because the match results below point into it.
  const std::string line = formatSimResult(request, result);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(" knights=([0-9]+) enemies=([0-9]+) ")))
      << line;
  EXPECT_GT(std::stoi(m[1]), 0) << line;
  EXPECT_EQ(m[1], std::to_string(result.knights)) << line;
  EXPECT_EQ(m[2], "0") << line;
}

// Status 2 stands for a request that cannot be carried out as given: bad or conflicting options,
// an unknown level, an input file that is not there. Status 1 means the request was understood but
// the placements were refused or the army could not be saved, and 0 that the battle was played.
TEST(SimTool, ExitStatusTellsBadArgumentsFromRefusedPlacements) {
  const std::string refused = ::testing::TempDir() + "placements-refused.json";
  // The first entry is valid and the second names a troop that is not offered. Status 1 for this
  // file also shows that entries without a rotation are readable, since an unreadable file would
  // give 2.
  std::ofstream(refused) << R"([{"troop": 0, "x": 9, "z": 1}, {"troop": 9, "x": 9, "z": 3}])";
  // Must not exist. The case that passes it to --save-army comes before those that read it, so
  // that case has to fail without creating the file.
  const std::string missing = ::testing::TempDir() + "no-such-placements.json";
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"--level", "0"}, 2},
      {{"--level", "0", "--auto", "--placements", placementsFile(0)}, 2},
      {{"--level", "zero", "--auto"}, 2},
      {{"--level", "0", "--auto", "--runs", "0"}, 2},
      {{"--level", "0", "--auto", "--frobnicate"}, 2},
      {{"--level", "0", "--auto", "--threads", "0"}, 2},
      {{"--level", "0", "--auto", "--threads", "many"}, 2},
      {{"--level", "0", "--auto", "--frame-ms", "0"}, 2},
      {{"--level", "0", "--auto", "--frame-ms", "fast"}, 2},
      {{"--level", "0", "--placements", placementsFile(0), "--save-army", missing}, 2},
      {{"--level", "0", "--auto", "--save-army", "/no-such-folder/army.json"}, 1},
      {{"--level", "99", "--auto"}, 2},
      {{"--level", "0", "--placements", missing}, 2},
      {{"--level", "0", "--auto", "--prefs", missing}, 2},
      {{"--level", "0", "--placements", refused}, 1},
      {{"--level", "0", "--placements", placementsFile(0), "--seed", "4"}, 0},
  };
  for (const auto& c : cases) {
    std::string line;
    // Joins the arguments so that a failure shows which command line it belongs to.
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(runTool(c.args), c.status) << line;
  }
}

}  // namespace
}  // namespace bs::test
