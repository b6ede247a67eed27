#pragma once
// Whole runs of the game in the test process, driven by scripts on a store of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_runner.h"

namespace bs::test {

namespace fs = std::filesystem;

class ScriptedMenuSession : public ::testing::Test {
 protected:
  ScriptedMenuSession() {
    store = fs::temp_directory_path() /
            ("bs_menu_session_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    fs::remove(store);
  }
  ~ScriptedMenuSession() override {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix);
  }

  /// One run of the game on the store; returns its output lines. With `channel` the run is an
  /// Android one whose calls into the ad SDK are printed.
  /// `inspect` sees the session after the script, before it ends.
  std::vector<std::string> run(const std::string& script, const std::string& channel = {},
                               const std::function<void(GameSession&)>& inspect = {}) {
    LaunchOptions o;
    o.headless = true;
    o.android = !channel.empty();
    o.channel = channel;
    o.prefsPath = store.string();
    o.assetsRoot = BS_SOURCE_DIR "/assets";
    GameSession session(o, nullptr);
    session.start();
    ScriptRunner runner(session);
    std::istringstream in(script);
    EXPECT_EQ(runner.run(in), 0) << script;
    if (inspect) inspect(session);
    return session.output().recent();
  }

  /// The JSON of the last output line starting with `prefix` ("prefs ", "object ").
  static nlohmann::json last(const std::vector<std::string>& lines, const std::string& prefix) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return nlohmann::json::parse(it->substr(prefix.size()));
    ADD_FAILURE() << "no line starting with " << prefix;
    return {};
  }

  fs::path store;
};

}  // namespace bs::test
