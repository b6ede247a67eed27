// The GL renderer in a window of a virtual X display, in this process: what it draws for scenes
// made here. Without a display the test runs itself again under xvfb-run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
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

class GlDraw : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 160;

  // The red, green and blue of the frame's pixel at a world point.
  static Vec3 colourAt(const FrameImage& image, const Camera& camera, Vec3 at) {
    const Vec3 s = camera.worldToScreenPoint(at);
    const int x = static_cast<int>(s.x), y = image.height - 1 - static_cast<int>(s.y);
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

TEST_F(GlDraw, LitAndUnlitPartsOfOneMeshKeepTheirOwnLook) {
  if (!std::getenv("DISPLAY")) {
    const int status = rerunUnderXvfb();
    if (status == -1) GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_EQ(status, 0) << "the test failed in the virtual display";
    return;
  }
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

}  // namespace
}  // namespace bs
