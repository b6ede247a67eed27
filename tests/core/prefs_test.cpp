// Stored settings: types, missing keys, durability and recovery from a broken file.
#include "platform/storage/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "support/files.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  // The process id and the test name keep tests that run at the same time in separate folders. The
  // folder is cleared first because an aborted run may have left one with the same name. The
  // database file itself is not created here.
  PrefsTest() {
    dir = fs::temp_directory_path() /
          ("bs-prefs-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "prefs.db").string();
  }
  ~PrefsTest() override { fs::remove_all(dir); }
  fs::path dir;
  std::string file;
};

TEST_F(PrefsTest, ValuesReadBackByTypeAndMissingKeysReadZero) {
  // ":memory:" is SQLite's name for a database without a file, so this test leaves nothing on
  // disk.
  Prefs p(":memory:");
  p.setInt("level", 7);
  p.setFloat("volume", 0.25f);
  p.setString("name", "骑士");
  EXPECT_EQ(p.getInt("level"), 7);
  EXPECT_FLOAT_EQ(p.getFloat("volume"), 0.25f);
  EXPECT_EQ(p.getString("name"), "骑士");
  EXPECT_EQ(p.getInt("missing"), 0);
  EXPECT_EQ(p.getFloat("missing"), 0.0f);
  EXPECT_EQ(p.getString("missing"), "");
  EXPECT_EQ(p.getInt("volume"), 0);  // another type reads as missing
  EXPECT_EQ(p.getInt("missing", 3), 3);
  // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit in an
  // int, so negating it would not give an int constant.
  p.setInt("level", -2147483647 - 1);
  EXPECT_EQ(p.getInt("level"), -2147483647 - 1);
}

TEST_F(PrefsTest, HasDeleteAndDeleteAll) {
  Prefs p(":memory:");
  p.setInt("a", 1);
  p.setInt("b", 2);
  EXPECT_TRUE(p.hasKey("a"));
  p.deleteKey("a");
  EXPECT_FALSE(p.hasKey("a"));
  EXPECT_TRUE(p.hasKey("b"));
  p.deleteAll();
  EXPECT_TRUE(p.all().empty());
}

TEST_F(PrefsTest, KeysAreDataNeverSql) {
  Prefs p(file);
  // The key contains a quote, a statement end and a comment start. Pasted into the SQL text it
  // would end the string early; reading both values back shows that it was handled as plain data.
  const std::string evil = "x'); DROP TABLE prefs; --";
  p.setInt(evil, 5);
  p.setInt("safe", 1);
  EXPECT_EQ(p.getInt(evil), 5);
  EXPECT_EQ(p.getInt("safe"), 1);
  // No key has exactly this text, so nothing may be deleted. If the condition were read as SQL, it
  // would match every row.
  p.deleteKey("' OR 1=1 --");
  EXPECT_EQ(p.all().size(), 2u);
}

TEST_F(PrefsTest, ValuesSurviveReopening) {
  {
    // The inner scope closes the first store before the second opens the same file, so the values
    // must come from disk.
    Prefs p(file);
    p.setInt("level", 3);
    p.setFloat("Music", 0.5f);
  }
  Prefs again(file);
  EXPECT_EQ(again.getInt("level"), 3);
  EXPECT_FLOAT_EQ(again.getFloat("Music"), 0.5f);
}

TEST_F(PrefsTest, AWriteJustBeforeSigkillIsKept) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the store itself, after the fork, because an SQLite connection must not be
    // carried across one.
    Prefs p(file);
    p.setInt("level", 12);
    p.setString("last", "written");
    raise(SIGKILL);  // no destructor, no close: only what the write itself made durable
    // Reached only if the signal fails to end the child. It leaves at once, so that the child does
    // not go on running the parent's tests.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Confirms that the child died from a signal. A normal exit would mean that the kill, the point
  // of this test, did not happen.
  ASSERT_TRUE(WIFSIGNALED(status));
  Prefs p(file);
  EXPECT_EQ(p.getInt("level"), 12);
  EXPECT_EQ(p.getString("last"), "written");
}

