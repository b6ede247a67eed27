/*
 * Holds one table of texts per language and resolves a key through the current language, then
 * kDefault, then the key itself. Tables are filled at construction and not changed afterwards;
 * switching language only changes which one is asked first. format() builds on the same lookup,
 * and of() keeps one shared instance as a service of the world.
 */
#include "platform/assets/strings.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

std::optional<StringTable> StringTable::fromAsset(const Asset& asset, AssetError* error) {
  auto fail = [&](std::string field, std::string message) -> std::optional<StringTable> {
    AssetError e{asset.file, std::move(field), std::move(message)};
    // Log before the move below, which empties e.
    engineLog().error(e.text());
    if (error) *error = std::move(e);
    return std::nullopt;
  };
  if (!asset.data.is_object()) return fail("", "a string table must be one JSON object");
  StringTable table;
  for (const auto& [key, value] : asset.data.items()) {
    // One bad member refuses the whole table: {"a": "x", "b": 3} fails naming field "b", and the
    // text already stored for "a" is dropped with the local table.
    if (!value.is_string()) return fail(key, "must be a text, not " + shortJson(value));
    table.texts_.emplace(key, value.get<std::string>());
  }
  return table;
}

std::optional<StringTable> StringTable::load(const Assets& assets, std::string_view language,
                                             AssetError* error) {
  std::optional<Asset> asset = assets.load("i18n/" + std::string(language), error);
  if (!asset) return std::nullopt;
  return fromAsset(*asset, error);
}

const std::string* StringTable::find(std::string_view key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? nullptr : &it->second;
}

Strings::Strings(const Assets& assets) {
  for (const char* language : kLanguages)
    tables_[language] = StringTable::load(assets, language).value_or(StringTable{});
}

Strings::Strings(std::map<std::string, StringTable, std::less<>> tables)
    : tables_(std::move(tables)) {}

bool Strings::setLanguage(std::string_view language) {
  if (std::find(std::begin(kLanguages), std::end(kLanguages), language) == std::end(kLanguages))
    return false;
  // Choosing the current language again succeeds without raising generation_, so nothing refreshes
  // needlessly.
  if (language != language_) {
    language_ = std::string(language);
    ++generation_;
  }
  return true;
}

int Strings::languageIndex() const {
  // language_ starts as kDefault and changes only through setLanguage(), so the search always
  // finds it: "zh" gives 0, "en" gives 1.
  auto it = std::find(std::begin(kLanguages), std::end(kLanguages), language_);
  return static_cast<int>(it - std::begin(kLanguages));
}

const StringTable* Strings::table(std::string_view language) const {
  auto it = tables_.find(language);
  return it == tables_.end() ? nullptr : &it->second;
}

bool Strings::has(std::string_view key) const {
  // Only the default table counts: a key present in "en" alone is not reported, and format() then
  // inserts such an argument literally.
  const StringTable* base = table(kDefault);
  return base && base->find(key);
}

const std::string& Strings::text(std::string_view key) const {
  for (std::string_view language : {std::string_view(language_), std::string_view(kDefault)})
    if (const StringTable* t = table(language))
      if (const std::string* found = t->find(key)) return *found;
  // Unknown keys show as themselves; the returned text must outlive the call.
  thread_local std::string missing;
  // The next missing key on this thread overwrites this text, so a caller that keeps it must copy
  // it.
  missing = std::string(key);
  return missing;
}

std::string Strings::format(std::string_view key,
                            const std::vector<std::pair<std::string, std::string>>& args) const {
  std::string out = text(key);
  for (const auto& [name, arg] : args) {
    const std::string mark = "{" + name + "}";
    const std::string value = has(arg) ? text(arg) : arg;
    // Searching resumes after the inserted value, so a value that contains its own mark cannot
    // loop forever. Later arguments still scan inserted text: if a is "{b}" and b is "5", "{a}"
    // ends as "5" when a comes first, but as "{b}" when b does.
    for (size_t at = out.find(mark); at != std::string::npos;
         at = out.find(mark, at + value.size()))
      out.replace(at, mark.size(), value);
  }
  return out;
}

Strings& Strings::of(World& world) {
  if (Strings* s = world.service<Strings>()) return *s;
  const Assets* assets = world.service<Assets>();
  auto made = assets ? std::make_shared<Strings>(*assets)
                     : std::make_shared<Strings>(Assets(Assets::defaultRoot()));
  // Taken before the move, which leaves made null. The Assets above may be a temporary, as the
  // constructor reads the tables and keeps no reference to it.
  Strings& ref = *made;
  world.provide(std::move(made));
  return ref;
}

}  // namespace bs
