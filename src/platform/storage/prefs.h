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

/// Key/value settings on SQLite. Every write is on disk when the call returns. A missing key
/// (or one stored with another type) reads as 0, 0.0 or "".
class Prefs {
 public:
  /// Opens or creates the store at `path` (":memory:" for a throwaway store). A corrupt or
  /// unreadable file is renamed aside, one log line says so, and a fresh store takes its place.
  explicit Prefs(std::string path);
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;
  ~Prefs();

  int32_t getInt(std::string_view key, int32_t fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  std::optional<PrefValue> get(std::string_view key) const;
  void setInt(std::string_view key, int32_t value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();
  /// Every key and value, in key order.
  std::vector<std::pair<std::string, PrefValue>> all() const;

  const std::string& path() const { return path_; }
  /// Where a corrupt file was moved at open, or empty.
  const std::string& setAsidePath() const { return setAside_; }
  /// Whether the store works; false only when even a fresh file could not be made.
  bool ok() const { return db_ != nullptr; }

  /// The default file: $XDG_DATA_HOME/battlesim/prefs.db (or ~/.local/share/...).
  static std::string defaultPath();

 private:
  struct Db;
  bool open();
  void write(std::string_view key, const PrefValue& v);
  std::string path_;
  std::string setAside_;
  Db* db_ = nullptr;
};

/// A value in the form the prefs tool and `print prefs` show.
std::string formatPrefValue(const PrefValue& v);

}  // namespace bs
