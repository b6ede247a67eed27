// The scripted headless runner and the command-line tools, in process and as a program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/script_runner.h"
#include "platform/core/log.h"
#include "support/files.h"
#include "support/program.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// Exercises the headless runner two ways: in process, by feeding lines to a ScriptRunner bound to
// a GameSession, and as a child program, by checking exit status, output and error text.
// In-process tests build the session, start it, attach the runner and then run commands, whose
// results are read back from the session's recent output. Printed values arrive as one line, a
// word followed by JSON, so tests cut off the word and parse the rest. In-process sessions keep
// their prefs in memory, while program tests use files named after the process id and delete them
// when they finish.
std::vector<std::string> runScript(const std::string& script, int* status = nullptr) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.start();
  ScriptRunner runner(session);
  std::istringstream in(script);
  const int rc = runner.run(in);
  if (status) *status = rc;
  // Returned by value, so the lines outlive the session, which is destroyed when this function
  // ends.
  return session.output().recent();
}

LaunchOptions headlessInMemory() {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  return o;
}

// Searching backwards from position 0 can match only at the start of the line, which makes this a
// prefix test. An empty prefix matches the first line there is.
bool hasLine(const std::vector<std::string>& lines, const std::string& prefix) {
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// Parses the first state line, dropping the six characters of its leading word. Without such a
// line the result is an empty Json, so a caller should first assert that the line was printed.
Json stateOf(const std::vector<std::string>& lines) {
  for (auto& l : lines)
    if (l.rfind("state ", 0) == 0) return Json::parse(l.substr(6));
  return {};
}

// One real second runs as 60 frames, and each advances game time by twice its length, giving a
// time of about 2.0. The frame count stays 60 because the scale stretches time, not the number of
// frames.
TEST(ScriptRunnerTest, TimeScaleTwoDoublesGameTimeOverOneRealSecond) {
  int rc = -1;
  auto lines = runScript("timescale 2\nwait 1\nprint state\n", &rc);
  EXPECT_EQ(rc, 0);
  auto ts = std::find(lines.begin(), lines.end(), "timescale 2");
  auto st =
      std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("state ", 0) == 0; });
  ASSERT_NE(ts, lines.end());
  ASSERT_NE(st, lines.end());
  // Both iterators come from the same vector, so comparing them checks that the scale change was
  // reported before the state was printed.
  EXPECT_LT(ts, st);
  const Json s = stateOf(lines);
  // The tolerance is one scaled frame, 2/60 of a second, so being off by a frame at either end is
  // still accepted.
  EXPECT_NEAR(s["time"].get<double>(), 2.0, 2.0 / 60.0);
  EXPECT_EQ(s["frame"].get<int>(), 60);
  EXPECT_EQ(s["scene"], "Start");
  EXPECT_EQ(s["timescale"].get<double>(), 2.0);
}

