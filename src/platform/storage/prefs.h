#pragma once
// Stored settings: a durable key/value store of 32-bit integers, floats and strings.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

/// Key/value settings on SQLite. The file's values are read once, at open, without a lock and
/// without writing anything (not even SQLite's companion files); the run reads and changes its
/// own copy. Changes go to the file as they are made, each durable once written. A missing key
/// (or one stored with another type) reads as the caller's fallback.
class Prefs {
 public:
  /// How long a change may wait for a store that another program holds locked before it is
  /// deferred; the game's frames never wait longer.
  static constexpr std::chrono::milliseconds kWriteWait{4};
  /// How long closing the store waits for a lock to write the changes still deferred.
  static constexpr std::chrono::milliseconds kCloseWait{1000};

  /// Opens the store at `path` (":memory:" for a throwaway store).
  ///
  /// Nothing is created, converted or renamed until the first change. Then only a file that
  /// SQLite reports as not a database or corrupt, or a database without the store's table, is
  /// set aside: renamed unchanged (with its journal files) to PATH.corrupt-STAMP, one log line
  /// says so, and a fresh store takes its place. A store that cannot be written (read-only file
  /// or folder, not a regular file, unreadable) is read and left as it was: one log line says
  /// that this run's changes will not be kept (see problem()). A store that is locked, or on a
  /// full disk, keeps this run's changes in memory and writes them once it can (poll()); a full
  /// disk is found before SQLite opens the file, so no empty companion file is left.
  explicit Prefs(std::string path, PrefsAccess access = PrefsAccess::ReadWrite);
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;
  /// Writes the deferred changes, waiting at most kCloseWait for a lock.
  ~Prefs();

  int32_t getInt(std::string_view key, int32_t fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  std::optional<PrefValue> get(std::string_view key) const;
  /// Changes this run's values at once. They return false when the file refused the change (a
  /// full disk, an I/O error: lastError() says why, the first failure is logged, and the change
  /// is tried again later) and true when it was written, deferred behind a lock, or the store is
  /// not written at all. A float that is not finite is refused and changes nothing.
  bool setInt(std::string_view key, int32_t value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  bool deleteKey(std::string_view key);
  bool deleteAll();
  /// Writes the deferred changes (waiting at most kCloseWait for a lock) and folds the
  /// write-ahead log into the file, so that the file alone holds every setting (before the game
  /// quits). False, with lastError(), when that failed; a store kept in memory has nothing to
  /// fold.
  bool save();
  /// Every key and value, in key order.
  std::vector<std::pair<std::string, PrefValue>> all() const;
  /// Logs, once a run for each key, that a stored value could not be used as it is and what
  /// the reader took instead.
  void noteOutOfRange(std::string_view key, const std::string& stored,
                      const std::string& used) const;

  /// Tries the deferred changes again, at most every few frames' worth of time and never
  /// waiting longer than kWriteWait; the game calls it once a frame.
  void poll();
  /// Writes the deferred changes, waiting up to `wait` for a lock. True when none are left.
  bool flush(std::chrono::milliseconds wait);
  /// Drops the deferred changes (the run keeps its values); for a tool that gave up.
  void discardPending() { pending_.clear(); }
  /// Changes made but not yet in the file.
  size_t pendingChanges() const { return pending_.size(); }

  const std::string& path() const { return path_; }
  /// Where a broken file was moved, or empty.
  const std::string& setAsidePath() const { return setAside_; }
  /// Why this run's changes are not written to the file at path() (or, opened read-only, why
  /// its values could not be read), or empty.
  const std::string& problem() const { return problem_; }
  /// Why the last failed write failed.
  const std::string& lastError() const { return lastError_; }
  /// Whether the store works (it always can, in memory at worst).
  bool ok() const { return true; }

  /// The default file: $XDG_DATA_HOME/battlesim/prefs.db (or ~/.local/share/...).
  static std::string defaultPath();

 private:
  struct Db;
  struct Change {
    enum class Kind { Set, Erase, EraseAll } kind;
    std::string key;
    PrefValue value;
  };
  enum class Attempt { Written, Deferred, Failed };
  bool change(Change c);
  Attempt attempt(std::chrono::milliseconds wait);
  Attempt openForWrites(std::chrono::milliseconds wait, bool fresh);
  bool setAside(const std::string& reason);
  void keepInMemory(const std::string& reason);
  Attempt defer(const std::string& reason);
  Attempt refuse(const std::string& reason);
  bool failed(std::string_view what, std::string reason);
  std::string path_;
  bool writesFile_ = false;  // false: this run's changes stay in memory
  bool brokenAtOpen_ = false;
  std::map<std::string, PrefValue, std::less<>> values_;
  std::vector<Change> pending_;
  std::unique_ptr<Db> file_;  // opened at the first change
  std::chrono::steady_clock::time_point nextTry_{};
  Attempt last_ = Attempt::Written;
  std::string setAside_;
  std::string problem_;
  std::string lastError_;
  bool failureLogged_ = false;
  bool deferLogged_ = false;
  mutable std::set<std::string, std::less<>> noted_;
};

/// A value in the form the prefs tool and `print prefs` show.
std::string formatPrefValue(const PrefValue& v);

}  // namespace bs
