// The scripted headless runner and the command-line tools, in process and as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script_runner.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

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
  return session.output().recent();
}

bool hasLine(const std::vector<std::string>& lines, const std::string& prefix) {
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

Json stateOf(const std::vector<std::string>& lines) {
  for (auto& l : lines)
    if (l.rfind("state ", 0) == 0) return Json::parse(l.substr(6));
  return {};
}

TEST(ScriptRunnerTest, TimeScaleTwoDoublesGameTimeOverOneRealSecond) {
  int rc = -1;
  auto lines = runScript("timescale 2\nwait 1\nprint state\n", &rc);
  EXPECT_EQ(rc, 0);
  auto ts = std::find(lines.begin(), lines.end(), "timescale 2");
  auto st =
      std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("state ", 0) == 0; });
  ASSERT_NE(ts, lines.end());
  ASSERT_NE(st, lines.end());
  EXPECT_LT(ts, st);
  const Json s = stateOf(lines);
  EXPECT_NEAR(s["time"].get<double>(), 2.0, 2.0 / 60.0);
  EXPECT_EQ(s["frame"].get<int>(), 60);
  EXPECT_EQ(s["scene"], "Start");
  EXPECT_EQ(s["timescale"].get<double>(), 2.0);
}

TEST(ScriptRunnerTest, CommandsAndTheirErrors) {
  struct Case {
    const char* script;
    int status;
    const char* expectLine;  // a line that must be printed (prefix), or ""
  };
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
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.script);
    int rc = -1;
    auto lines = runScript(tc.script, &rc);
    EXPECT_EQ(rc, tc.status);
    if (*tc.expectLine) {
      EXPECT_TRUE(hasLine(lines, tc.expectLine));
    }
  }
}

TEST(ScriptRunnerTest, PrintObjectShowsPlacementAndComponentState) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.start();
  struct Counter : Component {
    BS_COMPONENT(Counter)
   public:
    void describe(Json& out) const override { out["Counter"] = {{"count", 3}}; }
  };
  GameObject& parent = session.world().createObject("Rig");
  GameObject& cam = session.world().createObject("Cam", &parent);
  cam.setTag("MainCamera");
  cam.transform().setPosition({1, 2, 3});
  cam.addComponent<Counter>();
  ScriptRunner runner(session);
  ASSERT_FALSE(runner.runLine("print object Rig/Cam"));
  const std::string& last = session.output().recent().back();
  ASSERT_EQ(last.rfind("object ", 0), 0u);
  const Json j = Json::parse(last.substr(7));
  EXPECT_EQ(j["name"], "Cam");
  EXPECT_EQ(j["tag"], "MainCamera");
  EXPECT_EQ(j["active"], true);
  EXPECT_EQ(j["position"], Json::parse("[1.0, 2.0, 3.0]"));
  EXPECT_EQ(j["Counter"]["count"], 3);
  EXPECT_TRUE(runner.runLine("print object Rig/Nobody"));
}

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

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

ProgramRun runProgram(const std::string& args, const std::string& input = "") {
  const fs::path dir = fs::temp_directory_path() / ("bs-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string in = (dir / "in").string(), out = (dir / "out").string(),
                    err = (dir / "err").string();
  FILE* f = std::fopen(in.c_str(), "w");
  std::fputs(input.c_str(), f);
  std::fclose(f);
  const std::string cmd = std::string(BS_BINARY_DIR) + "/src/app/battlesim " + args + " <" + in +
                          " >" + out + " 2>" + err;
  const int raw = std::system(cmd.c_str());
  auto slurp = [](const std::string& p) {
    std::ifstream s(p);
    std::stringstream ss;
    ss << s.rdbuf();
    return ss.str();
  };
  ProgramRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  fs::remove_all(dir);
  return r;
}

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
  for (auto suffix : {"", "-wal", "-shm"}) fs::remove(prefs + suffix);
}

TEST(ProgramTest, PrefsToolGetsSetsListsAndClears) {
  const std::string db =
      (fs::temp_directory_path() / ("bs-tool-" + std::to_string(getpid()) + ".db")).string();
  const std::string tool = "prefs --prefs " + db + " ";
  struct Step {
    std::string args;
    int status;
    std::string out;
  };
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

}  // namespace
}  // namespace bs

namespace bs {
namespace {

TEST(ScriptRunnerTest, HeadlessRunsRefuseScreenshotsWithAClearError) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  GameSession session(o, nullptr);
  session.start();
  ScriptRunner runner(session);
  const auto err = runner.runLine("screenshot /tmp/never-written.png");
  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->find("headless"), std::string::npos) << *err;
  EXPECT_FALSE(fs::exists("/tmp/never-written.png"));
  EXPECT_EQ(runner.runLine("screenshot").value_or(""), "screenshot needs a file name");
}

}  // namespace
}  // namespace bs
