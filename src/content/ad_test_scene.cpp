#include "content/ad_test_scene.h"

#include <functional>
#include <string>

#include "ads/vyk_ad_debugger.h"
#include "ads/vyk_ad_manager.h"
#include "ads/vyk_btn.h"
#include "ads/vyk_global.h"
#include "ads/vyk_sprites.h"
#include "ads/vyk_test_ads.h"
#include "content/unit_templates.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

const Vec4 kButtonColor{0.22f, 0.42f, 0.70f, 1};
const Vec4 kSdkButtonColor{0.55f, 0.36f, 0.16f, 1};

// One point serves as both anchors and as pivot, so the position is the offset between matching
// points of parent and child. With anchor (1, 1) and position (-20, -20), the top right corner
// sits 20 units inside the parent's.
RectTransform& rect(GameObject& obj, Vec2 anchor, Vec2 size, Vec2 position = Vec2(0)) {
  auto& rt = obj.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
  rt.sizeDelta = size;
  rt.anchoredPosition = position;
  return rt;
}

void stretch(GameObject& obj) {
  auto& rt = obj.addComponent<RectTransform>();
  rt.stretchToParent();
}

Text& label(GameObject& parent, const std::string& text, int fontSize) {
  GameObject& obj = parent.world().createObject("Text", &parent);
  stretch(obj);
  auto& t = obj.addComponent<Text>();
  showText(t, text);
  t.fontSize = fontSize;
  t.alignment = TextAnchor::MiddleCenter;
  // The text covers the whole button, so it must let the pointer through to the image below.
  t.raycastTarget = false;
  return t;
}

// A labelled button; `name` is its object's name, `caption` what it shows.
Button& button(GameObject& parent, const std::string& name, const std::string& caption, Vec2 anchor,
               Vec2 size, Vec2 position, Vec4 color) {
  GameObject& obj = parent.world().createObject(name, &parent);
  rect(obj, anchor, size, position);
  obj.addComponent<Image>().color = color;
  Button& b = obj.addComponent<Button>();
  label(obj, caption, 26);
  return b;
}

// Names the stand-in on its placeholder picture: white with a dark rim, readable on any of the
// pictures, at the bottom edge or (`top`) at the top edge.
void caption(GameObject& overlay, const std::string& text, bool top = false) {
  GameObject& obj = overlay.world().createObject("Caption", &overlay);
  auto& rt = obj.addComponent<RectTransform>();
  rt.stretchToParent();
  // On a stretched rectangle this is the difference from the parent's size: on the 900 x 140
  // banner the text area is 876 x 124.
  rt.sizeDelta = Vec2(-24, -16);  // clear of the picture's border
  auto& t = obj.addComponent<Text>();
  showText(t, text);
  t.fontSize = 30;
  t.raycastTarget = false;
  t.alignment = top ? TextAnchor::UpperCenter : TextAnchor::LowerCenter;
  auto& rim = obj.addComponent<Outline>();
  rim.effectColor = Vec4(0, 0, 0, 0.7f);
  rim.effectDistance = Vec2(1.5f, -1.5f);
}

// The slot the game's native interstitial uses, so that closing the stand-in resolves what the
// game waits for; 0 without a manager or such an entry.
int nativeInterstitialSlot(World& world) {
  if (auto* m = world.findObjectOfType<VykAdManager>())
    for (const VykShowAD& e : m->showAdList)
      if (e.showAdType == VykType::ShowAdType::showNativeInterstitialAd ||
          e.showAdType == VykType::ShowAdType::showNativeInterstitialTemplate)
        return e.param;
  return 0;
}

Button& overlayClose(GameObject& overlay, const std::string& caption) {
  return button(overlay, "Close", caption, Vec2(1), Vec2(150, 60), Vec2(-20, -20),
                Vec4(0.1f, 0.1f, 0.12f, 0.85f));
}

