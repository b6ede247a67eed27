#pragma once
// Where data files come from: a folder on disk or a zip archive (on a phone, the APK's assets).
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bs {

/// A read-only tree of files addressed by '/'-separated paths relative to its top.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  /// The whole content of the file at `path`, or nullopt with the reason in `why`.
  virtual std::optional<std::string> read(const std::string& path, std::string& why) const = 0;
  /// The names of the regular files directly in `folder` ("" for the top), in name order; in a
  /// folder on disk also its folders named like data files ("*.json"), which fail to read.
  virtual std::vector<std::string> files(const std::string& folder) const = 0;
  /// Whether `folder` ("" for the top) is a folder of this source.
  virtual bool hasFolder(const std::string& folder) const = 0;
  /// The file at `path` as messages name it: "<folder>/<path>" or "<archive>:<path>".
  virtual std::string describe(const std::string& path) const = 0;
  /// Why the source could not be opened; empty when it is usable.
  virtual const std::string& mountError() const = 0;
};

/// Mounts `root`: a zip archive when it names a file ending in ".zip" (entries relative to the
/// top) or ".apk" (entries under "assets/"), else a folder. A source that cannot be opened
/// still mounts; every read from it fails naming the archive and why.
std::shared_ptr<const AssetSource> mountAssetSource(const std::string& root);

/// The whole content of one file on disk, or nullopt with the reason in `why`.
std::optional<std::string> readDiskFile(const std::string& file, std::string& why);

/// Whether `root` names an archive rather than a folder.
bool isAssetArchive(const std::string& root);

}  // namespace bs
