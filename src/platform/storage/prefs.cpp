#include "platform/storage/prefs.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"

namespace bs {

namespace fs = std::filesystem;

enum : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

struct Prefs::Db {
  explicit Db(sqlite3* c) : conn(c) {}
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() { sqlite3_close(conn); }
  sqlite3* conn;
};

namespace {

struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  void bindText(int i, std::string_view t) {
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_MISUSE when the statement did not prepare.
  int step() { return s ? sqlite3_step(s) : SQLITE_MISUSE; }
  std::string_view text(int col) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return t ? std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(s, col))) : "";
  }
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "value)";

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What a look at a store (reads only) found.
enum class Verdict {
  Healthy,      // the store's own table, or an empty database to make it in
  Broken,       // not a database, corrupt, or a database of something else: set aside
  Unavailable,  // cannot be used now (locked, I/O, permissions): leave it alone
};

struct Finding {
  Verdict verdict = Verdict::Healthy;
  std::string reason;
};

Finding fromCode(sqlite3* conn, int rc) {
  const int primary = rc & 0xff;
  std::string why = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return {Verdict::Broken, why};
  return {Verdict::Unavailable, why};
}

// Reads the schema and checks the pages, writing nothing.
Finding inspect(sqlite3* conn) {
  bool hasPrefs = false;
  int others = 0;
  {
    Stmt st(conn, "SELECT type, name FROM sqlite_master");
    if (!st.s) return fromCode(conn, sqlite3_errcode(conn));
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
  if (!check.s) return fromCode(conn, sqlite3_errcode(conn));
  const int rc = check.step();
  if (rc != SQLITE_ROW) return fromCode(conn, rc);
  if (check.text(0) != "ok") return {Verdict::Broken, "corrupt: " + std::string(check.text(0))};
  return {};
}

sqlite3* openMemory() {
  sqlite3* conn = nullptr;
  if (sqlite3_open(":memory:", &conn) != SQLITE_OK || !exec(conn, kSchema)) {
    sqlite3_close(conn);
    return nullptr;
  }
  return conn;
}

// Copies every row of `from`'s store into `to`'s; best effort.
void copyRows(sqlite3* from, sqlite3* to) {
  Stmt read(from, "SELECT key, type, value FROM prefs");
  Stmt put(to, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
  if (!read.s || !put.s) return;
  while (read.step() == SQLITE_ROW) {
    sqlite3_bind_value(put.s, 1, sqlite3_column_value(read.s, 0));
    sqlite3_bind_value(put.s, 2, sqlite3_column_value(read.s, 1));
    sqlite3_bind_value(put.s, 3, sqlite3_column_value(read.s, 2));
    sqlite3_step(put.s);
    sqlite3_reset(put.s);
  }
}

}  // namespace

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
  if (path_ == ":memory:") {
    if (sqlite3* conn = openMemory()) db_ = std::make_unique<Db>(conn);
    return;
  }
  openFile(access, false);
}

Prefs::~Prefs() = default;

void Prefs::openFile(PrefsAccess access, bool fresh) {
  std::error_code ec;
  const fs::file_status st = fs::status(path_, ec);
  if (fs::exists(st) && !fs::is_regular_file(st))
    return fallBack("it is not a regular file", nullptr);
  const bool readOnly = access == PrefsAccess::ReadOnly;
  if (!readOnly) {
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
      fs::create_directories(parent, ec);
      if (ec) return fallBack("its folder could not be made (" + ec.message() + ")", nullptr);
    }
  }
  sqlite3* raw = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path_.c_str(), &raw, flags, nullptr);
  auto conn = std::make_unique<Db>(raw);
  if (rc != SQLITE_OK) return fallBack(fromCode(raw, rc).reason, nullptr);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 1000);

  const Finding found = inspect(raw);
  if (found.verdict == Verdict::Unavailable) {
    // A read-only look may still see the values (e.g. a WAL store in a read-only folder).
    conn.reset();
    sqlite3* ro = nullptr;
    std::unique_ptr<Db> copy;
    if (sqlite3_open_v2(path_.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
      copy = std::make_unique<Db>(ro);
    else
      sqlite3_close(ro);
    const bool readable = copy && inspect(ro).verdict == Verdict::Healthy;
    return fallBack(found.reason, readable ? copy.get() : nullptr);
  }
  if (found.verdict == Verdict::Broken) {
    if (readOnly) return fallBack(found.reason + "; left as it is", nullptr);
    conn.reset();  // closed before the file moves
    if (fresh) return fallBack(found.reason + " even after it was set aside", nullptr);
    if (!setAside(found.reason)) return;
    return openFile(access, true);
  }
  if (readOnly) return fallBack({}, conn.get());
  if (sqlite3_db_readonly(raw, "main") == 1) return fallBack("the file is read-only", conn.get());
  // Only now, with the file known to be ours, is anything written. WAL with synchronous=FULL:
  // a write is durable once its statement returns.
  if (!exec(raw, "PRAGMA journal_mode=WAL") || !exec(raw, "PRAGMA synchronous=FULL") ||
      !exec(raw, kSchema))
    return fallBack(sqlite3_errmsg(raw), conn.get());
  db_ = std::move(conn);
}

bool Prefs::setAside(const std::string& reason) {
  const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  const std::string target = path_ + ".corrupt-" + std::to_string(stamp);
  std::error_code ec;
  fs::rename(path_, target, ec);
  if (ec) {
    fallBack(reason + "; it could not be moved aside (" + ec.message() + ")", nullptr);
    return false;
  }
  // A journal left beside a fresh file would be taken for the fresh file's own.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string from = path_ + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, target + suffix, ec);
    if (ec) {
      fallBack(reason + "; moved to " + target + " but its " + suffix + " file could not follow (" +
                   ec.message() + ")",
               nullptr);
      return false;
    }
  }
  setAside_ = target;
  engineLog().error("Stored settings " + path_ + " are unreadable (" + reason + "); moved to " +
                    target + " and starting fresh");
  return true;
}

