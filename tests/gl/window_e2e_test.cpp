// The game in a real window under a virtual X display, with desktop GL and with GL ES: a level
// opened, troops placed, the battle started, and screenshots checked for what a player sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "platform/core/math.h"
#include "platform/gl/png_io.h"
#include "platform/storage/prefs.h"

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
bool bluish(int r, int g, int b) { return b > 110 && b > r * 1.6 && b > g * 1.2; }
bool greenish(int r, int g, int b) { return g > r && g > b; }

// How long the game may take; under an emulator (a cross build's tests) it runs much slower.
constexpr int kGameSeconds = sizeof(BS_PROGRAM_LAUNCHER) > 1 ? 1200 : 120;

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

  // Runs the game in a 1280x720 virtual screen, in the test's folder (where screenshots with
  // plain names go); never waits more than `seconds`. An empty scene starts at build index 0.
  GameRun play(const std::string& script, const std::string& scene = "Forest",
               int seconds = kGameSeconds) {
    return launch("xvfb-run -a -s '-screen 0 1280x720x24' ", "", script, scene, seconds);
  }
  // Runs the game without any display (`options` e.g. --offscreen).
  GameRun playWithoutDisplay(const std::string& options, const std::string& script,
                             const std::string& display = "") {
    const std::string env = display.empty() ? "env -u DISPLAY -u WAYLAND_DISPLAY "
                                            : "env -u WAYLAND_DISPLAY DISPLAY=" + display + " ";
    return launch(env, " " + options, script, "Forest");
  }
  GameRun launch(const std::string& launcher, const std::string& options, const std::string& script,
                 const std::string& scene, int seconds = kGameSeconds) {
    std::ofstream(dir / "script.txt") << script;
    const std::string api = GetParam() == std::string("gles") ? " --gles" : "";
    const std::string first = scene.empty() ? "" : " --scene '" + scene + "'";
    // In the sanitized build the leak checker runs at the end too: the game itself leaves out
    // only the system libraries' allocations (cmake/lsan_system_libraries.supp).
    const std::string cmd = "cd '" + dir.string() + "' && timeout -k 5 " + std::to_string(seconds) +
                            " " + launcher + BS_PROGRAM_LAUNCHER + std::string(BS_BINARY_DIR) +
                            "/src/app/battlesim" + api + options + first + " --prefs " +
                            (dir / "prefs.db").string() + " --script " +
                            (dir / "script.txt").string() + " > " + (dir / "out").string() +
                            " 2> " + (dir / "err").string();
    GameRun r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    return r;
  }

  fs::path dir;
};

// Pixels that differ clearly between two images of the same size.
int differing(const FrameImage& a, const FrameImage& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int d = 0;
    for (size_t k = 0; k < 3; ++k) d += std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k]));
    if (d > 24) ++n;
  }
  return n;
}

// Level 0 as a player plays it: two archers and a peasant bought and set down with the mouse,
// then the battle started.
std::string playLevel0(const fs::path& setup, const fs::path& battle) {
  std::string s = "frames 40\nclick Canvas/Left Panel/Troops/1\n";
  for (const char* at : {"23 -1", "23 1"})
    s += std::string("aim ") + at + "\nmouse down left\nframes 1\nmouse up left\nframes 1\n";
  s += "click Canvas/Left Panel/Troops/0\naim 21 -3\nmouse down left\nframes 1\n"
       "mouse up left\nframes 1\naim 18 2\nframes 3\nprint state\n";
  s += "screenshot " + setup.string() + "\n";
  s += "click Canvas/Set-up Buttons/Start\nframes 60\nprint state\n";
  s += "screenshot " + battle.string() + "\n";
  return s;
}

