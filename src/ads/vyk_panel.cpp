/*
 * Loads the look and text of the two notice panels for each channel, builds their object trees and
 * fits them to the screen. A template builder creates the tree and stores one configuration per
 * channel in the panel component, with the default record already in its current configuration. On
 * awake, the component swaps in the record of the running channel, applies it to its images and
 * texts, and then insets the text area by the margins of that record. The channel list ties the
 * stages together: loading and choosing both index by it, so its order must match that of the
 * stored configurations.
 */
#include "ads/vyk_panel.h"

#include <nlohmann/json.hpp>

#include "ads/vyk_global.h"
#include "ads/vyk_sprites.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

using VykType::Channel;

namespace {

constexpr int kMaxMargin = 4000;

// The last resort when the default record cannot be used. The fields not set here keep their
// defaults, so the panel shows no text and its text colour is BLACK.
VykPanelConfig builtInLook() {
  VykPanelConfig c;
  c.panel = VykSprites::panel("Light");
  c.close = VykSprites::kCloseDark;
  c.top = c.bottom = c.left = c.right = 60;
  return c;
}

}  // namespace

bool readPanelConfig(const std::string& file, const Json& object, VykPanelConfig& out,
                     AssetError& error, const Sprites* sprites) {
  // The record is read into a local copy, so `out` is untouched when a field fails.
  FieldReader r(file, object);
  VykPanelConfig c;
  c.content = r.string("content");
  for (auto [field, value] : {std::pair{"panel", &c.panel}, std::pair{"close", &c.close}}) {
    *value = r.string(field);
    // The `r.ok()` test keeps this check from running on a value that could not be read. Without a
    // `sprites` service, sprite names are accepted as they are.
    if (r.ok() && sprites && !sprites->size(*value))
      r.fail(field, "no sprite named \"" + *value + "\"");
  }
  for (auto [field, value] : {std::pair{"top", &c.top}, std::pair{"bottom", &c.bottom},
                              std::pair{"right", &c.right}, std::pair{"left", &c.left}}) {
    const int64_t v = r.integer(field);
    // Both ends are allowed: 0 and 4000 pass, -1 and 4001 fail. The check is made on the 64-bit
    // value, before it is narrowed to int.
    if (r.ok() && (v < 0 || v > kMaxMargin))
      r.fail(field, "expected a margin from 0 to " + std::to_string(kMaxMargin));
    else
      *value = static_cast<int>(v);
  }
  if (r.ok() && r.has("color")) {
    // The colour may be a name or a number, so it is compared as raw JSON instead of being read as
    // one fixed type.
    const Json& j = object.at("color");
    if (j == "BLACK" || j == 0)
      c.color = VykWordColor::BLACK;
    else if (j == "WHITE" || j == 1)
      c.color = VykWordColor::WHITE;
    else
      r.fail("color", "expected BLACK or WHITE (or 0, 1), found " + j.dump());
  } else if (r.ok()) {
    r.fail("color", "missing");
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  out = c;
  return true;
}

const std::vector<Channel>& panelChannels() {
  static const std::vector<Channel> order = {Channel::HUAWEI, Channel::XIAOMI, Channel::VIVO,
                                             Channel::OPPO, Channel::P_4399};
  return order;
}

std::vector<VykPanelConfig> loadPanelConfigs(const World& world, const std::string& kind,
                                             VykPanelConfig& fallback) {
  const auto* assets = world.service<Assets>();
  const Sprites* sprites = world.service<Sprites>();
  // Gives no value when there is no asset service, no such asset or an unreadable record, so that
  // the callers below can choose the replacement with `value_or`.
  auto read = [&](const std::string& name) -> std::optional<VykPanelConfig> {
    if (!assets) return std::nullopt;
    auto asset = assets->load("Ad/Panels/" + kind + "/" + name);
    if (!asset) return std::nullopt;
    VykPanelConfig c;
    AssetError err;
    if (!readPanelConfig(asset->file, asset->data, c, err, sprites)) {
      engineLog().error(err.text());
      return std::nullopt;
    }
    return c;
  };
  // The default record must be read before the channels, because each channel without a usable
  // record of its own gets a copy of it.
  fallback = read("Default").value_or(builtInLook());
  std::vector<VykPanelConfig> out;
  // One entry is pushed per channel even when its record fails; skipping one would shift the later
  // entries onto the wrong channels.
  for (Channel c : panelChannels()) out.push_back(read(VykType::nameOf(c)).value_or(fallback));
  return out;
}

void VykPanel::Adapt() {
  const auto& order = panelChannels();
  const Channel channel = VykGlobal::GetChannel();
  // Position i in the channel list is position i in `configs`. A channel that is not listed, or a
  // `configs` that is too short, leaves `config` as it was.
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == channel && i < configs.size()) config = configs[i];

  world().keepAcrossLoads(gameObject());

  Image* panelImage = panel.get();
  if (panelImage) {
    panelImage->sprite = config.panel;
    panelImage->color = VykSprites::tint(config.panel);
    // The sprite has to be set first, since the native size comes from it, and the size measured
    // below for the enlargement is the one set here.
    panelImage->setNativeSize();
    // The rectangle of the "VykTools" object stands for the canvas size. Without that object the
    // panel keeps its native size.
    const GameObject* tools = world().find("VykTools");
    const auto* toolsRect = tools ? tools->getComponent<RectTransform>() : nullptr;
    const RectTransform* panelRect = panelImage->rectTransform();
    if (toolsRect && panelRect) {
      const Vec2 t = toolsRect->rect().size();
      const Vec2 p = panelRect->rect().size();
      const auto* platform = world().service<PlatformInfo>();
      // Without platform information, or on a square screen, the width rule for portrait applies.
      const bool landscape = platform && platform->screenWidth > platform->screenHeight;
      // Enlarge to 85 % of the canvas height in landscape, 80 % of its width otherwise; a panel
      // already that large keeps its size. The z scale stays 1 so the transform stays invertible.
      const float target = landscape ? 0.85f * t.y : 0.8f * t.x;
      // With a canvas 1080 high in landscape, the target is 918; a panel 620 high is scaled by 918
      // / 620, about 1.48. With a canvas 720 high the target is 612, so the same panel stays at
      // scale 1. The test for `own > 0` also guards the division.
      const float own = landscape ? p.y : p.x;
      if (own > 0 && target > own)
        panelImage->gameObject().transform().setLocalScale(Vec3(target / own, target / own, 1));
    }
  }
  if (Text* text = content.get()) {
    text->color = config.color == VykWordColor::WHITE ? Vec4(1, 1, 1, 1) : Vec4(0, 0, 0, 1);
    text->text = config.content;
  }
  if (Image* closeImage = close.get()) {
    closeImage->sprite = config.close;
    closeImage->setNativeSize();
    // The close mark contrasts with the button's face.
    const Vec4 face = VykSprites::tint(config.close);
    closeImage->color = face;
    if (Text* mark = closeImage->gameObject().getComponentInChildren<Text>(true)) {
      // A weighted brightness from 0 to 1 that ignores alpha. The dark disc gives 0.048 + 0.108 +
      // 0.022 = 0.178 and gets a white mark; the light disc gives about 0.97 and gets a dark one.
      const float light = 0.3f * face.r + 0.6f * face.g + 0.1f * face.b;
      mark->color = light > 0.5f ? Vec4(0.12f, 0.12f, 0.14f, 1) : Vec4(1);
    }
  }
}

