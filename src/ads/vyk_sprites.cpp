/*
 * Draws the framework's pictures pixel by pixel and offers them to a world's sprite service under
 * fixed names. Each picture is a stack of paint passes on a float raster: a shape's signed
 * distance becomes edge coverage, the colour is blended over what is there, and the result is
 * converted to bytes at the end. A process-wide table lists name, display size and drawing
 * function, and each entry is drawn at most once, when a world first asks for its pixels. Panels,
 * buttons and plates are drawn in neutral tones, so users of these sprites must also apply the
 * matching tint to get the intended colour.
 */
#include "ads/vyk_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/world.h"
#include "platform/ui/graphic.h"

namespace bs {

namespace {

// Straight alpha: the colour channels are not multiplied by `a`.
struct Rgba {
  float r, g, b, a;
};

// Linear blend, x at t = 0 and y at t = 1; t is not clamped.
Rgba mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// A picture being drawn: float pixels, painted over with coverage-weighted colours.
class Raster {
 public:
  // Starts fully transparent, so whatever no pass covers stays see-through.
  Raster(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Rgba{0, 0, 0, 0}) {}

  // Paints `colorAt(x, y)` wherever `coverage(x, y)` (0..1) is positive; x, y are pixel centres.
  template <class Coverage, class Color>
  void paint(Coverage coverage, Color colorAt) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        // Clamping lets coverage functions overshoot the range. Pixels with no coverage are
        // skipped before the colour is asked for.
        const float c = std::clamp(coverage(fx, fy), 0.0f, 1.0f);
        if (c <= 0) continue;
        Rgba src = colorAt(fx, fy);
        src.a *= c;
        Rgba& dst = px_[static_cast<size_t>(y * w_ + x)];
        // The usual "over" blend. Half-opaque paint on a half-opaque pixel gives 0.5 + 0.5 * 0.5 =
        // 0.75.
        const float outA = src.a + dst.a * (1 - src.a);
        // A fully transparent result would make the divisions below divide by zero. They are
        // needed to return the colours to straight alpha.
        if (outA <= 0) continue;
        dst = {(src.r * src.a + dst.r * dst.a * (1 - src.a)) / outA,
               (src.g * src.a + dst.g * dst.a * (1 - src.a)) / outA,
               (src.b * src.a + dst.b * dst.a * (1 - src.a)) / outA, outA};
      }
  }

  // Writes four bytes per pixel in the order r, g, b, a, row by row from y = 0. Values are
  // rounded, not cut off, so 0.5 becomes 128.
  std::shared_ptr<SpriteImage> finish() const {
    auto img = std::make_shared<SpriteImage>();
    img->width = w_;
    img->height = h_;
    img->rgba.reserve(px_.size() * 4);
    for (const Rgba& p : px_)
      for (float v : {p.r, p.g, p.b, p.a})
        img->rgba.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    return img;
  }