TEST_P(WindowEndToEnd, APlayerSetsUpLevel0AndStartsTheBattleInTheWindow) {
  const fs::path setup = dir / "setup.png";
  const fs::path battle = dir / "battle.png";
  GameRun r = play(playLevel0(setup, battle));
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_NE(r.status, 124) << "the game did not finish within " << kGameSeconds << " s";
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("scene Forest"), std::string::npos);
  EXPECT_NE(r.out.find("\"placed\":3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"battleStarted\":true"), std::string::npos) << r.out;
  // The context is the one asked for.
  const bool es = GetParam() == std::string("gles");
  EXPECT_EQ(r.out.find("log Renderer: OpenGL ES") != std::string::npos, es) << r.out;

  auto shot = readPng(setup.string());
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, 1280);
  ASSERT_EQ(shot->height, 720);
  // The level's title in white letters at the top centre, nothing written beside it.
  EXPECT_GT(count(*shot, 440, 0, 840, 60, whitish), 80);
  EXPECT_EQ(count(*shot, 360, 0, 440, 50, whitish), 0);
  // The troop buttons at the top of the left panel, each with its price written under it.
  auto light = [](int red, int green, int blue) { return red + green + blue > 500; };
  for (int button = 0; button < 3; ++button) {
    SCOPED_TRACE("troop button " + std::to_string(button));
    const int x0 = 62 + 78 * button;
    EXPECT_GT(count(*shot, x0, 60, x0 + 70, 110, light), 400) << "the button";
    EXPECT_GT(count(*shot, x0 + 10, 112, x0 + 60, 130, whitish), 8) << "its price";
  }
  // The forest ground right of the panel.
  EXPECT_GT(count(*shot, 360, 300, 1280, 600, greenish), 900 * 300 / 2);
  // Both armies: the enemy's red and the player's blue on the ground.
  EXPECT_GT(count(*shot, 350, 120, 1280, 620, reddish), 30);
  EXPECT_GT(count(*shot, 350, 120, 1280, 620, bluish), 15);

  auto fight = readPng(battle.string());
  ASSERT_TRUE(fight.has_value());
  // The set-up panel has gone; the battle goes on with both sides on the field.
  EXPECT_GT(count(*fight, 0, 300, 340, 620, greenish), 340 * 320 / 2) << "no more left panel";
  EXPECT_GT(count(*fight, 0, 120, 1280, 620, reddish), 30);
  EXPECT_GT(count(*fight, 0, 120, 1280, 620, bluish), 15);
  // The balance bar under the title shows both colours.
  EXPECT_GT(count(*fight, 430, 62, 850, 80, reddish), 100);
  EXPECT_GT(count(*fight, 430, 62, 850, 80, bluish), 100);
}

// A battle recorded by sim plays again in the window, drawn frame by frame, to the result line
// sim printed: the same hash.
TEST_P(WindowEndToEnd, StoredBattlesPlayAgainInTheWindowToTheirResultLine) {
  if (GetParam() != std::string("gl")) GTEST_SKIP() << "the battle does not depend on the API";
  for (int level : {0, 5, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    char placements[96];
    std::snprintf(placements, sizeof placements, "%s/assets/placements/level-%02d.json",
                  BS_SOURCE_DIR, level);
    const fs::path replay = dir / ("level" + std::to_string(level) + ".bsr");
    const std::string sim = std::string(BS_BINARY_DIR) + "/src/app/battlesim sim --level " +
                            std::to_string(level) + " --placements " + placements +
                            " --frame-ms 50 --record " + replay.string() + " > " +
                            (dir / "sim").string();
    ASSERT_EQ(std::system(sim.c_str()), 0);
    const std::string simOut = slurp(dir / "sim");
    const std::string line = simOut.substr(0, simOut.find('\n'));
    ASSERT_EQ(line.rfind("result WIN level=" + std::to_string(level), 0), 0u) << simOut;

    // A small window and 20 frames a second, so that even the sanitized build draws it briskly.
    GameRun r = launch("xvfb-run -a -s '-screen 0 1280x720x24' ",
                       " --screen 640x360 --replay " + replay.string(),
                       "until result 120\nframes 2\n", "Forest");
    if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
      GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("ended otherwise"), std::string::npos) << r.out;
  }
}

// The line of `text` that begins with `start`, empty when there is none.
std::string lineOf(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) return line;
  return {};
}

