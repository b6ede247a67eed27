#pragma once
// Texts shown in the chosen language: a component that keeps its object's text (or its
// dropdown's options) in step with the language, changed at once when the player switches.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace bs {

class Dropdown;
class Text;

/// Keeps the object's Text showing `key`, and its Dropdown's options showing `optionKeys`,
/// in the current language.
class Localized : public Behaviour {
  BS_COMPONENT(Localized)
 public:
  /// The text's key; empty leaves the object's Text alone.
  std::string key;
  /// "{name}" marks in the text and their values.
  std::vector<std::pair<std::string, std::string>> args;
  /// The dropdown's options by key; empty leaves its options alone.
  std::vector<std::string> optionKeys;

  /// Writes the texts of the current language now.
  void apply();
  void onEnable() override { apply(); }
  void lateUpdate() override;
  void describe(nlohmann::json& out) const override;

 private:
  uint32_t shown_ = ~0u;
};

/// Shows the text of `key` (with `args` filled in) on `text` from now on, in every language.
void localize(Text& text, std::string key,
              std::vector<std::pair<std::string, std::string>> args = {});
/// Shows the options of `keys` on `dropdown` from now on, keeping its value.
void localizeOptions(Dropdown& dropdown, std::vector<std::string> keys);
/// Shows `textOrKey` on `text`: localized when it is a key of the string tables, else as it is.
void showText(Text& text, const std::string& textOrKey);
/// Sets the dropdown's options, localized when any of them is a key of the string tables.
void showOptions(Dropdown& dropdown, const std::vector<std::string>& textsOrKeys);
/// The text of `key` in the language of the component's world.
const std::string& tr(const Component& c, std::string_view key);

}  // namespace bs
