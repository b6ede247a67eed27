/*
 * Reads a zip archive into memory when it is mounted and afterwards answers lookups from maps
 * alone. The constructor walks the entries once, strips the inner prefix and sorts each into
 * files, broken files or folders; the archive is closed when it returns. A failed open leaves the
 * maps empty and only an error text behind. The const methods look at nothing but what the
 * constructor stored, so the members must not change after it.
 */
#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/assets/asset_source.h"

namespace bs {

namespace {

std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied before zip_error_fini frees it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

/// Files of a zip archive, read whole at mount: data files are small, and a source read at
/// once can be shared by worlds on several threads without a lock.
class ZipSource final : public AssetSource {
 public:
  ZipSource(std::string archive, const std::string& inner) : archive_(std::move(archive)) {
    int code = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(
        zip_open(archive_.c_str(), ZIP_RDONLY, &code), &zip_discard);
    if (!zip) {
      error_ = code == ZIP_ER_NOENT ? std::string("missing") : zipErrorText(code);
      return;
    }
    // The root exists even in an archive with no matching entries, but not after a failed open.
    folders_.insert("");
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      if (!raw) continue;
      std::string name = raw;
      // The prefix is matched as plain text: with inner "data/", "data/maps/a.json" becomes
      // "maps/a.json", while the entry "data/" itself becomes empty and is skipped below.
      if (name.compare(0, inner.size(), inner) != 0) continue;
      name.erase(0, inner.size());
      const bool folder = !name.empty() && name.back() == '/';
      if (folder) name.pop_back();
      if (name.empty()) continue;
      // An archive need not list its folders, so each parent is taken from the path: "a/b/c.txt"
      // adds "a" and "a/b".
      for (size_t slash = name.find('/'); slash != std::string::npos;
           slash = name.find('/', slash + 1))
        folders_.insert(name.substr(0, slash));
      if (folder) {
        folders_.insert(name);
        continue;
      }
      std::string content;
      // One bad entry does not fail the mount; its reason is kept for read().
      if (!readEntry(zip.get(), static_cast<zip_uint64_t>(i), content)) {
        broken_[name] = "unreadable in the archive (" + std::string(zip_strerror(zip.get())) + ")";
        continue;
      }
      files_[name] = std::move(content);
    }
  }

  std::optional<std::string> read(const std::string& path, std::string& why) const override {
    if (!error_.empty()) {
      why = error_;
      return std::nullopt;
    }
    if (auto it = files_.find(path); it != files_.end()) return it->second;
    if (auto it = broken_.find(path); it != broken_.end()) {
      why = it->second;
    } else {
      why = folders_.count(path) ? "a folder, not a file" : "missing or unreadable";
    }
    return std::nullopt;
  }

  std::vector<std::string> files(const std::string& folder) const override {
    std::vector<std::string> out;
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    // Keeps direct children only: for folder "a", "a/b.txt" gives "b.txt" and "a/c/d.txt" is
    // dropped.
    auto take = [&](const std::string& name) {
      if (name.compare(0, prefix.size(), prefix) != 0) return;
      const std::string rest = name.substr(prefix.size());
      if (!rest.empty() && rest.find('/') == std::string::npos) out.push_back(rest);
    };
    for (const auto& [name, content] : files_) take(name);
    for (const auto& [name, why] : broken_) take(name);
    std::sort(out.begin(), out.end());
    return out;
  }

  bool hasFolder(const std::string& folder) const override {
    return error_.empty() && folders_.count(folder) > 0;
  }

  std::string describe(const std::string& path) const override {
    return path.empty() ? archive_ : archive_ + ":" + path;
  }

  const std::string& mountError() const override { return error_; }

 private:
  static bool readEntry(zip_t* zip, zip_uint64_t index, std::string& out) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip, index, 0),
                                                            &zip_fclose);
    if (!file) return false;
    out.resize(static_cast<size_t>(st.size));
    zip_uint64_t done = 0;
    // zip_fread may return less than asked, so it is called until the stated size is in; an end or
    // error before that fails the entry. An empty entry skips the loop and succeeds.
    while (done < st.size) {
      const zip_int64_t n = zip_fread(file.get(), out.data() + done, st.size - done);
      if (n <= 0) return false;
      done += static_cast<zip_uint64_t>(n);
    }
    return true;
  }

  std::string archive_;
  std::string error_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> broken_;
  std::set<std::string> folders_;
};

}  // namespace

std::shared_ptr<const AssetSource> mountZipSource(const std::string& archive,
                                                  const std::string& inner) {
  return std::make_shared<ZipSource>(archive, inner);
}

}  // namespace bs
