#include <gtest/gtest.h>
#include <unistd.h>
#include <imgui.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
  const fs::path path =
      fs::temp_directory_path() / ("bs-png-roundtrip-" + std::to_string(getpid()) + ".png");
  ASSERT_EQ(writePng(path.string(), img), std::nullopt);
  auto back = readPng(path.string());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, img.rgba);
  fs::remove(path);
}

TEST(PngFiles, NothingToWriteOrNowhereToWriteItIsAnError) {
  const fs::path empty =
      fs::temp_directory_path() / ("bs-empty-" + std::to_string(getpid()) + ".png");
  EXPECT_NE(writePng(empty.string(), FrameImage{}), std::nullopt);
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

namespace bs {
namespace {

// The UI font's atlas with the glyphs below (the built-in font when no CJK font is installed:
// its stand-in glyph has one width for every CJK character, which is all the wrapping needs).
class TextWrap : public testing::Test {
 protected:
  void SetUp() override {
    ImFontGlyphRangesBuilder glyphs;
    glyphs.AddRanges(atlas.GetGlyphRangesDefault());
    glyphs.AddText("一二三四五六七八、。「」");
    glyphs.BuildRanges(&ranges);
    const std::string path = findUiFont();
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec))
      font = atlas.AddFontFromFileTTF(path.c_str(), 20.0f, nullptr, ranges.Data);
    if (!font) font = atlas.AddFontDefault();
    ASSERT_TRUE(atlas.Build());
  }
  std::vector<std::string> wrap(const std::string& text, float width) {
    std::vector<std::string> out;
    for (const TextLine& l : wrapText(*font, 20.0f, text, width)) out.emplace_back(l.begin, l.end);
    return out;
  }
  float widthOf(const char* s) { return font->CalcTextSizeA(20.0f, FLT_MAX, 0, s).x; }

  ImFontAtlas atlas;
  ImVector<ImWchar> ranges;
  ImFont* font = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(TextWrap, WordsBreakAtSpacesAndLinesAtNewlines) {
  EXPECT_EQ(wrap("hello world", widthOf("hello wo")), (Lines{"hello", "world"}));
  EXPECT_EQ(wrap("ab\n\ncd", 1000), (Lines{"ab", "", "cd"}));
  EXPECT_EQ(wrap("", 1000), (Lines{""}));
  EXPECT_EQ(wrap("abcdefgh", widthOf("abcd") + 1), (Lines{"abcd", "efgh"})) << "a long word";
}

// A run of CJK text has no spaces: it breaks between any two characters, so a short prefix
// such as "3. " keeps the text after it on its line.
TEST_F(TextWrap, CjkTextBreaksBetweenCharacters) {
  EXPECT_EQ(wrap("3. 一二三四五六", widthOf("3. 一二三") + 1), (Lines{"3. 一二三", "四五六"}));
  EXPECT_EQ(wrap("ab 一二三四", widthOf("ab 一二") + 1), (Lines{"ab 一二", "三四"}));
  EXPECT_EQ(wrap("一二「三四", widthOf("一二「") + 1), (Lines{"一二", "「三四"}))
      << "an opening mark goes with what it opens";
}

TEST_F(TextWrap, ClosingMarksHangAtTheEndOfALineInsteadOfStartingTheNext) {
  // Four characters fit a line; the mark after the fourth stays with it.
  const float four = widthOf("一二三四") + 1;
  const struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"一二三四五六", {"一二三四", "五六"}},
      {"一二三四。五六", {"一二三四。", "五六"}},
      {"一二三四」。五六", {"一二三四」。", "五六"}},
      {"一二三四、五六七八。", {"一二三四、", "五六七八。"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap(c.text, four), c.lines) << c.text;
}

}  // namespace
}  // namespace bs
