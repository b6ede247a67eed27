#pragma once
// Stored settings: a durable key/value store of 32-bit integers, floats and strings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bs {

/// One stored value.
using PrefValue = std::variant<int32_t, float, std::string>;

/// How a store is opened.
enum class PrefsAccess {
  ReadWrite,  // the game's own store: writes go to the file
  ReadOnly,   // a copy in memory of the file's values; the file is never changed
};

/// Key/value settings on SQLite. Every write is on disk when the call returns. A missing key
/// (or one stored with another type) reads as the caller's fallback.
class Prefs {
 public:
  /// Opens or creates the store at `path` (":memory:" for a throwaway store).
  ///
  /// Only a file that SQLite reports as not a database or corrupt, or a database without the
  /// store's table, is set aside: renamed unchanged (with its journal files) to
  /// PATH.corrupt-STAMP before anything writes to it, one log line says so, and a fresh store
  /// takes its place. Anything else that keeps the file from being used (locked, read-only
  /// file or folder, a full disk, a path that is not a regular file, a failed rename) leaves
  /// it as it was: one log line says what is wrong and this run keeps its settings in memory,
  /// starting from the file's values where they could be read (see problem()).
  explicit Prefs(std::string path, PrefsAccess access = PrefsAccess::ReadWrite);
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;
  ~Prefs();

  int32_t getInt(std::string_view key, int32_t fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  std::optional<PrefValue> get(std::string_view key) const;
  /// Writes return false when the value was not stored (lastError() says why); the first
  /// failure of a store is logged. A float that is not finite is refused.
  bool setInt(std::string_view key, int32_t value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  bool deleteKey(std::string_view key);
  bool deleteAll();
  /// Every key and value, in key order.
  std::vector<std::pair<std::string, PrefValue>> all() const;

  const std::string& path() const { return path_; }
  /// Where a broken file was moved at open, or empty.
  const std::string& setAsidePath() const { return setAside_; }
  /// Why this run's settings are kept in memory instead of the file at path(), or empty.
  const std::string& problem() const { return problem_; }
  /// Why the last failed write failed.
  const std::string& lastError() const { return lastError_; }
  /// Whether the store works (it always can, in memory at worst).
  bool ok() const { return db_ != nullptr; }

  /// The default file: $XDG_DATA_HOME/battlesim/prefs.db (or ~/.local/share/...).
  static std::string defaultPath();

 private:
  struct Db;
  void openFile(PrefsAccess access, bool fresh);
  bool setAside(const std::string& reason);
  void fallBack(const std::string& reason, Db* readable);
  bool failed(std::string_view what, std::string reason);
  bool write(std::string_view key, const PrefValue& v);
  std::string path_;
  std::string setAside_;
  std::string problem_;
  std::string lastError_;
  bool failureLogged_ = false;
  std::unique_ptr<Db> db_;
};

/// A value in the form the prefs tool and `print prefs` show.
std::string formatPrefValue(const PrefValue& v);

}  // namespace bs
