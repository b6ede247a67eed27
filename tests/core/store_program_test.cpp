// Stores the program can read but not write, and files that are no store, as a player or a
// tool meets them: values shown, changes refused, and nothing created, renamed or written.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "support/program.h"

namespace bs {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::runProgram;

// Runs the prefs tool, a scripted game and the sim as child programs against stores that they
// cannot write or cannot use, and checks that readable values are still shown. Each case prepares
// its folder, notes the file names and the bytes of the store, runs the programs and then compares
// both. One test withholds permissions and therefore gives up root for the programs it starts; the
// other uses mounts, which bind root as well, inside a forked child. The fixture supplies a folder
// per test and removes it afterwards.
std::string bytes(const std::string& path) { return test::readFile(path); }

// Returns a set because directory iteration has no fixed order, so two listings can be compared
// directly.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Returns void because the ASSERT macros need it. A failed one leaves this helper but not the
// calling test, which goes on marked as failed.
void sql(const std::string& path, const char* text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Includes read permission for others, since a program running as nobody is not the owner of the
// file.
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// Execute permission on a folder is what lets a program reach the files inside. The missing write
// permission stops it from creating, renaming or deleting entries.
constexpr fs::perms kReadOnlyFolder =
    kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Names the folder after the process and the running test, so that tests running side by side do
// not share one. It clears leftovers but does not create the folder; the tests do that.
class StoreProgramTest : public ::testing::Test {
 protected:
  StoreProgramTest() {
    dir = fs::temp_directory_path() /
          ("bs-store-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  ~StoreProgramTest() override {
    std::error_code ec;
    // A case may have left the folder read-only, and its contents could not be deleted then. The
    // error codes keep these calls from throwing out of the destructor.
    if (fs::exists(dir, ec)) fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

// Takes each kind of store through the same programs. Readable stores must show their values and
// refuse changes, while unusable files must give an error and stay untouched.
TEST_F(StoreProgramTest, OpeningAStoreThatCannotBeWrittenOrIsNoStore) {
  // Permissions do not stop root: the program then runs as nobody.
  const std::string as = geteuid() == 0 ? "--as-nobody " : "";
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const std::string& db)> make;
    int get;             // `prefs get level`
    std::string getOut;  // and its output
    int list;            // `prefs list`
    int set;             // `prefs set level int 6`; -1: not tried (it may set a broken file aside)
    int sim;             // `sim --level 0 --auto --prefs`
    bool shown;          // `print prefs` in a game shows "level": 5
  };
  auto store = [](const fs::path&, const std::string& db) {
    ASSERT_EQ(runProgram("prefs --prefs " + db + " set level int 5").status, 0);
    ASSERT_EQ(runProgram("prefs --prefs " + db + " set volume float 0.5").status, 0);
  };
  // Declared outside the cases because the connection has to stay open while the programs run.
  // When the last connection closes, SQLite normally moves the journal into the database and
  // deletes it.
  sqlite3* writer = nullptr;  // a game that has changes in its journal, still running
  const Case cases[] = {
      {"a read-only file",
       [&](const fs::path& d, const std::string& db) {
         store(d, db);
         fs::permissions(db, kReadOnly);
       },
       0, "int 5\n", 0, 1, 0, true},
      {"a read-only folder",
       [&](const fs::path& d, const std::string& db) {
         store(d, db);
         fs::permissions(d, kReadOnlyFolder);
       },
       0, "int 5\n", 0, 1, 0, true},
      {"a read-only file whose journal holds changes",
       [&](const fs::path& d, const std::string& db) {
         store(d, db);
         ASSERT_EQ(runProgram("prefs --prefs " + db + " set level int 4").status, 0);
         // The store itself says 4; only its journal holds the 5 that was written last.
         ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
         // Automatic checkpoints are turned off so that the update stays in the journal. A reader
         // that ignored the journal would then show 4 instead of 5.
         ASSERT_EQ(sqlite3_exec(writer,
                                "PRAGMA wal_autocheckpoint=0; UPDATE prefs SET value = 5 WHERE "
                                "key = 'level'",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         // Permissions are checked when a file is opened, so the writer keeps working while
         // programs started later can only read.
         fs::permissions(db, kReadOnly);
         fs::permissions(db + "-wal", kReadOnly);
         fs::permissions(db + "-shm", kReadOnly);
       },
       0, "int 5\n", 0, 1, 0, true},
      {"a text file",
       [](const fs::path&, const std::string& db) {
         std::ofstream(db, std::ios::binary) << "level=5\nthis is no settings store\n";
       },
       1, "", 1, -1, 2, false},
      {"another program's database",
       [](const fs::path&, const std::string& db) {
         sql(db, "CREATE TABLE scores (who TEXT); INSERT INTO scores VALUES ('x')");
       },
       1, "", 1, -1, 2, false},
      {"no file yet", [](const fs::path&, const std::string&) {}, 1, "", 0, -1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have made the folder read-only, which would stop its removal when the
    // tests do not run as root.
    if (fs::exists(dir)) fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The owner can still write, which the setup needs, but a program running as nobody can only
    // read and enter the folder.
    fs::permissions(dir, kReadOnlyFolder | fs::perms::owner_write);
    const std::string db = (dir / "prefs.db").string();
    c.make(dir, db);
    const std::string before = bytes(db);
    const std::set<std::string> names = entries(dir);
    const std::string tool = as + "prefs --prefs " + db + " ";

    const ProgramRun get = runProgram(tool + "get level");
    EXPECT_EQ(get.status, c.get) << get.err;
    EXPECT_EQ(get.out, c.getOut);
    const ProgramRun list = runProgram(tool + "list");
    EXPECT_EQ(list.status, c.list) << list.err;
    // Only the cases that hold both values can be compared with the full listing. A missing file
    // also lists with status 0 but has no values.
    if (c.list == 0 && c.get == 0) {
      EXPECT_EQ(list.out, "level int 5\nvolume float 0.5\n");
    }
    if (c.list == 1) {
      // One line break means one line of error text, so the same problem is not reported twice.
      EXPECT_EQ(std::count(list.err.begin(), list.err.end(), '\n'), 1) << "one error: " << list.err;
      EXPECT_NE(list.err.find("not a settings store"), std::string::npos) << list.err;
    }
    if (c.set >= 0) {
      const ProgramRun set = runProgram(tool + "set level int 6");
      EXPECT_EQ(set.status, c.set);
      EXPECT_NE(set.err.find("will not be kept"), std::string::npos) << set.err;
    }
    // The game is expected to run and return 0 in every case, even with a file that is no store.
    const ProgramRun game =
        runProgram(as + "--headless --script - --prefs " + db, "print prefs\nframes 2\n");
    EXPECT_EQ(game.status, 0) << game.err;
    // Comparing the two truth values checks both directions: the values must appear for a readable
    // store and must be absent otherwise.
    EXPECT_EQ(game.out.find("prefs {\"level\":5,\"volume\":0.5}") != std::string::npos, c.shown)
        << game.out;
    EXPECT_EQ(runProgram(as + "sim --level 0 --auto --prefs " + db).status, c.sim);

    EXPECT_EQ(entries(dir), names) << "nothing created, renamed or left beside the store";
    EXPECT_EQ(bytes(db), before) << "the file is as it was";
    // Closed after the comparisons, since closing may change the store and its journal. The
    // pointer is reset so that the next case does not close the same connection again.
    if (writer) {
      sqlite3_close(writer);
      writer = nullptr;
    }
  }
}

// The same without permissions, which root may ignore: a private mount of a small memory file
// system, made read-only (the file alone, or the whole folder) or filled up. Needs the right to
// make a mount namespace (root on most machines and containers).
TEST_F(StoreProgramTest, ReadOnlyMountsAndAFullDiskStillShowTheStoredValues) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount";
  struct Case {
    const char* name;
    // Makes the store unwritable; returns false when the machine cannot.
    std::function<bool(const fs::path& dir, const std::string& db)> fault;
  };
  const Case cases[] = {
      {"a read-only file",
       [](const fs::path&, const std::string& db) {
         // Linux ignores the read-only flag when a bind mount is first made, so the file is
         // mounted onto itself and then remounted read-only in a second call.
         return mount(db.c_str(), db.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                mount(nullptr, db.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
       }},
      {"a read-only folder",
       [](const fs::path& d, const std::string&) {
         return mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
       }},
      {"a full disk",
       [](const fs::path& d, const std::string&) {
         std::FILE* f = std::fopen((d / "filler").c_str(), "wb");
         if (!f) return false;
         const std::string block(4096, 'x');
         // A short write means that the file system is full. With 1 MB of space this ends after at
         // most 256 blocks of 4096 bytes.
         while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
         }
         std::fclose(f);
         return true;
       }},
  };
  // Lies beside the folder, not in it: the child mounts its own file system over the folder, and
  // the parent could not see a file written there.
  const fs::path report = dir.string() + ".report";
  fs::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(report);
    // Test results recorded in the child do not reach the parent, so the child writes its findings
    // to the report and uses its exit status to say whether the mounts worked.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only the child and the programs it starts see these mounts.
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
        _exit(77);
      std::ofstream out(report);
      // Collects failures instead of stopping, so one run reports everything that went wrong in a
      // case.
      auto check = [&](bool ok, const std::string& what) {
        if (!ok) out << what << "\n";
      };
      const std::string db = (dir / "prefs.db").string();
      const std::string tool = "prefs --prefs " + db + " ";
      // The store has to exist before the fault is applied, because afterwards nothing could
      // create it.
      check(runProgram(tool + "set level int 7").status == 0, "the store was not made");
      if (!c.fault(dir, db)) _exit(77);
      const std::set<std::string> names = entries(dir);
      const std::string before = bytes(db);
      const ProgramRun get = runProgram(tool + "get level");
      check(get.status == 0 && get.out == "int 7\n", "get: " + get.out + get.err);
      const ProgramRun list = runProgram(tool + "list");
      check(list.status == 0 && list.out == "level int 7\n", "list: " + list.out + list.err);
      const ProgramRun set = runProgram(tool + "set level int 8");
      check(set.status == 1, "set did not fail: " + set.err);
      const ProgramRun game =
          runProgram("--headless --script - --prefs " + db, "print prefs\nframes 2\n");
      check(game.out.find("prefs {\"level\":7}") != std::string::npos, "print prefs: " + game.out);
      check(runProgram("sim --level 0 --auto --prefs " + db).status == 0, "sim failed");
      check(entries(dir) == names, "a file appeared beside the store");
      check(bytes(db) == before, "the store changed");
      // _exit does not flush C++ streams, so the report must be closed before it is called.
      out.close();
      // Leaves without running destructors or exit handlers, so the child does not clean up the
      // fixture or finish the test run a second time.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 77 is the child's sign that a mount or the fault could not be set up, which says
    // nothing about the program under test.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine gives no private mounts";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child exits with 0 even after failed checks, so the report decides. An empty one means
    // that they passed, and otherwise its text appears in the failure message.
    EXPECT_EQ(bytes(report.string()), "") << "what went wrong";
  }
  fs::remove(report);
}

}  // namespace
}  // namespace bs
