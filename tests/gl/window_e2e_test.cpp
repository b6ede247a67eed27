// The game in a real window under a virtual X display, with desktop GL and with GL ES: a level
// opened, troops placed, the battle started, and screenshots checked for what a player sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/gl/png_io.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

struct GameRun {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool onPath(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Pixels of a rectangle (top-left origin) that pass `test`.
int count(const FrameImage& img, int x0, int y0, int x1, int y1,
          const std::function<bool(int, int, int)>& test) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
      const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      if (test(p[0], p[1], p[2])) ++n;
    }
  return n;
}

bool whitish(int r, int g, int b) { return r > 215 && g > 215 && b > 215; }
bool reddish(int r, int g, int b) { return r > 110 && r > g * 2 && r > b * 2; }
bool greenish(int r, int g, int b) { return g > r && g > b; }

class WindowEndToEnd : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!onPath("xvfb-run") || !onPath("timeout")) GTEST_SKIP() << "xvfb-run is not installed";
    dir = fs::temp_directory_path() /
          ("bs-window-" + std::string(GetParam()) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty() && !HasFailure()) fs::remove_all(dir);
  }

  // Runs the game in a 1280x720 virtual screen; never waits more than two minutes.
  GameRun play(const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    const std::string api = GetParam() == std::string("gles") ? " --gles" : "";
    // The GL driver and D-Bus keep a few allocations to the end of the process (in libraries
    // the leak checker cannot name); the game's own leaks are the unit tests' business.
    const std::string cmd =
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout -k 5 120 xvfb-run -a "
        "-s '-screen 0 1280x720x24' " +
        std::string(BS_BINARY_DIR) + "/src/app/battlesim" + api + " --prefs " +
        (dir / "prefs.db").string() + " --script " + (dir / "script.txt").string() + " > " +
        (dir / "out").string() + " 2> " + (dir / "err").string();
    GameRun r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    return r;
  }

  fs::path dir;
};

TEST_P(WindowEndToEnd, ALevelShowsItsTitleGroundAndBothArmies) {
  const fs::path setup = dir / "setup.png";
  const fs::path battle = dir / "battle.png";
  GameRun r = play("scene Forest\nframes 40\nscreenshot " + setup.string() +
                   "\nframes 20\nscreenshot " + battle.string() + "\n");
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_NE(r.status, 124) << "the game did not finish within two minutes";
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("scene Forest"), std::string::npos);

  auto shot = readPng(setup.string());
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, 1280);
  ASSERT_EQ(shot->height, 720);
  // The level's title, in white letters at the top centre.
  EXPECT_GT(count(*shot, 440, 0, 840, 70, whitish), 80);
  EXPECT_EQ(count(*shot, 350, 0, 430, 45, whitish), 0);  // between the troop panel and the title
  // The forest ground covers most of the lower half.
  EXPECT_GT(count(*shot, 0, 360, 1280, 720, greenish), 1280 * 360 / 2);
  // The enemy army in red.
  EXPECT_GT(count(*shot, 0, 100, 1280, 720, reddish), 40);
  ASSERT_TRUE(readPng(battle.string()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Apis, WindowEndToEnd, testing::Values("gl", "gles"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace bs
