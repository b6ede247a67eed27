/*
 * Draws the world's overlay canvases by turning their objects into ImGui draw lists and sending
 * those to GL with a program of its own. A frame first gathers the characters that the texts need
 * and rebakes the font atlas if some are new, because the lists store atlas coordinates. It then
 * walks the canvases in sorting order, adds the open dropdown lists on top, and uploads and draws
 * the lists one by one. Textures are made on first use and kept between frames. After a lost GL
 * context the names are forgotten, and the next draw makes the objects again.
 */
#include "platform/gl/ui_painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/gl/gl_program.h"
#include "platform/input/input.h"
#include "platform/render/mesh.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

// Glyphs are baked at this size and scaled for other sizes.
constexpr float kBakeSize = 40.0f;
// A list starts afresh before 16-bit indices run out.
constexpr int kListVertexLimit = 60000;

// The clamp matters because hover tints go above one: 1.0 * 1.08 would otherwise overflow its byte
// into the next channel. A value of 0.5 becomes 128.
ImU32 toColor(Vec4 c) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Decodes UTF-8 code points (invalid bytes become U+FFFD).
template <class Fn>
void forEachCodePoint(const std::string& s, Fn fn) {
  const char* p = s.c_str();
  const char* end = p + s.size();
  while (p < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, end);
    // Without an advance the loop would never end.
    if (n <= 0) break;
    p += n;
    fn(c);
  }
}

// The picture's pixels with the colour of the nearest covered pixels (a few steps out) under
// the fully clear ones, so that filtering at its edges blends towards its own colour, not black.
std::vector<uint8_t> bleedIntoClear(const SpriteImage& img) {
  // Copies exactly width * height pixels, so the caller has to make sure that rgba holds at least
  // that many.
  std::vector<uint8_t> out(
      img.rgba.begin(), img.rgba.begin() + static_cast<std::ptrdiff_t>(img.width) * img.height * 4);
  const int w = img.width, h = img.height;
  std::vector<uint8_t> known(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < known.size(); ++i) known[i] = out[i * 4 + 3] > 0;
  // Newly coloured pixels go into next, not known, so a pass reads just what was known when it
  // began. With a single array, colour would run along the scan direction in one pass.
  std::vector<uint8_t> next = known;
  // Each pass carries colour one pixel further, so four passes reach four steps sideways, up or
  // down.
  for (int pass = 0; pass < 4; ++pass) {
    bool changed = false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (known[i]) continue;
        int sum[3] = {0, 0, 0}, n = 0;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
          const size_t j = static_cast<size_t>(ny[k]) * w + nx[k];
          if (!known[j]) continue;
          for (int c = 0; c < 3; ++c) sum[c] += out[j * 4 + c];
          ++n;
        }
        if (n == 0) continue;
        // The mean of the known neighbours: reds of 200 and 100 give 150. Alpha stays 0, so the
        // pixel itself remains invisible.
        for (int c = 0; c < 3; ++c) out[i * 4 + c] = static_cast<uint8_t>(sum[c] / n);
        next[i] = 1;
        changed = true;
      }
    known = next;
    if (!changed) break;
  }
  return out;
}

// Light marks on dark controls, dark marks on light ones.
Vec4 markColorOn(Vec4 background, float alpha) {
  // The weights add up to 1 and follow the eye's response: pure green scores 0.59 and gets dark
  // marks, pure red scores 0.30 and gets light ones.
  const float luma = 0.30f * background.r + 0.59f * background.g + 0.11f * background.b;
  return luma > 0.55f ? Vec4(0.15f, 0.15f, 0.18f, alpha) : Vec4(0.92f, 0.93f, 0.95f, alpha);
}

}  // namespace