// Runs every script in a session of its own, so nothing carries over between rows and frame
// numbers start afresh. A refused line makes the whole script return 1. The row with quit returns
// 0 although an unknown command follows, because reading ends at quit.
TEST(ScriptRunnerTest, CommandsAndTheirErrors) {
  struct Case {
    const char* script;
    int status;
    const char* expectLine;  // a line that must be printed (prefix), or ""
  };
  // The numeric rows sit on type limits: 2147483648 is one more than a 32-bit int holds, 1e39 is
  // beyond float and 1e400 beyond double. The frames command accepts 1e3 because it is the whole
  // number 1000, but refuses 2.5.
  const Case cases[] = {
      {"# comment\n\nframes 3\nprint state\n", 0, "state {"},
      {"echo hello world\n", 0, "echo hello world"},
      {"frames three\n", 1, ""},
      {"bogus\n", 1, ""},
      {"timescale -1\n", 1, ""},
      {"scene Nowhere\n", 1, ""},
      {"quit\nbogus\n", 0, ""},
      {"until never-printed 0.1\n", 1, ""},
      {"echo marker\nuntil marker 1\n", 1, ""},  // only lines printed after until began count
      {"scene Start\nuntil scene Start 1\n", 0, "scene Start"},
      {"timescale 0.5\n", 0, "timescale 0.5"},
      // Numbers out of range are refused, never wrapped, overflowed or waited out.
      {"frames 1e10\n", 1, ""},
      {"frames 2147483648\n", 1, ""},
      {"frames 2.5\n", 1, ""},
      {"frames 1e3\nprint state\n", 0, "state {\"frame\":1000"},
      {"timescale 1e39\n", 1, ""},
      {"timescale 101\n", 1, ""},
      {"timescale nan\n", 1, ""},
      {"wait 1e400\n", 1, ""},
      {"wait 100000\n", 1, ""},
      {"until x 1e10\n", 1, ""},
      {"until x -1\n", 1, ""},
      {"mouse move 1e39 0\n", 1, ""},
      {"scroll inf\n", 1, ""},
      // Every blank separates words alike, the vertical tab included.
      {"echo\va\tb\n", 0, "echo a\tb"},
      {"message\vNobody\vPing x\n", 1, ""},
      {"message SDKManager\vonAdReady\v{}\n", 0, ""},
      {"message SDKManager noSuchMethod x\n", 1, ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.script);
    int rc = -1;
    auto lines = runScript(tc.script, &rc);
    EXPECT_EQ(rc, tc.status);
    // An empty expectation means that only the status matters. Without this guard, a script that
    // prints nothing would fail, since even an empty prefix needs a line to match.
    if (*tc.expectLine) {
      EXPECT_TRUE(hasLine(lines, tc.expectLine));
    }
  }
}

// Logs "tick N" in the N-th frame.
class Ticker : public Behaviour {
  BS_COMPONENT(Ticker)

 public:
  // The count goes up before the line is written, so the first frame logs "tick 1" and count
  // equals the number in the latest line. That lets a test tell from count in which frame a wait
  // ended.
  void update() override { engineLog().info("tick " + std::to_string(++count)); }
  int count = 0;
};

// Uses one session for three waits, so the tick count carries on from one to the next and the
// numbers below depend on their order.
TEST(ScriptRunnerTest, UntilWaitsForItsTextAndATrailingNumberIsTheLimit) {
  GameSession session(headlessInMemory(), nullptr);
  session.start();
  Ticker& ticker = session.world().createObject("Ticker").addComponent<Ticker>();
  ScriptRunner runner(session);
  // A lone number is the text, not a time limit with nothing to wait for.
  ASSERT_FALSE(runner.runLine("until 5"));
  // The first line containing "5" is "tick 5", so the wait ends after exactly five frames.
  EXPECT_EQ(ticker.count, 5);
  // Here the last word is the limit of 2 seconds and "tick 9" is the text. Going on from tick 5,
  // it takes four more frames.
  ASSERT_FALSE(runner.runLine("until tick 9 2"));
  EXPECT_EQ(ticker.count, 9);
  // A command that succeeds returns no error, and value_or then gives an empty string, which would
  // fail this comparison instead of reading an empty optional.
  EXPECT_EQ(runner.runLine("until tock 0.1").value_or(""),
            "until: no line containing \"tock\" within 0.1 s");
}

