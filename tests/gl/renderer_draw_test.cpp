// The GL renderer in a window of a virtual X display, in this process: what it draws for scenes
// made here. Without a display the test runs itself again under xvfb-run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/impostor.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/window/window.h"

namespace bs {
namespace {

// Runs the current test again in a virtual display; its exit status (0 when it passed).
int rerunUnderXvfb() {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) return -1;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // In a cross build the test program runs through the emulator.
  const std::string cmd = "timeout -k 5 120 xvfb-run -a -s '-screen 0 640x480x24' " +
                          std::string(BS_PROGRAM_LAUNCHER) + "'" + self +
                          "' --gtest_filter=" + test->test_suite_name() + "." + test->name();
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

constexpr int kWidth = 320, kHeight = 160;

class GlDraw : public ::testing::Test {
 protected:
  // The red, green and blue of the frame's pixel at a world point.
  static Vec3 colourAt(const FrameImage& image, const Camera& camera, Vec3 at) {
    const Vec3 s = camera.worldToScreenPoint(at);
    const int x = static_cast<int>(s.x), y = image.height - 1 - static_cast<int>(s.y);
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

// A world with a camera at the origin looking along +Z onto an unlit blue wall 20 m away, no
// light, and what `build` adds.
struct ViewWorld {
  Window window{"draw", kWidth, kHeight};
  GlRenderer renderer{false};
  World world{1};
  Camera* camera = nullptr;

  explicit ViewWorld(const std::function<void(World&)>& build) {
    auto info = std::make_shared<PlatformInfo>();
    info->screenWidth = window.width();
    info->screenHeight = window.height();
    world.provide(info);
    world.addScene("View", [&](World& w) {
      RenderSettings::of(w).ambientLight = Vec4(0, 0, 0, 1);
      GameObject& cam = w.createObject("Main Camera");
      cam.setTag(std::string(Camera::kMainCameraTag));
      camera = &cam.addComponent<Camera>();
      camera->backgroundColor = Vec4(0, 0, 1, 1);
      GameObject& wall = w.createObject("Wall");
      wall.transform().setPosition({0, 0, 20});
      wall.transform().setLocalScale({60, 40, 1});
      wall.addComponent<MeshRenderer>(
          Mesh::find("Cube"), Materials::of(w).add("wall", "Unlit/Color", Vec4(0, 0, 1, 1)));
      build(w);
    });
    world.start();
  }
  FrameImage draw() {
    window.pump();
    renderer.render(world, window.width(), window.height());
    return renderer.readFrame();
  }
};

// Without a display the test runs again under xvfb-run, and this run ends with its outcome.
#define BS_IN_A_DISPLAY()                                             \
  if (!std::getenv("DISPLAY")) {                                      \
    const int status = rerunUnderXvfb();                              \
    if (status == -1) GTEST_SKIP() << "xvfb-run is not installed";    \
    EXPECT_EQ(status, 0) << "the test failed in the virtual display"; \
    return;                                                           \
  }

TEST_F(GlDraw, LitAndUnlitPartsOfOneMeshKeepTheirOwnLook) {
  BS_IN_A_DISPLAY();
  Window window("lit and unlit", kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.error();
  GlRenderer renderer(false);
  ASSERT_TRUE(renderer.ok()) << renderer.error();
  World world(1);
  auto info = std::make_shared<PlatformInfo>();
  info->screenWidth = window.width();
  info->screenHeight = window.height();
  world.provide(info);
  Camera* camera = nullptr;
  // No light and no ambient light: a lit surface is black, an unlit one shows its colour.
  // Cubes of one mesh and one colour, lit and unlit in turn.
  const Vec3 at[] = {{-3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {3, 0, 0}};
  world.addScene("Cubes", [&](World& w) {
    RenderSettings::of(w).ambientLight = Vec4(0, 0, 0, 1);
    GameObject& cam = w.createObject("Main Camera");
    cam.setTag(std::string(Camera::kMainCameraTag));
    cam.transform().setPosition({0, 0, -10});
    camera = &cam.addComponent<Camera>();
    camera->backgroundColor = Vec4(0, 0, 1, 1);
    const MaterialPtr lit = Materials::of(w).add("lit", "Standard", Vec4(1, 0.5f, 0, 1));
    const MaterialPtr unlit = Materials::of(w).add("unlit", "Unlit/Color", Vec4(1, 0.5f, 0, 1));
    for (int i = 0; i < 4; ++i) {
      GameObject& cube = w.createObject("Cube " + std::to_string(i));
      cube.transform().setPosition(at[i]);
      cube.addComponent<MeshRenderer>(Mesh::find("Cube"), i % 2 ? unlit : lit);
    }
  });
  world.start();
  world.frame(1.0 / 60);
  window.pump();
  renderer.render(world, window.width(), window.height());
  const FrameImage image = renderer.readFrame();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(image.width, window.width());
  for (int i = 0; i < 4; ++i) {
    const Vec3 c = colourAt(image, *camera, at[i]);
    if (i % 2) {
      EXPECT_GT(c.r, 230) << "unlit cube " << i << " shows its colour";
      EXPECT_NEAR(c.g, 128, 20) << "unlit cube " << i;
    } else {
      EXPECT_LT(c.r + c.g + c.b, 30) << "lit cube " << i << " is dark without light";
    }
  }
}

// Bars and particles face the camera where they stand: a half-full bar shows its fill on its
// left half and its dark back on the right, a particle is round, brightest at its centre.
TEST_F(GlDraw, BarsAndParticlesFaceTheCameraWhereTheyStand) {
  BS_IN_A_DISPLAY();
  ParticleSystem* dust = nullptr;
  ViewWorld v([&](World& w) {
    GameObject& bar = w.createObject("Healthbar");
    bar.transform().setPosition({0, 0.5f, 3});
    bar.transform().setLocalScale({4, 1, 1});  // 4 m long
    Slider& slider = bar.addComponent<Slider>();
    slider.setMaxValue(10);
    slider.setValue(5);
    GameObject& puff = w.createObject("Puff");
    puff.transform().setPosition({0, -0.6f, 3});
    dust = &puff.addComponent<ParticleSystem>();
    dust->startSpeed = 0;
    dust->startSize = 0.5f;
    dust->startLifetime = 100;
    dust->emissionRate = 60;
    dust->startColor = Vec4(1, 0, 0, 1);
  });
  ASSERT_TRUE(v.window.ok() && v.renderer.ok()) << v.window.error() << v.renderer.error();
  v.world.frame(1.0 / 60);
  ASSERT_EQ(dust->particleCount(), 1u);
  const FrameImage image = v.draw();
  EXPECT_EQ(v.renderer.stats().billboards, 3u);  // the bar's back and fill, the particle
  const Vec3 right = v.camera->gameObject().transform().right();
  const Vec3 up = v.camera->gameObject().transform().up();
  const Vec3 barAt(0, 0.5f, 3), puffAt(0, -0.6f, 3);
  const struct {
    const char* where;
    Vec3 at;
    Vec3 lo, hi;  // the colour's bounds
  } cases[] = {
      // Half of 10 lives left: a yellow fill over the left half.
      {"the bar's filled half", barAt - right * 1.0f, {220, 180, 30}, {255, 225, 70}},
      // The back: 85 % dark grey over the blue background.
      {"the bar's empty half", barAt + right * 1.0f, {5, 5, 40}, {30, 30, 70}},
      {"beyond the bar's end", barAt + right * 2.3f, {0, 0, 250}, {5, 5, 255}},
      {"above the bar", barAt + up * 0.2f, {0, 0, 250}, {5, 5, 255}},
      // A new particle is 0.3 m across each way, at 30 % of its colour.
      {"the particle's centre", puffAt, {60, 0, 160}, {95, 5, 195}},
      {"the particle's corner, outside its disc",
       puffAt + (right + up) * 0.27f,
       {0, 0, 250},
       {5, 5, 255}},
  };
  for (const auto& c : cases) {
    const Vec3 got = colourAt(image, *v.camera, c.at);
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(got[k], c.lo[k]) << c.where << ", channel " << k;
      EXPECT_LE(got[k], c.hi[k]) << c.where << ", channel " << k;
    }
  }
}

// A figure drawn as its picture draws a steady third of its own particles (the dust at its
// feet); near, all of them; an effect of its own is drawn whole at any distance.
TEST_F(GlDraw, AFarFigureDrawsAThirdOfItsOwnParticlesAndEffectsStayWhole) {
  BS_IN_A_DISPLAY();
  constexpr size_t kParticles = 300;
  const struct {
    const char* what;
    float distance;
    bool underFigure;
    size_t least, most;  // billboards drawn
  } cases[] = {
      {"a near figure's dust", 8, true, kParticles, kParticles},
      {"a far figure's dust", 150, true, kParticles / 5, kParticles / 2},
      {"a far effect", 150, false, kParticles, kParticles},
  };
  ViewWorld v([](World&) {});
  ASSERT_TRUE(v.window.ok() && v.renderer.ok()) << v.window.error() << v.renderer.error();
  World& w = v.world;
  const MaterialPtr red = Materials::of(w).add("body", "Standard", Vec4(1, 0, 0, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& figure = w.createObject("Figure");
    figure.transform().setPosition({0, -1, c.distance});
    figure.addComponent<Impostor>().look = "figure";
    w.createObject("Body", &figure).addComponent<MeshRenderer>(Mesh::find("Cube"), red);
    GameObject& dust = w.createObject("Dust", c.underFigure ? &figure : nullptr);
    dust.transform().setPosition({0, -1, c.distance});
    ParticleSystem& ps = dust.addComponent<ParticleSystem>();
    ps.startLifetime = 100;
    ps.emissionRate = 6000;
    ps.spreadAngle = 180;
    ps.maxParticles = kParticles;
    w.frame(1.0 / 20);
    ASSERT_EQ(ps.particleCount(), kParticles);
    v.draw();
    const size_t drawn = v.renderer.stats().billboards;
    EXPECT_GE(drawn, c.least);
    EXPECT_LE(drawn, c.most);
    // The particles move on: the same ones are drawn.
    w.frame(1.0 / 20);
    v.draw();
    EXPECT_EQ(v.renderer.stats().billboards, drawn);
    w.destroy(figure);
    w.destroy(dust);
    w.frame(1.0 / 20);
  }
}

}  // namespace
}  // namespace bs