// Works for an element whose anchors span its parent, where the offsets are distances from the
// parent's edges; the upper-right offset is negative to move inward. Margins of 60 in a 900 x 620
// parent leave 780 x 500. A null element, or one without a rectangle, is left alone.
void VykPanel::insetByMargins(Component* element) const {
  auto* rect = element ? element->gameObject().getComponent<RectTransform>() : nullptr;
  if (!rect) return;
  rect->setOffsetMax(Vec2(-static_cast<float>(config.right), -static_cast<float>(config.top)));
  rect->setOffsetMin(Vec2(static_cast<float>(config.left), static_cast<float>(config.bottom)));
}

void VykPanel::ClosePanel() {
  // Nothing in the game switches the main camera off; the panel makes sure it is on.
  for (GameObject* obj : world().findObjectsWithTag(Camera::kMainCameraTag))
    if (auto* cam = obj->getComponent<Camera>()) {
      cam->setEnabled(true);
      break;
    }
  // The panel is deactivated and not destroyed, so its object and chosen configuration remain.
  gameObject().setActive(false);
}

void VykPanel::describe(nlohmann::json& out) const {
  // The margins are listed as top, bottom, right, left.
  out["VykPanel"] = {{"content", config.content},
                     {"panel", config.panel},
                     {"close", config.close},
                     {"margins", {config.top, config.bottom, config.right, config.left}},
                     {"color", config.color == VykWordColor::WHITE ? "WHITE" : "BLACK"}};
}