// Builds a parent, a tagged child and an inactive grandchild, then checks that a path such as
// Rig/Cam finds the middle one and that its printed JSON covers placement, children and component
// data.
TEST(ScriptRunnerTest, PrintObjectShowsPlacementAndComponentState) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.start();
  // Adds its own entry to the printed object through describe and lists two handles. One is set
  // and the other left empty, so both forms of a printed reference are covered.
  struct Counter : Component {
    BS_COMPONENT(Counter)
    BS_HANDLES(owner, gone)

   public:
    void describe(Json& out) const override { out["Counter"] = {{"count", 3}}; }
    Handle owner;
    Handle gone;
  };
  GameObject& parent = session.world().createObject("Rig");
  GameObject& cam = session.world().createObject("Cam", &parent);
  cam.setTag("MainCamera");
  cam.transform().setPosition({1, 2, 3});
  cam.transform().setEulerAngles({0, 90, 0});
  // An inactive child must still be listed among the children, with its active flag false.
  session.world().createObject("Lens", &cam).setActive(false);
  cam.addComponent<Counter>().owner = parent.handle();
  ScriptRunner runner(session);
  ASSERT_FALSE(runner.runLine("print object Rig/Cam"));
  const std::string& last = session.output().recent().back();
  ASSERT_EQ(last.rfind("object ", 0), 0u);
  // Skips the seven characters of "object ", checked just above, so that the parser sees nothing
  // but JSON.
  const Json j = Json::parse(last.substr(7));
  EXPECT_EQ(j["name"], "Cam");
  EXPECT_EQ(j["tag"], "MainCamera");
  EXPECT_EQ(j["active"], true);
  EXPECT_EQ(j["position"], Json::parse("[1.0, 2.0, 3.0]"));
  ASSERT_EQ(j["rotation"].size(), 3u);
  // Angles are compared with a tolerance because rotation arithmetic may round, while the position
  // set above must come back exactly.
  EXPECT_NEAR(j["rotation"][1].get<double>(), 90, 1e-3);
  EXPECT_EQ(j["children"], Json::parse(R"([{"name": "Lens", "active": false}])"));
  EXPECT_EQ(j["Counter"]["count"], 3);
  // A set handle is printed as the path of its object, and an empty one as null instead of being
  // left out.
  EXPECT_EQ(j["refs"]["Counter"], Json::parse(R"({"owner": "Rig", "gone": null})"));
  // runLine returns the error text or nothing, so a true result means that the path to a missing
  // object was refused.
  EXPECT_TRUE(runner.runLine("print object Rig/Nobody"));
}

// JSON text must be valid UTF-8, yet stored strings and object names may hold arbitrary bytes. The
// test checks that bad bytes are written as visible escapes and good sequences are kept, in keys
// as well as in values.
TEST(ScriptRunnerTest, PrintPrefsEscapesBytesThatAreNotUtf8) {
  GameSession session(headlessInMemory(), nullptr);
  // Mixes three kinds of bytes: 0xff and 0xfe, which UTF-8 does not use; a complete two-byte
  // character; and the first two bytes of a three-byte character that is cut short.
  session.prefs().setString("name", "ok \xff\xfe \xc3\xa9 \xe2\x82");
  session.prefs().setString("bad\x80key", "骑士");
  session.start();
  ScriptRunner runner(session);
  ASSERT_FALSE(runner.runLine("print prefs"));
  const std::string& last = session.output().recent().back();
  ASSERT_EQ(last.rfind("prefs ", 0), 0u);
  const Json p = Json::parse(last.substr(6));
  // After parsing, a bad byte reads as four plain characters, a backslash, an x and two hex
  // digits. The complete character in the middle is unchanged.
  EXPECT_EQ(p["name"], "ok \\xff\\xfe \xc3\xa9 \\xe2\\x82");
  EXPECT_EQ(p["bad\\x80key"], "骑士");
  session.world().createObject("odd\xc0\xafname");  // an overlong '/' is no UTF-8 either
  // The lookup uses the raw bytes of the name. Escaping applies to what is printed, not to how
  // objects are found.
  ASSERT_FALSE(runner.runLine("print object odd\xc0\xafname"));
  const Json o = Json::parse(session.output().recent().back().substr(7));
  EXPECT_EQ(o["name"], "odd\\xc0\\xafname");
}

