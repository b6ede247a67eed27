// Bad data and bad requests as a level designer, an ad team or QA meets them: each is refused
// with a message that names what is wrong and the exit status that says whose fault it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/program.h"

namespace bs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::ProgramRun;
using test::runProgram;

std::string read(const fs::path& file) { return test::readFile(file.string()); }

// Binary mode writes the bytes exactly as given. The temporary stream closes at the end of the
// statement, so the file is complete before the program under test reads it.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Changes one data file of the copy as JSON.
void edit(const fs::path& file, const std::function<void(Json&)>& change) {
  // Throws if the file is not valid JSON, so a broken source asset fails the test here. A parsed
  // object holds one value per key, which is why the duplicate-key case edits the text instead of
  // going through this function.
  Json data = Json::parse(read(file));
  change(data);
  write(file, data.dump(1));
}

TEST(BadDataProgramTest, EachIsRefusedNamingWhatIsWrongWithItsExitStatus) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("bs-baddata-" + std::to_string(getpid()));
  const std::string assets = (dir / "assets").string();
  struct Case {
    const char* name;
    std::function<void(const fs::path& assets)> make;  // changes the copy of the assets
    std::string args;                                  // "ASSETS" stands for the copy
    std::string script;
    // In these cases 2 goes with game data that fails its checks and with bad option values, and 1
    // with an army, ad record or script line that is refused.
    int status;
    std::string message;  // a part of the error on stderr
  };
  const std::string sim = "sim --level 0 --assets ASSETS ";
  const Case cases[] = {
      {"a tuning value that is 0 as a float",
       [](const fs::path& a) {
         // 1e-300 is above zero as a double but far below the smallest positive float, so it
         // becomes 0 once narrowed. The check has to look at the narrowed value to catch it.
         edit(a / "troops.json", [](Json& d) { d["troops"][1]["speed"] = 1e-300; });
       },
       sim + "--auto", "", 2, "field 'troops[1].speed': must be greater than 0"},
      {"a player's troop in an enemy army",
       [](const fs::path& a) {
         edit(a / "Level data.json", [](Json& d) { d["levels"][0]["units"][0] = "Peasant"; });
       },
       sim + "--auto", "", 2, "\"Peasant\" is not an enemy unit template"},
      {"an arrow in an enemy army",
       [](const fs::path& a) {
         edit(a / "Level data.json", [](Json& d) { d["levels"][0]["units"][0] = "Arrow"; });
       },
       sim + "--auto", "", 2, "\"Arrow\" is not an enemy unit template"},
      {"a duplicate key",
       [](const fs::path& a) {
         std::string text = read(a / "troops.json");
         // The replaced text "cost": 10, is 11 characters long, quotes included. If troops.json no
         // longer holds it, find returns npos and replace throws, so the case cannot quietly run
         // on unchanged data.
         text.replace(text.find("\"cost\": 10,"), 11, "\"cost\": 10, \"cost\": 1,");
         write(a / "troops.json", text);
       },
       sim + "--auto", "", 2, "troops.json: duplicate key \"cost\""},
      {"an empty army", [](const fs::path& a) { write(a / "empty.json", "[]"); },
       sim + "--placements ASSETS/empty.json", "", 1, "the army is empty"},
      {"an automatic army that buys nothing",
       [](const fs::path& a) {
         edit(a / "Level data.json", [](Json& d) { d["levels"][0]["playerCoins"] = 1; });
       },
       sim + "--auto", "", 1, "the budget buys no troop"},
      {"a folder in place of an ad record",
       [](const fs::path& a) { fs::create_directories(a / "Ad/Init/OPPO/07_spare.json"); },
       "ads list --channel OPPO --ad-records ASSETS/Ad/Init", "", 1,
       "07_spare.json: a folder, not a file"},
      {"a truncated editor record",
       [](const fs::path& a) {
         // Cutting at half the length leaves the outer JSON value unclosed.
         const std::string text = read(a / "Ad/VykAdEditor.json");
         write(a / "Ad/VykAdEditor.json", text.substr(0, text.size() / 2));
       },
       "ads list", "", 1, "VykAdEditor.json: not valid JSON"},
      {"a missing ad records folder", [](const fs::path&) {},
       "ads list --ad-records ASSETS/nowhere", "", 2, "needs an existing folder"},
      {"a missing ad records folder for the game", [](const fs::path&) {},
       "--headless --ad-records ASSETS/nowhere", "", 2, "needs an existing folder"},
      {"a folder as the script", [](const fs::path&) {}, "--headless --script ASSETS", "", 2,
       "it is a folder"},
      {"an ambient light past any colour", [](const fs::path&) {}, "--headless --script -",
       "graphics ambient 1e308 1 1\n", 1, "from 0 to 1"},
      {"an endless shadow distance", [](const fs::path&) {}, "--headless --script -",
       "graphics shadowDistance 1e308\n", 1, "from 0 to 10000"},
      {"a screenshot that is not named .png", [](const fs::path&) {}, "--headless --script -",
       "screenshot shot.jpg\n", 1, "must end in .png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so the previous one has to go first, or its damage would
    // decide this result too.
    fs::remove_all(dir);
    // The recursive copy creates the assets folder itself but not that folder's parent.
    fs::create_directories(dir);
    fs::copy(BS_SOURCE_DIR "/assets", assets, fs::copy_options::recursive);
    c.make(assets);
    std::string args = c.args;
    // Replaces every mark, searching from the start each time. The search is case-sensitive, so
    // the lower-case "assets" that ends the inserted path is not matched again.
    for (size_t at; (at = args.find("ASSETS")) != std::string::npos;) args.replace(at, 6, assets);
    // The ads tool and the game find their data through the environment.
    setenv("BATTLESIM_ASSETS", assets.c_str(), 1);
    const ProgramRun run = runProgram(args, c.script);
    // Later tests in this process must not inherit a path to a folder that is about to be deleted.
    unsetenv("BATTLESIM_ASSETS");
    // The status must match exactly, the message just in part. Both print stderr on failure, and
    // as neither stops the test, the remaining cases and the final cleanup still run.
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bs
