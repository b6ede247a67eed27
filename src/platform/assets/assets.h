#pragma once
// Data assets: JSON files under the assets folder, loaded by name or by folder.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_source.h"

namespace bs {

using Json = nlohmann::json;

/// One loaded asset: its name (path under the root, without ".json"), file and content.
struct Asset {
  std::string name;
  std::string file;
  Json data;
};

/// A failure to load or read an asset, naming the file and (where known) the field.
struct AssetError {
  std::string file;
  std::string field;
  std::string message;
  /// "FILE: field FIELD: MESSAGE" (the field part only when there is one).
  std::string text() const;
};

/// Nesting of lists and objects deeper than any data file of the game needs is refused.
inline constexpr int kMaxJsonDepth = 64;

/// Parses JSON text as a data file: nothing thrown, nesting limited to kMaxJsonDepth, numbers
/// beyond a double refused. On failure returns nullopt and says why in `why`.
std::optional<Json> parseDataJson(std::string_view text, std::string& why);

/// At most `limit` characters of `value`'s JSON text, for error messages.
std::string shortJson(const Json& value, size_t limit = 60);

/// Finds and parses data assets below one root: a folder or a zip archive (see AssetSource).
class Assets {
 public:
  explicit Assets(std::string root);
  /// The folder or archive the assets come from, as given.
  const std::string& root() const { return root_; }
  /// The same source, rooted at `folder` below this root (e.g. "Ad/Init").
  Assets sub(std::string_view folder) const;
  /// The file that holds the asset `name`, as messages name it.
  std::string fileOf(std::string_view name) const;
  /// The path on disk of the asset `name`, or empty when the assets come from an archive
  /// (which is never watched for changes).
  std::string diskFileOf(std::string_view name) const;
  /// The path on disk of `folder` below the root, or empty for an archive.
  std::string diskFolderOf(std::string_view folder) const;
  /// The asset `name` (e.g. "Level data" for "<root>/Level data.json"). On failure the error
  /// is logged once and returned.
  std::optional<Asset> load(std::string_view name, AssetError* error = nullptr) const;
  /// The same for an optional asset: nullopt without a word when there is no such file.
  std::optional<Asset> loadIfPresent(std::string_view name, AssetError* error = nullptr) const;
  /// Every asset directly in `folder`, in file-name order. Files that fail are logged and
  /// left out; their errors go to `errors` when given.
  std::vector<Asset> loadFolder(std::string_view folder,
                                std::vector<AssetError>* errors = nullptr) const;
  /// Whether `folder` exists below the root.
  bool hasFolder(std::string_view folder) const;
  /// Why the root could not be opened (an archive that is missing or broken); empty if usable.
  const std::string& mountError() const { return source_->mountError(); }
  /// Parses one file anywhere on disk, with the same error reporting.
  static std::optional<Asset> loadFile(const std::string& file, AssetError* error = nullptr);
  /// The assets of this checkout or installation: $BATTLESIM_ASSETS, else the installed folder
  /// relative to the binary (../share/battlesim/assets), else an "assets" folder beside the
  /// binary or a folder above it, else "assets" in the working directory.
  static std::string defaultRoot();

 private:
  Assets(std::string root, std::shared_ptr<const AssetSource> source, std::string folder);
  std::string pathOf(std::string_view name) const;
  /// `folder` below this root as a path of the source, without a trailing '/'.
  std::string innerFolder(std::string_view folder) const;
  std::optional<Asset> parse(const std::string& path, std::string name, AssetError* error) const;
  std::string root_;
  std::shared_ptr<const AssetSource> source_;
  /// Folder below the source's top, "" or ending in '/'.
  std::string folder_;
};

/// Reads typed fields out of one JSON object and remembers the first error with its field.
///
///   FieldReader r(asset.file, asset.data);
///   int coins = r.integer("coins", 0);
///   if (!r.ok()) log(r.error().text());
class FieldReader {
 public:
  FieldReader(std::string file, const Json& object, std::string prefix = {});
  bool has(std::string_view field) const;
  /// A required field when `fallback` is empty; an optional one otherwise.
  int64_t integer(std::string_view field, std::optional<int64_t> fallback = std::nullopt);
  double number(std::string_view field, std::optional<double> fallback = std::nullopt);
  /// The same, refusing a value outside [min, max] (named in the error).
  int64_t integerIn(std::string_view field, int64_t min, int64_t max,
                    std::optional<int64_t> fallback = std::nullopt);
  double numberIn(std::string_view field, double min, double max,
                  std::optional<double> fallback = std::nullopt);
  bool boolean(std::string_view field, std::optional<bool> fallback = std::nullopt);
  std::string string(std::string_view field, std::optional<std::string> fallback = std::nullopt);
  /// The member as JSON of `type` (array or object), or null after recording an error.
  const Json* child(std::string_view field, Json::value_t type, bool required = true);
  /// A reader for a nested object or array element, reporting as "prefix.field".
  FieldReader nested(std::string_view field, const Json& value) const;
  /// Records a failure of `field` found by the caller's own checks.
  void fail(std::string_view field, std::string message);
  bool ok() const { return !error_.has_value(); }
  const AssetError& error() const { return *error_; }
  std::string path(std::string_view field) const;

 private:
  const Json* member(std::string_view field, bool required);
  std::string file_;
  const Json* object_;
  std::string prefix_;
  std::optional<AssetError> error_;
};

}  // namespace bs
