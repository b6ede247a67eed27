#include "platform/ui/graphic.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {
nlohmann::json colorJson(const Vec4& c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

std::optional<Vec2> Sprites::size(const std::string& name) const {
  auto it = sizes_.find(name);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

RectTransform* Graphic::rectTransform() const { return gameObject().getComponent<RectTransform>(); }

void Image::setFillAmount(float v) {
  fillAmount_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

bool Image::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (sprite.empty() || !rt) return false;
  const Sprites* sprites = world().service<Sprites>();
  auto size = sprites ? sprites->size(sprite) : std::nullopt;
  if (!size) {
    engineLog().warning("UI: sprite \"" + sprite + "\" has no registered size; " +
                        gameObject().name() + " keeps its size");
    return false;
  }
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = *size;
  return true;
}

void Image::describe(nlohmann::json& out) const {
  out["sprite"] = sprite;
  out["fillAmount"] = fillAmount_;
  out["color"] = colorJson(color);
}

void Text::describe(nlohmann::json& out) const {
  out["text"] = text;
  out["fontSize"] = fontSize;
}

}  // namespace bs