// Each overlay is finished with its children, switched off, and then handed to the harness as a
// handle. The harness needs these handles to show and close the overlays, so a new overlay must be
// stored there too.
void buildOverlays(GameObject& canvas, VykTestAds& harness) {
  World& world = canvas.world();

  GameObject& banner = world.createObject("NativeBanner", &canvas);
  rect(banner, Vec2(0.5f, 0), Vec2(900, 140), Vec2(0, 10));
  banner.addComponent<Image>();
  caption(banner, "adtest.banner");
  banner.setActive(false);
  harness.nativeBanner = banner.handle();

  GameObject& inter = world.createObject("NativeInterstitial", &canvas);
  stretch(inter);
  inter.addComponent<Image>().color = Vec4(0, 0, 0, 0.6f);
  GameObject& panel = world.createObject("Panel", &inter);
  rect(panel, Vec2(0.5f), Vec2(960, 540));
  panel.addComponent<Image>();
  caption(panel, "adtest.interstitial");
  overlayClose(panel, "common.close")
      .onClick.addListener(harness, &VykTestAds::CloseNativeInterstitial);
  inter.setActive(false);
  harness.nativeInterstitial = inter.handle();

  GameObject& patch = world.createObject("NativePatch", &canvas);
  rect(patch, Vec2(1, 0.5f), Vec2(320, 180), Vec2(-20, 0));
  patch.addComponent<Image>();
  caption(patch, "adtest.patch");
  button(patch, "Close", "×", Vec2(1), Vec2(48, 48), Vec2(0), Vec4(0, 0, 0, 0.7f))
      .onClick.addListener(harness, &VykTestAds::CloseNativePatch);
  patch.setActive(false);
  harness.nativePatch = patch.handle();

  GameObject& video = world.createObject("FullVideo", &canvas);
  stretch(video);
  video.addComponent<Image>();
  caption(video, "adtest.video", true);  // the play button sits at the bottom
  // Captures a handle instead of a reference, so a click after the overlay's destruction finds
  // null and does nothing. This button hides the overlay directly, without going through the
  // harness.
  overlayClose(video, "common.close").onClick.addListener([h = video.handle()] {
    if (GameObject* v = h.get()) v->setActive(false);
  });
  button(video, "Play", "adtest.play", Vec2(0.5f, 0), Vec2(200, 70), Vec2(0, 40), kButtonColor)
      .onClick.addListener(harness, &VykTestAds::PlayVideo);
  video.setActive(false);
  harness.fullVideo = video.handle();

  harness.ads = VykSprites::testAds();
}

// Lays out one column from the top, with y as the running offset shared by both loops. The seven
// harness buttons start at -10 and the SDK buttons follow at -618, -702 and -786. The last ends at
// -858 in a panel 1000 high, which leaves room for one more row.
void buildControls(GameObject& canvas) {
  World& world = canvas.world();
  GameObject& controls = world.createObject("Controls", &canvas);
  rect(controls, Vec2(0, 0.5f), Vec2(340, 1000), Vec2(20, 0));

  // The name goes to the button's object and the caption to its text; the action receives the
  // harness found at the click.
  struct Control {
    const char* name;
    const char* caption;
    std::function<void(VykTestAds&)> action;
  };
  const Control list[] = {
      {"Show banner", "adtest.showBanner", [](VykTestAds& h) { h.ShowNativeBanner(); }},
      {"Close banner", "adtest.closeBanner", [](VykTestAds& h) { h.CloseNativeBanner(); }},
      {"Show interstitial", "adtest.showInterstitial",
       [](VykTestAds& h) { h.ShowNativeInterstitial(nativeInterstitialSlot(h.world())); }},
      {"Show patch", "adtest.showPatch", [](VykTestAds& h) { h.ShowNativePatch(); }},
      {"Close patch", "adtest.closePatch", [](VykTestAds& h) { h.CloseNativePatch(); }},
      {"Show full video", "adtest.showVideo", [](VykTestAds& h) { h.ShowFullVideo(); }},
      {"Toast", "adtest.toast",
       [](VykTestAds& h) { VykGlobal::ShowToast(tr(h, "adtest.toastText")); }},
  };
  float y = -10;
  for (const Control& c : list) {
    Button& b =
        button(controls, c.name, c.caption, Vec2(0.5f, 1), Vec2(320, 72), Vec2(0, y), kButtonColor);
    // The live harness is looked up at the click: after a reload of this scene it is the first
    // one, kept from the earlier load.
    b.onClick.addListener([&world, action = c.action] {
      if (VykTestAds* h = world.findObjectOfType<VykTestAds>()) action(*h);
    });
    // The step is the button height of 72 plus a gap of 12.
    y -= 84;
  }

  // SDK buttons of every kind; their click actions are installed by the buttons themselves.
  struct SdkControl {
    const char* name;
    const char* caption;
    BtnType type;
    const char* key;
    const char* callBack;
  };
  const SdkControl sdk[] = {
      {"Privacy policy", "adtest.privacy", BtnType::PRIVACY, "", ""},
      {"Age tips", "adtest.age", BtnType::AGE, "", ""},
      {"Raise nat", "adtest.raiseNat", BtnType::AD_CLICK_EVENT, "nat", "pat"},
  };
  y -= 20;
  for (const SdkControl& c : sdk) {
    // Built by hand instead of with button(), which would add a Button component; here VykBtn
    // takes that place and gets its type, key and callback from the table.
    GameObject& b = world.createObject(c.name, &controls);
    rect(b, Vec2(0.5f, 1), Vec2(320, 72), Vec2(0, y));
    b.addComponent<Image>().color = kSdkButtonColor;
    label(b, c.caption, 26);
    auto& btn = b.addComponent<VykBtn>();
    btn.btnType = c.type;
    btn.key = c.key;
    btn.callBack = c.callBack;
    y -= 84;
  }
}

