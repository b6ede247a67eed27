/*
 * Checks how anchors, pivot, offsets and scale turn into rectangles, both in an object's own units
 * and in screen pixels, on a 1280 x 720 screen. Most tests build rectangles under a canvas, set
 * their fields and read the result straight away, with no frame in between. The others cover the
 * canvas scale factor, image fill and native size, and a tree that has no canvas above it.
 * Comparisons of computed corners go through one helper with a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/components.h"
#include "ui_fixture.h"

namespace bs {
namespace {

using test::UiFixture;

// Compares each edge on its own, within a thousandth, so a failure names the edge that is off and
// float rounding does not matter.
void expectRect(const Rect& r, Vec2 min, Vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3);
  EXPECT_NEAR(r.min.y, min.y, 1e-3);
  EXPECT_NEAR(r.max.x, max.x, 1e-3);
  EXPECT_NEAR(r.max.y, max.y, 1e-3);
}

class RectTest : public UiFixture {};

// Anchors give a span in the parent, the size is added to that span, and the position moves the
// pivot. For the bottom strip the span is 1280 wide, so a size of -40 leaves 1240, and centring it
// gives x 20 to 1260.
TEST_F(RectTest, AnchorsPivotAndOffsetsGiveTheScreenRectangle) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Vec2 min, max;
  };
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 100},
       {590, 310},
       {690, 410}},
      {"lower left", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 60}, {5, 5}, {55, 65}},
      {"upper right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {1170, 610}, {1270, 710}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-40, 30}, {20, 20}, {1260, 50}},
      {"pivot off centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.25f, 1},
       {0, 0},
       {200, 40},
       {590, 320},
       {790, 360}},
  };
  GameObject& c = canvas();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject& o = world.createObject(k.name, &c);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = k.anchorMin;
    rt.anchorMax = k.anchorMax;
    rt.pivot = k.pivot;
    rt.anchoredPosition = k.position;
    rt.sizeDelta = k.size;
    expectRect(rt.screenRect(), k.min, k.max);
    // The own rectangle is measured from the pivot, so its corners depend on size and pivot but
    // not on position. With pivot (0.25, 1) and size 200 x 40 it runs from (-50, -40) to (150, 0).
    expectRect(Rect{rt.rect().min, rt.rect().max}, -k.pivot * (k.max - k.min),
               (Vec2(1) - k.pivot) * (k.max - k.min));
  }
}

TEST_F(RectTest, CornerOffsetsInsetAStretchedRectangle) {
  GameObject& c = canvas();
  auto& rt = world.createObject("Panel", &c).addComponent<RectTransform>();
  rt.stretchToParent();
  expectRect(rt.screenRect(), {0, 0}, {1280, 720});
  rt.setOffsetMin({10, 20});
  // Offsets are measured from the parent's matching corner, so an inset at the upper right is
  // negative: 1280 - 30 = 1250 and 720 - 40 = 680. Setting this corner must leave the lower-left
  // one where it was.
  rt.setOffsetMax({-30, -40});
  expectRect(rt.screenRect(), {10, 20}, {1250, 680});
  EXPECT_EQ(rt.offsetMin(), Vec2(10, 20));
  EXPECT_EQ(rt.offsetMax(), Vec2(-30, -40));
  rt.setOffsetMin({0, 0});
  rt.setOffsetMax({0, 0});
  expectRect(rt.screenRect(), {0, 0}, {1280, 720});
}

TEST_F(RectTest, ParentsScaleAndCanvasFactorCarryDownTheChain) {
  GameObject& c = canvas();
  auto& scaler = c.addComponent<CanvasScaler>();
  scaler.scaleFactor = 2;
  GameObject& panel = rect(c, "Panel", {10, 10}, {100, 100});
  panel.transform().setLocalScale({1.5f, 1.5f, 1});
  // Inside the panel a unit is 1.5 x 2 = 3 pixels. The child starts 20 units, or 60 pixels, right
  // of the panel's edge at 20, so at 80, and its 10 units end at 110.
  GameObject& child = rect(panel, "Child", {20, 0}, {10, 10});
  // The panel grows 1.5x about its pivot (its lower-left corner); pixels are 2 per unit.
  expectRect(test::need<RectTransform>(panel).screenRect(), {20, 20}, {320, 320});
  expectRect(test::need<RectTransform>(child).screenRect(), {80, 20}, {110, 50});
  EXPECT_EQ(test::need<RectTransform>(child).pixelScale(), Vec2(3));
  // The canvas measures itself in units, so a factor of 2 halves the 1280 x 720 pixels.
  EXPECT_EQ(test::need<RectTransform>(c).rect().size(), Vec2(640, 360));
}

TEST_F(RectTest, ScreenPointToLocalPointIsRelativeToThePivotInOwnUnits) {
  GameObject& c = canvas();
  c.addComponent<CanvasScaler>().scaleFactor = 2;
  // With 2 pixels per unit this covers x 100 to 500 and y 100 to 300 on the screen. From pivot (0,
  // 0), the pixel (500, 300) is 400 x 200 pixels away, which is (200, 100) units.
  auto& rt = test::need<RectTransform>(rect(c, "Pad", {50, 50}, {200, 100}));
  const struct {
    Vec2 pivot, screen, local;
  } cases[] = {
      {{0, 0}, {100, 100}, {0, 0}},       {{0, 0}, {500, 300}, {200, 100}},
      {{1, 1}, {500, 300}, {0, 0}},       {{1, 1}, {100, 100}, {-200, -100}},
      {{0.5f, 0.5f}, {300, 200}, {0, 0}}, {{0, 0}, {0, 0}, {-50, -50}},  // outside still converts
  };
  for (const auto& k : cases) {
    rt.pivot = k.pivot;
    // The position places the pivot, so it has to move along with it: for pivot (1, 1) it becomes
    // (250, 150).
    rt.anchoredPosition = Vec2(50) + k.pivot * rt.sizeDelta;  // keep the rectangle in place
    auto local = screenPointToLocalPointInRectangle(rt, k.screen);
    ASSERT_TRUE(local.has_value());
    EXPECT_NEAR(local->x, k.local.x, 1e-3);
    EXPECT_NEAR(local->y, k.local.y, 1e-3);
  }
  // With no canvas above it the rectangle has no place on the screen, so the conversion returns no
  // value instead of a made-up point.
  auto& loose = world.createObject("Loose").addComponent<RectTransform>();
  EXPECT_FALSE(screenPointToLocalPointInRectangle(loose, {0, 0}).has_value());
}

// The blend is a geometric mean: a match of 0.5 gives the square root of 1.6 x 1.2, about 1.386,
// and not 1.4. Expand takes the smaller ratio and Shrink the larger, whatever the match.
TEST(CanvasScalerTest, MatchWeightBlendsWidthAndHeightRatios) {
  // A 1280 x 720 screen against 800 x 600: the width ratio is 1.6, the height ratio 1.2.
  const struct {
    CanvasScaler::MatchMode mode;
    float match;
    float factor;
  } cases[] = {
      {CanvasScaler::MatchMode::MatchWidthOrHeight, 0, 1.6f},
      {CanvasScaler::MatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(1.6f * 1.2f)},
      {CanvasScaler::MatchMode::MatchWidthOrHeight, 1, 1.2f},
      {CanvasScaler::MatchMode::MatchWidthOrHeight, -0.5f, 1.6f},  // stored below 0, acts as 0
      {CanvasScaler::MatchMode::MatchWidthOrHeight, 1.5f, 1.2f},
      {CanvasScaler::MatchMode::Expand, 0, 1.2f},
      {CanvasScaler::MatchMode::Shrink, 0, 1.6f},
  };
  for (const auto& k : cases) {
    CanvasScaler s;
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {800, 600};
    s.screenMatchMode = k.mode;
    s.matchWidthOrHeight = k.match;
    EXPECT_NEAR(s.factorFor({1280, 720}), k.factor, 1e-5) << "match " << k.match;
    // The match is limited where it is used and not where it is stored, so the field keeps the
    // number that was set.
    EXPECT_EQ(s.matchWidthOrHeight, k.match);
  }
  // The scale mode is left at its default, in which the factor is used as given and the screen
  // size plays no part.
  CanvasScaler constant;
  constant.scaleFactor = 2;
  EXPECT_EQ(constant.factorFor({1280, 720}), 2);
}

TEST_F(RectTest, ImageFillClampsAndNativeSizeComesFromTheSpriteRegistry) {
  Image img;
  // NaN compares false with both bounds, so an ordinary clamp would pass it on; the fill has to
  // turn it into 0.
  const struct { float in, out; } fills[] = {{-1, 0}, {0.3f, 0.3f}, {2, 1}, {NAN, 0}};
  for (const auto& f : fills) {
    img.setFillAmount(f.in);
    EXPECT_FLOAT_EQ(img.fillAmount(), f.out);
  }

  auto sprites = std::make_shared<Sprites>();
  sprites->add("panel", {600, 400});
  world.provide(sprites);
  GameObject& c = canvas();
  GameObject& o = world.createObject("Panel", &c);
  auto& rt = o.addComponent<RectTransform>();
  // On a stretched rectangle the size is added to the parent's, so setNativeSize() has to undo the
  // stretch as well to arrive at exactly 600 x 400.
  rt.stretchToParent();
  auto& image = o.addComponent<Image>();
  image.sprite = "panel";
  EXPECT_TRUE(image.setNativeSize());
  EXPECT_EQ(rt.rect().size(), Vec2(600, 400));
  // An unknown sprite is reported by name in the log and by the return value, and the rectangle
  // keeps its earlier size.
  image.sprite = "missing";
  EXPECT_FALSE(image.setNativeSize());
  EXPECT_TRUE(log.contains("missing"));
  EXPECT_EQ(rt.rect().size(), Vec2(600, 400));
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

TEST_F(RectTest, ADetachedTreeKnowsItsSizesButHasNoScreenPlace) {
  GameObject& root = world.createObject("Panel(Clone)");
  auto& rt = root.addComponent<RectTransform>();
  rt.sizeDelta = {400, 300};
  auto& inner = world.createObject("Content", &root).addComponent<RectTransform>();
  inner.stretchToParent();
  inner.setOffsetMin({10, 10});
  inner.setOffsetMax({-10, -10});
  // Sizes need just the parent chain: 400 x 300 less 10 on each side is 380 x 280, even without a
  // canvas.
  EXPECT_EQ(inner.rect().size(), Vec2(380, 280));
  EXPECT_EQ(inner.screenRect(), Rect{});
  EXPECT_FALSE(screenPointToLocalPointInRectangle(inner, {0, 0}).has_value());

  GameObject& c = canvas();
  // Joining a canvas gives the tree a screen place. The inner offsets survive the move, so the
  // same 10-unit inset now applies to the full screen.
  root.transform().setParent(&c.transform());
  rt.stretchToParent();
  EXPECT_EQ(inner.screenRect(), (Rect{{10, 10}, {1270, 710}}));
}

}  // namespace
}  // namespace bs
