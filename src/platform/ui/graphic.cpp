/*
 * Keeps a registry of sprite sizes and pictures by name, and implements the UI elements that draw
 * a sprite or text. A picture is registered ready-made or as a maker that runs when the picture is
 * first asked for. Images look sizes up through the world's Sprites service, and the describe
 * methods write an element's state as JSON.
 */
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

// The latest registration wins: a maker left under this name is dropped, and a null image leaves
// only the size.
void Sprites::add(std::string name, Vec2 size, std::shared_ptr<const SpriteImage> image) {
  sizes_[name] = size;
  makers_.erase(name);
  if (image)
    images_[std::move(name)] = std::move(image);
  else
    images_.erase(name);
}

void Sprites::add(std::string name, Vec2 size, ImageMaker make) {
  sizes_[name] = size;
  images_.erase(name);
  if (make)
    makers_[std::move(name)] = std::move(make);
  else
    makers_.erase(name);
}

// A made picture is stored in images_, which is searched first, so its maker is not run again. A
// null result is not stored, so the next call runs the maker again.
std::shared_ptr<const SpriteImage> Sprites::sharedImage(const std::string& name) const {
  if (auto it = images_.find(name); it != images_.end()) return it->second;
  auto made = makers_.find(name);
  if (made == makers_.end()) return nullptr;
  auto image = made->second();
  if (!image) return nullptr;
  return images_[name] = std::move(image);
}

std::vector<std::string> Sprites::names() const {
  std::vector<std::string> out;
  out.reserve(sizes_.size());
  for (const auto& [name, size] : sizes_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

RectTransform* Graphic::rectTransform() const { return gameObject().getComponent<RectTransform>(); }

void Image::setFillAmount(float v) {
  // NaN needs its own test because std::clamp would return it unchanged; 1.5 becomes 1.
  fillAmount_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

bool Image::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (sprite.empty() || !rt) return false;
  const Sprites* sprites = world().service<Sprites>();
  // A missing Sprites service counts as an unknown size.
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
  // Not "color": an image on the same object shows its own colour under that name.
  out["textColor"] = colorJson(color);
}

}  // namespace bs
