// The bench tool's output line and its refusal of bad arguments.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/tools.h"

namespace bs::test {
namespace {

// Calls the bench tool inside the test process, as a command line would, and checks its exit
// status and printed text. The helper puts two words in front of the arguments and passes 2 as the
// place where the tool's own options begin; it holds the strings by value so that the argv
// pointers stay valid during the call. A good run returns 0 and prints its figures to stdout,
// while a refusal returns 2 and writes only to stderr.
int runBench(std::vector<std::string> args) {
  args.insert(args.begin(), {"battlesim", "bench"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return runBenchTool(static_cast<int>(argv.size()), argv.data(), 2);
}

TEST(BenchToolTest, PrintsOneLineWithEveryFigure) {
  // The game's own troops by default, the plain units on request; the pool as asked.
  const std::vector<std::vector<std::string>> cases = {
      {"--threads", "2"},
      {"--troops", "builtin", "--threads", "1"},
      {"--troops", "content", "--threads", "3"},
  };
  for (const auto& extra : cases) {
    std::vector<std::string> args = {"--units",   "4",   "--archers", "50",
                                     "--seconds", "0.5", "--seed",    "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    ::testing::internal::CaptureStdout();
    const int status = runBench(args);
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << ::testing::PrintToString(extra);
    // The thread count is the last word of each case, and extra.back() puts it into the pattern:
    // {"--troops", "builtin", "--threads", "1"} expects threads=1. New cases must keep it last.
    const std::regex line(
        "bench units=4 sim_seconds=0\\.50 wall_seconds=[0-9.]+ realtime_factor=[0-9.]+ "
        "step_us_per_unit=[0-9.]+ nav_us_per_unit=[0-9.]+ search_share=[0-9.]+ "
        "physics_us_per_unit=[0-9.]+ awake_bodies=[0-9]+ threads=" +
        extra.back() + " peak_rss_mb=[0-9.]+ main_cpu_seconds=[0-9.]+\n");
    // regex_match has to cover the whole output, final newline included, so a second line would
    // fail.
    EXPECT_TRUE(std::regex_match(out, line)) << out;
  }
}

TEST(BenchToolTest, PhasesFollowTheLineOnePerPhase) {
  ::testing::internal::CaptureStdout();
  const int status = runBench({"--units", "4", "--archers", "50", "--seconds", "0.5", "--seed", "3",
                               "--threads", "2", "--phases"});
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  // Searching backwards from position 0 can only match at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(out.rfind("bench units=4 ", 0), 0u) << "the bench line stays first: " << out;
  const std::regex phase(
      "phase main_seconds=[0-9.]+ worker_seconds=[0-9.]+ longest_ms=[0-9.]+ spans=[0-9]+ "
      "name=\"[^\"]+\"");
  size_t phases = 0;
  std::istringstream lines(out);
  std::string line;
  // Drops the bench line checked above, leaving only phase lines for the loop.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, phase)) << line;
    ++phases;
  }
  // The frame's own steps, the physics and the crowd are all there.
  for (const char* name : {"frame: fixed systems", "physics: main world", "crowd: whole step"})
    EXPECT_NE(out.find(std::string("name=\"") + name + "\""), std::string::npos) << name;
  // Each line holds one name, so more than three means at least one phase besides those looked for
  // by name.
  EXPECT_GT(phases, 3u);
}

TEST(BenchToolTest, RefusesBadArguments) {
  // The first five rows break --units itself. The others give a valid --units 4, so that only the
  // option after it can be the cause of the refusal.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--units"},
      {"--units", "0"},
      {"--units", "ten"},
      {"--units", "2.5"},
      {"--units", "4", "--archers", "101"},
      {"--units", "4", "--seconds", "-1"},
      {"--units", "4", "--search", "fast"},
      {"--units", "4", "--colour", "red"},
      {"--units", "4", "--troops", "elves"},
      {"--units", "4", "--threads", "0"},
      {"--units", "4", "--threads", "1.5"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = runBench(c);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << ::testing::PrintToString(c);
    // A refusal leaves stdout empty, so a program reading the figures never receives part of a
    // line.
    EXPECT_TRUE(out.empty()) << out;
    // One line naming the tool and pointing at its help.
    EXPECT_EQ(err.rfind("battlesim bench: ", 0), 0u) << err;
    EXPECT_NE(err.find("battlesim bench --help"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace bs::test