// Saving folds the write-ahead log into the file: a copy of the file alone, taken while the
// store is still open, holds every value. Before the save the values sit only in the log.
TEST_F(PrefsTest, SaveLeavesEveryValueInTheFileItself) {
  Prefs p(file);
  p.setInt("level", 4);
  p.setFloat("camMoveSpeed", 25);
  auto copyAlone = [&](const char* name) {
    const fs::path copy = dir / name;
    fs::copy_file(file, copy);
    return copy.string();
  };
  {
    Prefs before(copyAlone("before.db"));
    EXPECT_FALSE(before.hasKey("level"));
  }
  EXPECT_TRUE(p.save());
  Prefs after(copyAlone("after.db"));
  EXPECT_EQ(after.getInt("level"), 4);
  EXPECT_FLOAT_EQ(after.getFloat("camMoveSpeed"), 25);
  EXPECT_EQ(p.getInt("level"), 4);  // the store goes on working
  EXPECT_TRUE(Prefs(":memory:").save());
  // A store nothing changed in has nothing to save, and no file is made for it.
  const fs::path untouched = dir / "untouched.db";
  EXPECT_TRUE(Prefs(untouched.string()).save());
  EXPECT_FALSE(fs::exists(untouched));
}

// The default SQLite file layer with one fault switched on: writes that fail as on a full
// disk, the database file opened read-only (as for a file without write permission), or no new
// file created (as in a read-only folder). Faults are simulated because the tests may run as
// root, whom file permissions do not stop.
class FaultVfs {
 public:
  enum class Fault { FullDisk, ReadOnlyFile, ReadOnlyFolder };
  explicit FaultVfs(Fault fault) {
    real_ = sqlite3_vfs_find(nullptr);
    fault_ = fault;
    // Copying the default layer keeps all its other functions, so only opening a file goes through
    // this class.
    vfs_ = *real_;
    vfs_.zName = "bs-fault";
    vfs_.xOpen = &FaultVfs::open;
    // The 1 makes this the default layer, so connections that name no layer of their own use it
    // from now on.
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Connections opened through this layer must be closed before it is destroyed. The tests ensure
  // this by declaring the fault before the store, since locals are destroyed in reverse order.
  ~FaultVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  // SQLite keeps the address of vfs_ while it is registered, so the object must not be copied to
  // another place.
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

 private:
  // SQLite calls this through a plain C function pointer, so it is static and reads the fault from
  // static fields. Only one fault can therefore be active at a time.
  static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // Only an open that would create a file is refused. Files that already exist open as usual,
    // and a temporary file without a name is let through.
    if (fault_ == Fault::ReadOnlyFolder && name && (flags & SQLITE_OPEN_CREATE) &&
        !fs::exists(name))
      return SQLITE_CANTOPEN;
    // Write and create rights are taken away from the main database only; journals keep the flags
    // they came with.
    if (fault_ == Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    // The default layer receives its own pointer, not this copy, because it is the one that does
    // the work.
    const int rc = real_->xOpen(real_, name, file, flags, outFlags);
    if (rc != SQLITE_OK || fault_ != Fault::FullDisk || !file->pMethods) return rc;
    // The same file, with every write refused as on a full disk.
    static std::vector<std::pair<const sqlite3_io_methods*, sqlite3_io_methods>> patched;
    // One patched table is kept for each original method table, so files of the same kind share
    // it.
    auto it = std::find_if(patched.begin(), patched.end(),
                           [&](const auto& p) { return p.first == file->pMethods; });
    if (it == patched.end()) {
      sqlite3_io_methods m = *file->pMethods;
      m.xWrite = [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; };
      // Open files point into this vector, so its elements must not move. The reserved room keeps
      // their addresses stable for up to eight distinct tables.
      patched.reserve(8);
      patched.emplace_back(file->pMethods, m);
      it = std::prev(patched.end());
    }
    // The vector is static, so the patched table outlives the file that uses it.
    file->pMethods = &it->second;
    return rc;
  }
  static inline sqlite3_vfs* real_ = nullptr;
  static inline Fault fault_ = Fault::FullDisk;
  sqlite3_vfs vfs_{};
};

std::string slurp(const std::string& path) { return test::fileBytes(path); }

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs statements on a database of our own making, outside the store.
void rawSql(const std::string& path, const char* sql) {
  // A failed ASSERT returns from this helper only: the test is marked as failed, but its caller
  // goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A healthy store holding level 9, closed.
void healthyStore(const std::string& path) {
  Prefs p(path);
  ASSERT_TRUE(p.problem().empty());
  ASSERT_TRUE(p.setInt("level", 9));
  // The filler values alone come to 200 * 64 = 12,800 bytes, so the database spans several pages
  // and cutting it in half loses real content.
  for (int i = 0; i < 200; ++i) p.setString("filler" + std::to_string(i), std::string(64, 'x'));
}

TEST_F(PrefsTest, OnlyAFileThatIsNoStoreIsSetAsideAndNothingElseIsRenamed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> make;  // what lies at the path beforehand
    bool setAside;  // broken: moved aside unchanged and replaced by a fresh store
    std::function<std::unique_ptr<FaultVfs>()> fault = [] { return nullptr; };
  };
  const Case cases[] = {
      {"corrupt bytes",
       [](const std::string& f) { spit(f, "this is not a database, just bytes a crash left"); },
       true},
      {"a truncated store",
       [](const std::string& f) {
         healthyStore(f);
         fs::resize_file(f, fs::file_size(f) / 2 + 100);
       },
       true},
      {"a foreign database with its journal",
       [](const std::string& f) {
         rawSql(f,
                "CREATE TABLE scores (who TEXT, points INTEGER); INSERT INTO scores VALUES "
                "('a', 1)");
         spit(f + "-journal", "");
       },
       true},
      {"a settings table of another layout",
       [](const std::string& f) { rawSql(f, "CREATE TABLE prefs (name TEXT, setting BLOB)"); },
       true},
      {"a full disk", healthyStore, false,
       [] { return std::make_unique<FaultVfs>(FaultVfs::Fault::FullDisk); }},
      {"a read-only file", healthyStore, false,
       [] { return std::make_unique<FaultVfs>(FaultVfs::Fault::ReadOnlyFile); }},
      {"a read-only folder",
       [](const std::string& f) {
         healthyStore(f);
         rawSql(f, "PRAGMA journal_mode=DELETE");
       },
       false, [] { return std::make_unique<FaultVfs>(FaultVfs::Fault::ReadOnlyFolder); }},
      {"a folder", [](const std::string& f) { fs::create_directories(f); }, false},
      // Through a link, so that a store that wrongly renamed it would move the link only.
      {"a device", [](const std::string& f) { fs::create_symlink("/dev/null", f); }, false},
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(file);
    const bool regular = fs::is_regular_file(file);
    const std::string before = regular ? slurp(file) : "";
    test::RecordingLog log;
    {
      auto fault = c.fault();
      Prefs p(file);
      EXPECT_TRUE(p.ok());
      EXPECT_TRUE(p.setAsidePath().empty()) << "opening changes nothing; the first write may";
      const bool stored = p.setInt("level", 2);
      // A full disk does not stop a healthy store from opening; its first write fails.
      if (fault && c.name == std::string("a full disk")) {
        EXPECT_TRUE(p.problem().empty());
        EXPECT_FALSE(stored);
        EXPECT_EQ(p.getInt("level"), 2) << "the run keeps its own value";
      }
      ASSERT_EQ(log.lines.size(), 1u) << "one line says what happened";
      if (c.setAside) {
        ASSERT_FALSE(p.setAsidePath().empty());
        EXPECT_NE(log.lines[0].find(p.setAsidePath()), std::string::npos);
        EXPECT_EQ(slurp(p.setAsidePath()), before) << "set aside byte for byte";
        EXPECT_TRUE(p.problem().empty());
        EXPECT_TRUE(stored);
      } else {
        EXPECT_TRUE(p.setAsidePath().empty());
        if (!p.problem().empty()) {
          EXPECT_NE(log.lines[0].find(p.problem()), std::string::npos);
        }
        if (!fault) {
          EXPECT_TRUE(stored);  // this run goes on in memory
        }
      }
    }
    // Nothing else was renamed: the folder holds the file, its set-aside copy and journals.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.rfind("prefs.db", 0) == 0) << name;
      if (!c.setAside) {
        EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
      }
    }
    if (c.setAside) {
      EXPECT_EQ(Prefs(file).getInt("level"), 2);  // the fresh store took the file's place
      for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string(), "prefs.db-journal") << "journal left behind";
    } else if (regular) {
      EXPECT_EQ(slurp(file), before) << "left as it was";
      EXPECT_EQ(Prefs(file).getInt("level"), 9) << "still readable afterwards";
    }
  }
}

