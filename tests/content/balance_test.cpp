// The campaign balance runner: the same figures on one thread or many, its line, its options
// and its chart.
#include "app/balance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/sim.h"
#include "app/tools.h"

namespace bs::test {
namespace {

// Both ends of the level range count: 0 to 1 yields two rows in the tests below, and 1 to 1 yields
// one. The seed keeps BalanceRequest's own default unless the caller sets it afterwards.
BalanceRequest request(int first, int last, int runs, int jobs) {
  BalanceRequest r;
  r.first = first;
  r.last = last;
  r.runs = runs;
  r.jobs = jobs;
  r.assetsRoot = BS_SOURCE_DIR "/assets";
  return r;
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(Balance, ThreadsPlayTheSameBattlesAsOneThread) {
  std::string error;
  const auto one = runBalance(request(0, 1, 3, 1), &error);
  ASSERT_TRUE(one) << error;
  // Only the job count differs from the first request, so a difference between the rows can come
  // only from how the battles are spread over threads.
  const auto many = runBalance(request(0, 1, 3, 4), &error);
  ASSERT_TRUE(many) << error;
  const auto ratios = levelValueRatios(BS_SOURCE_DIR "/assets", &error);
  ASSERT_TRUE(ratios) << error;
  ASSERT_EQ(one->size(), 2u);
  ASSERT_EQ(many->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Rows are compared as printed, so the median time has to agree to two decimals and the ratio
    // to three, not to the last bit.
    EXPECT_EQ(formatBalanceRow((*one)[i]), formatBalanceRow((*many)[i]));
    EXPECT_EQ((*one)[i].level, static_cast<int>(i));
    EXPECT_EQ((*one)[i].runs, 3);
    // Row i can be checked against ratio i only because the request starts at level 0; a range
    // starting elsewhere would need the offset added.
    EXPECT_DOUBLE_EQ((*one)[i].valueRatio, (*ratios)[i]);
    // The shipped placements win their levels.
    EXPECT_EQ((*one)[i].placement, BalanceRow::Placement::Win);
  }
  // regex_match has to consume the whole text, so a trailing newline or an extra field in the row
  // fails here. The wins digit stops at 3 because three battles are played.
  const std::regex line(
      "balance level=0 wins=[0-3] runs=3 median_time=[0-9]+\\.[0-9]{2} "
      "value_ratio=[0-9]\\.[0-9]{3} placement=WIN");
  EXPECT_TRUE(std::regex_match(formatBalanceRow(one->front()), line))
      << formatBalanceRow(one->front());
}

TEST(Balance, EachRandomArmyIsTheSimsArmyOfItsOwnSeed) {
  // A level's K random armies are those of `sim --auto` with the seeds S to S+K-1.
  constexpr int kRuns = 4;
  constexpr uint64_t kSeed = 21;
  BalanceRequest r = request(1, 1, kRuns, 2);
  r.seed = kSeed;
  std::string error;
  const auto rows = runBalance(r, &error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), 1u);
  int wins = 0;
  std::vector<double> times;
  std::set<std::string> armies;
  for (int k = 0; k < kRuns; ++k) {
    SimRequest sim;
    sim.level = 1;
    sim.autoArmy = true;
    // With S = 21 and four runs the seeds are 21, 22, 23 and 24, one battle each.
    sim.seed = kSeed + static_cast<uint64_t>(k);
    sim.threads = 1;
    sim.assetsRoot = BS_SOURCE_DIR "/assets";
    const SimResult result = runSimBattle(sim);
    ASSERT_EQ(result.status, SimResult::Status::Played) << result.error;
    wins += result.win;
    times.push_back(result.time);
    // The text lists troop, x and z in placement order, so two seeds that draw the same army
    // collapse into one entry of the set. Rotation is left out of the comparison.
    std::string army;
    for (const SimPlacement& p : result.army)
      army += std::to_string(p.troop) + "@" + std::to_string(p.x) + "," + std::to_string(p.z) + " ";
    armies.insert(army);
  }
  // If the seeds drew equal armies, a runner that reused a single seed could still match the
  // figures below, and the test would prove little.
  ASSERT_EQ(armies.size(), static_cast<size_t>(kRuns)) << "the seeds draw different armies";
  // The median needs sorted times. With four runs it is the mean of the middle two, at indices 1
  // and 2, so changing kRuns means changing that expression as well.
  std::sort(times.begin(), times.end());
  EXPECT_EQ(rows->front().wins, wins);
  EXPECT_NEAR(rows->front().medianTime, (times[1] + times[2]) / 2, 1e-9);
}

TEST(Balance, ALevelWithoutAPlacementFileSaysNone) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "balance-no-placements";
  // Cleared first, since copy_file without an overwrite option fails on a file left by an earlier
  // run, and a leftover placement file would defeat the test.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* f : {"Level data.json", "troops.json"})
    std::filesystem::copy_file(std::filesystem::path(BS_SOURCE_DIR "/assets") / f, dir / f);
  BalanceRequest r = request(0, 0, 1, 2);
  r.assetsRoot = dir.string();
  std::string error;
  const auto rows = runBalance(r, &error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().placement, BalanceRow::Placement::None);
  EXPECT_NE(formatBalanceRow(rows->front()).find("placement=NONE"), std::string::npos);
}

// The arguments are taken by value because argv needs writable characters. The pointers are
// collected after the insertion, which may move the strings, and stay valid while args lives,
// through the call.
int runTool(std::vector<std::string> args) {
  args.insert(args.begin(), {"battlesim", "balance"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return runBalanceTool(static_cast<int>(argv.size()), argv.data(), 2);
}

TEST(BalanceTool, PrintsOneLinePerLevelAndWritesTheChart) {
  const std::string chart = ::testing::TempDir() + "balance-chart.svg";
  // A chart left by an earlier run would satisfy the check at the end even if this run wrote none.
  std::filesystem::remove(chart);
  ::testing::internal::CaptureStdout();
  const int status = runTool({"--levels", "1-2", "--runs", "1", "--jobs", "2", "--chart", chart,
                              "--assets", BS_SOURCE_DIR "/assets"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count(out, "\n"), 2u) << out;
  EXPECT_EQ(out.rfind("balance level=1 ", 0), 0u) << out;
  EXPECT_NE(out.find("\nbalance level=2 "), std::string::npos) << out;
  std::stringstream svg;
  // If the chart is not there, nothing is copied, the text stays empty and the count below is 0
  // instead of 2.
  svg << std::ifstream(chart).rdbuf();
  EXPECT_EQ(count(svg.str(), "class=\"win\""), 2u);
}

TEST(BalanceTool, BadArgumentsExitWithTwo) {
  const struct {
    std::vector<std::string> args;
  } cases[] = {
      {{"--levels", "5-2"}},      {{"--levels", "a-b"}},   {{"--levels", "0-99"}},
      {{"--runs", "0"}},          {{"--jobs", "0"}},       {{"--frame-ms", "-1"}},
      {{"--chart", "chart.pdf"}}, {{"--frobnicate", "1"}}, {{"--runs"}},
  };
  // Each case reaches the tool through the same argv as a real run, and its arguments are joined
  // into a line only to name it when it fails.
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(runTool(c.args), 2) << line;
  }
}

TEST(BalanceChart, BarsPerLevelTheRatioLinePlacementsAndSteepRisesOutlined) {
  std::vector<BalanceRow> rows;
  const int wins[] = {20, 14, 20, 3};  // level 2 rises 30 points: outlined; 3 falls
  for (int level = 0; level < 4; ++level) {
    BalanceRow r;
    r.level = level;
    r.runs = 20;
    r.wins = wins[level];
    // The ratios come to 0.6, 0.7, 0.8 and 0.9, one point of the ratio line per level.
    r.valueRatio = 0.6 + 0.1 * level;
    r.placement = level == 3 ? BalanceRow::Placement::Lose : BalanceRow::Placement::Win;
    rows.push_back(r);
  }
  // With level 1 set to None and level 3 losing, wins remain at levels 0 and 2, hence two win
  // marks and one cross below.
  rows[1].placement = BalanceRow::Placement::None;
  const std::string svg = balanceChartSvg(rows);
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(count(svg, "class=\"win\""), 4u);
  EXPECT_EQ(count(svg, "class=\"placement-win\""), 2u);
  EXPECT_EQ(count(svg, "class=\"placement-lose\""), 2u);  // the two strokes of one cross
  EXPECT_EQ(count(svg, "stroke-width=\"3\""), 1u);        // only level 2's bar is outlined
  // The match holds iterators into svg, so svg must be a named string that outlives it; searching
  // a temporary would leave them dangling.
  const std::smatch m = [&] {
    std::smatch found;
    std::regex_search(svg, found, std::regex("class=\"ratio\" points=\"([^\"]*)\""));
    return found;
  }();
  // Size 2 is the whole match plus the one captured group; a failed search gives size 0, and the
  // assertion stops before m[1] is read.
  ASSERT_EQ(m.size(), 2u);
  // Each point is written as "x,y", so four commas mean four points.
  EXPECT_EQ(count(m[1].str(), ","), 4u);
}

}  // namespace
}  // namespace bs::test
