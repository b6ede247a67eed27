/*
 * Loads JSON data files by name from a folder or an archive and reads their fields with checks. A
 * load builds a path inside the source, reads the text and parses it, refusing deep nesting and
 * repeated keys; a failure is logged and handed back as an AssetError. Views made by sub share one
 * mounted source and differ in their folder prefix. FieldReader then takes values out of a parsed
 * object and keeps the first error it meets, so a caller can read a run of fields and look for an
 * error once at the end.
 */
#include "platform/assets/assets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/core/log.h"

namespace bs {

namespace fs = std::filesystem;

// Reads like "units/knight.json: field 'hp': missing"; the field part is left out when the whole
// file is at fault.
std::string AssetError::text() const {
  std::string t = file;
  if (!field.empty()) t += ": field '" + field + "'";
  return t + ": " + message;
}

namespace {
// The deepest nesting of lists and objects in `text`, strings skipped; stops counting past
// `limit`.
int nestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  // Ends once the limit is passed, so the result is then limit + 1 and not the true depth. The
  // text [[1],{"a":[2]}] gives 3.
  for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    const char c = text[i];
    if (inString) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string and
      // exposing the brackets behind it.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      // Stray closing brackets can take the depth below zero; the parser refuses such text later.
      --depth;
    }
  }
  return deepest;
}
}  // namespace

std::optional<Json> parseDataJson(std::string_view text, std::string& why) {
  // The parser itself does not recurse, but printing and reading nested values do.
  if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
    why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  try {
    // The parser keeps the last of two equal keys; a data file that says two things is refused.
    std::vector<std::set<std::string>> keys;
    std::optional<std::string> duplicate;
    // `keys` holds one set per open object, the innermost last, so a key may recur in a nested or
    // neighbouring object: {"a":{"a":1}} passes and {"a":1,"a":2} does not. Only the first
    // duplicate is kept.
    const Json::parser_callback_t noteKeys = [&](int, Json::parse_event_t event, Json& parsed) {
      if (event == Json::parse_event_t::object_start) {
        keys.emplace_back();
      } else if (event == Json::parse_event_t::object_end && !keys.empty()) {
        keys.pop_back();
      } else if (event == Json::parse_event_t::key && !keys.empty() && !duplicate &&
                 !keys.back().insert(parsed.get<std::string>()).second) {
        duplicate = parsed.get<std::string>();
      }
      // Returning false would drop the value from the parsed result.
      return true;
    };
    Json data = Json::parse(text.begin(), text.end(), noteKeys);
    // Checked after the whole text is parsed, so a syntax error further on is reported instead of
    // the duplicate.
    if (!duplicate) return data;
    why = "duplicate key \"" + *duplicate + "\"";
  } catch (const Json::exception& ex) {
    // Syntax errors and numbers too large for a double alike.
    why = std::string("not valid JSON (") + ex.what() + ")";
  } catch (const std::exception& ex) {
    why = std::string("unreadable (") + ex.what() + ")";
  }
  return std::nullopt;
}

std::string shortJson(const Json& value, size_t limit) {
  // By default dump throws on malformed UTF-8; replacing the bad bytes lets an error message quote
  // such a value.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The limit counts bytes without the dots: 100 bytes under a limit of 60 come back as 63.
  if (text.size() > limit) text = text.substr(0, limit) + "...";
  return text;
}

Assets::Assets(std::string root) : root_(std::move(root)), source_(mountAssetSource(root_)) {}

Assets::Assets(std::string root, std::shared_ptr<const AssetSource> source, std::string folder)
    : root_(std::move(root)), source_(std::move(source)), folder_(std::move(folder)) {}

Assets Assets::sub(std::string_view folder) const {
  std::string inner = folder_ + std::string(folder);
  // folder_ is either empty or ends in '/', which lets pathOf append a name directly. From the
  // top, sub("units") gives "units/", and "knight" then becomes "units/knight.json".
  if (!inner.empty() && inner.back() != '/') inner += '/';
  return Assets((fs::path(root_) / std::string(folder)).string(), source_, std::move(inner));
}

std::string Assets::defaultRoot() {
  // A non-empty variable wins without a check that the folder exists.
  if (const char* env = std::getenv("BATTLESIM_ASSETS"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
#ifdef BS_ASSETS_FROM_BINARY
    const fs::path installed = (exe.parent_path() / BS_ASSETS_FROM_BINARY).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
#endif
    // Takes the nearest "assets" folder going up: for /opt/game/bin/sim it tries /opt/game/bin,
    // /opt/game and /opt, but not the root directory. If none is found, the relative path below
    // depends on the working directory.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets", ec)) return (dir / "assets").string();
    }
  }
  return "assets";
}

