#pragma once
// What the battle controller's files share: tags, colours and small helpers.
#include <charconv>
#include <optional>
#include <string>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"

namespace bs::placement {

/// Tag of the player's units.
inline constexpr const char* kKnightTag = "Knight";
/// Tag of the enemy's units.
inline constexpr const char* kEnemyTag = "Enemy";
/// Plain white: the colour of unselected buttons and tabs.
inline const Vec4 kWhite{1, 1, 1, 1};

/// Sets a text when the reference still holds one.
inline void setText(const Ref<Text>& text, std::string value) {
  if (Text* t = text.get()) t->text = std::move(value);
}

/// A whole object name read as an index (troop buttons and grid cells are named by theirs).
inline std::optional<int> parseIndex(const std::string& name) {
  int v = 0;
  auto r = std::from_chars(name.data(), name.data() + name.size(), v);
  if (r.ec != std::errc() || r.ptr != name.data() + name.size()) return std::nullopt;
  return v;
}

}  // namespace bs::placement