  int width() const { return w_; }
  int height() const { return h_; }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Signed distance to a rounded rectangle (negative inside).
float roundedRectDistance(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // The rectangle is shrunk by the radius, the distance to that inner box is taken, and the radius
  // is subtracted again, which rounds the corners. For a 64 x 64 square with radius 12 the inner
  // half-size is 20: the centre gives -20 - 12 = -32, and the middle of an edge gives 12 - 12 = 0.
  // The radius must not exceed half the shorter side.
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Coverage of a shape from its signed distance, anti-aliased over one pixel.
float cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// The panel looks: the colour each one's neutral card is tinted with.
const std::map<std::string, Vec4>& looks() {
  // The sprite entries, the list of looks and the tints are all derived from this table, so a new
  // look needs only a row here. The map is sorted, so looks are listed by name and not in the
  // order written.
  static const std::map<std::string, Vec4> table = {
      {"Light", {0.99f, 0.97f, 0.92f, 1}}, {"Dark", {0.24f, 0.29f, 0.37f, 1}},
      {"Mint", {0.90f, 0.98f, 0.92f, 1}},  {"Sky", {0.90f, 0.94f, 1.00f, 1}},
      {"Night", {0.22f, 0.17f, 0.32f, 1}},
  };
  return table;
}

// The pictures are neutral (white and greys) and take their colour from the image's tint, so that
// a picture and a plain tinted rectangle both show the intended colour.

// A notice panel: a rounded card with a soft shadow, a vertical shade, a title band and a border.
std::shared_ptr<SpriteImage> drawPanel() {
  // Half the 900 x 620 display size listed for the panel sprites, with the same proportions.
  Raster r(450, 310);
  const float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
  // The card keeps 4 pixels from the picture's edge, which leaves room for the shadow and the
  // outer half of the border.
  auto card = [&](float x, float y) { return roundedRectDistance(x, y, 4, 4, w - 4, h - 4, 22); };
  r.paint(
      [&](float x, float y) {
        // Dividing the distance by 3 stretches the one-pixel edge ramp over three pixels, which
        // makes the shadow soft; `y - 3` moves it 3 pixels down.
        return 0.35f * cover(roundedRectDistance(x, y - 3, 2, 2, w - 2, h - 2, 24) / 3);
      },
      [](float, float) {
        return Rgba{0, 0, 0, 1};
      });
  r.paint([&](float x, float y) { return cover(card(x, y)); },
          [&](float, float y) {
            return mix({1, 1, 1, 1}, {0.9f, 0.9f, 0.9f, 1}, y / h);
          });
  // The band covers the top 44 rows. Multiplying by the card's coverage keeps it inside the
  // rounded corners.
  r.paint([&](float x, float y) { return cover(card(x, y)) * (y < 44 ? 1.0f : 0.0f); },
          [](float, float) {
            return Rgba{0, 0, 0, 0.08f};
          });
  // The absolute distance turns the outline into a stroke reaching 2.5 pixels to either side, 5 in
  // all. It is painted last so that the band does not darken it.
  r.paint([&](float x, float y) { return cover(std::abs(card(x, y)) - 2.5f); },
          [](float, float) {
            return Rgba{0.6f, 0.6f, 0.6f, 1};
          });
  return r.finish();
}

// A round button face with a rim; its mark is a text on top.
std::shared_ptr<SpriteImage> drawDisc() {
  Raster r(64, 64);
  // The rim reaches 29 + 1.5 = 30.5 pixels from the centre, plus half a pixel of smoothing, and so
  // just fits in the half-width of 32.
  const float c = 32, radius = 29;
  r.paint([&](float x, float y) { return cover(std::hypot(x - c, y - c) - radius); },
          [](float, float) {
            return Rgba{1, 1, 1, 1};
          });
  r.paint(
      [&](float x, float y) { return cover(std::abs(std::hypot(x - c, y - c) - radius) - 1.5f); },
      [](float, float) {
        return Rgba{0.75f, 0.75f, 0.75f, 1};
      });
  return r.finish();
}

std::shared_ptr<SpriteImage> drawPlate(Rgba fill, float radius) {
  Raster r(64, 64);
  r.paint([&](float x, float y) { return cover(roundedRectDistance(x, y, 0, 0, 64, 64, radius)); },
          [&](float, float) { return fill; });
  return r.finish();
}

// A 5 x 7 block font for the placeholder captions.
const std::array<const char*, 7>* glyph(char ch) {
  // Holds just the characters of "TEST AD" and the digits 1 to 4. Another character, the space
  // included, gives null.
  static const std::map<char, std::array<const char*, 7>> font = {
      {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
      {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
      {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
      {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
      {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
      {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
  };
  auto it = font.find(ch);
  return it == font.end() ? nullptr : &it->second;
}

void drawCaption(Raster& r, const std::string& text, float left, float top, float cell,
                 Rgba color) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto* g = glyph(text[i]);
    // A character without a glyph paints nothing but still takes up its place, which is how the
    // spaces in a caption come about.
    if (!g) continue;
    // Each character advances six cells: five for the glyph and one as a gap.
    const float gx = left + static_cast<float>(i) * cell * 6;
    r.paint(
        [&](float x, float y) {
          // Floor is needed because a plain cast rounds toward zero: -0.5 would become column 0
          // and widen the glyph to the left.
          const int col = static_cast<int>(std::floor((x - gx) / cell));
          const int row = static_cast<int>(std::floor((y - top) / cell));
          if (col < 0 || col > 4 || row < 0 || row > 6) return 0.0f;
          return (*g)[static_cast<size_t>(row)][col] == '#' ? 1.0f : 0.0f;
        },
        [&](float, float) { return color; });
  }
}

// A placeholder ad: a gradient, a few shapes and the caption "TEST AD n".
std::shared_ptr<SpriteImage> drawTestAd(int n) {
  static const std::array<std::pair<Rgba, Rgba>, 4> colors = {{
      {{0.95f, 0.45f, 0.25f, 1}, {0.85f, 0.20f, 0.35f, 1}},
      {{0.20f, 0.60f, 0.90f, 1}, {0.15f, 0.30f, 0.70f, 1}},
      {{0.35f, 0.80f, 0.45f, 1}, {0.10f, 0.50f, 0.40f, 1}},
      {{0.70f, 0.45f, 0.90f, 1}, {0.35f, 0.20f, 0.65f, 1}},
  }};
  const Rgba from = colors[static_cast<size_t>(n) % colors.size()].first;
  const Rgba to = colors[static_cast<size_t>(n) % colors.size()].second;
  Raster r(320, 180);
  const float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
  // The gradient runs diagonally, from `from` in the upper-left corner to `to` in the lower-right.
  r.paint([](float, float) { return 1.0f; },
          [&](float x, float y) { return mix(from, to, (x / w + y / h) / 2); });
  const Rgba soft{1, 1, 1, 0.18f};
  // The remainders scatter the circles in a fixed pattern, so a given n always draws the same
  // picture. For n = 0 and i = 1 the centre is at x = 320 * 0.96 = 307.2 with radius 23; the part
  // beyond the right edge is simply never visited by the raster.
  for (int i = 0; i < 3 + n; ++i) {
    const float cx = w * (0.15f + 0.27f * static_cast<float>((i * 7 + n * 3) % 4));
    const float cy = h * (0.2f + 0.3f * static_cast<float>((i * 5 + n) % 3));
    const float radius = 14.0f + 9.0f * static_cast<float>((i + n) % 3);
    r.paint([&](float x, float y) { return cover(std::hypot(x - cx, y - cy) - radius); },
            [&](float, float) { return soft; });
  }
  r.paint(
      [&](float x, float y) {
        return cover(std::abs(roundedRectDistance(x, y, 3, 3, w - 3, h - 3, 10)) - 1.5f);
      },
      [](float, float) {
        return Rgba{1, 1, 1, 0.9f};
      });
  const std::string caption = "TEST AD " + std::to_string(n + 1);
  const float cell = 4;
  // Centres the caption without the gap after its last character. "TEST AD 1" has 9 characters: 9
  // * 24 - 4 = 212 pixels, so it starts at (320 - 212) / 2 = 54.
  const float left = (w - static_cast<float>(caption.size()) * cell * 6 + cell) / 2;
  // The shadow goes first, two pixels down and right, so that the white caption covers it.
  drawCaption(r, caption, left + 2, (h - 7 * cell) / 2 + 2, cell, Rgba{0, 0, 0, 0.35f});
  drawCaption(r, caption, left, (h - 7 * cell) / 2, cell, Rgba{1, 1, 1, 1});
  return r.finish();
}

// One framework sprite: drawn on first use, once per process, then shared by every world.
struct Entry {
  std::string name;
  Vec2 size;
  std::function<std::shared_ptr<SpriteImage>()> draw;
  // The flag and the picture are held by shared pointers so that copies of an entry share them; a
  // `once_flag` itself cannot be copied.
  std::shared_ptr<std::once_flag> once = std::make_shared<std::once_flag>();
  std::shared_ptr<std::shared_ptr<const SpriteImage>> drawn =
      std::make_shared<std::shared_ptr<const SpriteImage>>();
};

const std::vector<Entry>& framework() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> s;
    for (const auto& entry : looks())
      s.push_back({VykSprites::panel(entry.first), Vec2(900, 620), [] { return drawPanel(); }});
    s.push_back({VykSprites::kCloseDark, Vec2(72, 72), [] { return drawDisc(); }});
    s.push_back({VykSprites::kCloseLight, Vec2(72, 72), [] { return drawDisc(); }});
    s.push_back({VykSprites::kToast, Vec2(64, 64), [] { return drawPlate({1, 1, 1, 1}, 18); }});
    s.push_back({VykSprites::kMask, Vec2(64, 64), [] { return drawPlate({1, 1, 1, 1}, 12); }});
    const auto ads = VykSprites::testAds();
    // The index is captured by value because the drawing runs long after the loop has ended.
    for (size_t i = 0; i < ads.size(); ++i)
      s.push_back({ads[i], Vec2(640, 360), [i] { return drawTestAd(static_cast<int>(i)); }});
    return s;
  }();
  return entries;
}

}  // namespace

namespace VykSprites {

// The look is not checked. An unknown one yields a name that has no entry in the sprite table and
// a white tint.
std::string panel(const std::string& look) { return "VykPanel" + look; }

const std::vector<std::string>& panelLooks() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [look, tint] : looks()) out.push_back(look);
    return out;
  }();
  return names;
}

// Names that match nothing here, such as the mask and the placeholder ads, get white, which leaves
// a picture's own colours unchanged.
Vec4 tint(const std::string& sprite) {
  for (const auto& [look, color] : looks())
    if (sprite == panel(look)) return color;
  if (sprite == kCloseDark) return {0.16f, 0.18f, 0.22f, 0.92f};
  if (sprite == kCloseLight) return {0.97f, 0.97f, 0.95f, 0.95f};
  if (sprite == kToast) return {0.08f, 0.08f, 0.10f, 0.85f};
  return {1, 1, 1, 1};
}

// The position in this list is the n passed to drawTestAd, so "VykTestAd0" shows the caption "TEST
// AD 1".
std::vector<std::string> testAds() {
  return {"VykTestAd0", "VykTestAd1", "VykTestAd2", "VykTestAd3"};
}

}  // namespace VykSprites

void registerAdSprites(World& world) {
  Sprites& sprites = world.serviceOrCreate<Sprites>();
  for (const Entry& e : framework())
    sprites.add(e.name, e.size, Sprites::ImageMaker([e]() -> std::shared_ptr<const SpriteImage> {
                  // Simultaneous first requests wait for a single drawing. Should the drawing
                  // throw, the flag stays unset and the next request tries again.
                  std::call_once(*e.once, [&] { *e.drawn = e.draw(); });
                  return *e.drawn;
                }));
}

}  // namespace bs
