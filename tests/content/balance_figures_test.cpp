// The campaign's figures stay true: each line of docs/balance.txt is what `battlesim balance
// --runs 20` prints for its level with this build and these data. One case per level (the
// figures of a level do not depend on the others), so the battles spread over the test jobs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/balance.h"
#include "app/tools.h"

namespace bs::test {
namespace {

constexpr int kDocumentedLevels = 22;
const char* const kRegenerate =
    "the figures changed: regenerate them with `battlesim balance --runs 20 --chart "
    "docs/balance.svg > docs/balance.txt`";

std::vector<std::string> documentedLines() {
  std::ifstream in(BS_SOURCE_DIR "/docs/balance.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(BalanceFigures, EveryLevelOfTheDataHasItsDocumentedLine) {
  std::string error;
  const auto ratios = levelValueRatios(BS_SOURCE_DIR "/assets", &error);
  ASSERT_TRUE(ratios) << error;
  EXPECT_EQ(documentedLines().size(), ratios->size()) << kRegenerate;
  EXPECT_EQ(ratios->size(), static_cast<size_t>(kDocumentedLevels))
      << "the levels' cases below cover " << kDocumentedLevels << " levels";
}

class LevelFigures : public ::testing::TestWithParam<int> {};

TEST_P(LevelFigures, BalancePrintsTheDocumentedLine) {
#if defined(__SANITIZE_THREAD__)
  // The same battles run here as in the other builds; the thread-sanitized one checks threads.
  GTEST_SKIP() << "the figures are checked in the address-sanitized and release builds";
#endif
  const int level = GetParam();
  const std::vector<std::string> lines = documentedLines();
  ASSERT_LT(static_cast<size_t>(level), lines.size()) << kRegenerate;
  const std::string levels = std::to_string(level);
  std::vector<std::string> args = {
      "battlesim", "balance", "--levels", levels,     "--runs",
      "20",        "--jobs",  "2",        "--assets", BS_SOURCE_DIR "/assets"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  const int status = runBalanceTool(static_cast<int>(argv.size()), argv.data(), 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, lines[static_cast<size_t>(level)] + "\n") << kRegenerate;
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelFigures, ::testing::Range(0, kDocumentedLevels));

}  // namespace
}  // namespace bs::test
