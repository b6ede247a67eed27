#include "platform/storage/prefs.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/core/log.h"

namespace bs {

namespace fs = std::filesystem;

// These numbers are stored in the type column, and write() takes them from the index of the
// PrefValue variant. Both orders must stay aligned: a float has index 1, which is kTypeFloat.
enum : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

// Owns the connection. sqlite3_close refuses to close while statements are open, so every Stmt
// must end before its Db does.
struct Prefs::Db {
  explicit Db(sqlite3* c) : conn(c) {}
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() { sqlite3_close(conn); }
  sqlite3* conn;
};

namespace {

// Below this much free space a store is treated as on a full disk: opening it for writes would
// leave empty companion files that SQLite could not grow.
constexpr unsigned long long kMinFreeBytes = 256 * 1024;
// How long a deferred change waits before the next try.
constexpr std::chrono::milliseconds kRetryPause{100};

// Ties a prepared statement to a scope. A failed prepare leaves s null, which step() and the
// destructor both accept.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
  void bindText(int i, std::string_view t) {
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_MISUSE when the statement did not prepare.
  int step() { return s ? sqlite3_step(s) : SQLITE_MISUSE; }
  // The view points into SQLite's row buffer and dies at the next step(), so callers copy what
  // they keep. The text is fetched before its byte count, because fetching may convert the value.
  std::string_view text(int col) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return t ? std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(s, col))) : "";
  }
};

// The value column has no declared type, so SQLite keeps integers, floats and text as they were
// bound instead of converting them.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "value)";

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool isBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// What a look at a store (reads only) found.
enum class Verdict {
  Healthy,      // the store's own table, or an empty database to make it in
  Missing,      // no file yet
  Broken,       // not a database, corrupt, or a database of something else: set aside
  Unavailable,  // cannot be used now (locked, I/O, permissions): leave it alone
};

struct Finding {
  Verdict verdict = Verdict::Healthy;
  std::string reason;
  int code = SQLITE_OK;
};

Finding fromCode(sqlite3* conn, int rc) {
  const int primary = rc & 0xff;
  std::string why = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return {Verdict::Broken, why, rc};
  return {Verdict::Unavailable, why, rc};
}

// Reads the schema and checks the pages, writing nothing.
Finding inspect(sqlite3* conn) {
  bool hasPrefs = false;
  int others = 0;
  {
    Stmt st(conn, "SELECT type, name FROM sqlite_master");
    if (!st.s) return fromCode(conn, sqlite3_extended_errcode(conn));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
      if (st.text(0) == "table" && st.text(1) == "prefs")
        hasPrefs = true;
      else if (st.text(0) != "index" || st.text(1).rfind("sqlite_autoindex_prefs", 0) != 0)
        ++others;
    }
    if (rc != SQLITE_DONE) return fromCode(conn, rc);
  }
  if (!hasPrefs && others > 0) return {Verdict::Broken, "a database without stored settings"};
  if (hasPrefs) {
    int columns = 0;
    Stmt info(conn, "PRAGMA table_info(prefs)");
    int rc;
    while ((rc = info.step()) == SQLITE_ROW) {
      const std::string_view name = info.text(1);
      columns += name == "key" || name == "type" || name == "value";
    }
    if (rc != SQLITE_DONE) return fromCode(conn, rc);
    if (columns != 3) return {Verdict::Broken, "a settings table of another layout"};
  }
  Stmt check(conn, "PRAGMA quick_check");
  if (!check.s) return fromCode(conn, sqlite3_extended_errcode(conn));
  const int rc = check.step();
  if (rc != SQLITE_ROW) return fromCode(conn, rc);
  if (check.text(0) != "ok") return {Verdict::Broken, "corrupt: " + std::string(check.text(0))};
  return {};
}

using Values = std::map<std::string, PrefValue, std::less<>>;

// A look at a store's values.
struct Snapshot {
  Finding finding;
  Values values;
};