// Stores values before the session starts and expects them in the printout, numbers as JSON
// numbers. The float 0.5 has an exact binary form, so it can be compared without a tolerance.
TEST(ScriptRunnerTest, PrintPrefsShowsEveryStoredKey) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.prefs().setInt("level", 4);
  session.prefs().setFloat("Music", 0.5f);
  session.start();
  ScriptRunner runner(session);
  ASSERT_FALSE(runner.runLine("print prefs"));
  const std::string& last = session.output().recent().back();
  ASSERT_EQ(last.rfind("prefs ", 0), 0u);
  const Json p = Json::parse(last.substr(6));
  EXPECT_EQ(p["level"], 4);
  EXPECT_EQ(p["Music"], 0.5);
}

// ---- as a program ----

using test::ProgramRun;
using test::runProgram;

// Checks the exit statuses a calling shell relies on: 0 for a script that ran through, 1 for a
// script line that failed and 2 for bad command-line arguments.
TEST(ProgramTest, ExitStatusAndErrorLines) {
  const std::string prefs =
      (fs::temp_directory_path() / ("bs-prog-" + std::to_string(getpid()) + ".db")).string();
  ProgramRun ok =
      runProgram("--headless --script - --prefs " + prefs, "timescale 2\nwait 1\nprint state\n");
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find("timescale 2\n"), std::string::npos);
  EXPECT_NE(ok.out.find("state {"), std::string::npos);
  ProgramRun bad = runProgram("--headless --script - --prefs " + prefs, "frames 1\nfly away\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "error 2: unknown command fly\n");
  EXPECT_EQ(runProgram("--headless --bogus").status, 2);
  EXPECT_EQ(runProgram("--headless --seed -4").status, 2);
  EXPECT_EQ(runProgram("--headless --screen 12by7").status, 2);
  // SQLite may keep a journal and a shared-memory file beside a database. Removing a file that
  // does not exist is no error, so it does not matter which of them are there.
  for (auto suffix : {"", "-wal", "-shm"}) fs::remove(prefs + suffix);
}

// The steps share one store and build on each other, so their order matters. A missing key gives
// status 1, whereas a malformed value, an unknown type or no command at all gives 2.
TEST(ProgramTest, PrefsToolGetsSetsListsAndClears) {
  const std::string db =
      (fs::temp_directory_path() / ("bs-tool-" + std::to_string(getpid()) + ".db")).string();
  const std::string tool = "prefs --prefs " + db + " ";
  struct Step {
    std::string args;
    int status;
    std::string out;
  };
  // The three refused changes to level must leave the 5 from the first step in place, which the
  // later list proves. That list puts Music before level because capital letters sort before small
  // ones in byte order.
  const Step steps[] = {
      {"set level int 5", 0, ""},
      {"set Music float 0.5", 0, ""},
      {"set name string hello", 0, ""},
      {"get level", 0, "int 5\n"},
      {"get Music", 0, "float 0.5\n"},
      {"get missing", 1, ""},
      {"set level int 99999999999", 2, ""},
      {"set level int 5x", 2, ""},
      {"set level colour 5", 2, ""},
      {"list", 0, "Music float 0.5\nlevel int 5\nname string hello\n"},
      {"clear", 0, ""},
      {"list", 0, ""},
      {"", 2, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.args);
    ProgramRun r = runProgram(tool + s.args);
    EXPECT_EQ(r.status, s.status);
    EXPECT_EQ(r.out, s.out);
  }
  for (auto suffix : {"", "-wal", "-shm"}) fs::remove(db + suffix);
}