TEST_F(PrefsTest, ALockedStoreIsReadAndTheRunsChangesLandOnceTheLockIsReleased) {
  struct Case {
    const char* name;
    const char* journal;  // the store's journal mode
    const char* lock;     // what the other program holds
  };
  const Case cases[] = {
      // Another writer in the middle of a change: reads go on, writes must wait.
      {"a writer's transaction", "WAL", "BEGIN IMMEDIATE"},
      // A rollback-journal store held exclusively from before the game opened it.
      {"an exclusive lock", "DELETE", "BEGIN EXCLUSIVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    healthyStore(file);
    rawSql(file, (std::string("PRAGMA journal_mode=") + c.journal).c_str());
    const std::string before = slurp(file);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
    test::RecordingLog log;
    Prefs p(file);
    EXPECT_EQ(p.getInt("level"), 9) << "the stored values are shown";
    EXPECT_TRUE(p.problem().empty());
    EXPECT_TRUE(p.setInt("volume", 1)) << "deferred, not refused";
    EXPECT_TRUE(p.setInt("level", 10));
    EXPECT_EQ(p.getInt("volume"), 1);
    EXPECT_EQ(p.pendingChanges(), 2u);
    p.poll();  // frames go on while the lock is held
    EXPECT_EQ(p.pendingChanges(), 2u);
    EXPECT_EQ(log.lines.size(), 1u) << "one line says the changes wait";
    EXPECT_EQ(slurp(file), before);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The next frames after the pause between tries write what waited.
    for (int frame = 0; frame < 100 && p.pendingChanges() > 0; ++frame) {
      p.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(p.pendingChanges(), 0u);
    const Prefs after(file, PrefsAccess::ReadOnly);
    EXPECT_EQ(after.getInt("volume"), 1);
    EXPECT_EQ(after.getInt("level"), 10);
    EXPECT_EQ(after.getString("filler3"), std::string(64, 'x')) << "nothing else changed";
  }
}

TEST_F(PrefsTest, ChangesStillLockedAtCloseAreReportedNotClaimed) {
  healthyStore(file);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  test::RecordingLog log;
  {
    Prefs p(file);
    EXPECT_TRUE(p.setInt("level", 10));
    EXPECT_FALSE(p.flush(std::chrono::milliseconds(20)));
    EXPECT_FALSE(p.save()) << "a save before quitting does not claim what the lock kept out";
  }
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find("could not be written"), std::string::npos) << log.lines[1];
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(Prefs(file, PrefsAccess::ReadOnly).getInt("level"), 9);
}

TEST_F(PrefsTest, AFailedWriteIsReportedToItsCallerAndLoggedOnce) {
  healthyStore(file);
  test::RecordingLog log;
  FaultVfs full(FaultVfs::Fault::FullDisk);
  {
    Prefs p(file);
    ASSERT_TRUE(p.problem().empty()) << p.problem();
    EXPECT_FALSE(p.setInt("level", 10));
    EXPECT_FALSE(p.lastError().empty());
    EXPECT_FALSE(p.setFloat("Music", 0.5f));
    EXPECT_FALSE(p.deleteKey("filler0"));
    EXPECT_EQ(log.lines.size(), 1u);
    // The run keeps its own values; the file keeps the old ones.
    EXPECT_EQ(p.getInt("level"), 10);
    EXPECT_FALSE(p.hasKey("filler0"));
    EXPECT_EQ(p.pendingChanges(), 3u);
  }
  EXPECT_EQ(Prefs(file, PrefsAccess::ReadOnly).getInt("level"), 9);
}

TEST_F(PrefsTest, NonFiniteFloatsAreRefusedNotStoredAsNothing) {
  Prefs p(":memory:");
  ASSERT_TRUE(p.setFloat("Music", 0.5f));
  // SQLite turns a NaN into NULL, so storing one would lose the setting. All three values must be
  // refused, without changing an existing key or creating a new one.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(p.setFloat("Music", bad));
    EXPECT_FALSE(p.setFloat("fresh", bad));
  }
  EXPECT_FLOAT_EQ(p.getFloat("Music"), 0.5f);
  EXPECT_FALSE(p.hasKey("fresh"));
}