// One sandbox battle of 500 archers against 500 swordsmen brushed with the mouse: the code the
// sandbox copies fights it again in sim, and its replay plays again headless and in the window,
// each to the sandbox's own result line.
TEST_P(WindowEndToEnd, ASandboxBattleEndsAlikeFromItsCodeAndItsReplayHeadlessAndInTheWindow) {
  if (GetParam() != std::string("gl")) GTEST_SKIP() << "the battle does not depend on the API";
  const std::string program = std::string(BS_PROGRAM_LAUNCHER) + BS_BINARY_DIR "/src/app/battlesim";
  const fs::path replay = dir / "sandbox.bsr";
  std::ofstream(dir / "sandbox.txt") << "frames 3\n"
                                        "click Canvas/Set-up/Troops/1\n"
                                        "dropdown Canvas/Set-up/Spacing 0\n"
                                        "aim 4 -12\nmouse down left\nframes 1\n"
                                        "aim 23 12\nframes 1\nmouse up left\nframes 1\n"
                                        "click Canvas/Set-up/Side\n"
                                        "click Canvas/Set-up/Troops/2\n"
                                        "aim -23 -12\nmouse down left\nframes 1\n"
                                        "aim -4 12\nframes 1\nmouse up left\nframes 1\n"
                                        "click Canvas/Copy code\nclipboard print\n"
                                        "click Canvas/Set-up/Start\nuntil result 300\n";
  // 20 frames a second, so that even the sanitized build plays it briskly.
  const auto run = [&](const std::string& args) {
    const std::string cmd =
        program + " " + args + " > " + (dir / "out").string() + " 2> " + (dir / "err").string();
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << cmd << "\n" << slurp(dir / "err");
    return slurp(dir / "out");
  };
  const std::string played =
      run("--headless --scene Sandbox --prefs :memory: --frame-ms 50 --record " + replay.string() +
          " --script " + (dir / "sandbox.txt").string());
  ASSERT_NE(played.find("log sandbox battle started: 500 against 500 on Forest"), std::string::npos)
      << played;
  const std::string line = lineOf(played, "result ");
  ASSERT_EQ(line.rfind("result ", 0), 0u) << played;
  EXPECT_EQ(line.find(" arrows=0 "), std::string::npos) << line;
  const std::string code = lineOf(played, "clipboard BS1-").substr(10);
  ASSERT_FALSE(code.empty()) << played;

  EXPECT_EQ(lineOf(run("sim --code " + code + " --frame-ms 50"), "result "), line);
  EXPECT_EQ(lineOf(run("sim --replay " + replay.string()), "result "), line);
  GameRun r =
      launch("xvfb-run -a -s '-screen 0 1280x720x24' ",
             " --screen 640x360 --replay " + replay.string(), "until result 300\nframes 2\n", "");
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(lineOf(r.out, "result "), line) << r.out;
  EXPECT_EQ(r.out.find("ended otherwise"), std::string::npos) << r.out;
}

TEST_P(WindowEndToEnd, GraphicsSettingsChangeThePictureWhileTheGameRuns) {
  std::string script = "frames 30\n";
  const char* steps[][2] = {{"antiAliasing 0", "aa0"},    {"antiAliasing 8", "aa8"},
                            {"shadowDistance 0", "flat"}, {"shadowDistance 40", "shadows"},
                            {"shadowCascades 4", "four"}, {"ambient 1 1 1", "bright"}};
  for (const auto& s : steps)
    script += std::string("graphics ") + s[0] + "\nframes 2\nscreenshot " +
              (dir / (std::string(s[1]) + ".png")).string() + "\n";
  script += "print graphics\n";
  GameRun run = play(script);
  if (run.status != 0 && run.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << run.err;
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\"shadowCascades\":4"), std::string::npos) << run.out;
  // Fresh settings start at the level chosen for this machine: under Xvfb Mesa draws in
  // software, so "Low", without multisampling.
  auto field = [&run](const std::string& key) {
    const size_t at = run.out.find("\"" + key + "\":\"");
    if (at == std::string::npos) return std::string("(none)");
    const size_t from = at + key.size() + 4;
    return run.out.substr(from, run.out.find('"', from) - from);
  };
  EXPECT_NE(run.out.find("\"softwareRenderer\":true"), std::string::npos) << run.out;
  EXPECT_EQ(field("qualityName"), field("defaultQuality")) << run.out;
  EXPECT_EQ(field("qualityName"), "Low") << run.out;
  std::map<std::string, FrameImage> img;
  for (const auto& s : steps) {
    auto p = readPng((dir / (std::string(s[1]) + ".png")).string());
    ASSERT_TRUE(p.has_value()) << s[1];
    img[s[1]] = *p;
  }
  // Smoothed edges: a thin band of pixels changes, not the whole picture.
  const int edges = differing(img["aa0"], img["aa8"]);
  EXPECT_GT(edges, 200);
  EXPECT_LT(edges, 1280 * 720 / 10);
  // Without shadows the ground under the trees and units lightens.
  auto dark = [](int r, int g, int b) { return g > r && g > b && g < 110; };
  EXPECT_GT(count(img["shadows"], 0, 0, 1280, 720, dark),
            count(img["flat"], 0, 0, 1280, 720, dark) + 500);
  EXPECT_GT(differing(img["shadows"], img["four"]), 50) << "cascades sharpen the shadows";
  // A white ambient light brightens everything lit.
  auto mean = [](const FrameImage& f) {
    double sum = 0;
    for (size_t i = f.rgba.size() / 2; i + 3 < f.rgba.size(); i += 4)
      sum += f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2];
    return sum / static_cast<double>(f.rgba.size() / 8);
  };
  EXPECT_GT(mean(img["bright"]), mean(img["four"]) + 40);
}

