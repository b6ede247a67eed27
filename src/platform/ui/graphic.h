#pragma once
// Drawn UI elements: images and texts. Both are pointer targets unless raycastTarget is off.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

class RectTransform;

/// The pixels of one sprite: `width` x `height` RGBA bytes, rows from the top, straight alpha.
struct SpriteImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// The UI sprites by name, a world service: each one's native size in canvas units and, where
/// the game made it, its pixels (which may be fewer than the native size; they are stretched).
class Sprites {
 public:
  void add(std::string name, Vec2 size) { sizes_[std::move(name)] = size; }
  /// Makes a sprite's pixels when they are first asked for.
  using ImageMaker = std::function<std::shared_ptr<const SpriteImage>()>;
  /// Adds a sprite with its pixels; `size` is its native size.
  void add(std::string name, Vec2 size, std::shared_ptr<const SpriteImage> image);
  /// Adds a sprite whose pixels `make` draws on the first image() call.
  void add(std::string name, Vec2 size, ImageMaker make);
  std::optional<Vec2> size(const std::string& name) const;
  /// The sprite's pixels (drawn now if they are made on demand), or nullptr when it has none.
  const SpriteImage* image(const std::string& name) const { return sharedImage(name).get(); }
  /// As image(), shared: a holder can tell when the pixels were replaced.
  std::shared_ptr<const SpriteImage> sharedImage(const std::string& name) const;
  /// Every sprite name, sorted.
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, Vec2> sizes_;
  mutable std::unordered_map<std::string, std::shared_ptr<const SpriteImage>> images_;
  std::unordered_map<std::string, ImageMaker> makers_;
};

/// A drawn element with a colour; the base of Image and Text.
class Graphic : public Component {
 public:
  Graphic() = default;
  Graphic(const Graphic&) = default;
  Vec4 color{1, 1, 1, 1};
  /// Whether pointers hit this element (and are blocked by it).
  bool raycastTarget = true;
  /// This object's rectangle, or nullptr.
  RectTransform* rectTransform() const;
};

/// A sprite in a rectangle, optionally filled only partly (health and balance bars).
class Image : public Graphic {
  BS_COMPONENT(Image)
 public:
  /// The sprite's name; empty draws a plain coloured rectangle.
  std::string sprite;
  float fillAmount() const { return fillAmount_; }
  /// Clamped to 0..1.
  void setFillAmount(float v);
  /// Sizes the rectangle to the sprite's registered pixel size (anchors collapse to anchorMin).
  /// Returns false (and logs) when there is no sprite, no size for it or no rectangle.
  bool setNativeSize();
  void describe(nlohmann::json& out) const override;

 private:
  float fillAmount_ = 1;
};

/// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

/// A text label.
class Text : public Graphic {
  BS_COMPONENT(Text)
 public:
  std::string text;
  int fontSize = 14;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