// Holds the GL objects, the ImGui context and the state of the frame being built. The drawing
// helpers use ImGui's current context and the fields that render sets, so they are to be called
// from within render.
struct UiPainter::Impl {
  bool gles;
  bool ok = false;
  std::string error;
  ImGuiContext* context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ebo = 0, fontTex = 0;
  std::string fontPath;
  // Once set it stays set, so later atlas rebuilds go straight to the built-in font.
  bool fontMissing = false;
  bool warned = false;
  // The set only grows, so a character costs at most one atlas rebuild.
  std::unordered_set<unsigned int> glyphs;  // code points in the atlas
  bool atlasDirty = true;
  // A pool kept between frames: the first `used` lists belong to the current frame, and dl is the
  // one being filled.
  std::vector<std::unique_ptr<ImDrawList>> lists;
  size_t used = 0;
  ImDrawList* dl = nullptr;
  struct SpriteTex {
    // Holding the image keeps its address from being reused, so comparing pointers is enough to
    // notice a new one.
    std::shared_ptr<const TextureImage> image;
    GLuint id = 0;
  };
  std::unordered_map<std::string, SpriteTex> sprites;
  // Textures of the world's Sprites pixels, one per image: uploaded on first use, dropped when
  // the image is gone (the weak pointer tells a new image at a reused address from the old).
  struct PictureTex {
    std::weak_ptr<const SpriteImage> image;
    GLuint id = 0;
  };
  std::unordered_map<const SpriteImage*, PictureTex> pictures;
  // Set anew by each render; while it is null, pictureTexture finds nothing.
  const Sprites* worldSprites = nullptr;
  GLint maxTextureSize = 2048;
  // Lies outside the screen until an Input system reports a position, so nothing looks hovered.
  Vec2 pointer{-1};
  // The height of the frame being drawn, which top needs to flip y.
  int height = 0;

  bool gpuLost = false;  // the context went: the GL objects are made again at the next draw

  explicit Impl(bool es) : gles(es) {}

  // Runs once. GL comes first, so a shader failure returns before an ImGui context exists, with
  // the reason in error.
  bool build() {
    if (!buildGpu()) return false;
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    fontPath = findUiFont();
    std::error_code ec;
    if (fontPath.empty() || !std::filesystem::exists(fontPath, ec)) {
      engineLog().warning("UI font " + (fontPath.empty() ? std::string("(none found)") : fontPath) +
                          " is missing: texts use the built-in font, without Chinese glyphs");
      fontMissing = true;
    }
    // Printable ASCII is baked from the start, so plain Latin texts do not cause a rebuild at
    // their first showing.
    for (unsigned int c = 0x20; c < 0x7F; ++c) glyphs.insert(c);
    return rebuildAtlas();
  }

  // The program, the buffers and the font texture's name.
  bool buildGpu() {
    // Serves both the first build and the one after a lost context, so it must not rely on any
    // earlier GL name.
    program = gl::buildProgram(gles, gl::uiProgramSource(), error);
    if (!program) return false;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    // The vertex array records the attribute layout and the index buffer binding, which is why it
    // is bound before both are set up.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE turns the colour bytes into 0..1 for the shader, so 255 arrives as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    // Unbinding keeps later index buffer bindings elsewhere from changing this vertex array.
    glBindVertexArray(0);
    glGenTextures(1, &fontTex);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    return true;
  }

  // Forgets every GL object without deleting it; sprites and pictures are uploaded again as
  // they are drawn, the font atlas from the pixels ImGui keeps.
  void forgetGpu() {
    // The names died with their context. Deleting them in a new one could hit unrelated objects
    // that were given the same numbers.
    program = vao = vbo = ebo = fontTex = 0;
    sprites.clear();
    pictures.clear();
    gpuLost = true;
  }

  // The flag is cleared before the attempt, so a failure is not tried again at each draw. The
  // glyphs need no new baking; uploadAtlas sends ImGui's pixels to the new texture and registers
  // its name.
  bool rebuildGpu() {
    gpuLost = false;
    if (!buildGpu()) return false;
    ImGui::SetCurrentContext(context);
    uploadAtlas();
    return true;
  }

  // Needs the GL context that owns the names to be current. GL ignores a zero name, so this also
  // works after a failed build or after forgetGpu.
  ~Impl() {
    if (context) ImGui::DestroyContext(context);
    for (auto& [k, s] : sprites) glDeleteTextures(1, &s.id);
    for (auto& [k, p] : pictures) glDeleteTextures(1, &p.id);
    glDeleteTextures(1, &fontTex);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
  }