// The mean colour of a rectangle (top-left origin).
Vec3 meanColor(const FrameImage& img, int x0, int y0, int x1, int y1) {
  Vec3 sum(0);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      sum += Vec3(p[0], p[1], p[2]);
    }
  return sum / static_cast<float>(std::max(1, n));
}

// The full-screen video stand-in of the ad test scene shows one of the framework's placeholder
// pictures: a coloured gradient with a white caption, not the white rectangle of an image whose
// sprite has no pixels.
TEST_P(WindowEndToEnd, AnImageWhoseSpriteHasPixelsShowsThePicture) {
  const fs::path shot = dir / "video.png";
  GameRun r = play(
      "frames 5\nclick Ad test canvas/Controls/Show full video\nframes 40\n"
      "print object VykTestAds\nscreenshot " +
          shot.string() + "\n",
      "Ad test");
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_NE(r.out.find("\"fullVideo\":true"), std::string::npos) << r.out;
  auto img = readPng(shot.string());
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width, 1280);
  // Strong colours in opposite corners, and not the same: the gradient.
  const Vec3 topLeft = meanColor(*img, 40, 40, 240, 140);
  const Vec3 bottomRight = meanColor(*img, 1040, 560, 1240, 660);
  for (const Vec3& c : {topLeft, bottomRight}) {
    EXPECT_GT(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 60)
        << c.r << " " << c.g << " " << c.b;
  }
  const Vec3 d = glm::abs(topLeft - bottomRight);
  EXPECT_GT(d.r + d.g + d.b, 30) << "one flat colour";
  // The caption's white block letters across the middle, on the coloured ground.
  const int letters = count(*img, 160, 260, 1120, 460, whitish);
  EXPECT_GT(letters, 20000);
  EXPECT_LT(letters, 960 * 200 / 2);
}

// Pixels of a rectangle that stand out from the mean of their left and right neighbours: fine
// detail, which a picture stretched from a smaller one (interpolated between its pixels) lacks.
int detail(const FrameImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0 + 1; x + 1 < x1; ++x) {
      const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      int d = 0;
      for (int k = 0; k < 3; ++k) d += std::abs(2 * int(p[k]) - int(p[k - 4]) - int(p[k + 4]));
      if (d > 150) ++n;
    }
  return n;
}

// The GL context dropped and made again, as a phone may do to an app in the background: every
// GPU resource (programs, meshes, textures, shadow maps, frame targets, the font atlas, the
// UI's pictures, the portraits) is rebuilt, and the next frame looks as the one before, both
// with the frame's own multisampled targets and with the scene's smaller one.
TEST_P(WindowEndToEnd, AfterALostGlContextTheFrameLooksAsBefore) {
  std::string script = "frames 40\ngraphics antiAliasing 4\ngraphics shadowCascades 4\n";
  for (const char* scale : {"1", "0.7"}) {
    const std::string at = dir.string() + "/" + scale;
    script += std::string("graphics renderScale ") + scale + "\nframes 3\n";
    script += "screenshot " + at + "-a.png\nframes 1\nscreenshot " + at + "-b.png\n";
    script += "app lose-context\nframes 1\nscreenshot " + at + "-c.png\n";
  }
  GameRun r = play(script);
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("after a lost GL context"), std::string::npos) << r.out;
  for (const char* scale : {"1", "0.7"}) {
    SCOPED_TRACE(std::string("render scale ") + scale);
    const std::string at = dir.string() + "/" + scale;
    auto a = readPng(at + "-a.png"), b = readPng(at + "-b.png"), c = readPng(at + "-c.png");
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(c->width, 1280);
    // What two frames in a row differ by (the idle figures move a little), and no more.
    const int noise = differing(*a, *b);
    EXPECT_LE(differing(*b, *c), noise + 200) << "noise of two frames: " << noise;
    // Still the set-up screen: the title, the portraits on the troop buttons, the forest.
    EXPECT_GT(count(*c, 440, 0, 840, 60, whitish), 80);
    EXPECT_GT(count(*c, 62, 60, 132, 110, [](int red, int, int) { return red > 150; }), 200);
    EXPECT_GT(count(*c, 360, 300, 1280, 600, greenish), 900 * 300 / 2);
  }
}