// A bad option ends the program with 2, while a script that fails after a good start gives 1. An
// unknown scene therefore gives 2 here, where it comes from the command line, but 1 when a script
// line names it.
TEST(ProgramTest, OptionsOutOfRangeAndUnknownScenesAreBadArguments) {
  struct Case {
    const char* args;
    const char* script;
    int status;
  };
  // With frames of 0.01 ms, waiting 86400 seconds would take 8.64 billion frames, so it has to be
  // refused rather than run. Waiting 0.05 seconds takes 5000 and is accepted. Options may be
  // written with a space or an equals sign before the value.
  const Case cases[] = {
      {"--headless --frame-ms 1e-300", "", 2},
      {"--headless --frame-ms inf", "", 2},
      {"--headless --frame-ms nan", "", 2},
      {"--headless --frame-ms 0", "", 2},
      {"--headless --screen 0x720", "", 2},
      {"--headless --screen 99999x720", "", 2},
      {"--headless --screen 1280x720x2", "", 2},
      {"--headless --threads 0", "", 2},
      {"--headless --threads 65", "", 2},
      {"--headless --threads two", "", 2},
      {"--headless --threads 3 --script -", "frames 2\n", 0},
      {"--headless --frame-ms=20 --threads=2 --script=-", "frames 2\n", 0},
      {"--headless --frame-ms=", "", 2},
      {"--headless --frame-ms=fast", "", 2},
      {"--headless --script", "", 2},
      {"--headless --help", "", 0},
      {"--version", "", 0},
      {"--headless --scene Nowhere --script -", "frames 1\n", 2},
      // The smallest frame still gives an answer at once: too many frames is an error.
      {"--headless --frame-ms 0.01 --script -", "wait 86400\n", 1},
      {"--headless --frame-ms 0.01 --script -", "until never\n", 1},
      {"--headless --frame-ms 0.01 --script -", "wait 0.05\nframes 1\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(runProgram(c.args, c.script).status, c.status);
  }
}

// Works on a copy of the assets, so the edit below does not touch the source folder.
TEST(ProgramTest, SimReadsAssetsFromItsFolderAndRefusesABrokenTroopCatalogue) {
  const fs::path dir = fs::temp_directory_path() / ("bs-simassets-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(BS_SOURCE_DIR "/assets", dir, fs::copy_options::recursive);
  // Running the untouched copy first shows that the folder is complete, so the failure further
  // down must come from the changed cost.
  EXPECT_EQ(runProgram("sim --level 0 --auto --assets " + dir.string()).status, 0);
  std::ifstream in(dir / "troops.json");
  Json troops = Json::parse(in);
  troops["troops"][0]["cost"] = 0;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next program reads it.
  std::ofstream(dir / "troops.json") << troops.dump();
  ProgramRun broken = runProgram("sim --level 0 --auto --assets " + dir.string());
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("troops[0].cost"), std::string::npos) << broken.err;
  // The bench tool fights the same catalogue and refuses it alike.
  setenv("BATTLESIM_ASSETS", dir.c_str(), 1);
  // No folder is given on this command line. The child inherits the environment variable set just
  // above and finds the broken catalogue through it.
  ProgramRun bench = runProgram("bench --units 2 --seconds 1 --troops content");
  EXPECT_EQ(bench.status, 2);
  EXPECT_NE(bench.err.find("troops[0].cost"), std::string::npos) << bench.err;
  // Taken back because the variable belongs to the whole test process and would also reach
  // programs started by later tests.
  unsetenv("BATTLESIM_ASSETS");
  fs::remove_all(dir);
}

// Gives the sim one usable store and two files that are no settings store. Whatever status it
// returns, the bytes of the file and the contents of the folder must stay the same.
TEST(ProgramTest, SimReadsPrefsWithoutEverChangingTheFile) {
  const fs::path dir = fs::temp_directory_path() / ("bs-simprefs-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A failed assertion in here leaves the lambda, not the test. The test is marked as failed but
  // continues.
  auto sql = [](const std::string& path, const char* text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  const std::string rollback = (dir / "rollback.db").string();
  // In this journal mode SQLite writes a rollback journal that it deletes after a commit, so the
  // store starts out as a single file.
  sql(rollback,
      "PRAGMA journal_mode=DELETE; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type "
      "INTEGER NOT NULL, value); INSERT INTO prefs VALUES ('Music', 1, 0.5)");
  const std::string foreign = (dir / "foreign.db").string();
  sql(foreign, "CREATE TABLE scores (who TEXT); INSERT INTO scores VALUES ('x')");
  const std::string corrupt = (dir / "corrupt.db").string();
  // Begins like a database, but a byte of value 1 stands where SQLite's header has a zero, so the
  // file cannot be opened as one.
  std::ofstream(corrupt, std::ios::binary) << "SQLite format 3" << std::string(200, '\x01');
  struct Case {
    std::string file;
    int status;
  };
  for (const Case& c : {Case{rollback, 0}, Case{foreign, 2}, Case{corrupt, 2}}) {
    SCOPED_TRACE(c.file);
    const std::string before = test::fileBytes(c.file);
    EXPECT_EQ(runProgram("sim --level 0 --auto --prefs " + c.file).status, c.status);
    EXPECT_EQ(test::fileBytes(c.file), before);
  }
  // The three entries are the databases made above. A journal, a renamed copy or a new store would
  // raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
      << "nothing set aside, no journal left";
  fs::remove_all(dir);
}

// Covers two kinds of refusal: a value that is no finite number is a bad argument, status 2, while
// a good value that cannot be stored gives status 1.
TEST(ProgramTest, PrefsToolRefusesNonFiniteFloatsAndFailsOnAReadOnlyStore) {
  const fs::path dir = fs::temp_directory_path() / ("bs-ro-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string db = (dir / "prefs.db").string();
  const std::string tool = "prefs --prefs " + db + " ";
  ASSERT_EQ(runProgram(tool + "set level int 5").status, 0);
  // The last value is written as an ordinary number but is too large for a double, so it has to be
  // refused like the infinities.
  for (const char* bad : {"nan", "inf", "-inf", "1e400"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(runProgram(tool + "set Music float " + bad).status, 2);
  }
  EXPECT_EQ(runProgram(tool + "get Music").status, 1) << "nothing was stored";

  // Read-only file in a read-only folder. Permissions do not stop root: run the tool as nobody.
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string as = geteuid() == 0 ? "--as-nobody " : "";
  const std::string before = test::fileBytes(db);
  ProgramRun set = runProgram(as + tool + "set level int 6");
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find("cannot be written"), std::string::npos) << set.err;
  EXPECT_EQ(test::fileBytes(db), before);
  // The owner needs write permission on the folder again before its contents can be deleted at the
  // end.
  fs::permissions(dir, fs::perms::owner_all);
  ProgramRun get = runProgram(tool + "get level");
  EXPECT_EQ(get.out, "int 5\n") << "still readable afterwards";
  fs::remove_all(dir);
}

// Setting a value in a broken file would first move that file out of the way. Here the folder
// forbids the rename, and the tool must say so and return 1.
TEST(ProgramTest, ABrokenStoreThatCannotBeMovedAsideIsReportedAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder its runner cannot change";
  const fs::path dir = fs::temp_directory_path() / ("bs-norename-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string db = (dir / "prefs.db").string();
  std::ofstream(db, std::ios::binary) << "not a settings store at all";
  // A folder that only root may change: the rename must fail for anyone else.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  ProgramRun r = runProgram("--as-nobody prefs --prefs " + db + " set level int 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("could not be moved aside"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("moved to"), std::string::npos) << "a failed rename is not reported as done";
  // The broken file is still the sole entry, so no fresh store was created next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

// Checks that commands which need a window return a message saying why, and that wrong arguments
// get their own message even in a headless run.
TEST(ScriptRunnerTest, HeadlessRunsRefuseWindowCommandsWithAClearError) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.start();
  ScriptRunner runner(session);
  const fs::path shot =
      fs::temp_directory_path() / ("never-written-" + std::to_string(getpid()) + ".png");
  const auto err = runner.runLine("screenshot " + shot.string());
  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->find("headless"), std::string::npos) << *err;
  // A refused screenshot must not leave an empty file behind either.
  EXPECT_FALSE(fs::exists(shot));
  EXPECT_EQ(runner.runLine("screenshot").value_or(""), "screenshot needs a file name");
  // Losing the GL context is an error too, and ends a script with exit status 1.
  EXPECT_EQ(runner.runLine("app lose-context").value_or(""),
            "app lose-context needs the window: this run is headless (drop --headless)");
  std::istringstream script("frames 1\napp lose-context\nframes 1\n");
  EXPECT_EQ(runner.run(script), 1);
  // An unknown word gets the list of known ones, which tells a typing error apart from a known
  // command that this run cannot carry out.
  EXPECT_EQ(runner.runLine("app sleep").value_or(""),
            "app knows background, foreground, lowmemory and lose-context, not sleep");
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

// Sends the rows in order to one session, then prints the settings once. A refused row must leave
// the value set by an earlier row in place, so the final values check the refusals too.
TEST(ScriptRunnerTest, GraphicsCommandsSetAndPrintTheSettings) {
  struct Case {
    const char* line;
    const char* error;  // "" for none
  };
  // Good and bad values alternate on purpose: antiAliasing is set to 4 and then refused 3, so 4
  // must remain. The level after "Very Low" replaces it, so quality ends at 5. The value 1e308
  // fits a double but not a float, so its range has to be checked before it is narrowed.
  const Case cases[] = {
      {"graphics quality Very Low", ""},
      {"graphics quality 5", ""},
      {"graphics quality 9", "graphics quality takes a level from 0 to 5 or its name"},
      {"graphics antiAliasing 4", ""},
      {"graphics antiAliasing 3", "graphics antiAliasing takes 0, 2, 4 or 8"},
      {"graphics shadowCascades 2", ""},
      {"graphics shadowCascades 1", "graphics shadowCascades takes 0, 2 or 4"},
      {"graphics shadowDistance 37.5", ""},
      {"graphics shadowDistance -1",
       "graphics shadowDistance takes a distance from 0 to 10000 metres"},
      {"graphics shadowDistance 1e308",
       "graphics shadowDistance takes a distance from 0 to 10000 metres"},
      {"graphics ambient 0.5 0.4", "graphics ambient needs three colour values R G B from 0 to 1"},
      {"graphics ambient 1e308 0.4 0.3",
       "graphics ambient needs three colour values R G B from 0 to 1"},
      {"graphics vSyncCount 1e308", "graphics vSyncCount takes 0 to 4"},
      {"graphics ambient 0.5 0.4 0.3", ""},
      {"graphics renderScale 0.4", "graphics renderScale takes 0.5 to 1"},
      {"graphics renderScale 1.01", "graphics renderScale takes 0.5 to 1"},
      {"graphics renderScale 0.7", ""},
      {"graphics fog 1", ""},
  };
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.start();
  ScriptRunner runner(session);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto err = runner.runLine(c.line);
    // For an unknown setting only part of the message is compared, so its list of known names can
    // grow without breaking this test.
    if (std::string(c.line) == "graphics fog 1") {
      ASSERT_TRUE(err.has_value());
      EXPECT_NE(err->find("not fog"), std::string::npos);
      continue;
    }
    EXPECT_EQ(err.value_or(""), c.error);
  }
  ASSERT_EQ(runner.runLine("print graphics"), std::nullopt);
  const std::string& last = session.output().recent().back();
  ASSERT_EQ(last.rfind("graphics ", 0), 0u) << last;
  const Json g = Json::parse(last.substr(9));
  EXPECT_EQ(g["quality"], 5);
  EXPECT_EQ(g["antiAliasing"], 4);
  EXPECT_EQ(g["shadowCascades"], 2);
  // Compared as floats because values such as 0.3 and 0.7 have no exact binary form and differ
  // slightly between float and double.
  EXPECT_FLOAT_EQ(g["shadowDistance"].get<float>(), 37.5f);
  EXPECT_FLOAT_EQ(g["ambient"][2].get<float>(), 0.3f);
  EXPECT_FLOAT_EQ(g["renderScale"].get<float>(), 0.7f);
}

}  // namespace
}  // namespace bs