namespace {
std::optional<Asset> failWith(AssetError e, AssetError* error) {
  // Logged even when the caller passes no `error`, and before the move below empties `e`.
  engineLog().error(e.text());
  if (error) *error = std::move(e);
  return std::nullopt;
}
}  // namespace

std::optional<Asset> Assets::loadFile(const std::string& file, AssetError* error) {
  std::string why;
  auto text = readDiskFile(file, why);
  if (!text) return failWith({file, {}, why}, error);
  auto data = parseDataJson(*text, why);
  if (!data) return failWith({file, {}, why}, error);
  // The asset is named by the file name alone: "data/knight.json" becomes "knight".
  return Asset{fs::path(file).stem().string(), file, std::move(*data)};
}

std::string Assets::pathOf(std::string_view name) const {
  return folder_ + std::string(name) + ".json";
}

std::string Assets::fileOf(std::string_view name) const { return source_->describe(pathOf(name)); }

std::string Assets::diskFileOf(std::string_view name) const {
  return isAssetArchive(root_) ? std::string() : fileOf(name);
}

std::string Assets::diskFolderOf(std::string_view folder) const {
  return isAssetArchive(root_) ? std::string() : source_->describe(innerFolder(folder));
}

// `path` is relative to the source's top, while `name` is what the caller knows the asset by, so
// the two differ in a view made by sub.
std::optional<Asset> Assets::parse(const std::string& path, std::string name,
                                   AssetError* error) const {
  const std::string file = source_->describe(path);
  std::string why;
  auto text = source_->read(path, why);
  if (!text) return failWith({file, {}, why}, error);
  auto data = parseDataJson(*text, why);
  if (!data) return failWith({file, {}, why}, error);
  return Asset{std::move(name), file, std::move(*data)};
}

std::optional<Asset> Assets::load(std::string_view name, AssetError* error) const {
  return parse(pathOf(name), std::string(name), error);
}

// An absent file gives nullopt with nothing logged and `error` untouched; a file that is there but
// broken is reported as load does. Callers can tell the two apart only through `error`.
std::optional<Asset> Assets::loadIfPresent(std::string_view name, AssetError* error) const {
  const std::string path = pathOf(name);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // When the source could not be opened the listing is skipped, so that load reports the reason
  // instead of the file passing for absent.
  if (source_->mountError().empty()) {
    const auto names = source_->files(folder);
    // The binary search relies on files() returning names in order.
    if (!std::binary_search(names.begin(), names.end(), file)) return std::nullopt;
  }
  return load(name, error);
}

std::string Assets::innerFolder(std::string_view folder) const {
  std::string inner = folder_ + std::string(folder);
  // The source is asked for folders without the closing slash, so "units/" becomes "units" and the
  // top stays "".
  if (!inner.empty() && inner.back() == '/') inner.pop_back();
  return inner;
}

bool Assets::hasFolder(std::string_view folder) const {
  return source_->hasFolder(innerFolder(folder));
}

std::vector<Asset> Assets::loadFolder(std::string_view folder,
                                      std::vector<AssetError>* errors) const {
  std::vector<Asset> out;
  if (!source_->mountError().empty()) {
    AssetError err;
    // One error stands for the whole folder when the source could not be opened.
    failWith({source_->describe(""), {}, source_->mountError()}, &err);
    if (errors) errors->push_back(err);
    return out;
  }
  const std::string inner = innerFolder(folder);
  // A missing folder is not an error and gives an empty list.
  if (!source_->hasFolder(inner)) return out;
  const std::string prefix = inner.empty() ? std::string() : inner + "/";
  for (const std::string& f : source_->files(inner)) {
    if (fs::path(f).extension() != ".json") continue;
    AssetError err;
    // A bad file is reported and the rest still load, so a short list may come with errors. Assets
    // from "units" are named like "units/knight", the form load takes.
    if (auto a = parse(prefix + f, std::string(folder) + "/" + fs::path(f).stem().string(), &err))
      out.push_back(std::move(*a));
    else if (errors)
      errors->push_back(err);
  }
  return out;
}

// ---- FieldReader ----

FieldReader::FieldReader(std::string file, const Json& object, std::string prefix)
    : file_(std::move(file)), object_(&object), prefix_(std::move(prefix)) {
  // Only a pointer to the object is kept, so the parsed data must outlive the reader. When it is
  // not an object, this error is the one kept and later reads give their fallbacks or zero values.
  if (!object.is_object()) fail("", "expected an object");
}