// The 3D scene drawn at half the screen's resolution and stretched over it, the UI at full
// resolution over that: the scene loses its sharp edges, the texts keep theirs.
TEST_P(WindowEndToEnd, TheSceneIsDrawnAtTheRenderScaleAndTheUiAtFullResolution) {
  std::string script = "frames 40\n";
  for (const char* scale : {"1", "0.5"})
    script += std::string("graphics renderScale ") + scale + "\nframes 2\nscreenshot " +
              (dir / (std::string(scale) + ".png")).string() + "\n";
  script += "print graphics\n";
  GameRun r = play(script);
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"renderScale\":0.5"), std::string::npos) << r.out;
  auto full = readPng((dir / "1.png").string()), half = readPng((dir / "0.5.png").string());
  ASSERT_TRUE(full && half);
  ASSERT_EQ(half->width, 1280);
  ASSERT_EQ(half->height, 720);
  const int sharp = detail(*full, 360, 150, 1280, 600);
  EXPECT_LT(detail(*half, 360, 150, 1280, 600), sharp / 4) << sharp << " at full scale";
  // The same scene, only softer: still the forest with both armies.
  EXPECT_GT(count(*half, 360, 300, 1280, 600, greenish), 900 * 300 / 2);
  EXPECT_GT(count(*half, 350, 120, 1280, 620, reddish), 20);
  // The UI as sharp as at full scale: the title's letters, the prices under the troop buttons.
  for (const auto& [x0, y0, x1, y1] :
       {std::array{440, 0, 840, 60}, std::array{62, 112, 290, 130}}) {
    const int letters = count(*full, x0, y0, x1, y1, whitish);
    EXPECT_GT(letters, 20);
    EXPECT_NEAR(count(*half, x0, y0, x1, y1, whitish), letters, letters / 10 + 2);
    EXPECT_GE(detail(*half, x0, y0, x1, y1), detail(*full, x0, y0, x1, y1) * 8 / 10);
  }
}

