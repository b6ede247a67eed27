// The native ad test harness: overlays shown afresh with placeholder pictures, the remembered
// interstitial slot reported on close, the landscape banner, one instance and the manager's
// off-Android banner close.
#include <set>

#include "ad_fixture.h"
#include "ads/vyk_sprites.h"
#include "ads/vyk_test_ads.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/case_name.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Counts the activations of its object.
class EnableProbe : public Behaviour {
  BS_COMPONENT(EnableProbe)
 public:
  void onEnable() override { ++enables; }
  int enables = 0;
};

// Base for tests of VykTestAds. harness() builds the object tree that a scene would supply and
// fills in the handles; the tests then call the Show and Close methods and look at the overlays'
// active state, picture and layout.
class HarnessTest : public AdFixture {
 protected:
  /// A harness with its four overlays under a canvas, as a scene builds it.
  VykTestAds& harness(const std::string& name = "Harness") {
    // The canvas and the overlays are descendants of the harness object, so they live and go with
    // it. OneInstanceSurvivesSceneLoads depends on this when it shows an overlay after a load.
    GameObject& root = world.createObject(name);
    GameObject& canvas = world.createObject("Canvas", &root);
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>();
    auto& h = root.addComponent<VykTestAds>();
    auto overlay = [&](const char* overlayName, Vec2 size) -> GameObject& {
      GameObject& o = world.createObject(overlayName, &canvas);
      auto& rt = o.addComponent<RectTransform>();
      // Anchored at the top centre. BannerLayoutTest expects this anchor and the 700 x 100 size
      // unchanged in portrait.
      rt.anchorMin = rt.anchorMax = Vec2(0.5f, 1);
      rt.sizeDelta = size;
      o.addComponent<Image>();
      // Switched off before the probe is added, so the probe counts the activations made by Show
      // calls and not the one at creation.
      o.setActive(false);
      o.addComponent<EnableProbe>();
      return o;
    };
    h.nativeBanner = overlay("Banner", Vec2(700, 100)).handle();
    GameObject& inter = overlay("Interstitial", Vec2(800, 600));
    // The interstitial has a child with its own image, because its picture goes there and not on
    // the overlay itself.
    GameObject& panel = world.createObject("Panel", &inter);
    panel.addComponent<RectTransform>();
    panel.addComponent<Image>();
    h.nativeInterstitial = inter.handle();
    h.nativePatch = overlay("Patch", Vec2(200, 200)).handle();
    h.fullVideo = overlay("Video", Vec2(1920, 1080)).handle();
    h.ads = VykSprites::testAds();
    return h;
  }
};

// An overlay that is already visible must be switched off and on again, or its enable handlers
// would not run for the second ad.
TEST_F(HarnessTest, ShowingAgainHidesAndShowsWithAFreshPicture) {
  VykTestAds& h = harness();
  frames(1);
  GameObject* overlays[] = {h.nativeBanner.get(), h.nativePatch.get(), h.fullVideo.get()};
  std::set<std::string> seen;
  // 40 rounds with three overlays are 120 random draws, enough that missing one of the four
  // pictures by chance is practically impossible.
  for (int i = 0; i < 40; ++i) {
    h.ShowNativeBanner();
    h.ShowNativePatch();
    h.ShowFullVideo();
    for (GameObject* o : overlays) {
      EXPECT_TRUE(o->activeSelf());
      seen.insert(need<Image>(o).sprite);
    }
  }
  // Each show hid the overlay first, so it was activated once per show.
  for (GameObject* o : overlays) EXPECT_EQ(need<EnableProbe>(o).enables, 40);
  // Equal sets show two things: every picture in the list was used, and no name from outside it.
  EXPECT_EQ(seen, (std::set<std::string>(h.ads.begin(), h.ads.end())));
  // Only the first four pictures are drawn from.
  h.ads.push_back("Fifth");
  // Were the fifth picture drawn at even odds, 40 draws would miss it with a chance of 0.8^40,
  // about 1 in 7,500.
  for (int i = 0; i < 40; ++i) {
    h.ShowNativePatch();
    EXPECT_NE(need<Image>(h.nativePatch).sprite, "Fifth");
  }
  h.CloseNativeBanner();
  h.CloseNativePatch();
  EXPECT_FALSE(h.nativeBanner->activeSelf());
  EXPECT_FALSE(h.nativePatch->activeSelf());
  EXPECT_TRUE(h.fullVideo->activeSelf());  // closed by the scene's own control
}

// The ads are not started and slot 5 has no record: choosing and placing a picture does not depend
// on either.
TEST_F(HarnessTest, InterstitialPictureGoesOnItsPanel) {
  VykTestAds& h = harness();
  frames(1);
  h.ShowNativeInterstitial(5);
  EXPECT_TRUE(h.nativeInterstitial->activeSelf());
  // The overlay's own image stays empty, so the picture shows on the panel alone.
  EXPECT_EQ(need<Image>(h.nativeInterstitial).sprite, "");
  const std::string picture = need<Image>(h.nativeInterstitial->findChild("Panel")).sprite;
  EXPECT_TRUE(picture.starts_with("VykTestAd")) << picture;
}