// Reads the rows of a healthy store; a row that holds no value of its type is skipped.
Finding readRows(sqlite3* conn, Values& out) {
  Finding found = inspect(conn);
  if (found.verdict != Verdict::Healthy) return found;
  Stmt st(conn, "SELECT key, type, value FROM prefs");
  if (!st.s) return {};  // an empty database: no table yet
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    const std::string key(st.text(0));
    const int columnType = sqlite3_column_type(st.s, 2);
    switch (sqlite3_column_int(st.s, 1)) {
      case kTypeInt: {
        const sqlite3_int64 v = sqlite3_column_int64(st.s, 2);
        if (columnType != SQLITE_INTEGER || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max()) {
          engineLog().warning("Stored settings: '" + key + "' holds no 32-bit integer; ignored");
          break;
        }
        out[key] = static_cast<int32_t>(v);
        break;
      }
      case kTypeFloat:
        if (columnType == SQLITE_FLOAT || columnType == SQLITE_INTEGER)
          out[key] = static_cast<float>(sqlite3_column_double(st.s, 2));
        break;
      case kTypeString:
        out[key] = std::string(st.text(2));
        break;
      default:
        break;
    }
  }
  if (rc != SQLITE_DONE) return fromCode(conn, rc);
  return {};
}

// A file name as an SQLite URI path: everything but plain characters percent-escaped.
std::string uriPath(const std::string& path) {
  std::string out;
  for (unsigned char c : fs::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static const char* digits = "0123456789ABCDEF";
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Reads a store that nothing is writing, opened immutable: no lock, no companion file.
Snapshot readImmutable(const std::string& path) {
  Snapshot snap;
  sqlite3* raw = nullptr;
  const std::string uri = "file:" + uriPath(path) + "?immutable=1";
  const int rc =
      sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    snap.finding = fromCode(raw, rc);
    sqlite3_close(raw);
    return snap;
  }
  sqlite3_extended_result_codes(raw, 1);
  snap.finding = readRows(raw, snap.values);
  sqlite3_close(raw);
  return snap;
}

bool nonEmpty(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 0;
}

std::string head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string out(n, '\0');
  in.read(out.data(), static_cast<std::streamsize>(n));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

// Reads a store whose journal holds changes (it is being written, or a writer died): a copy
// with its journal, made in a private folder, is opened and recovered there, so nothing appears
// beside the store. The journal is copied first and checked unchanged after the store: a store
// page copied half-way through a checkpoint is then rewritten from the journal's own frames.
Snapshot readCopy(const std::string& path) {
  std::error_code ec;
  std::string tmpl = (fs::temp_directory_path(ec) / "battlesim-prefs-XXXXXX").string();
  if (ec || !mkdtemp(tmpl.data())) return readImmutable(path);
  const fs::path dir = tmpl;
  const std::string copy = (dir / "prefs.db").string();
  bool copied = false;
  for (int tries = 0; tries < 4 && !copied; ++tries) {
    copied = true;
    // A journal copied by an earlier try would be taken for this copy's own.
    for (const char* suffix : {"-wal", "-journal"}) fs::remove(copy + suffix, ec);
    std::string walHead;
    for (const char* suffix : {"-wal", "-journal"}) {
      const std::string from = path + suffix;
      if (!fs::exists(from, ec)) continue;
      if (std::string(suffix) == "-wal") walHead = head(from, 32);
      copied =
          copied && fs::copy_file(from, copy + suffix, fs::copy_options::overwrite_existing, ec);
    }
    copied = copied && fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
    if (copied && !walHead.empty() && head(path + "-wal", 32) != walHead) copied = false;
  }
  Snapshot snap;
  if (!copied) {
    fs::remove_all(dir, ec);
    return readImmutable(path);
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    snap.finding = fromCode(raw, rc);
  } else {
    sqlite3_extended_result_codes(raw, 1);
    snap.finding = readRows(raw, snap.values);
  }
  sqlite3_close(raw);
  fs::remove_all(dir, ec);
  return snap;
}

// Reads a store's values without locking or writing anything beside it.
Snapshot readSnapshot(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return {{Verdict::Missing, {}}, {}};
  if (!fs::is_regular_file(st)) return {{Verdict::Unavailable, "it is not a regular file"}, {}};
  if (access(path.c_str(), R_OK) != 0)
    return {{Verdict::Unavailable, std::string("it cannot be read (") + std::strerror(errno) + ")"},
            {}};
  if (nonEmpty(path + "-wal") || nonEmpty(path + "-journal")) return readCopy(path);
  return readImmutable(path);
}

std::string folderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// Why a store that exists cannot take this run's changes, or empty. Checked before SQLite
// opens it for writing, which would leave companion files beside a store it cannot change.
std::string whyNotWritable(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0)
    return std::string("the file is read-only (") + std::strerror(errno) + ")";
  if (access(folderOf(path).c_str(), W_OK | X_OK) != 0)
    return std::string("its folder is read-only (") + std::strerror(errno) + ")";
  return {};
}