TEST_P(WindowEndToEnd, WithoutADisplayTheGameSaysSoUnlessAskedToDrawOffscreen) {
  // No display at all, and one named that does not answer: exit 2 and one line saying what to do.
  for (const char* display : {"", ":987"}) {
    SCOPED_TRACE(display);
    const GameRun none = playWithoutDisplay("", "frames 1\n", display);
    EXPECT_EQ(none.status, 2) << none.out << none.err;
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
    EXPECT_NE(none.err.find("--headless"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("xvfb-run"), std::string::npos) << none.err;
  }
  // --offscreen draws the same picture without a display as the window under Xvfb.
  const std::string script =
      "frames 40\nclick Canvas/Left Panel/Troops/1\naim 23 -1\n"
      "mouse down left\nframes 1\nmouse up left\nframes 10\nscreenshot ";
  const fs::path windowShot = dir / "window.png", offscreenShot = dir / "offscreen.png";
  const GameRun window = play(script + windowShot.string() + "\n");
  if (window.status != 0 && window.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << window.err;
  ASSERT_EQ(window.status, 0) << window.err;
  const GameRun offscreen =
      playWithoutDisplay("--offscreen", script + offscreenShot.string() + "\n");
  ASSERT_EQ(offscreen.status, 0) << offscreen.err;
  const auto a = readPng(windowShot.string()), b = readPng(offscreenShot.string());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(b->width, a->width);
  ASSERT_EQ(b->height, a->height);
  EXPECT_LT(differing(*a, *b), a->width * a->height / 1000);
  // And the picture is the level, not an empty frame.
  EXPECT_GT(count(*b, 0, 0, b->width, b->height, greenish), b->width * b->height / 10);
}

// The pause menu's session (tests/content/scripts/pause_session.txt) as a player sees it: the
// pause panel over the level, the end panel's account, the settings with their values, the
// menu with its quit button; the quit ends the run with the settings in the file.
TEST_P(WindowEndToEnd, APlayerPausesWinsGoesOnAndQuitsInTheWindow) {
  if (GetParam() != std::string("gl")) GTEST_SKIP() << "the session is the same on GL ES";
  GameRun r =
      play(slurp(BS_SOURCE_DIR "/tests/content/scripts/pause_session.txt"), "", 4 * kGameSeconds);
  if (r.status != 0 && r.err.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "the virtual X display cannot start here: " << r.err;
  ASSERT_NE(r.status, 124) << "the game did not finish in time";
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("echo after quit"), std::string::npos) << "the quit did not end the run";
  {
    Prefs stored((dir / "prefs.db").string());
    EXPECT_FLOAT_EQ(stored.getFloat("camMoveSpeed"), 25);
    EXPECT_EQ(stored.getInt("level"), 1);
  }
  std::map<std::string, FrameImage> img;
  for (const char* name : {"pause", "victory", "level1", "settings", "menu"}) {
    auto p = readPng((dir / (std::string(name) + ".png")).string());
    ASSERT_TRUE(p.has_value()) << name;
    ASSERT_EQ(p->width, 1280);
    img[name] = *p;
  }
  auto orange = [](int red, int green, int blue) {
    return red > 180 && green > 120 && green < 200 && blue < 110;
  };
  // Five buttons on the pause panel, none beside it.
  for (int button = 0; button < 5; ++button) {
    SCOPED_TRACE("pause button " + std::to_string(button));
    const int top = 204 + 84 * button;
    EXPECT_GT(count(img["pause"], 490, top, 790, top + 60, orange), 300 * 60 / 2);
  }
  EXPECT_EQ(count(img["pause"], 900, 200, 1280, 600, orange), 0);
  // The end panel's four lines: labels at the left, values at the right.
  EXPECT_GT(count(img["victory"], 420, 290, 520, 430, whitish), 200);
  EXPECT_GT(count(img["victory"], 800, 290, 862, 430, whitish), 40);
  // The camera sliders' values right of the sliders.
  EXPECT_GT(count(img["settings"], 910, 210, 972, 420, whitish), 100);
  // The menu's fifth button: quit.
  EXPECT_GT(count(img["menu"], 490, 575, 790, 635, orange), 300 * 60 / 2);
}

// Thousands of figures far from the camera: each side's army still shows in its colour, each
// far figure is one quad, and a frame makes as many draw calls as with a tenth of them.
TEST_P(WindowEndToEnd, FarFiguresAreOneQuadEachInTheirSidesColoursWithTheSameDrawCalls) {
  struct Frame {
    int drawCalls = -1;
    long triangles = -1;
    std::optional<FrameImage> image;
  };
  auto bench = [&](int units) {
    const fs::path shot = dir / ("bench-" + std::to_string(units) + ".png");
    const std::string api = GetParam() == std::string("gles") ? " --gles" : "";
    const std::string cmd = "timeout -k 5 " + std::to_string(2 * kGameSeconds) +
                            " xvfb-run -a -s '-screen 0 1280x720x24' " + BS_PROGRAM_LAUNCHER +
                            std::string(BS_BINARY_DIR) +
                            "/src/app/battlesim bench --render --frames 2 --passes" + api +
                            " --units " + std::to_string(units) + " --screenshot " + shot.string() +
                            " > " + (dir / "out").string() + " 2> " + (dir / "err").string();
    const int raw = std::system(cmd.c_str());
    Frame f;
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
      ADD_FAILURE() << units << " units: " << slurp(dir / "out") << slurp(dir / "err");
      return f;
    }
    const std::string out = slurp(dir / "out");
    if (const auto at = out.find("draw_calls="); at != std::string::npos)
      f.drawCalls = std::stoi(out.substr(at + 11));
    if (const auto at = out.find(" triangles="); at != std::string::npos)
      f.triangles = std::stol(out.substr(at + 11));
    f.image = readPng(shot.string());
    return f;
  };
  const Frame few = bench(200), many = bench(2000);
  ASSERT_TRUE(few.image && many.image);
  EXPECT_GT(few.drawCalls, 0);
  EXPECT_EQ(many.drawCalls, few.drawCalls);
  // Drawn as their parts, 2000 figures are some 670 000 triangles.
  EXPECT_LT(many.triangles, 60000);
  // The enemy (red) on the left half of the field, the player's side (blue) on the right.
  const FrameImage& img = *many.image;
  const int redLeft = count(img, 0, 230, 640, 600, reddish);
  const int blueRight = count(img, 640, 230, 1280, 600, bluish);
  EXPECT_GT(redLeft, 20000);
  EXPECT_GT(blueRight, 20000);
  EXPECT_LT(count(img, 0, 230, 640, 600, bluish), blueRight / 10);
  EXPECT_LT(count(img, 640, 230, 1280, 600, reddish), redLeft / 10);
}

INSTANTIATE_TEST_SUITE_P(Apis, WindowEndToEnd, testing::Values("gl", "gles"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace bs
