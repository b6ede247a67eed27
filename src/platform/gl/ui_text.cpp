// The UI's texts: the font file, and breaking texts into lines.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "platform/gl/ui_painter.h"

namespace bs {

namespace {

// Marks that belong to the text before them (CJK full stops, commas, closing brackets).
bool closingPunctuation(unsigned int c) {
  static constexpr unsigned int kMarks[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B,
                                            0xFF1F, 0xFF01, 0xFF09, 0x3009, 0x300B, 0x300D,
                                            0x300F, 0x3011, 0x201D, 0x2019, 0x2026};
  return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// Marks that belong to the text after them (opening brackets and quotes).
bool openingPunctuation(unsigned int c) {
  static constexpr unsigned int kMarks[] = {0xFF08, 0x3008, 0x300A, 0x300C,
                                            0x300E, 0x3010, 0x201C, 0x2018};
  return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// CJK characters and marks: a line may end before or after any of them.
bool cjk(unsigned int c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

std::vector<TextLine> wrapText(const ImFont& font, float px, const std::string& text, float width) {
  const float scale = px / font.FontSize;
  std::vector<TextLine> lines;
  auto decode = [](const char* q, const char* end, unsigned int& c) {
    const int n = ImTextCharFromUtf8(&c, q, end);
    if (n > 0) return n;
    c = '?';
    return 1;
  };
  auto advance = [&](unsigned int c) {
    return (c <= 0xFFFF ? font.GetCharAdvance(static_cast<ImWchar>(c)) : font.FallbackAdvanceX) *
           scale;
  };
  const char* s = text.c_str();
  const char* end = s + text.size();
  while (true) {
    const char* nl = std::find(s, end, '\n');
    const char* start = s;
    if (start == nl) lines.push_back({start, start});
    while (start < nl) {
      // Greedy: take characters while they fit; on overflow end the line at the last place a
      // line may end (a space, either side of a CJK character), or mid-word when there is none.
      const char* breakAt = nullptr;
      const char* q = start;
      unsigned int prev = 0;
      float x = 0;
      while (q < nl) {
        unsigned int c = 0;
        const int n = decode(q, nl, c);
        if (q > start && c != ' ' && !closingPunctuation(c) && !openingPunctuation(prev) &&
            (prev == ' ' || cjk(c) || cjk(prev)))
          breakAt = q;
        x += advance(c);
        // Spaces and closing marks may stick out past the edge.
        if (x > width && q > start && c != ' ' && !closingPunctuation(c)) break;
        prev = c;
        q += n;
      }
      const char* lineEnd = q >= nl ? nl : (breakAt ? breakAt : q);
      const char* e = lineEnd;
      while (e > start && e[-1] == ' ') --e;
      lines.push_back({start, e});
      start = lineEnd;
      while (start < nl && *start == ' ') ++start;
    }
    if (nl == end) break;
    s = nl + 1;
  }
  return lines;
}

std::string findUiFont() {
  if (const char* env = std::getenv("BATTLESIM_FONT"); env && *env) return env;
  for (const char* path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                           "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                           "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                           "/system/fonts/NotoSansCJK-Regular.ttc"}) {  // Android's own
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
  }
  return {};
}

}  // namespace bs