// The harness remembers one slot, so the second show overwrites 31 with 32. The one close then
// reports 32: the callback of "n2" runs, and the request for 31 stays waiting in
// nativeInterstitialCloseDict.
TEST_F(HarnessTest, TwoInterstitialsThenOneCloseReportTheSecondSlot) {
  record(
      {{"adType", "initNativeInterstitialAd"}, {"adId", "n1"}, {"showKey", "n1"}, {"param", 31}});
  record(
      {{"adType", "initNativeInterstitialAd"}, {"adId", "n2"}, {"showKey", "n2"}, {"param", 32}});
  startAds();
  VykTestAds& h = harness();
  std::vector<std::string> done;
  // The requests are raised first so that both slots have a callback waiting when the close is
  // reported.
  raise("n1", [&] { done.push_back("n1"); });
  raise("n2", [&] { done.push_back("n2"); });
  h.ShowNativeInterstitial(31);
  h.ShowNativeInterstitial(32);
  EXPECT_EQ(h.nowNativeInterstitialParam, 32);
  h.CloseNativeInterstitial();
  EXPECT_FALSE(h.nativeInterstitial->activeSelf());
  EXPECT_EQ(done, (std::vector<std::string>{"n2"}));
  EXPECT_EQ(need(manager()).nativeInterstitialCloseDict.count(31), 1u);
  EXPECT_EQ(need(manager()).nativeInterstitialCloseDict.count(32), 0u);
}

// anchor is expected for both anchorMin and anchorMax, so the banner keeps a fixed size instead of
// stretching.
struct BannerCase {
  std::string name;
  int width, height;
  Vec2 anchor, size;
};

class BannerLayoutTest : public HarnessTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerLayoutTest, BottomCentreInLandscapeSceneLayoutInPortrait) {
  // The screen size is set before the banner is shown, since the layout is chosen from it.
  platform->screenWidth = GetParam().width;
  platform->screenHeight = GetParam().height;
  VykTestAds& h = harness();
  h.ShowNativeBanner();
  const auto* rt = h.nativeBanner->getComponent<RectTransform>();
  EXPECT_EQ(rt->anchorMin, GetParam().anchor);
  EXPECT_EQ(rt->anchorMax, GetParam().anchor);
  EXPECT_EQ(rt->sizeDelta, GetParam().size);
}

// 1280 x 720 is wider than high, so the banner moves to the bottom centre at 1000 x 150. 720 x
// 1280 leaves the values that harness() gave it.
INSTANTIATE_TEST_SUITE_P(
    Screens, BannerLayoutTest,
    ::testing::Values(BannerCase{"landscape", 1280, 720, Vec2(0.5f, 0), Vec2(1000, 150)},
                      BannerCase{"portrait", 720, 1280, Vec2(0.5f, 1), Vec2(700, 100)}),
    caseName<BannerCase>);

// The second harness must give way to the first, which then outlives the load of an empty scene.
TEST_F(HarnessTest, OneInstanceSurvivesSceneLoads) {
  world.addScene("Other", [](World&) {});
  VykTestAds& first = harness("First");
  frames(1);
  // The returned reference is ignored on purpose: this instance is gone after the next frames.
  harness("Second");
  frames(2);
  ASSERT_EQ(world.findObjectsOfType<VykTestAds>().size(), 1u);
  EXPECT_EQ(world.findObjectOfType<VykTestAds>(), &first);
  world.loadScene("Other");
  frames(1);
  ASSERT_EQ(world.findObjectOfType<VykTestAds>(), &first);
  // Shows that the overlays outlived the load too and that the handles to them still resolve.
  first.ShowNativePatch();
  EXPECT_TRUE(first.nativePatch->activeSelf());
}

// Off Android the manager closes the banner through the harness. The object has an arbitrary name,
// so a lookup by name would not find it.
TEST_F(HarnessTest, ManagerClosesTheBannerOffAndroidThroughTheHarnessFoundByClass) {
  // Both switches are set before startAds(), so the ads start with them in force.
  platform->android = false;
  editor.isRefresh = true;
  record({{"adType", "initNativeBanner"}, {"adId", "nb"}, {"showKey", "ban"}, {"param", 41}});
  startAds();
  VykTestAds& h = harness("Whatever it is called");
  frames(1);
  // Shown directly, so that the later close has a visible banner to act on.
  h.ShowNativeBanner();
  VykGlobal::StartAds().CallRefreshBanner("ban", true);
  VykGlobal::StartAds().CallRefreshBanner("ban", false);
  EXPECT_FALSE(h.nativeBanner->activeSelf());
  // No call may go to Java on a platform other than Android.
  EXPECT_TRUE(calls.empty());
}

TEST_F(HarnessTest, PlayVideoLogs) {
  harness().PlayVideo();
  EXPECT_EQ(log.count("播放"), 1u);
}

}  // namespace
}  // namespace bs::test
