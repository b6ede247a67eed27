// The app's life as a phone leads it: a battle sent to the background stands still and ends as
// an uninterrupted one does; settings written before it are on disk even if the app is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

// A run of the game binary that is killed the moment its script says it went to the
// background: the level won before it is in the store.
TEST(AppLifecycle, ASettingWrittenBeforeTheBackgroundSurvivesAKill) {
  const fs::path dir = fs::temp_directory_path() / ("bs-lifecycle-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string store = (dir / "prefs.db").string();
  const std::string script = (dir / "script.txt").string();
  {
    std::ifstream in(BS_SOURCE_DIR "/tests/content/scripts/level0_win.txt");
    std::ofstream out(script);
    std::string line;
    while (std::getline(in, line) && line.rfind("print prefs", 0) != 0) out << line << "\n";
    out << "app background\necho backgrounded\nwait 600\n";
  }
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(BS_BINARY_DIR "/src/app/battlesim", "battlesim", "--headless", "--scene", "Forest",
          "--prefs", store.c_str(), "--assets", BS_SOURCE_DIR "/assets", "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while (out.find("echo backgrounded") == std::string::npos &&
         (n = read(pipeFds[0], buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(n));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  ASSERT_NE(out.find("echo backgrounded"), std::string::npos) << out;
  EXPECT_TRUE(WIFSIGNALED(status));
  {
    Prefs prefs(store, PrefsAccess::ReadOnly);
    EXPECT_EQ(prefs.getInt("level"), 1);
    EXPECT_EQ(prefs.getInt("level1"), 1);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bs::test
