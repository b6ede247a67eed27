#pragma once
// The headless test fixture: a world with in-memory settings, a recording log and helpers to
// step it by frames or seconds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"

namespace bs::test {

/// Records every engine log line while it lives.
class RecordingLog {
 public:
  RecordingLog() {
    sink_ = engineLog().addSink([this](LogLevel, const std::string& t) { lines.push_back(t); });
  }
  ~RecordingLog() { engineLog().removeSink(sink_); }
  RecordingLog(const RecordingLog&) = delete;
  RecordingLog& operator=(const RecordingLog&) = delete;
  bool contains(const std::string& needle) const {
    for (auto& l : lines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  size_t count(const std::string& exact) const {
    size_t n = 0;
    for (auto& l : lines) n += l == exact;
    return n;
  }
  std::vector<std::string> lines;

 private:
  int sink_ = 0;
};

/// Runs `fn`, which breaks an engine invariant: in the checked build (fatal asserts) it must
/// stop the program naming the check; otherwise it must log one internal error and go on.
template <class Fn>
void expectBrokenInvariant(Fn fn) {
  if constexpr (kFatalAsserts) {
    EXPECT_DEATH(fn(), "check failed");
  } else {
    RecordingLog log;
    fn();
    EXPECT_TRUE(log.contains("internal error at ")) << "no internal error was logged";
  }
}

/// A world to build objects in and step. The start scene is empty ("Test").
class WorldFixture : public ::testing::Test {
 protected:
  WorldFixture() {
    world.provide(prefs);
    world.provide(assets);
    world.provide(platform);
    world.addScene("Test", [](World&) {});
    world.start();
  }

  /// Runs `n` frames of `dt` real seconds each.
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }
  /// Runs frames of `dt` until `seconds` of real time have passed.
  void seconds(double s, double dt = 1.0 / 60.0) {
    const double end = world.time().realtimeSinceStartup + s;
    while (world.time().realtimeSinceStartup + 1e-9 < end) world.frame(dt);
  }

  RecordingLog log;
  World world{1};
  std::shared_ptr<Prefs> prefs = std::make_shared<Prefs>(":memory:");
  std::shared_ptr<Assets> assets = std::make_shared<Assets>(BS_SOURCE_DIR "/assets");
  std::shared_ptr<PlatformInfo> platform = std::make_shared<PlatformInfo>();
};

}  // namespace bs::test
