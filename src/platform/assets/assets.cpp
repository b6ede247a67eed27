/*
 * Turns JSON files into Asset values and reads typed fields out of them, reporting trouble as
 * AssetError values instead of throwing parse errors. load() and loadFolder() both go through
 * loadFile(), which reads the file, parses it with parseDataJson() and logs failures. A
 * FieldReader is then laid over the parsed object: its getters return a usable value even on
 * failure and keep the first error, so a caller can read a whole object and check ok() once at the
 * end.
 */
#include "platform/assets/assets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/log.h"

namespace bs {

namespace fs = std::filesystem;

// Without a field the result is like "a.json: missing or unreadable"; with one, like "a.json:
// field 'coins': missing".
std::string AssetError::text() const {
  std::string t = file;
  if (!field.empty()) t += ": field '" + field + "'";
  return t + ": " + message;
}

namespace {
// The deepest nesting of lists and objects in `text`, strings skipped; stops counting past
// `limit`.
int nestingDepth(std::string_view text, int limit) {
  // Brackets and braces share one counter: [{"a":[1]}] gives 3.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and expose brackets inside
      // it to the count.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      // An unmatched closer can take this below zero; the parser then rejects such text as a
      // syntax error.
      --depth;
    }
  }
  return deepest;
}
}  // namespace

// Depth 64 passes and 65 is refused before parsing starts. `why` is written only on failure.
std::optional<Json> parseDataJson(std::string_view text, std::string& why) {
  // The parser itself does not recurse, but printing and reading nested values do.
  if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
    why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  // Json::exception derives from std::exception, so its handler has to come first; the second one
  // takes what else may be thrown, such as a failed allocation.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& ex) {
    // Syntax errors and numbers too large for a double alike.
    why = std::string("not valid JSON (") + ex.what() + ")";
  } catch (const std::exception& ex) {
    why = std::string("unreadable (") + ex.what() + ")";
  }
  return std::nullopt;
}

std::string shortJson(const Json& value, size_t limit) {
  // The replace handler substitutes invalid UTF-8; the default one would throw while an error
  // message is being built. An indent of -1 keeps the text on one line.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The limit counts bytes and the dots come on top: with 60, a text of 61 bytes is shown as 63.
  if (text.size() > limit) text = text.substr(0, limit) + "...";
  return text;
}

Assets::Assets(std::string root) : root_(std::move(root)) {}

std::string Assets::defaultRoot() {
  // A variable that is set but empty counts as unset. Otherwise its value is used without checking
  // that the folder exists.
  if (const char* env = std::getenv("BATTLESIM_ASSETS"); env && *env) return env;
  std::error_code ec;
  // On Linux this link names the running binary. Where it can't be read, `ec` is set and the
  // search is skipped.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the binary's folder, nearest first: for /home/u/proj/build/app it tries
    // build/assets, then proj/assets, and so on up. The root directory itself is not tried.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets", ec)) return (dir / "assets").string();
    }
  }
  return "assets";
}

std::optional<Asset> Assets::loadFile(const std::string& file, AssetError* error) {
  // Logs the error even when the caller passed no `error`, so a failure leaves a trace either way.
  auto failWith = [&](std::string field, std::string message) -> std::optional<Asset> {
    AssetError e{file, std::move(field), std::move(message)};
    engineLog().error(e.text());
    if (error) *error = e;
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return failWith({}, "missing or unreadable");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string why;
  auto data = parseDataJson(ss.str(), why);
  if (!data) return failWith({}, why);
  // The name is only the file's stem here; load() and loadFolder() replace it with the name
  // relative to the root.
  return Asset{fs::path(file).stem().string(), file, std::move(*data)};
}

std::string Assets::fileOf(std::string_view name) const {
  // Appending the extension keeps dots in a name: "v1.2" becomes "v1.2.json", where replacing an
  // extension would drop the ".2".
  return (fs::path(root_) / (std::string(name) + ".json")).string();
}

std::optional<Asset> Assets::load(std::string_view name, AssetError* error) const {
  auto a = loadFile(fileOf(name), error);
  if (a) a->name = std::string(name);
  return a;
}

std::vector<Asset> Assets::loadFolder(std::string_view folder,
                                      std::vector<AssetError>* errors) const {
  std::vector<Asset> out;
  const fs::path dir = fs::path(root_) / std::string(folder);
  std::error_code ec;
  // A missing folder gives an empty list, with no error recorded or logged.
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& f : files) {
    AssetError err;
    if (auto a = loadFile(f.string(), &err)) {
      a->name = std::string(folder) + "/" + f.stem().string();
      out.push_back(std::move(*a));
    } else if (errors) {
      errors->push_back(err);
    }
  }
  return out;
}