bool diskFull(const std::string& path) {
  struct statvfs vfs {};
  if (statvfs(folderOf(path).c_str(), &vfs) != 0) return false;
  return static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize < kMinFreeBytes;
}

}  // namespace

// An environment variable that is set but empty counts as unset. With only HOME=/home/u the result
// is /home/u/.local/share/battlesim/prefs.db.
std::string Prefs::defaultPath() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path();
  }
  return (base / "battlesim" / "prefs.db").string();
}

Prefs::Prefs(std::string path, PrefsAccess access) : path_(std::move(path)) {
  if (path_ == ":memory:") return;
  Snapshot snap = readSnapshot(path_);
  values_ = std::move(snap.values);
  const Finding& found = snap.finding;
  if (access == PrefsAccess::ReadOnly) {
    // The caller reports what is wrong: a read-only look writes nothing, not even a log line.
    if (found.verdict == Verdict::Broken)
      problem_ = "it is not a settings store (" + found.reason + ")";
    else if (found.verdict == Verdict::Unavailable)
      problem_ = found.reason;
    return;
  }
  if (found.verdict == Verdict::Unavailable) {
    problem_ = found.reason;
    engineLog().error("Stored settings " + path_ + " cannot be used: " + found.reason +
                      "; this run keeps settings in memory and leaves the file as it was");
    return;
  }
  if (found.verdict == Verdict::Healthy) {
    if (std::string why = whyNotWritable(path_); !why.empty()) {
      keepInMemory(why);
      return;
    }
  }
  // A broken file is set aside, and a missing one made, by the first change only.
  brokenAtOpen_ = found.verdict == Verdict::Broken;
  writesFile_ = true;
}

Prefs::~Prefs() {
  if (pending_.empty()) return;
  if (!flush(kCloseWait))
    engineLog().error("Stored settings " + path_ + ": " + std::to_string(pending_.size()) +
                      " change(s) of this run could not be written (" + lastError_ + ")");
}

void Prefs::keepInMemory(const std::string& reason) {
  writesFile_ = false;
  pending_.clear();
  file_.reset();
  problem_ = reason;
  lastError_ = reason;
  engineLog().error("Stored settings " + path_ + " cannot be written: " + reason +
                    "; their values are read, and changes made in this run will not be kept");
}

Prefs::Attempt Prefs::defer(const std::string& reason) {
  lastError_ = reason;
  nextTry_ = std::chrono::steady_clock::now() + kRetryPause;
  if (!deferLogged_) {
    deferLogged_ = true;
    engineLog().warning("Stored settings " + path_ + " cannot be written now: " + reason +
                        "; this run's changes are kept and written once it can be");
  }
  return Attempt::Deferred;
}

Prefs::Attempt Prefs::refuse(const std::string& reason) {
  failed("write", reason);
  nextTry_ = std::chrono::steady_clock::now() + kRetryPause;
  return Attempt::Failed;
}