TEST_F(PrefsTest, AValueOfAnotherTypeReadsAsTheCallersFallback) {
  Prefs p(":memory:");
  p.setInt("int", 7);
  p.setFloat("float", 2.5f);
  p.setString("string", "seven");
  struct Read {
    const char* key;
    int32_t asInt;
    float asFloat;
    std::string asString;
  };
  // Fallbacks: -1, -1.5 and "fallback"; only a key's own type reads its value.
  const Read reads[] = {
      {"int", 7, -1.5f, "fallback"},
      {"float", -1, 2.5f, "fallback"},
      {"string", -1, -1.5f, "seven"},
      {"missing", -1, -1.5f, "fallback"},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.key);
    // The fallbacks differ from zero and from the empty string, so a result that ignored the
    // caller's fallback would show up.
    EXPECT_EQ(p.getInt(r.key, -1), r.asInt);
    EXPECT_FLOAT_EQ(p.getFloat(r.key, -1.5f), r.asFloat);
    EXPECT_EQ(p.getString(r.key, "fallback"), r.asString);
  }
}

TEST_F(PrefsTest, AReadOnlyStoreIsACopyAndTheFileNeverChanges) {
  const std::string rollback = (dir / "rollback.db").string();
  // The table is built by hand in the layout that the store accepts. The row with type 0 and value
  // 4 must read back as the integer 4.
  rawSql(rollback,
         "PRAGMA journal_mode=DELETE; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type "
         "INTEGER NOT NULL, value); INSERT INTO prefs VALUES ('level', 0, 4)");
  const std::string foreign = (dir / "foreign.db").string();
  rawSql(foreign, "CREATE TABLE scores (who TEXT)");
  const std::string corrupt = (dir / "corrupt.db").string();
  spit(corrupt, std::string(4096, '\x7f'));
  for (const std::string& f : {rollback, foreign, corrupt}) {
    SCOPED_TRACE(f);
    const std::string before = slurp(f);
    {
      test::RecordingLog log;
      Prefs p(f, PrefsAccess::ReadOnly);
      // Only the file with the settings table opens without a problem. The other two report one
      // and read as empty, so "level" gives 0.
      EXPECT_EQ(p.problem().empty(), f == rollback);
      EXPECT_EQ(p.getInt("level"), f == rollback ? 4 : 0);
      // Writing works in all three cases, because even an unusable file leaves a store in memory
      // to write to.
      EXPECT_TRUE(p.setInt("level", 5));  // in the copy only
      EXPECT_TRUE(p.setAsidePath().empty());
    }
    EXPECT_EQ(slurp(f), before);
  }
  // Still exactly the three files made above: reading left no journal, copy or set-aside file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST_F(PrefsTest, ABrokenFileIsSetAsideAndReplaced) {
  {
    std::ofstream out(file, std::ios::binary);
    out << "this is not a database, just some bytes that a crash left behind";
  }
  test::RecordingLog log;
  Prefs p(file);
  EXPECT_TRUE(p.ok());
  EXPECT_EQ(p.getInt("level"), 0);
  EXPECT_TRUE(p.setAsidePath().empty()) << "only the first write sets it aside";
  EXPECT_TRUE(p.setInt("volume", 1));
  ASSERT_FALSE(p.setAsidePath().empty());
  EXPECT_TRUE(fs::exists(p.setAsidePath()));  // kept, never deleted
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(p.setAsidePath()), std::string::npos);
  p.setInt("level", 2);
  EXPECT_EQ(Prefs(file).getInt("level"), 2);
}

}  // namespace
}  // namespace bs