// ---- FieldReader ----

FieldReader::FieldReader(std::string file, const Json& object, std::string prefix)
    : file_(std::move(file)), object_(&object), prefix_(std::move(prefix)) {
  // The reader keeps a pointer to `object`, which must outlive it. For a non-object the error is
  // recorded here, and later getters quietly return their fallbacks.
  if (!object.is_object()) fail("", "expected an object");
}

// Index-like fields join without a dot: prefix "waves" with "[2]" gives "waves[2]", and "hp" below
// that gives "waves[2].hp".
std::string FieldReader::path(std::string_view field) const {
  if (prefix_.empty()) return std::string(field);
  if (field.empty()) return prefix_;
  if (field.front() == '[') return prefix_ + std::string(field);
  return prefix_ + "." + std::string(field);
}

void FieldReader::fail(std::string_view field, std::string message) {
  // Later failures are dropped, so the error names the first field that went wrong.
  if (!error_) error_ = AssetError{file_, path(field), std::move(message)};
}

bool FieldReader::has(std::string_view field) const {
  return object_->is_object() && object_->contains(field);
}

const Json* FieldReader::member(std::string_view field, bool required) {
  if (!object_->is_object()) return nullptr;
  auto it = object_->find(field);
  // An explicit null counts as absent, so it takes the fallback or, for a required field, fails as
  // missing.
  if (it == object_->end() || it->is_null()) {
    if (required) fail(field, "missing");
    return nullptr;
  }
  return &*it;
}

int64_t FieldReader::integer(std::string_view field, std::optional<int64_t> fallback) {
  // Having no fallback is what makes a field required; a missing one then records an error and
  // yields 0.
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(0);
  // Tested first because is_number_integer() is also true for unsigned values. One above the
  // int64_t maximum falls through to the failure below, as do fractions: 3.0 reads as 3, but 3.5
  // is refused.
  if (v->is_number_unsigned()) {
    if (v->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return static_cast<int64_t>(v->get<uint64_t>());
  } else if (v->is_number_integer()) {
    return v->get<int64_t>();
  } else if (v->is_number_float()) {
    // 2^63 is the first double past the range; anything below converts exactly when whole.
    const double d = v->get<double>();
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
  // The range is checked only if no error came before or during this read, so a result counts only
  // while ok() holds. A fallback is checked too: one outside the range records an error when the
  // field is absent.
  const bool wasOk = ok();
  const int64_t v = integer(field, fallback);
  if (wasOk && ok() && (v < min || v > max)) {
    fail(field, "expected a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", found " + std::to_string(v));
    // With no fallback, returns the value in range nearest to 0: 5 for 5 to 10, 0 for -3 to 3.
    return fallback.value_or(std::clamp<int64_t>(0, min, max));
  }
  return v;
}

double FieldReader::numberIn(std::string_view field, double min, double max,
                             std::optional<double> fallback) {
  const bool wasOk = ok();
  const double v = number(field, fallback);
  // Written as a negation so that a NaN fallback, which fails both comparisons, is refused as
  // well.
  if (wasOk && ok() && !(v >= min && v <= max)) {
    // shortJson() prints 0.5 as "0.5", where std::to_string would give "0.500000".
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

// An absent optional member gives null with no error, so null alone does not mean failure; check
// ok(). The pointer refers into the reader's JSON and lives no longer than it.
const Json* FieldReader::child(std::string_view field, Json::value_t type, bool required) {
  const Json* v = member(field, required);
  if (!v) return nullptr;
  if (v->type() != type) {
    fail(field, std::string("expected ") + (type == Json::value_t::array ? "a list" : "an object"));
    return nullptr;
  }
  return v;
}

// The new reader has its own error slot. Its failures do not reach this reader, so the caller must
// check it separately.
FieldReader FieldReader::nested(std::string_view field, const Json& value) const {
  return FieldReader(file_, value, path(field));
}

}  // namespace bs
