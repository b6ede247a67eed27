#pragma once
// Player-facing texts: one string table per language ("i18n/zh", "i18n/en" under the assets
// folder), and the language the game shows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/assets.h"

namespace bs {

class World;

/// One language's texts by key.
class StringTable {
 public:
  /// Reads the asset "i18n/<language>": one object whose members are all strings. A broken
  /// file is refused whole, with the error in `error`.
  static std::optional<StringTable> load(const Assets& assets, std::string_view language,
                                         AssetError* error = nullptr);
  /// Builds a table from a parsed asset, refusing anything but an object of strings.
  static std::optional<StringTable> fromAsset(const Asset& asset, AssetError* error = nullptr);
  const std::string* find(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& entries() const { return texts_; }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

/// The game's texts in the chosen language. Chinese is the default; a key missing from the
/// chosen table reads from the Chinese one, and a key missing from both reads as itself.
class Strings {
 public:
  /// The languages there are tables for, the default first.
  static constexpr const char* kLanguages[] = {"zh", "en"};
  static constexpr const char* kDefault = "zh";
  /// The stored-settings key of the player's choice; written only when the player chooses.
  static constexpr const char* kPrefsKey = "language";

  /// Loads every language's table from `assets` (a broken table is logged and left empty).
  explicit Strings(const Assets& assets);
  /// Tables given directly (tests).
  explicit Strings(std::map<std::string, StringTable, std::less<>> tables);

  const std::string& language() const { return language_; }
  /// Switches to `language`; false (and nothing changes) when it is not one of kLanguages.
  bool setLanguage(std::string_view language);
  /// The position of the current language in kLanguages.
  int languageIndex() const;
  /// Whether `key` is in the default table.
  bool has(std::string_view key) const;
  /// The text of `key` in the current language.
  const std::string& text(std::string_view key) const;
  /// The text of `key` with every "{name}" replaced by its value (itself translated when it is
  /// a key).
  std::string format(std::string_view key,
                     const std::vector<std::pair<std::string, std::string>>& args) const;
  /// Rises on every language change, so shown texts know to refresh.
  uint32_t generation() const { return generation_; }
  const StringTable* table(std::string_view language) const;

  /// The world's texts: its service, else made from its assets (or the default folder).
  static Strings& of(World& world);

 private:
  std::map<std::string, StringTable, std::less<>> tables_;
  std::string language_ = kDefault;
  uint32_t generation_ = 0;
};

}  // namespace bs