Prefs::Attempt Prefs::openForWrites(std::chrono::milliseconds wait, bool fresh) {
  std::error_code ec;
  const std::string folder = folderOf(path_);
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      keepInMemory("its folder could not be made (" + ec.message() + ")");
      return Attempt::Written;
    }
  }
  if (diskFull(path_)) return refuse("the disk is full");
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto conn = std::make_unique<Db>(raw);
  if (rc != SQLITE_OK) {
    keepInMemory(fromCode(raw, rc).reason);
    return Attempt::Written;
  }
  sqlite3_extended_result_codes(raw, 1);
  // A broken file is moved aside even when read-only, as a rename needs only its folder.
  if (sqlite3_db_readonly(raw, "main") == 1 && !brokenAtOpen_) {
    keepInMemory("the file is read-only");
    return Attempt::Written;
  }
  sqlite3_busy_timeout(raw, static_cast<int>(wait.count()));
  const Finding found = inspect(raw);
  if (found.verdict == Verdict::Unavailable) {
    if (isBusy(found.code)) return defer("it is locked by another program");
    keepInMemory(found.reason);
    return Attempt::Written;
  }
  if (found.verdict == Verdict::Broken) {
    conn.reset();  // closed before the file moves
    if (fresh) {
      keepInMemory(found.reason + " even after it was set aside");
      return Attempt::Written;
    }
    if (!setAside(found.reason)) return Attempt::Written;
    return openForWrites(wait, true);
  }
  // Only now, with the file known to be ours, is anything written. WAL with synchronous=FULL:
  // a write is durable once its statement returns.
  if (!exec(raw, "PRAGMA journal_mode=WAL") || !exec(raw, "PRAGMA synchronous=FULL") ||
      !exec(raw, kSchema)) {
    const int code = sqlite3_extended_errcode(raw);
    if (isBusy(code)) return defer("it is locked by another program");
    if ((code & 0xff) == SQLITE_FULL) return refuse(sqlite3_errmsg(raw));
    keepInMemory(sqlite3_errmsg(raw));
    return Attempt::Written;
  }
  file_ = std::move(conn);
  return Attempt::Written;
}

bool Prefs::setAside(const std::string& reason) {
  const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  const std::string target = path_ + ".corrupt-" + std::to_string(stamp);
  std::error_code ec;
  fs::rename(path_, target, ec);
  if (ec) {
    keepInMemory(reason + "; it could not be moved aside (" + ec.message() + ")");
    return false;
  }
  // A journal left beside a fresh file would be taken for the fresh file's own.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string from = path_ + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, target + suffix, ec);
    if (ec) {
      keepInMemory(reason + "; moved to " + target + " but its " + suffix +
                   " file could not follow (" + ec.message() + ")");
      return false;
    }
  }
  setAside_ = target;
  engineLog().error("Stored settings " + path_ + " are unreadable (" + reason + "); moved to " +
                    target + " and starting fresh");
  return true;
}

