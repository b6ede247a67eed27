#include "platform/storage/prefs.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"

namespace bs {

namespace fs = std::filesystem;

enum : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

struct Prefs::Db {
  sqlite3* conn = nullptr;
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
};

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

Prefs::Prefs(std::string path) : path_(std::move(path)) {
  if (open()) return;
  // Set the unreadable file aside (never delete it: the player's progress may be recoverable).
  if (path_ != ":memory:") {
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    setAside_ = path_ + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    fs::rename(path_, setAside_, ec);
    for (const char* suffix : {"-wal", "-shm"}) fs::rename(path_ + suffix, setAside_ + suffix, ec);
    engineLog().error("Stored settings " + path_ + " are unreadable; moved to " + setAside_ +
                      " and starting fresh");
    if (open()) return;
  }
  engineLog().error("Stored settings could not be opened at " + path_ +
                    "; settings will not be kept");
}

Prefs::~Prefs() {
  if (db_) {
    sqlite3_close(db_->conn);
    delete db_;
  }
}

bool Prefs::open() {
  if (path_ != ":memory:") {
    std::error_code ec;
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
  }
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(conn);
    return false;
  }
  sqlite3_busy_timeout(conn, 2000);
  // WAL with synchronous=FULL: a write is durable once its statement returns.
  bool ok = exec(conn, "PRAGMA journal_mode=WAL") && exec(conn, "PRAGMA synchronous=FULL") &&
            exec(conn,
                 "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                 "type INTEGER NOT NULL, value)");
  if (ok) {
    Stmt check(conn, "PRAGMA quick_check");
    ok = check.s && sqlite3_step(check.s) == SQLITE_ROW &&
         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0))) == "ok";
  }
  if (ok) {
    Stmt probe(conn, "SELECT key, type, value FROM prefs LIMIT 1");
    ok = probe.s != nullptr;
  }
  if (!ok) {
    sqlite3_close(conn);
    return false;
  }
  db_ = new Db{conn};
  return true;
}

std::optional<PrefValue> Prefs::get(std::string_view key) const {
  if (!db_) return std::nullopt;
  Stmt st(db_->conn, "SELECT type, value FROM prefs WHERE key = ?1");
  st.bindText(1, key);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  switch (sqlite3_column_int(st.s, 0)) {
    case kTypeInt:
      return PrefValue(static_cast<int32_t>(sqlite3_column_int64(st.s, 1)));
    case kTypeFloat:
      return PrefValue(static_cast<float>(sqlite3_column_double(st.s, 1)));
    case kTypeString: {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
      return PrefValue(std::string(t ? t : ""));
    }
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

void Prefs::write(std::string_view key, const PrefValue& v) {
  if (!db_) return;
  Stmt st(db_->conn, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
  st.bindText(1, key);
  sqlite3_bind_int(st.s, 2, static_cast<int>(v.index()));
  if (auto* i = std::get_if<int32_t>(&v)) sqlite3_bind_int64(st.s, 3, *i);
  if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(st.s, 3, static_cast<double>(*f));
  if (auto* s = std::get_if<std::string>(&v)) st.bindText(3, *s);
  if (sqlite3_step(st.s) != SQLITE_DONE)
    engineLog().error("Stored settings: could not write '" + std::string(key) +
                      "': " + sqlite3_errmsg(db_->conn));
}

void Prefs::setInt(std::string_view key, int32_t value) { write(key, value); }
void Prefs::setFloat(std::string_view key, float value) { write(key, value); }
void Prefs::setString(std::string_view key, std::string_view value) {
  write(key, std::string(value));
}

bool Prefs::hasKey(std::string_view key) const { return get(key).has_value(); }

void Prefs::deleteKey(std::string_view key) {
  if (!db_) return;
  Stmt st(db_->conn, "DELETE FROM prefs WHERE key = ?1");
  st.bindText(1, key);
  sqlite3_step(st.s);
}

void Prefs::deleteAll() {
  if (db_) exec(db_->conn, "DELETE FROM prefs");
}

std::vector<std::pair<std::string, PrefValue>> Prefs::all() const {
  std::vector<std::pair<std::string, PrefValue>> out;
  if (!db_) return out;
  Stmt st(db_->conn, "SELECT key FROM prefs ORDER BY key");
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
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
