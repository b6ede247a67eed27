// The app's life as a phone leads it: a battle sent to the background stands still and ends as
// an uninterrupted one does; settings written before it are on disk even if the app is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "app/script_runner.h"
#include "platform/storage/prefs.h"

namespace bs::test {
namespace {

namespace fs = std::filesystem;

// Level 0's stored winning army set down with the mouse, and the battle started.
std::string levelZeroBattle() {
  std::ifstream in(BS_SOURCE_DIR "/tests/content/scripts/level0_win.txt");
  std::string script, line;
  while (std::getline(in, line) && line.rfind("click Canvas/Set-up Buttons/Start", 0) != 0)
    script += line + "\n";
  return script + "click Canvas/Set-up Buttons/Start\nframes 120\n";
}

std::vector<std::string> play(const std::string& script) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  o.assetsRoot = BS_SOURCE_DIR "/assets";
  o.scene = "Forest";
  GameSession session(o, nullptr);
  session.start();
  ScriptRunner runner(session);
  std::istringstream in(script);
  EXPECT_EQ(runner.run(in), 0);
  return session.output().recent();
}

std::vector<nlohmann::json> states(const std::vector<std::string>& lines) {
  std::vector<nlohmann::json> out;
  for (const auto& l : lines)
    if (l.rfind("state ", 0) == 0) out.push_back(nlohmann::json::parse(l.substr(6)));
  return out;
}

TEST(AppLifecycle, ABattleInTheBackgroundStandsStillAndEndsAsAnUninterruptedOne) {
  const std::string battle = levelZeroBattle();
  const auto straight = states(play(battle + "until END::: 120\nprint state\n"));
  const auto lines = play(battle +
                          "print state\n"
                          "app background\n"
                          "wait 2\n"
                          "print state\n"
                          "app lowmemory\n"
                          "app foreground\n"
                          "until END::: 120\n"
                          "print state\n");
  const auto held = states(lines);
  ASSERT_FALSE(straight.empty());
  ASSERT_GE(held.size(), 3u);
  const auto& before = held[held.size() - 3];
  const auto& during = held[held.size() - 2];
  EXPECT_EQ(during["time"], before["time"]);
  EXPECT_EQ(during["frame"], before["frame"]);
  EXPECT_EQ(during["knights"], before["knights"]);
  EXPECT_EQ(during["enemies"], before["enemies"]);
  EXPECT_EQ(during["timescale"], 1);
  // No writer touched the time scale.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("timescale ", 0) == 0; }),
            0);
  for (const char* field : {"time", "knights", "enemies"})
    EXPECT_EQ(held.back()[field], straight.back()[field]) << field;
}

// A settings store of its own, and another program's lock on it when asked.
struct StoreFixture {
  fs::path dir = fs::temp_directory_path() / ("bs-lifecycle-" + std::to_string(getpid()));
  std::string store = (dir / "prefs.db").string();
  sqlite3* holder = nullptr;

  StoreFixture() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Prefs(store).deleteAll();  // an empty store, so that another program can lock it
  }
  ~StoreFixture() {
    release();
    fs::remove_all(dir);
  }
  // Another program in the middle of a change: the game reads, but its writes must wait.
  void lock() {
    ASSERT_EQ(sqlite3_open(store.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void release() {
    if (!holder) return;
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    holder = nullptr;
  }
};

bool anyLineHas(const std::vector<std::string>& lines, const std::string& needle) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

// Changes a lock held back are written the moment the app goes to the background, with no
// frame in between; while the lock is still held they stay waiting, said once, and land later.
TEST(AppLifecycle, GoingToTheBackgroundWritesWhatALockHeldBack) {
  for (const bool releasedFirst : {true, false}) {
    SCOPED_TRACE(releasedFirst ? "lock released before the background"
                               : "lock held through the background");
    StoreFixture fx;
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = fx.store;
    o.assetsRoot = BS_SOURCE_DIR "/assets";
    o.scene = "Forest";
    GameSession session(o, nullptr);
    fx.lock();
    ASSERT_TRUE(session.prefs().setInt("level", 3));
    ASSERT_EQ(session.prefs().pendingChanges(), 1u) << "the change waits for the lock";
    if (releasedFirst) fx.release();
    session.setBackground(true);
    EXPECT_TRUE(session.background());
    if (releasedFirst) {
      EXPECT_EQ(session.prefs().pendingChanges(), 0u);
      EXPECT_EQ(Prefs(fx.store, PrefsAccess::ReadOnly).getInt("level"), 3);
      EXPECT_FALSE(anyLineHas(session.output().recent(), "not yet written"));
      continue;
    }
    EXPECT_EQ(session.prefs().pendingChanges(), 1u);
    EXPECT_TRUE(anyLineHas(session.output().recent(),
                           "1 change(s) are not yet written as the app goes to the background"));
    fx.release();
    // Frames in the background go on trying.
    for (int frame = 0; frame < 100 && session.prefs().pendingChanges() > 0; ++frame) {
      session.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(session.prefs().pendingChanges(), 0u);
    EXPECT_EQ(Prefs(fx.store, PrefsAccess::ReadOnly).getInt("level"), 3);
  }
}

// A run of the game binary that is killed the moment its script says it went to the
// background: the level won before it is in the store, though another program held the store
// locked while it was won, so that the game could only keep it waiting.
TEST(AppLifecycle, ASettingWrittenBeforeTheBackgroundSurvivesAKill) {
  StoreFixture fx;
  const std::string script = (fx.dir / "script.txt").string();
  {
    std::ifstream in(BS_SOURCE_DIR "/tests/content/scripts/level0_win.txt");
    std::ofstream out(script);
    std::string line;
    while (std::getline(in, line) && line.rfind("print prefs", 0) != 0) out << line << "\n";
    out << "echo won\napp background\necho backgrounded\nwait 600\n";
  }
  // In a cross build the game runs through the emulator.
  std::vector<std::string> args;
  std::istringstream launcher(BS_PROGRAM_LAUNCHER);
  for (std::string word; launcher >> word;) args.push_back(word);
  for (const std::string& a :
       {std::string(BS_BINARY_DIR "/src/app/battlesim"), std::string("--headless"),
        std::string("--scene"), std::string("Forest"), std::string("--prefs"), fx.store,
        std::string("--assets"), std::string(BS_SOURCE_DIR "/assets"), std::string("--script"),
        script})
    args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  fx.lock();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  auto readUntil = [&](const std::string& needle) {
    while (out.find(needle) == std::string::npos && (n = read(pipeFds[0], buf, sizeof buf)) > 0)
      out.append(buf, static_cast<size_t>(n));
  };
  readUntil("echo won");
  fx.release();  // while the game goes to the background
  readUntil("echo backgrounded");
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  ASSERT_NE(out.find("echo backgrounded"), std::string::npos) << out;
  EXPECT_NE(out.find("cannot be written now"), std::string::npos) << "the win waited: " << out;
  EXPECT_TRUE(WIFSIGNALED(status));
  Prefs prefs(fx.store, PrefsAccess::ReadOnly);
  EXPECT_EQ(prefs.getInt("level"), 1);
  EXPECT_EQ(prefs.getInt("level1"), 1);
}

}  // namespace
}  // namespace bs::test