Prefs::Attempt Prefs::attempt(std::chrono::milliseconds wait) {
  if (!writesFile_ || pending_.empty()) return Attempt::Written;
  if (!file_) {
    const Attempt opened = openForWrites(wait, false);
    if (opened != Attempt::Written) return opened;
    if (!writesFile_) return Attempt::Written;  // kept in memory from now on
  }
  sqlite3* db = file_->conn;
  sqlite3_busy_timeout(db, static_cast<int>(wait.count()));
  if (!exec(db, "BEGIN IMMEDIATE")) {
    const int code = sqlite3_extended_errcode(db);
    if (isBusy(code)) return defer("it is locked by another program");
    return refuse(sqlite3_errmsg(db));
  }
  bool ok = true;
  for (const Change& c : pending_) {
    if (c.kind == Change::Kind::EraseAll) {
      ok = exec(db, "DELETE FROM prefs");
    } else if (c.kind == Change::Kind::Erase) {
      Stmt st(db, "DELETE FROM prefs WHERE key = ?1");
      st.bindText(1, c.key);
      ok = st.step() == SQLITE_DONE;
    } else {
      Stmt st(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
      st.bindText(1, c.key);
      sqlite3_bind_int(st.s, 2, static_cast<int>(c.value.index()));
      if (auto* i = std::get_if<int32_t>(&c.value)) sqlite3_bind_int64(st.s, 3, *i);
      if (auto* f = std::get_if<float>(&c.value))
        sqlite3_bind_double(st.s, 3, static_cast<double>(*f));
      if (auto* s = std::get_if<std::string>(&c.value)) st.bindText(3, *s);
      ok = st.step() == SQLITE_DONE;
    }
    if (!ok) break;
  }
  if (ok && exec(db, "COMMIT")) {
    pending_.clear();
    return Attempt::Written;
  }
  const int code = sqlite3_extended_errcode(db);
  const std::string why = sqlite3_errmsg(db);
  exec(db, "ROLLBACK");
  if (isBusy(code)) return defer("it is locked by another program");
  return refuse(why);
}

bool Prefs::change(Change c) {
  switch (c.kind) {
    case Change::Kind::EraseAll:
      values_.clear();
      pending_.clear();  // nothing before a wipe matters any more
      break;
    case Change::Kind::Erase:
      if (auto it = values_.find(c.key); it != values_.end()) values_.erase(it);
      break;
    case Change::Kind::Set:
      values_.insert_or_assign(c.key, c.value);
      break;
  }
  if (!writesFile_) return true;
  pending_.push_back(std::move(c));
  // While a lock or a full disk holds the changes, poll() tries again; a change never waits.
  if (pending_.size() == 1 || std::chrono::steady_clock::now() >= nextTry_)
    last_ = attempt(kWriteWait);
  return last_ != Attempt::Failed;
}

void Prefs::poll() {
  if (pending_.empty() || std::chrono::steady_clock::now() < nextTry_) return;
  last_ = attempt(kWriteWait);
}

bool Prefs::flush(std::chrono::milliseconds wait) {
  last_ = attempt(wait);
  return pending_.empty();
}

std::optional<PrefValue> Prefs::get(std::string_view key) const {
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  return std::nullopt;
}

int32_t Prefs::getInt(std::string_view key, int32_t fallback) const {
  if (auto it = values_.find(key); it != values_.end())
    if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
  return fallback;
}

float Prefs::getFloat(std::string_view key, float fallback) const {
  if (auto it = values_.find(key); it != values_.end())
    if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
  if (auto it = values_.find(key); it != values_.end())
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(fallback);
}

// Returns false so that callers can return its result directly. lastError_ changes on every
// failure, but only the first one is logged, which keeps a failing store from flooding the log.
bool Prefs::failed(std::string_view what, std::string reason) {
  lastError_ = std::move(reason);
  if (!failureLogged_) {
    failureLogged_ = true;
    engineLog().error("Stored settings: could not " + std::string(what) + ": " + lastError_);
  }
  return false;
}

bool Prefs::setInt(std::string_view key, int32_t value) {
  return change({Change::Kind::Set, std::string(key), value});
}

bool Prefs::setFloat(std::string_view key, float value) {
  // SQLite would keep NaN as NULL, which reads back as nothing at all.
  if (!std::isfinite(value))
    return failed("write '" + std::string(key) + "'", "not a finite number");
  return change({Change::Kind::Set, std::string(key), value});
}

bool Prefs::setString(std::string_view key, std::string_view value) {
  return change({Change::Kind::Set, std::string(key), std::string(value)});
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Prefs::deleteKey(std::string_view key) {
  return change({Change::Kind::Erase, std::string(key), {}});
}

bool Prefs::deleteAll() { return change({Change::Kind::EraseAll, {}, {}}); }

void Prefs::noteOutOfRange(std::string_view key, const std::string& stored,
                           const std::string& used) const {
  if (!noted_.emplace(key).second) return;
  engineLog().warning("Stored setting '" + std::string(key) + "' holds " + stored +
                      ", out of range; " + used + " is used instead");
}

bool Prefs::save() {
  if (!writesFile_) return true;  // kept in memory: there is nothing to fold
  if (!flush(kCloseWait)) return false;
  if (!file_) return true;  // nothing changed this run: the file is as it was read
  if (sqlite3_wal_checkpoint_v2(file_->conn, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                nullptr) != SQLITE_OK)
    return failed("save", sqlite3_errmsg(file_->conn));
  return true;
}

std::vector<std::pair<std::string, PrefValue>> Prefs::all() const {
  return {values_.begin(), values_.end()};
}

std::string formatPrefValue(const PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    char buf[32];
    // Writes the shortest text that parses back to the same float, whatever the locale: 0.1f gives
    // "0.1" and 2.0f gives "2".
    auto r = std::to_chars(buf, buf + sizeof buf, *f);
    return std::string(buf, r.ptr);
  }
  return std::get<std::string>(v);
}

}  // namespace bs
