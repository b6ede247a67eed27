/*
 * Puts toasts and two notice panels on a canvas that is kept across scene loads.
 * registerToolsTemplates() sets up the templates, and an object built from the tools template
 * carries handles to the panel and toast templates. ShowToast() copies the toast template and
 * fills in its text; from then on VykToast runs by itself, sizing its plate in start() and fading
 * by age in update() until it destroys its object. Panels are instead kept and reopened through a
 * stored handle. A toast's text must be set before its start() runs, because the size is measured
 * there.
 */
#include "ads/vyk_tools.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ads/vyk_panel.h"
#include "ads/vyk_sprites.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {
constexpr const char* kToolsName = "VykTools";
// Above every canvas of the game's scenes.
constexpr int kToolsSortingOrder = 1000;
// Canvas units: added on both sides of the width, but once in total to the height.
constexpr float kToastPadding = 36;
constexpr float kToastRise = 40;
}  // namespace

float VykTools::matchWeightFor(int width, int height) {
  const int longer = width > height ? width : height;
  // A size of zero or less gives weight 0 and keeps the division below away from zero.
  if (longer <= 0) return 0;
  // The result is not clamped: 3840 gives 0.5, 1920 gives 0, and 1280 gives -0.5.
  return 1.0f - 1920.0f / static_cast<float>(longer);
}

void VykTools::awake() {
  GameObject* existing = world().find(kToolsName);
  if (existing && existing != &gameObject()) world().destroy(gameObject());
  gameObject().setName(kToolsName);
  const auto* platform = world().service<PlatformInfo>();
  const float weight = platform ? matchWeightFor(platform->screenWidth, platform->screenHeight)
                                : matchWeightFor(1280, 720);
  if (auto* scaler = gameObject().getComponent<CanvasScaler>()) scaler->matchWidthOrHeight = weight;
  world().keepAcrossLoads(gameObject());
}

void VykTools::ShowToast(const std::string& msg, int fontSize) {
  // Recorded before the template lookup, so describe() reports the message even when no toast can
  // be built.
  lastToast_ = msg;
  lastFontSize_ = fontSize;
  if (GameObject* tmpl = Toast.get()) {
    GameObject& toast = world().instantiate(*tmpl);
    toast.transform().setParent(&gameObject().transform(), true);
    if (auto* text = toast.getComponentInChildren<Text>(true)) {
      text->text = msg;
      text->fontSize = fontSize;
      // The line spacing stays the template's: the UI takes it as a multiple of the font size,
      // and one of `fontSize` would push the text far out of its plate.
    }
  }
  // Runs with or without a toast template. The function itself is tested too, since calling an
  // empty std::function throws.
  if (auto* out = world().service<VykToastOutput>(); out && out->shown) out->shown(msg);
}

// `instance` refers to the caller's member, so the handle stored here is what makes the next call
// reuse the panel. When it yields no object, a new panel is built; without a template nothing
// happens.
void VykTools::showPanel(const Handle& panelTemplate, Handle& instance) {
  GameObject* panel = instance.get();
  if (!panel) {
    GameObject* tmpl = panelTemplate.get();
    if (!tmpl) return;
    panel = &world().instantiate(*tmpl);
    panel->transform().setParent(&gameObject().transform(), true);
    if (auto* rect = panel->getComponent<RectTransform>()) {
      rect->setOffsetMin(Vec2(0));
      rect->setOffsetMax(Vec2(0));
    }
    instance = panel->handle();
  }
  // Applied to a reused panel as well, so one that was hidden or scaled down reopens at full size.
  panel->transform().setLocalScale(Vec3(1));
  panel->setActive(true);
}

void VykTools::ShowPrivacyPolicy() { showPanel(privacyPolicy, privacyPolicyObj); }

void VykTools::ShowAgeAppropriateTips() { showPanel(AgeAppropriateTips, AgeAppropriateTipsObj); }

bool VykTools::onMessage(std::string_view method, const std::string&) {
  if (method == "ShowPrivacyPolicy")
    ShowPrivacyPolicy();
  else if (method == "ShowAgeAppropriateTips")
    ShowAgeAppropriateTips();
  else
    return false;
  return true;
}

void VykTools::describe(nlohmann::json& out) const {
  const auto* scaler = gameObject().getComponent<CanvasScaler>();
  out["VykTools"] = {{"matchWidthOrHeight", scaler ? scaler->matchWidthOrHeight : 0.0f},
                     {"lastToast", lastToast_},
                     {"fontSize", lastFontSize_},
                     {"privacyPolicyObj", static_cast<bool>(privacyPolicyObj)},
                     {"AgeAppropriateTipsObj", static_cast<bool>(AgeAppropriateTipsObj)}};
}

namespace {

// Display width of a line in em: CJK and other wide characters take a full em, the rest about
// half of one.
float emWidth(const std::string& text) {
  float width = 0, line = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The first byte of a UTF-8 sequence gives its length. A stray continuation byte (0x80 to
    // 0xBF) counts as 1, so the loop still moves on.
    const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c == '\n') {
      width = std::max(width, line);
      line = 0;
    } else {
      // Two-byte letters count as narrow. "AB", a line break and one CJK character give lines of
      // 1.1 and 1.0, so the width is 1.1.
      line += len >= 3 ? 1.0f : 0.55f;
    }
    i += len;
  }
  // The last line has no line break after it, so it is compared here.
  return std::max(width, line);
}