// Sizes in this scene are in units of a 1920 x 1080 screen, with width and height weighing equally
// in the scale. A null parent puts the canvas at the top level. The sorting order places the
// overlays at 500, above the controls at 0.
GameObject& addCanvas(World& world, const char* name, GameObject* parent, int sortingOrder) {
  GameObject& canvas = world.createObject(name, parent);
  canvas.addComponent<Canvas>().sortingOrder = sortingOrder;
  auto& scaler = canvas.addComponent<CanvasScaler>();
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = Vec2(1920, 1080);
  scaler.matchWidthOrHeight = 0.5f;
  canvas.addComponent<RectTransform>();
  return canvas;
}

void buildAdTest(World& world) {
  GameObject& cam = world.createObject("Main Camera");
  // The tag marks this camera as the main one; the object's name alone would not.
  cam.setTag(std::string(Camera::kMainCameraTag));
  cam.transform().setPosition({0, 2, -8});
  cam.transform().lookAt({0, 1, 0});
  cam.addComponent<Camera>().backgroundColor = Vec4(0.16f, 0.18f, 0.22f, 1);
  GameObject& light = world.createObject("Directional Light");
  light.transform().setEulerAngles({50, -30, 0});
  light.addComponent<Light>();

  // A 3D SDK button: clicking the cube opens the page of more games.
  GameObject& cube = world.createObject("More games cube");
  cube.transform().setPosition({2.5f, 1, 0});
  // The collider has its own size of 1.5, while the scale of 1.5 is on the child mesh alone.
  // Scaling the cube object instead would enlarge the collider a second time, to 2.25.
  cube.addComponent<BoxCollider>(Vec3(1.5f), Vec3(0));
  GameObject& mesh = world.createObject("Mesh", &cube);
  mesh.transform().setLocalScale(Vec3(1.5f));
  mesh.addComponent<MeshRenderer>(Mesh::find("Cube"),
                                  sharedMaterial(world, "Ad test cube", Vec4(0.9f, 0.6f, 0.2f, 1)));
  auto& more = cube.addComponent<VykBtn>();
  more.btnType = BtnType::MORE_GAME;
  // Selects the collider as the click target; the buttons of the canvas column leave this field at
  // its default.
  more.useType = UseType::COLLISION;

  GameObject& canvas = addCanvas(world, "Ad test canvas", nullptr, 0);
  GameObject& title = world.createObject("Title", &canvas);
  rect(title, Vec2(0.5f, 1), Vec2(800, 80), Vec2(0, -20));
  label(title, "adtest.title", 44);
  buildControls(canvas);

  // The harness and its overlays live on their own object, which the harness keeps across
  // scene loads; the controls above stay with this scene.
  addTestAdHarness(world);
}

}  // namespace

// The overlay canvas is a child of the harness object, so the two stay together when that object
// is kept across scene loads. The component is added first because buildOverlays writes the
// handles into it. Nothing here looks for an existing harness: each call makes another.
void addTestAdHarness(World& world) {
  GameObject& harnessObject = world.createObject("VykTestAds");
  auto& harness = harnessObject.addComponent<VykTestAds>();
  buildOverlays(addCanvas(world, "Overlays", &harnessObject, 500), harness);
}

// Only registers the builder under the scene's name; no objects are made by this call.
void registerAdTestScene(World& world) { world.addScene(kAdTestScene, buildAdTest); }

void installAdDebugger(World& world) {
  // Makes repeated calls harmless: a debugger that is already in the world is kept and no second
  // one is added.
  if (world.findObjectOfType<VykAdDebugger>()) return;
  GameObject& obj = world.createObject(VykAdDebugger::kObjectName);
  obj.addComponent<VykAdDebugger>().makeHarness = addTestAdHarness;
}

}  // namespace bs