std::string FieldReader::path(std::string_view field) const {
  if (prefix_.empty()) return std::string(field);
  if (field.empty()) return prefix_;
  // An index joins without a dot: under "waves", "[2]" gives "waves[2]" and "count" gives
  // "waves.count".
  if (field.front() == '[') return prefix_ + std::string(field);
  return prefix_ + "." + std::string(field);
}

void FieldReader::fail(std::string_view field, std::string message) {
  // Later errors are dropped, since they often follow from the first.
  if (!error_) error_ = AssetError{file_, path(field), std::move(message)};
}

bool FieldReader::has(std::string_view field) const {
  // A field holding null counts as present here, though member treats it as missing.
  return object_->is_object() && object_->contains(field);
}

const Json* FieldReader::member(std::string_view field, bool required) {
  // No error is added here because the constructor has already recorded one.
  if (!object_->is_object()) return nullptr;
  auto it = object_->find(field);
  if (it == object_->end() || it->is_null()) {
    if (required) fail(field, "missing");
    return nullptr;
  }
  return &*it;
}

int64_t FieldReader::integer(std::string_view field, std::optional<int64_t> fallback) {
  // A field without a fallback is required; the other readers below follow the same rule.
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(0);
  // Must come before the is_number_integer test, which is true for unsigned values too. A value
  // above the int64_t range falls through to the error.
  if (v->is_number_unsigned()) {
    if (v->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return static_cast<int64_t>(v->get<uint64_t>());
  } else if (v->is_number_integer()) {
    return v->get<int64_t>();
  } else if (v->is_number_float()) {
    // 2^63 is the first double past the range; anything below converts exactly when whole.
    const double d = v->get<double>();
    // Accepts 3.0 as 3 and refuses 3.5.
    if (d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 && d == std::floor(d))
      return static_cast<int64_t>(d);
  }
  fail(field, "expected an integer, found " + shortJson(*v));
  return fallback.value_or(0);
}

double FieldReader::number(std::string_view field, std::optional<double> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(0);
  if (v->is_number() && std::isfinite(v->get<double>())) return v->get<double>();
  fail(field, "expected a number, found " + shortJson(*v));
  return fallback.value_or(0);
}

int64_t FieldReader::integerIn(std::string_view field, int64_t min, int64_t max,
                               std::optional<int64_t> fallback) {
  const bool wasOk = ok();
  const int64_t v = integer(field, fallback);
  // The range is checked only if this read and those before it succeeded; after an earlier error
  // the value comes back unchecked. A fallback used for an absent field is checked too.
  if (wasOk && ok() && (v < min || v > max)) {
    fail(field, "expected a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", found " + std::to_string(v));
    // Without a fallback this is the value in range nearest to 0: 1 for 1 to 10, and 0 for -5 to
    // 5.
    return fallback.value_or(std::clamp<int64_t>(0, min, max));
  }
  return v;
}

double FieldReader::numberIn(std::string_view field, double min, double max,
                             std::optional<double> fallback) {
  const bool wasOk = ok();
  const double v = number(field, fallback);
  // Negated so that a NaN fallback is refused as well.
  if (wasOk && ok() && !(v >= min && v <= max)) {
    fail(field, "expected a number from " + shortJson(min) + " to " + shortJson(max) + ", found " +
                    shortJson(v));
    return fallback.value_or(std::clamp(0.0, min, max));
  }
  return v;
}

bool FieldReader::boolean(std::string_view field, std::optional<bool> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(false);
  if (v->is_boolean()) return v->get<bool>();
  fail(field, "expected true or false, found " + shortJson(*v));
  return fallback.value_or(false);
}

std::string FieldReader::string(std::string_view field, std::optional<std::string> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or("");
  if (v->is_string()) return v->get<std::string>();
  fail(field, "expected a string, found " + shortJson(*v));
  return fallback.value_or("");
}

const Json* FieldReader::child(std::string_view field, Json::value_t type, bool required) {
  const Json* v = member(field, required);
  if (!v) return nullptr;
  // A null result means absent or of the wrong type; only the second, or a missing required field,
  // records an error.
  if (v->type() != type) {
    fail(field, std::string("expected ") + (type == Json::value_t::array ? "a list" : "an object"));
    return nullptr;
  }
  return v;
}

FieldReader FieldReader::nested(std::string_view field, const Json& value) const {
  // The new reader keeps its own first error and does not pass it back to this one, so the caller
  // has to check both.
  return FieldReader(file_, value, path(field));
}

}  // namespace bs