  // Bakes the whole glyph set again, which moves glyphs within the atlas. Coordinates stored in
  // draw lists become stale, so it has to run before a frame's lists are filled.
  bool rebuildAtlas() {
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    std::vector<unsigned int> sorted(glyphs.begin(), glyphs.end());
    std::sort(sorted.begin(), sorted.end());
    ImFontGlyphRangesBuilder builder;
    for (unsigned int c : sorted)
      if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
    // ImGui keeps a pointer to these ranges instead of copying them, so they have to live until
    // Build has run.
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    ImFont* font = nullptr;
    if (!fontMissing) {
      ImFontConfig cfg;
      cfg.OversampleH = 2;
      cfg.OversampleV = 1;
      cfg.FontNo = 0;
      font = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kBakeSize, &cfg, ranges.Data);
      if (!font) {
        if (!warned)
          engineLog().warning("UI font " + fontPath +
                              " cannot be read: texts use the built-in font");
        warned = true;
        // Takes the fallback below now and at later rebuilds.
        fontMissing = true;
      }
    }
    if (!font) {
      ImFontConfig cfg;
      cfg.SizePixels = 13.0f;
      io.Fonts->AddFontDefault(&cfg);
    }
    // On failure atlasDirty stays true, so the next render tries again before drawing anything.
    if (!io.Fonts->Build()) {
      error = "font atlas cannot be built";
      return false;
    }
    uploadAtlas();
    atlasDirty = false;
    return true;
  }

  // The atlas's pixels into the font texture.
  void uploadAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glBindTexture(GL_TEXTURE_2D, fontTex);
    // There are no mipmaps here, and GL's default minifying filter would need them for the texture
    // to be usable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // ImGui carries the GL name as an opaque pointer, and render casts it back when binding.
    // list() copies this id into each list it opens, so it must be set by then.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(fontTex)));
  }

  // insert reports true for a new character alone, so texts already covered leave the atlas as it
  // is. Control characters and code points above 0xFFFF are passed over, as rebuildAtlas bakes
  // none of them.
  void needGlyphs(const std::string& text) {
    forEachCodePoint(text, [this](unsigned int c) {
      if (c >= 0x20 && c <= 0xFFFF && glyphs.insert(c).second) atlasDirty = true;
    });
  }

  // Looks the name up among the registered textures. A null result is no error: drawImage then
  // tries pictureTexture and last a plain panel.
  ImTextureID spriteTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto image = TextureImage::find(name);
    if (!image || image->rgba.size() < static_cast<size_t>(image->width * image->height * 4))
      return nullptr;
    auto it = sprites.find(name);
    if (it == sprites.end()) {
      // The new entry has no image yet, so the comparison below also triggers the first upload.
      SpriteTex t;
      glGenTextures(1, &t.id);
      it = sprites.emplace(name, t).first;
    }
    // A sprite drawn again (the map) comes as a new image under the same name.
    if (it->second.image != image) {
      it->second.image = image;
      upload(it->second.id, image->width, image->height, image->rgba.data());
    }
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(it->second.id));
  }

  // Replaces the whole content, so the size may differ from the last one. Mipmaps keep shrunken
  // icons smooth, and clamping keeps the opposite edge from bleeding in.
  static void upload(GLuint id, int w, int h, const uint8_t* rgba) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // The texture of a Sprites picture (rows from the top), or nullptr when the sprite has no
  // usable pixels.
  ImTextureID pictureTexture(const std::string& name) {
    if (name.empty() || !worldSprites) return nullptr;
    // This shared pointer keeps the pixels alive until the upload is done.
    auto image = worldSprites->sharedImage(name);
    if (!image || image->width <= 0 || image->height <= 0 || image->width > maxTextureSize ||
        image->height > maxTextureSize ||
        image->rgba.size() < static_cast<size_t>(image->width) * image->height * 4)
      return nullptr;
    auto it = pictures.find(image.get());
    // A dead image locks to null and so differs from the one just found at the same address; its
    // texture must go before a new one takes the key.
    if (it != pictures.end() && it->second.image.lock() != image) {
      glDeleteTextures(1, &it->second.id);
      pictures.erase(it);
      it = pictures.end();
    }
    if (it == pictures.end()) {
      PictureTex t{image, 0};
      glGenTextures(1, &t.id);
      // Runs once per image, at upload, so its cost does not recur each frame.
      const std::vector<uint8_t> rgba = bleedIntoClear(*image);
      upload(t.id, image->width, image->height, rgba.data());
      it = pictures.emplace(image.get(), t).first;
    }
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(it->second.id));
  }

  // Drops the textures of pictures that no world holds any more.
  void dropGonePictures() {
    // erase returns the next iterator, so the loop advances by itself only when it keeps an entry.
    for (auto it = pictures.begin(); it != pictures.end();)
      if (it->second.image.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = pictures.erase(it);
      } else {
        ++it;
      }
  }

  // Gives the list to draw into. The limit is checked here and not within an element, so with
  // 16-bit indices the last element in a list has room for 5536 vertices, or 1384 glyphs at four
  // each. Ask again for each element instead of keeping the pointer.
  ImDrawList* list() {
    if (dl && dl->VtxBuffer.Size < kListVertexLimit) return dl;
    if (used == lists.size())
      lists.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
    dl = lists[used++].get();
    // The reset empties the clip and texture stacks too, so both need a first entry before
    // anything is drawn.
    dl->_ResetForNewFrame();
    dl->PushClipRectFullScreen();
    dl->PushTextureID(ImGui::GetIO().Fonts->TexID);
    return dl;
  }

  // Screen pixels (origin bottom-left) to ImGui's (origin top-left).
  ImVec2 top(Vec2 p) const { return ImVec2(p.x, static_cast<float>(height) - p.y); }
  // The flip swaps the edges: at height 600, a rectangle with y from 100 to 150 becomes a.y = 450
  // and b.y = 500.
  void box(const Rect& r, ImVec2& a, ImVec2& b) const {
    a = top(Vec2(r.min.x, r.max.y));
    b = top(Vec2(r.max.x, r.min.y));
  }

  // The colour comes as a parameter, so the same code draws shadow copies and tinted controls.
  void drawImage(const Image& img, const Rect& r, Vec4 color, bool button) {
    if (r.width() <= 0 || r.height() <= 0) return;
    ImDrawList* d = list();
    const float fill = img.fillAmount();
    if (fill <= 0) return;
    // Fill cuts the image instead of squeezing it: at 0.25, a 200-pixel image shows its left 50
    // pixels, with texture coordinates ending at 0.25.
    Rect shown = r;
    shown.max.x = r.min.x + r.width() * fill;
    ImVec2 a, b;
    box(shown, a, b);
    // Registry textures have their rows bottom to top, Sprites pictures top to bottom.
    if (ImTextureID tex = spriteTexture(img.sprite)) {
      d->AddImage(tex, a, b, ImVec2(0, 1), ImVec2(fill, 0), toColor(color));
      return;
    }
    if (ImTextureID tex = pictureTexture(img.sprite)) {
      d->AddImage(tex, a, b, ImVec2(0, 0), ImVec2(fill, 1), toColor(color));
      return;
    }
    // No picture for the sprite: a rounded panel; buttons get a lighter upper half.
    const bool rounded = !img.sprite.empty() || button;
    // A quarter of the shorter side, at most 8 pixels: a 100 by 20 panel gets 5. It is taken from
    // the full rectangle, so it does not change as the fill shrinks.
    const float radius = rounded ? std::min(8.0f, 0.25f * std::min(r.width(), r.height())) : 0.0f;
    d->AddRectFilled(a, b, toColor(color), radius);
    if (rounded && color.a > 0.05f) {
      const ImVec2 mid(b.x, a.y + (b.y - a.y) * 0.45f);
      // Sheen and rim scale with the panel's alpha, so they fade along with it.
      d->AddRectFilled(a, mid, toColor(Vec4(1, 1, 1, 0.10f * color.a)), radius,
                       ImDrawFlags_RoundCornersTop);
      d->AddRect(a, b, toColor(Vec4(0, 0, 0, 0.35f * color.a)), radius, 0, 1.0f);
    }
  }

  // Wraps the text to the rectangle's width and places the lines by its alignment. Lines that do
  // not fit in height run over the edge, as the lists clip to the full screen.
  void drawText(const Text& t, const Rect& r, float pixelScale, Vec4 color, Vec2 offset = Vec2(0)) {
    if (t.text.empty() || color.a <= 0) return;
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    // The floors here and below keep tiny scales, widths and spacings from giving zero-sized text
    // or lines on top of each other.
    const float px = std::max(1.0f, static_cast<float>(t.fontSize) * pixelScale);
    const float width = std::max(1.0f, r.width());
    const std::vector<TextLine> lines = wrapText(*font, px, t.text, width);
    const float lineH = px * std::max(0.1f, t.lineSpacing);
    const float total = lineH * static_cast<float>(lines.size());
    const int a = static_cast<int>(t.alignment);
    // Reads the alignment as a three by three grid in row order: value 5 gives column 2 and row 1,
    // right-aligned in the middle. Reordering the enum would break this.
    const int col = a % 3, row = a / 3;
    ImVec2 tl, br;
    box(r, tl, br);
    // For middle rows the excess spreads both ways: 60 pixels of text in a 40-pixel box start 10
    // above it.
    float y = row == 0 ? tl.y : row == 1 ? (tl.y + br.y - total) * 0.5f : br.y - total;
    ImDrawList* d = list();
    const ImU32 c = toColor(color);
    for (const TextLine& l : lines) {
      const float w = font->CalcTextSizeA(px, FLT_MAX, 0, l.begin, l.end).x;
      const float x = col == 0 ? tl.x : col == 1 ? (tl.x + br.x - w) * 0.5f : br.x - w;
      // Whole pixels keep glyphs sharp. The offset's y is subtracted because it points up, while
      // ImGui's y grows downwards.
      d->AddText(font, px, ImVec2(std::round(x + offset.x), std::round(y - offset.y)), c, l.begin,
                 l.end);
      y += lineH;
    }
  }

  void drawSlider(const Slider& s, const Rect& r, float pixelScale) {
    ImDrawList* d = list();
    ImVec2 a, b;
    box(r, a, b);
    const float cy = (a.y + b.y) * 0.5f;
    const float th = std::max(4.0f, 8.0f * pixelScale);
    const float t = std::clamp(s.normalizedValue(), 0.0f, 1.0f);
    // The end of the filled part and the centre of the knob: from 100 to 300, a value of 0.25
    // gives 150.
    const float fx = a.x + (b.x - a.x) * t;
    const float alpha = s.isInteractable() ? 1.0f : 0.5f;
    // A mid-grey track with a dark rim shows on dark panels and over the field alike.
    d->AddRectFilled(ImVec2(a.x, cy - th / 2), ImVec2(b.x, cy + th / 2),
                     toColor(Vec4(0.50f, 0.52f, 0.58f, 0.70f * alpha)), th / 2);
    d->AddRect(ImVec2(a.x, cy - th / 2), ImVec2(b.x, cy + th / 2),
               toColor(Vec4(0, 0, 0, 0.35f * alpha)), th / 2, 0, 1.0f);
    d->AddRectFilled(ImVec2(a.x, cy - th / 2), ImVec2(fx, cy + th / 2),
                     toColor(Vec4(0.95f, 0.70f, 0.20f, alpha)), th / 2);
    // Half the control's height, with that height capped at 26 scaled pixels, and at least 7: at
    // scale 1 a height of 40 gives 13, and a height of 10 gives 7.
    const float knob = std::max(7.0f, std::min(b.y - a.y, 26.0f * pixelScale) * 0.5f);
    d->AddCircleFilled(ImVec2(fx, cy), knob, toColor(Vec4(0.97f, 0.97f, 0.95f, alpha)), 20);
    d->AddCircle(ImVec2(fx, cy), knob, toColor(Vec4(0, 0, 0, 0.4f * alpha)), 20, 1.5f);
  }

  void drawDropdownArrow(const Rect& r, float pixelScale, Vec4 color) {
    ImDrawList* d = list();
    ImVec2 a, b;
    box(r, a, b);
    const float s = std::max(4.0f, 7.0f * pixelScale);
    // Measured in arrow sizes from the right edge: at scale 1 the centre lies 15.4 pixels in and
    // leaves 8.4 free beside the arrow.
    const ImVec2 c(b.x - 2.2f * s, (a.y + b.y) * 0.5f);
    d->AddTriangleFilled(ImVec2(c.x - s, c.y - s * 0.5f), ImVec2(c.x + s, c.y - s * 0.5f),
                         ImVec2(c.x, c.y + s * 0.6f), toColor(color));
  }

  // Noted during the object walk and drawn after it. The pointer is meant for the same render, and
  // the vector is cleared before the next walk.
  struct OpenList {
    const Dropdown* dropdown;
    float pixelScale;
  };
  std::vector<OpenList> openLists;

  void drawOpenList(const Dropdown& dd, float pixelScale) {
    ImDrawList* d = list();
    const int n = static_cast<int>(dd.options.size());
    if (n == 0) return;
    Rect all = dd.optionRect(0);
    // Options run downwards from the first, so the first gives the top right corner and the last
    // the bottom left.
    all.min = glm::min(all.min, dd.optionRect(n - 1).min);
    ImVec2 a, b;
    box(all, a, b);
    d->AddRectFilled(ImVec2(a.x + 3, a.y + 4), ImVec2(b.x + 3, b.y + 4),
                     toColor(Vec4(0, 0, 0, 0.35f)), 6);
    d->AddRectFilled(a, b, toColor(Vec4(0.97f, 0.97f, 0.96f, 1)), 6);
    for (int i = 0; i < n; ++i) {
      const Rect row = dd.optionRect(i);
      ImVec2 ra, rb;
      box(row, ra, rb);
      const bool hover = row.contains(pointer);
      if (i == dd.value() || hover)
        d->AddRectFilled(
            ra, rb,
            toColor(hover ? Vec4(0.30f, 0.55f, 0.95f, 0.35f) : Vec4(0.30f, 0.55f, 0.95f, 0.18f)),
            4);
      // A temporary Text lets the rows share drawText's wrapping and alignment.
      Text label;
      label.text = dd.options[static_cast<size_t>(i)].text;
      // The base size for rows up to 30 scaled pixels high. Taller rows raise the scale passed
      // below: at pixelScale 1, a 45-pixel row gives 24-pixel text.
      label.fontSize = 16;
      label.alignment = TextAnchor::MiddleLeft;
      Rect inner = row;
      inner.min.x += 10 * pixelScale;
      drawText(label, inner, pixelScale * std::max(1.0f, row.height() / pixelScale / 30.0f),
               Vec4(0.1f, 0.1f, 0.12f, 1));
    }
    d->AddRect(a, b, toColor(Vec4(0, 0, 0, 0.3f)), 6, 0, 1.0f);
  }

  // Visits texts before anything is drawn, so that one rebuild covers the whole frame. Any new
  // kind of text that drawObject shows must be added here too, or its characters may be absent
  // from the atlas. Option texts count only while their dropdown is open.
  void collectGlyphs(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (const Text* t = o.getComponent<Text>(); t && t->enabled()) needGlyphs(t->text);
    if (const Dropdown* dd = o.getComponent<Dropdown>(); dd && dd->expanded())
      for (const auto& opt : dd->options) needGlyphs(opt.text);
    for (GameObject* c : o.children()) collectGlyphs(*c);
  }

  // Paints an object before its children, so children and later siblings lie on top. An object
  // without a RectTransform draws nothing itself, but its children are still visited.
  void drawObject(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    const RectTransform* rt = o.getComponent<RectTransform>();
    // An element scaled to nothing (a hidden end-panel button) draws nothing, not 1-pixel text.
    if (rt && rt->pixelScale().x > 0 && rt->pixelScale().y > 0) {
      const Rect r = rt->screenRect();
      const float pixelScale = rt->pixelScale().y;
      const Button* button = o.getComponent<Button>();
      const Selectable* sel =
          button ? static_cast<const Selectable*>(button) : o.getComponent<Dropdown>();
      // Controls tint their own graphic: dimmed when not interactable, lit under the pointer.
      Vec4 tint(1);
      if (sel && !sel->isInteractable())
        tint = Vec4(0.78f, 0.78f, 0.78f, 0.6f);
      else if (sel && r.contains(pointer))
        tint = Vec4(1.08f, 1.08f, 1.08f, 1);
      const Image* img = o.getComponent<Image>();
      const Text* text = o.getComponent<Text>();
      // With both an image and a text on one object, the image decides whether either is drawn,
      // and its alpha is the one that shadows use.
      const Graphic* g = img ? static_cast<const Graphic*>(img) : text;
      if (g && g->enabled()) {
        for (const Shadow* sh : o.getComponents<Shadow>()) {
          if (!sh->enabled()) continue;
          Vec4 c = sh->effectColor;
          // An effect alpha of 0.5 on a graphic at 0.5 gives 0.25, so shadows fade with what casts
          // them.
          if (sh->useGraphicAlpha) c.a *= g->color.a;
          const Vec2 dist = sh->effectDistance * pixelScale;
          std::vector<Vec2> offsets{dist};
          // An outline is four copies at the diagonal offsets, where a plain shadow is one. They
          // are drawn before the graphic, so it covers their middle.
          if (dynamic_cast<const Outline*>(sh))
            offsets = {dist, Vec2(-dist.x, dist.y), Vec2(dist.x, -dist.y), -dist};
          for (Vec2 off : offsets) {
            // An image moves with its rectangle; text keeps its rectangle and takes the offset, so
            // its line breaks match the main text.
            if (img) drawImage(*img, Rect{r.min + off, r.max + off}, c, button != nullptr);
            if (text) drawText(*text, r, pixelScale, c, off);
          }
        }
        if (img) drawImage(*img, r, img->color * tint, button != nullptr);
        // Text takes just the tint's alpha: it dims on a disabled control but does not brighten
        // under the pointer.
        if (text) drawText(*text, r, pixelScale, text->color * Vec4(1, 1, 1, tint.a));
      }
      if (const Slider* s = o.getComponent<Slider>(); s && s->enabled())
        drawSlider(*s, r, pixelScale);
      if (const Dropdown* dd = o.getComponent<Dropdown>(); dd && dd->enabled()) {
        // The arrow contrasts with the image's own colour; without an image the background counts
        // as white, which gives a dark arrow.
        drawDropdownArrow(r, pixelScale, markColorOn(img ? img->color : Vec4(1), tint.a));
        if (dd->expanded()) openLists.push_back({dd, pixelScale});
      }
    }
    // A nested canvas is skipped because render lists canvases separately and draws it at its own
    // sorting order.
    for (GameObject* c : o.children())
      if (!c->getComponent<Canvas>()) drawObject(*c);
  }

  // Builds and draws one frame and returns the number of GL draw calls. Blending, depth testing,
  // the viewport and the target are not set here, so the caller's settings apply.
  int render(World& world, int w, int h) {
    ImGui::SetCurrentContext(context);
    height = h;
    if (const Input* in = world.system<Input>()) pointer = in->mousePosition();
    worldSprites = world.service<Sprites>();
    dropGonePictures();
    std::vector<Canvas*> canvases;
    for (Canvas* c : world.findObjectsOfType<Canvas>())
      if (c->enabled() && c->renderMode == Canvas::RenderMode::ScreenSpaceOverlay)
        canvases.push_back(c);
    // A stable sort keeps canvases of equal order in the sequence in which the world returned
    // them, so they do not swap places.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
      return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : canvases) collectGlyphs(c->gameObject());
    // Has to come before NewFrame, after which ImGui treats the atlas as locked.
    if (atlasDirty && !rebuildAtlas()) return 0;

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    // NewFrame wants a positive time step; nothing drawn here depends on its value.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    // Both resets are needed: they make list() start again at the first pooled list and empty it,
    // instead of adding to last frame's content.
    used = 0;
    dl = nullptr;
    openLists.clear();
    for (Canvas* c : canvases) drawObject(c->gameObject());
    // Open dropdown lists lie over every canvas, as they take the next press first.
    for (const OpenList& ol : openLists) drawOpenList(*ol.dropdown, ol.pixelScale);
    // EndFrame is enough, since the lists drawn below are the painter's own and not ImGui's window
    // output.
    ImGui::EndFrame();

    glUseProgram(program);
    // Column by column, this maps x from 0..w to -1..1 and y from 0..h to 1..-1, so y = 0 is the
    // top of the screen.
    const float proj[16] = {2.0f / static_cast<float>(w),
                            0,
                            0,
                            0,
                            0,
                            -2.0f / static_cast<float>(h),
                            0,
                            0,
                            0,
                            0,
                            -1,
                            0,
                            -1,
                            1,
                            0,
                            1};
    glUniformMatrix4fv(gl::uniform(program, "uProj"), 1, GL_FALSE, proj);
    glUniform1i(gl::uniform(program, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glEnable(GL_SCISSOR_TEST);
    int calls = 0;
    for (size_t i = 0; i < used; ++i) {
      ImDrawList* l = lists[i].get();
      if (l->IdxBuffer.Size == 0) continue;
      glBindBuffer(GL_ARRAY_BUFFER, vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(l->VtxBuffer.Size) * sizeof(ImDrawVert),
                   l->VtxBuffer.Data, GL_STREAM_DRAW);
      // Bound while vao is bound, so the draws below take their indices from it.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(l->IdxBuffer.Size) * sizeof(ImDrawIdx),
                   l->IdxBuffer.Data, GL_STREAM_DRAW);
      for (const ImDrawCmd& cmd : l->CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount == 0) continue;
        // Clip rectangles are cut to the frame, because glScissor rejects negative sizes; empty
        // ones are skipped.
        const int x0 = static_cast<int>(std::max(cmd.ClipRect.x, 0.0f));
        const int y0 = static_cast<int>(std::max(cmd.ClipRect.y, 0.0f));
        const int x1 = static_cast<int>(std::min(cmd.ClipRect.z, static_cast<float>(w)));
        const int y1 = static_cast<int>(std::min(cmd.ClipRect.w, static_cast<float>(h)));
        if (x1 <= x0 || y1 <= y0) continue;
        // GL counts the scissor from the bottom: at h = 600, a clip from y 100 to 150 starts at
        // 450 and is 50 high.
        glScissor(x0, h - y1, x1 - x0, y1 - y0);
        glBindTexture(GL_TEXTURE_2D,
                      static_cast<GLuint>(reinterpret_cast<uintptr_t>(cmd.TextureId)));
        // The offset is in bytes, hence the multiplication. No base vertex is passed, so indices
        // count from the list's first vertex, which is why list() limits a list's size.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                       sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(
                           static_cast<uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        ++calls;
      }
    }
    // A scissor left on would also cut later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    return calls;
  }
};

// Needs a current GL context. Failure does not throw: ok() turns false, error() holds the reason,
// and draw then returns 0.
UiPainter::UiPainter(bool gles) : impl_(std::make_unique<Impl>(gles)) {
  impl_->ok = impl_->build();
}
// Defined here because unique_ptr needs the complete Impl to destroy it.
UiPainter::~UiPainter() = default;
bool UiPainter::ok() const { return impl_->ok; }
const std::string& UiPainter::error() const { return impl_->error; }
int UiPainter::draw(World& world, int width, int height) {
  // A failed rebuild turns ok false, so the error is logged once and later draws do nothing.
  if (impl_->gpuLost && impl_->ok) {
    impl_->ok = impl_->rebuildGpu();
    if (!impl_->ok) engineLog().error("UI: after a lost GL context: " + impl_->error);
  }
  return impl_->ok ? impl_->render(world, width, height) : 0;
}

// Makes no GL calls, so it can run while no context exists; the new one has to be current by the
// next draw.
void UiPainter::contextLost() { impl_->forgetGpu(); }

}  // namespace bs
