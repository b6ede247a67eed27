#include "platform/assets/assets.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace bs {

namespace fs = std::filesystem;

std::string AssetError::text() const {
  std::string t = file;
  if (!field.empty()) t += ": field '" + field + "'";
  return t + ": " + message;
}

Assets::Assets(std::string root) : root_(std::move(root)) {}

std::string Assets::defaultRoot() {
  if (const char* env = std::getenv("BATTLESIM_ASSETS"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets", ec)) return (dir / "assets").string();
    }
  }
  return "assets";
}

std::optional<Asset> Assets::loadFile(const std::string& file, AssetError* error) {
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
  Json data = Json::parse(ss.str(), nullptr, false);
  if (data.is_discarded()) {
    // Parse again with exceptions to say where the text breaks.
    try {
      Json again = Json::parse(ss.str());
      (void)again;
    } catch (const Json::parse_error& ex) {
      return failWith({}, std::string("not valid JSON (") + ex.what() + ")");
    }
    return failWith({}, "not valid JSON");
  }
  return Asset{fs::path(file).stem().string(), file, std::move(data)};
}

std::optional<Asset> Assets::load(std::string_view name, AssetError* error) const {
  const std::string file = (fs::path(root_) / (std::string(name) + ".json")).string();
  auto a = loadFile(file, error);
  if (a) a->name = std::string(name);
  return a;
}

std::vector<Asset> Assets::loadFolder(std::string_view folder,
                                      std::vector<AssetError>* errors) const {
  std::vector<Asset> out;
  const fs::path dir = fs::path(root_) / std::string(folder);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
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
  if (!object.is_object()) fail("", "expected an object");
}

std::string FieldReader::path(std::string_view field) const {
  if (prefix_.empty()) return std::string(field);
  if (field.empty()) return prefix_;
  if (field.front() == '[') return prefix_ + std::string(field);
  return prefix_ + "." + std::string(field);
}

void FieldReader::fail(std::string_view field, std::string message) {
  if (!error_) error_ = AssetError{file_, path(field), std::move(message)};
}

bool FieldReader::has(std::string_view field) const {
  return object_->is_object() && object_->contains(field);
}

const Json* FieldReader::member(std::string_view field, bool required) {
  if (!object_->is_object()) return nullptr;
  auto it = object_->find(field);
  if (it == object_->end() || it->is_null()) {
    if (required) fail(field, "missing");
    return nullptr;
  }
  return &*it;
}

int64_t FieldReader::integer(std::string_view field, std::optional<int64_t> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(0);
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (d == static_cast<double>(static_cast<int64_t>(d))) return static_cast<int64_t>(d);
  }
  fail(field, "expected an integer, found " + v->dump());
  return fallback.value_or(0);
}

double FieldReader::number(std::string_view field, std::optional<double> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(0);
  if (v->is_number()) return v->get<double>();
  fail(field, "expected a number, found " + v->dump());
  return fallback.value_or(0);
}

bool FieldReader::boolean(std::string_view field, std::optional<bool> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or(false);
  if (v->is_boolean()) return v->get<bool>();
  fail(field, "expected true or false, found " + v->dump());
  return fallback.value_or(false);
}

std::string FieldReader::string(std::string_view field, std::optional<std::string> fallback) {
  const Json* v = member(field, !fallback);
  if (!v) return fallback.value_or("");
  if (v->is_string()) return v->get<std::string>();
  fail(field, "expected a string, found " + v->dump());
  return fallback.value_or("");
}

const Json* FieldReader::child(std::string_view field, Json::value_t type, bool required) {
  const Json* v = member(field, required);
  if (!v) return nullptr;
  if (v->type() != type) {
    fail(field, std::string("expected ") + (type == Json::value_t::array ? "a list" : "an object"));
    return nullptr;
  }
  return v;
}

FieldReader FieldReader::nested(std::string_view field, const Json& value) const {
  return FieldReader(file_, value, path(field));
}

}  // namespace bs

