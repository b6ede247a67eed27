#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gl/png_io.h"
#include "platform/gl/ui_painter.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

TEST(PngFiles, AFrameImageSurvivesAWriteAndReadExactly) {
  FrameImage img;
  img.width = 3;
  img.height = 2;
  for (int i = 0; i < 6; ++i)
    img.rgba.insert(img.rgba.end(),
                    {static_cast<uint8_t>(40 * i), 7, static_cast<uint8_t>(255 - i), 255});
  const fs::path path = fs::temp_directory_path() / "bs-png-roundtrip.png";
  ASSERT_EQ(writePng(path.string(), img), std::nullopt);
  auto back = readPng(path.string());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, img.rgba);
  fs::remove(path);
}

TEST(PngFiles, NothingToWriteOrNowhereToWriteItIsAnError) {
  EXPECT_NE(writePng("/tmp/bs-empty.png", FrameImage{}), std::nullopt);
  FrameImage one{1, 1, {1, 2, 3, 255}};
  auto err = writePng("/no/such/folder/shot.png", one);
  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->find("/no/such/folder/shot.png"), std::string::npos);
  EXPECT_FALSE(readPng("/no/such/folder/shot.png").has_value());
}

TEST(UiFont, TheSettingWinsElseTheInstalledCjkFont) {
  ::setenv("BATTLESIM_FONT", "/somewhere/else.ttf", 1);
  EXPECT_EQ(findUiFont(), "/somewhere/else.ttf");
  ::unsetenv("BATTLESIM_FONT");
  const std::string found = findUiFont();
  if (fs::exists("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")) {
    EXPECT_EQ(found, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  }
}

}  // namespace
}  // namespace bs
