/*
 * Puts string-table texts into an object's Text and Dropdown and rewrites them whenever the
 * table's generation number changes. The localize functions store keys in the object's Localized
 * component and apply them at once; lateUpdate() then compares generations and reapplies.
 * showText() and showOptions() take that route only when the table has the key, and otherwise
 * write the given text directly.
 */
#include "platform/ui/localized.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/strings.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"

namespace bs {

void Localized::apply() {
  const Strings& strings = Strings::of(world());
  shown_ = strings.generation();
  if (!key.empty())
    if (Text* t = gameObject().getComponent<Text>()) t->text = strings.format(key, args);
  if (!optionKeys.empty())
    if (Dropdown* d = gameObject().getComponent<Dropdown>()) {
      std::vector<std::string> texts;
      texts.reserve(optionKeys.size());
      for (const std::string& k : optionKeys) texts.push_back(strings.text(k));
      // Read before the options are replaced and put back without notifying, so a language switch
      // keeps the choice and does not look like a new one.
      const int value = d->value();
      d->setOptions(texts);
      d->setValueWithoutNotify(value);
      d->refreshShownValue();
    }
}

void Localized::lateUpdate() {
  if (Strings::of(world()).generation() != shown_) apply();
}

void Localized::describe(nlohmann::json& out) const {
  if (!key.empty()) out["key"] = key;
  if (!optionKeys.empty()) out["optionKeys"] = optionKeys;
}

namespace {
// Reuses the object's component, so a text key and option keys set on one object live side by
// side.
Localized& localizedOn(GameObject& obj) {
  if (Localized* l = obj.getComponent<Localized>()) return *l;
  return obj.addComponent<Localized>();
}
}  // namespace

void localize(Text& text, std::string key, std::vector<std::pair<std::string, std::string>> args) {
  Localized& l = localizedOn(text.gameObject());
  l.key = std::move(key);
  l.args = std::move(args);
  l.apply();
}

void localizeOptions(Dropdown& dropdown, std::vector<std::string> keys) {
  Localized& l = localizedOn(dropdown.gameObject());
  l.optionKeys = std::move(keys);
  l.apply();
}

void showText(Text& text, const std::string& textOrKey) {
  if (Strings::of(text.world()).has(textOrKey))
    localize(text, textOrKey);
  else
    text.text = textOrKey;
}

void showOptions(Dropdown& dropdown, const std::vector<std::string>& textsOrKeys) {
  const Strings& strings = Strings::of(dropdown.world());
  // One match is enough: the whole list then goes through as keys, including entries the table
  // does not have.
  if (std::any_of(textsOrKeys.begin(), textsOrKeys.end(),
                  [&](const std::string& k) { return strings.has(k); }))
    localizeOptions(dropdown, textsOrKeys);
  else
    dropdown.setOptions(textsOrKeys);
}

const std::string& tr(const Component& c, std::string_view key) {
  return Strings::of(c.world()).text(key);
}

}  // namespace bs