void VykPrivacyPolicy::awake() {
  // Adapt must come first, because the inset reads the margins of the configuration it chooses.
  Adapt();
  insetByMargins(maskView.get());
}

void VykAgeAppropriate::awake() {
  Adapt();
  insetByMargins(content.get());
}

namespace {

// With anchors 0 to 1 and the default size of zero the object fills its parent; with both anchors
// at one point, `size` is its actual size.
RectTransform& rectOf(GameObject& obj, Vec2 anchorMin, Vec2 anchorMax, Vec2 size = Vec2(0)) {
  auto& rt = obj.addComponent<RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.sizeDelta = size;
  return rt;
}

// The shared tree of both panels: a dimmed backdrop that takes the pointer off the game, the
// panel image in the middle, the text and the close button in the panel's upper-right corner.
// Returns the object that the text goes under (the panel, or its mask view).
template <class P>
P& buildPanel(GameObject& root, const std::string& kind, bool withMask, int fontSize) {
  World& world = root.world();
  rectOf(root, Vec2(0), Vec2(1));
  auto& backdrop = root.addComponent<Image>();
  backdrop.color = Vec4(0, 0, 0, 0.55f);
  auto& panel = root.addComponent<P>();
  // The default record is written straight into `panel.config`, which is what a channel without an
  // entry ends up showing.
  panel.configs = loadPanelConfigs(world, kind, panel.config);

  GameObject& panelObj = world.createObject("Panel", &root);
  rectOf(panelObj, Vec2(0.5f), Vec2(0.5f), Vec2(900, 620));
  panel.panel = &panelObj.addComponent<Image>();

  GameObject* textParent = &panelObj;
  // A compile-time test is needed because `maskView` exists only in VykPrivacyPolicy; the other
  // panel type would not compile with this block.
  if constexpr (std::is_same_v<P, VykPrivacyPolicy>) {
    if (withMask) {
      GameObject& mask = world.createObject("MaskView", &panelObj);
      rectOf(mask, Vec2(0), Vec2(1));
      auto& maskImage = mask.addComponent<Image>();
      maskImage.sprite = VykSprites::kMask;
      maskImage.color = Vec4(1, 1, 1, 0.12f);
      panel.maskView = &maskImage;
      // The text fills the mask view, so insetting the mask view moves the text along with it.
      textParent = &mask;
    }
  }
  GameObject& textObj = world.createObject("Content", textParent);
  rectOf(textObj, Vec2(0), Vec2(1));
  auto& text = textObj.addComponent<Text>();
  text.fontSize = fontSize;
  text.lineSpacing = 1.15f;
  text.alignment = TextAnchor::UpperLeft;
  text.raycastTarget = false;
  panel.content = &text;

  GameObject& closeObj = world.createObject("Close", &panelObj);
  auto& closeRect = rectOf(closeObj, Vec2(1), Vec2(1), Vec2(72, 72));
  // Anchor and pivot are both the upper-right corner, so the button's own corner sits 24 units
  // inside the panel's; at 72 units wide it covers the strip from 96 to 24 units off the right
  // edge.
  closeRect.anchoredPosition = Vec2(-24, -24);
  closeRect.pivot = Vec2(1);
  panel.close = &closeObj.addComponent<Image>();
  GameObject& mark = world.createObject("Mark", &closeObj);
  rectOf(mark, Vec2(0), Vec2(1));
  auto& cross = mark.addComponent<Text>();
  cross.text = "×";
  cross.fontSize = 44;
  cross.alignment = TextAnchor::MiddleCenter;
  // The mark covers the whole button, so it must let the pointer through to the disc that carries
  // the click handler.
  cross.raycastTarget = false;
  closeObj.addComponent<Button>().onClick.addListener(static_cast<VykPanel&>(panel),
                                                      &VykPanel::ClosePanel);
  return panel;
}

}  // namespace

void registerPanelTemplates(World& world) {
  // A template already registered under this name is kept, which also makes a second call
  // harmless.
  if (!world.hasTemplate("VykPrivacyPolicy"))
    world.registerTemplate("VykPrivacyPolicy", [](GameObject& root) {
      buildPanel<VykPrivacyPolicy>(root, "PrivacyPolicy", true, 24);
    });
  if (!world.hasTemplate("VykAgeAppropriate"))
    world.registerTemplate("VykAgeAppropriate", [](GameObject& root) {
      buildPanel<VykAgeAppropriate>(root, "AgeAppropriate", false, 27);
    });
}

}  // namespace bs
