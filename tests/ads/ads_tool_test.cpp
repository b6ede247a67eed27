// `battlesim ads list`: the placement table of the shipped records, and a folder with a broken
// record.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "ad_fixture.h"
#include "app/tools.h"

namespace bs::test {
namespace {

struct ToolRun {
  int status = 0;
  std::vector<std::string> out, err;
};

// Runs the tool in-process with both output streams captured, and returns its status and its
// lines.
ToolRun runTool(std::vector<std::string> args) {
  args.insert(args.begin(), {"battlesim", "ads"});
  // The pointers refer to the strings' own buffers, so `args` must not change after this loop.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ToolRun run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The 2 is the index of the first argument after "battlesim ads".
  run.status = runAdsTool(static_cast<int>(argv.size()), argv.data(), 2);
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final newline adds no empty line, so a silent stream gives an empty vector.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  run.out = lines(::testing::internal::GetCapturedStdout());
  run.err = lines(::testing::internal::GetCapturedStderr());
  return run;
}

// Describes one whole output line. The slot may be negative, and each optional time is either
// "off" or a number of seconds; the interval is a bare number.
const std::regex kLine(
    R"(\S+ \w+ entry=(show|close) slot=-?\d+ first=(shows|locked) interval=(off|\d+) )"
    R"(cooldown=(off|\d+s) delay=(off|\d+s) pause=(yes|no) refresh=(off|\d+s))");

TEST(AdsListTool, ShippedOppoRecordsOneLineAnEntry) {
  const ToolRun run = runTool({"list", "--channel", "OPPO"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.empty());
  ASSERT_FALSE(run.out.empty());
  for (const auto& line : run.out) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
  // The keys game code raises all have an entry.
  for (const char* key : {"ban ", "nat ", "pat ", "cpat ", "pause ", "flo "})
    EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(), [&](const std::string& l) {
      // The space that ends each key stops "pat " from matching a longer key that begins with the
      // same letters.
      return l.starts_with(key);
    })) << key;
}

TEST(AdsListTool, BrokenRecordIsOneNamedErrorAndExitOne) {
  TempFolder folder;
  // The sound record, next to a second one whose "interval" is a word instead of a number.
  folder.write("VIVO/a.json", R"({"adType":"initBanner","adId":"b","showKey":"ban","param":5,)"
                              R"("CDTime":30,"isCD":true})");
  folder.write("VIVO/b.json",
               R"({"adType":"initBanner","adId":"c","showKey":"x","interval":"two"})");
  const ToolRun run =
      runTool({"list", "--channel", "VIVO", "--ad-records", folder.path().string()});
  EXPECT_EQ(run.status, 1);
  // The sound record is still listed although its neighbour fails: `param` 5 becomes the slot and
  // `CDTime` 30 with `isCD` becomes the 30 s cooldown.
  EXPECT_EQ(run.out, (std::vector<std::string>{"ban showBanner entry=show slot=5 first=shows "
                                               "interval=off cooldown=30s delay=off pause=no "
                                               "refresh=off"}));
  ASSERT_EQ(run.err.size(), 1u);
  // The single error line has to name both the file and the member at fault.
  EXPECT_NE(run.err[0].find("b.json"), std::string::npos) << run.err[0];
  EXPECT_NE(run.err[0].find("interval"), std::string::npos) << run.err[0];
}

// In order: no subcommand, an unknown one, a missing channel value, an unknown channel and an
// unknown option.
TEST(AdsListTool, BadArgumentsExitTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"show"}, {"list", "--channel"}, {"list", "--channel", "MARS"}, {"list", "-x"}})
    EXPECT_EQ(runTool(args).status, 2);
}

}  // namespace
}  // namespace bs::test