int lineCount(const std::string& text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

void VykToast::start() {
  auto* rect = gameObject().getComponent<RectTransform>();
  const auto* text = gameObject().getComponentInChildren<Text>(true);
  if (rect && text) {
    const float size = static_cast<float>(text->fontSize);
    // Ten ASCII characters at size 40 give 5.5 * 40 + 72 = 292 wide and 40 * 1.25 + 36 = 86 high;
    // a second line makes it 136 high.
    rect->sizeDelta =
        Vec2(emWidth(text->text) * size + 2 * kToastPadding,
             static_cast<float>(lineCount(text->text)) * size * 1.25f + kToastPadding);
    // Toasts shown while others are still up stack above them.
    int below = 0;
    if (const GameObject* parent = gameObject().parent())
      for (const GameObject* sibling : parent->children())
        if (sibling != &gameObject())
          if (const auto* other = sibling->getComponent<VykToast>(); other && other->live_) ++below;
    // The step is this toast's own height plus a gap of 16: with a height of 86 and two live
    // toasts, it rests 204 higher.
    restY_ = rect->anchoredPosition.y + static_cast<float>(below) * (rect->sizeDelta.y + 16);
  }
  // Must come before the first apply(), which overwrites these alphas. apply() pairs them with the
  // graphics by index.
  for (const Graphic* g : gameObject().getComponentsInChildren<Graphic>(true))
    baseAlpha_.push_back(g->color.a);
  live_ = true;
  // Sets the state for age 0 at once, fully transparent and 40 units low, so the toast does not
  // show at full opacity before its first update.
  apply();
}

void VykToast::update() {
  age_ += static_cast<float>(world().time().unscaledDeltaTime);
  apply();
  // The three phases add up to 2.65 seconds. `removed_` keeps a further update from destroying the
  // object twice, and clearing `live_` stops new toasts from stacking above this one.
  if (!removed_ && age_ >= kFadeIn + kShown + kFadeOut) {
    removed_ = true;
    live_ = false;
    world().destroy(gameObject());
  }
}

void VykToast::apply() {
  float alpha = 1, rise = 0;
  if (age_ < kFadeIn) {
    const float t = age_ / kFadeIn;
    alpha = t;
    // The squared term slows the rise towards its end: halfway through the fade-in the offset is
    // -10, not -20.
    rise = (1 - t) * (1 - t) * -kToastRise;
  } else if (age_ > kFadeIn + kShown) {
    // At age 2.45 half of the fade-out has passed and alpha is 0.5. The clamp covers a last frame
    // that runs past the end.
    alpha = std::max(0.0f, 1 - (age_ - kFadeIn - kShown) / kFadeOut);
  }
  if (auto* rect = gameObject().getComponent<RectTransform>())
    rect->anchoredPosition.y = restY_ + rise;
  const auto graphics = gameObject().getComponentsInChildren<Graphic>(true);
  for (size_t i = 0; i < graphics.size(); ++i)
    graphics[i]->color.a = alpha * (i < baseAlpha_.size() ? baseAlpha_[i] : 1.0f);
}

void registerToolsTemplates(World& world) {
  // Sprites and panels come before the tools template, whose builder looks the panels up by name.
  registerAdSprites(world);
  registerPanelTemplates(world);
  if (!world.hasTemplate("VykToast"))
    world.registerTemplate("VykToast", [](GameObject& root) {
      auto& rect = root.addComponent<RectTransform>();
      rect.anchorMin = rect.anchorMax = Vec2(0.5f, 0.22f);
      // A starting size; VykToast::start() replaces it once the text is known.
      rect.sizeDelta = Vec2(600, 110);
      auto& plate = root.addComponent<Image>();
      plate.sprite = VykSprites::kToast;
      plate.color = VykSprites::tint(VykSprites::kToast);
      plate.raycastTarget = false;
      root.addComponent<VykToast>();
      GameObject& label = root.world().createObject("Text", &root);
      auto& labelRect = label.addComponent<RectTransform>();
      // Anchors at opposite corners with no extra size make the label follow the plate when
      // start() resizes it.
      labelRect.anchorMin = Vec2(0);
      labelRect.anchorMax = Vec2(1);
      labelRect.sizeDelta = Vec2(0);
      auto& text = label.addComponent<Text>();
      text.alignment = TextAnchor::MiddleCenter;
      text.fontSize = 40;
      text.raycastTarget = false;
    });
  if (!world.hasTemplate(kToolsName))
    world.registerTemplate(kToolsName, [](GameObject& root) {
      World& w = root.world();
      auto& canvas = root.addComponent<Canvas>();
      canvas.sortingOrder = kToolsSortingOrder;
      auto& scaler = root.addComponent<CanvasScaler>();
      scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
      scaler.referenceResolution = Vec2(VykTools::kReferenceWidth, VykTools::kReferenceHeight);
      root.addComponent<RectTransform>();
      auto& tools = root.addComponent<VykTools>();
      tools.privacyPolicy = Handle(w.findTemplate("VykPrivacyPolicy"));
      tools.AgeAppropriateTips = Handle(w.findTemplate("VykAgeAppropriate"));
      tools.Toast = Handle(w.findTemplate("VykToast"));
    });
}

}  // namespace bs
