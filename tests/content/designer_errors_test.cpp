// Data mistakes a level designer or an ad team makes, as the tools report them: one line each
// that names the file and field and quotes the bad value, and exit 2 before any battle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/tools.h"

namespace bs::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A copy of the shipped assets with `edit` applied to its level data.
std::string editedAssets(const std::string& name, const std::function<void(Json&)>& edit) {
  // Each edit gets a folder named after it, so one test can hold two edited copies ("troop" and
  // "scene") at the same time.
  const fs::path root = fs::path(::testing::TempDir()) / ("designer-" + name);
  // Copying without an overwrite option fails on files that already exist, so what an earlier run
  // left must go first.
  fs::remove_all(root);
  fs::copy(fs::path(BS_SOURCE_DIR) / "assets", root, fs::copy_options::recursive);
  const fs::path file = root / "Level data.json";
  // The temporary stream closes at the end of this statement, before the same file is opened again
  // for writing.
  Json data = Json::parse(std::ifstream(file));
  edit(data);
  std::ofstream(file) << data.dump(1);
  return root.string();
}

// What one run left behind. Standard error is split into lines so that a test can count them.
struct ToolRun {
  int status = 0;
  std::string out;
  std::vector<std::string> err;
};

// Runs a tool inside the test process, with both output streams captured. The arguments are taken
// by value because argv points straight into these strings, which must stay alive and writable
// during the call.
ToolRun run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The second argument picks the tool, so fewer than two arguments throws here. "sim" goes to
  // runSimTool, while "--headless" matches no tool word and falls through to runGame.
  const std::string tool = args.at(1);
  const int argc = static_cast<int>(argv.size());
  ToolRun r;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The last argument matches where the options begin: at index 2 after a tool word, at index 1
  // for the game, which has none.
  r.status = tool == "sim"       ? runSimTool(argc, argv.data(), 2)
             : tool == "balance" ? runBalanceTool(argc, argv.data(), 2)
             : tool == "ads"     ? runAdsTool(argc, argv.data(), 2)
                                 : runGame(argc, argv.data(), 1);
  r.out = ::testing::internal::GetCapturedStdout();
  std::istringstream err(::testing::internal::GetCapturedStderr());
  // getline drops the line ends, so a single message ending in a newline gives one entry, not two.
  for (std::string line; std::getline(err, line);) r.err.push_back(line);
  return r;
}

// Feeds the same few mistakes to each tool that reads them, so the simulator, the balance tool and
// the game must all report them alike.
TEST(DesignerErrors, EachIsOneLineNamingFileAndFieldAndExitsTwo) {
  const std::string misspeltTroop =
      editedAssets("troop", [](Json& d) { d["levels"][0]["units"][0] = "Enemy Peasent"; });
  const std::string misspeltScene =
      editedAssets("scene", [](Json& d) { d["levels"][0]["scene"] = "Forrest"; });
  const std::string pastCatalogue = ::testing::TempDir() + "designer-past-catalogue.json";
  // The first entry is valid and the second is not, so the message has to count to '[1]'. Troop 13
  // is one past the last, 12.
  std::ofstream(pastCatalogue)
      << R"([{"troop": 0, "x": 9, "z": 1}, {"troop": 13, "x": 9, "z": 3}])";

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> inLine;  // file, field, the bad value and a valid choice
  } cases[] = {
      {"unknown troop (sim)",
       {"battlesim", "sim", "--level", "0", "--auto", "--assets", misspeltTroop},
       {"Level data.json: field 'levels[0].units[0]'", "\"Enemy Peasent\"", "\"Enemy Peasant\""}},
      {"unknown troop (balance)",
       {"battlesim", "balance", "--levels", "0", "--runs", "1", "--assets", misspeltTroop},
       {"Level data.json: field 'levels[0].units[0]'", "\"Enemy Peasent\"", "\"Enemy Giant\""}},
      {"unknown scene (sim)",
       {"battlesim", "sim", "--level", "0", "--auto", "--assets", misspeltScene},
       {"Level data.json: field 'levels[0].scene'", "\"Forrest\"", "\"Forest\", \"Desert\""}},
      {"unknown scene (balance)",
       {"battlesim", "balance", "--levels", "0", "--runs", "1", "--assets", misspeltScene},
       {"Level data.json: field 'levels[0].scene'", "\"Forrest\"", "\"Desert\""}},
      {"troop index past the catalogue",
       {"battlesim", "sim", "--level", "0", "--placements", pastCatalogue},
       {pastCatalogue + ": field '[1].troop'", "no troop 13", "12 \"Giant\""}},
      {"troop index past the catalogue (a level opened in the game)",
       {"battlesim", "--headless", "--prefs", ":memory:", "--level", "0", "--placements",
        pastCatalogue},
       {pastCatalogue + ": field '[1].troop'", "no troop 13", "12 \"Giant\""}},
      {"unknown troop (a level opened in the game)",
       {"battlesim", "--headless", "--prefs", ":memory:", "--level", "0", "--assets",
        misspeltTroop},
       {"Level data.json: field 'levels[0].units[0]'", "\"Enemy Peasent\"", "\"Enemy Giant\""}},
      {"unknown channel",
       {"battlesim", "ads", "list", "--channel", "OPO"},
       {"--channel OPO", "OPPO", "NONE"}},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // Fatal, because the checks below read err[0].
    ASSERT_EQ(r.err.size(), 1u) << c.name << ": " << ::testing::PrintToString(r.err);
    for (const std::string& part : c.inLine)
      EXPECT_NE(r.err[0].find(part), std::string::npos) << c.name << ": " << r.err[0];
    // A line could hold every expected part and still be reported as an internal error, which a
    // data mistake must not be.
    EXPECT_EQ(r.err[0].find("internal error"), std::string::npos) << c.name;
  }
}

// The index is valid data, so this ends with status 1, where a data mistake ends with 2.
TEST(DesignerErrors, ATroopTheLevelDoesNotOfferStaysARefusal) {
  // Index 3 is in the catalogue, but level 0 offers only its first troops.
  const std::string file = ::testing::TempDir() + "designer-not-offered.json";
  std::ofstream(file) << R"([{"troop": 3, "x": 9, "z": 1}])";
  const ToolRun r = run({"battlesim", "sim", "--level", "0", "--placements", file});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.err.size(), 1u) << ::testing::PrintToString(r.err);
  EXPECT_NE(r.err[0].find("troop 3 is not offered on this level"), std::string::npos) << r.err[0];
}

TEST(DesignerErrors, ChannelNoneSaysInOneLineThatItShowsNoAds) {
  const ToolRun r = run({"battlesim", "ads", "list", "--channel", "NONE"});
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so an extra line would fail as well.
  EXPECT_EQ(r.out, "channel NONE shows no ads\n");
  EXPECT_TRUE(r.err.empty()) << ::testing::PrintToString(r.err);
}

}  // namespace
}  // namespace bs::test