void Prefs::fallBack(const std::string& reason, Db* readable) {
  sqlite3* conn = openMemory();
  if (!conn) {
    engineLog().error("Stored settings: not even an in-memory store could be made");
    return;
  }
  if (readable) copyRows(readable->conn, conn);
  db_ = std::make_unique<Db>(conn);
  if (reason.empty()) return;  // a read-only copy, as asked
  problem_ = reason;
  engineLog().error("Stored settings " + path_ + " cannot be used: " + reason +
                    "; this run keeps settings in memory and leaves the file as it was");
}

std::optional<PrefValue> Prefs::get(std::string_view key) const {
  if (!db_) return std::nullopt;
  Stmt st(db_->conn, "SELECT type, value FROM prefs WHERE key = ?1");
  st.bindText(1, key);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  switch (sqlite3_column_int(st.s, 0)) {
    case kTypeInt:
      return PrefValue(static_cast<int32_t>(sqlite3_column_int64(st.s, 1)));
    case kTypeFloat:
      return PrefValue(static_cast<float>(sqlite3_column_double(st.s, 1)));
    case kTypeString:
      return PrefValue(std::string(st.text(1)));
    default:
      return std::nullopt;
  }
}

int32_t Prefs::getInt(std::string_view key, int32_t fallback) const {
  auto v = get(key);
  if (v)
    if (auto* i = std::get_if<int32_t>(&*v)) return *i;
  return fallback;
}

float Prefs::getFloat(std::string_view key, float fallback) const {
  auto v = get(key);
  if (v)
    if (auto* f = std::get_if<float>(&*v)) return *f;
  return fallback;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
  auto v = get(key);
  if (v)
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
  return std::string(fallback);
}

bool Prefs::failed(std::string_view what, std::string reason) {
  lastError_ = std::move(reason);
  if (!failureLogged_) {
    failureLogged_ = true;
    engineLog().error("Stored settings: could not " + std::string(what) + ": " + lastError_);
  }
  return false;
}

bool Prefs::write(std::string_view key, const PrefValue& v) {
  if (!db_) return failed("write '" + std::string(key) + "'", "no store");
  Stmt st(db_->conn, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
  st.bindText(1, key);
  sqlite3_bind_int(st.s, 2, static_cast<int>(v.index()));
  if (auto* i = std::get_if<int32_t>(&v)) sqlite3_bind_int64(st.s, 3, *i);
  if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(st.s, 3, static_cast<double>(*f));
  if (auto* s = std::get_if<std::string>(&v)) st.bindText(3, *s);
  if (st.step() != SQLITE_DONE)
    return failed("write '" + std::string(key) + "'", sqlite3_errmsg(db_->conn));
  return true;
}

bool Prefs::setInt(std::string_view key, int32_t value) { return write(key, value); }

bool Prefs::setFloat(std::string_view key, float value) {
  // SQLite would keep NaN as NULL, which reads back as nothing at all.
  if (!std::isfinite(value))
    return failed("write '" + std::string(key) + "'", "not a finite number");
  return write(key, value);
}

bool Prefs::setString(std::string_view key, std::string_view value) {
  return write(key, std::string(value));
}

bool Prefs::hasKey(std::string_view key) const { return get(key).has_value(); }

bool Prefs::deleteKey(std::string_view key) {
  if (!db_) return failed("delete '" + std::string(key) + "'", "no store");
  Stmt st(db_->conn, "DELETE FROM prefs WHERE key = ?1");
  st.bindText(1, key);
  if (st.step() != SQLITE_DONE)
    return failed("delete '" + std::string(key) + "'", sqlite3_errmsg(db_->conn));
  return true;
}

bool Prefs::deleteAll() {
  if (!db_) return failed("clear", "no store");
  if (!exec(db_->conn, "DELETE FROM prefs")) return failed("clear", sqlite3_errmsg(db_->conn));
  return true;
}

std::vector<std::pair<std::string, PrefValue>> Prefs::all() const {
  std::vector<std::pair<std::string, PrefValue>> out;
  if (!db_) return out;
  Stmt st(db_->conn, "SELECT key FROM prefs ORDER BY key");
  while (st.step() == SQLITE_ROW) {
    std::string key(st.text(0));
    if (auto v = get(key)) out.emplace_back(std::move(key), std::move(*v));
  }
  return out;
}

std::string formatPrefValue(const PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, *f);
    return std::string(buf, r.ptr);
  }
  return std::get<std::string>(v);
}

}  // namespace bs
