/*
 * Serves assets from a plain folder and chooses the source for a root by its extension. The folder
 * source joins each path onto root_ and goes to the disk on every call, so edits show up at the
 * next read.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/assets/asset_source.h"

namespace bs {

namespace fs = std::filesystem;

namespace {

/// Files under a folder on disk.
class FolderSource final : public AssetSource {
 public:
  explicit FolderSource(std::string root) : root_(std::move(root)) {}

  std::optional<std::string> read(const std::string& path, std::string& why) const override {
    return readDiskFile(at(path).string(), why);
  }

  std::vector<std::string> files(const std::string& folder) const override {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder named like a data file is listed too: reading it then fails naming it, where
    // leaving it out would drop a record without a word.
    for (const auto& entry : fs::directory_iterator(at(folder), ec))
      if (entry.is_regular_file(ec) ||
          (entry.is_directory(ec) && entry.path().extension() == ".json"))
        out.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorting compares characters, so "10.json" comes
    // before "2.json". A folder that cannot be opened gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
  }

  bool hasFolder(const std::string& folder) const override {
    std::error_code ec;
    return fs::is_directory(at(folder), ec);
  }

  std::string describe(const std::string& path) const override { return at(path).string(); }

  const std::string& mountError() const override { return error_; }

 private:
  fs::path at(const std::string& path) const {
    // Joining an empty path would add a trailing separator to the root.
    return path.empty() ? fs::path(root_) : fs::path(root_) / path;
  }
  std::string root_;
  // Stays empty, since nothing is opened up front: a missing root shows only as failed reads and
  // empty listings.
  std::string error_;
};

}  // namespace

std::optional<std::string> readDiskFile(const std::string& file, std::string& why) {
  std::error_code ec;
  // Checked first because opening a folder as a stream can succeed on some systems and fail only
  // when read.
  if (fs::is_directory(file, ec)) {
    why = "a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "missing or unreadable";
    return std::nullopt;
  }
  std::stringstream ss;
  // An empty file sets the fail bit on ss, not on in, so it yields an empty string rather than an
  // error.
  ss << in.rdbuf();
  if (in.bad()) {
    why = "unreadable";
    return std::nullopt;
  }
  return std::move(ss).str();
}

std::shared_ptr<const AssetSource> mountZipSource(const std::string& archive,
                                                  const std::string& inner);

// Goes by the name alone and is case-sensitive: "data.zip" is an archive, "data.ZIP" is a folder.
bool isAssetArchive(const std::string& root) {
  const std::string ext = fs::path(root).extension().string();
  return ext == ".zip" || ext == ".apk";
}

std::shared_ptr<const AssetSource> mountAssetSource(const std::string& root) {
  if (isAssetArchive(root))
    return mountZipSource(root, fs::path(root).extension() == ".apk" ? "assets/" : "");
  return std::make_shared<FolderSource>(root);
}

}  // namespace bs
