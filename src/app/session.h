#pragma once
// One run of the game: the world with its services, content and output, shared by the window,
// the headless runner and the command-line tools.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/battle_tape.h"
#include "app/options.h"
#include "platform/assets/assets.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"

namespace bs {

/// Every line a run prints goes here, in order; watchers see each line (the `until` command).
class RunOutput {
 public:
  explicit RunOutput(std::FILE* out = stdout) : out_(out) {}
  void line(const std::string& text);
  /// Lines printed so far.
  uint64_t count() const { return count_; }
  /// The last line that contained `needle` since line number `since`, if any.
  bool containsSince(uint64_t since, const std::string& needle) const;
  void setEcho(std::FILE* out) { out_ = out; }
  /// Keeps the last lines in memory (tests read them back).
  const std::vector<std::string>& recent() const { return recent_; }

 private:
  std::FILE* out_;
  uint64_t count_ = 0;
  std::vector<std::string> recent_;  // ring of the last lines
  size_t ringStart_ = 0;
};

/// Formats a float in its shortest decimal form ("2", "0.5").
std::string shortestDecimal(double v);

/// Where the stored settings live by default: the XDG data folder on desktop Linux, the
/// platform's per-app storage elsewhere.
std::string defaultSettingsPath();
/// The folder beside the default settings that keeps the game's last replays.
std::string defaultReplaysFolder();
/// How many replays that folder keeps.
inline constexpr size_t kKeptReplays = 20;
/// `file` numbered `n`: "-n" before its extension ("battle.bsr" -> "battle-2.bsr").
std::string numberedFile(const std::string& file, int n);

/// Copies every stored setting of the settings file `from` into `to` (opened read-only, never
/// changed); false with why in `error` when it is missing or no settings store.
bool copyPrefs(const std::string& from, Prefs& to, std::string* error);

/// A world with stored settings, assets, the launch options and the game's content.
class GameSession {
 public:
  explicit GameSession(LaunchOptions options, std::FILE* out = stdout);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  World& world() { return *world_; }
  Prefs& prefs() { return *prefs_; }
  Assets& assets() { return *assets_; }
  RunOutput& output() { return output_; }
  const LaunchOptions& options() const { return options_; }

  /// Runs start-up hooks and loads the first scene (`scene` instead of the options' when given).
  void start(const std::string& scene = {});
  /// The first scene instead of the command line's (a level opened directly).
  void setStartScene(std::string scene) { options_.scene = std::move(scene); }
  /// One frame of the configured real length (then the frame hook: a window draws it).
  void frame();
  /// One frame of `realSeconds` (a replay being played gives its own lengths instead).
  void advance(double realSeconds);
  /// The run's battle tape: every battle recorded, a replay played.
  BattleTape& tape() { return *tape_; }
  /// Makes the next scene load play `replay`: its set-up checked against this run's data, its
  /// level stored as the current one. Returns the scene to load, or nullopt with why in
  /// `error` (nothing changed).
  std::optional<std::string> playReplay(const Replay& replay, std::string* error);
  /// Writes each decided battle's replay to `file` (the second and later numbered) and keeps the
  /// last kKeptReplays in `folder` (none when empty).
  void recordBattles(std::string file, std::string folder);
  double frameSeconds() const { return options_.frameMs / 1000.0; }

  /// Runs after every frame() (the window pumps its events, draws and shows the frame).
  void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
  /// Writes what the player sees to a PNG file; returns an error text on failure.
  using Screenshot = std::function<std::optional<std::string>(const std::string& path)>;
  /// Set by the window; headless runs have none.
  void setScreenshot(Screenshot shot) { screenshot_ = std::move(shot); }
  const Screenshot& screenshot() const { return screenshot_; }
  /// Drops the GL context and rebuilds every GPU resource in a new one, as a phone may make an
  /// app do; returns an error text on failure. Set by the window; headless runs have none.
  using LoseContext = std::function<std::optional<std::string>()>;
  void setLoseContext(LoseContext lose) { loseContext_ = std::move(lose); }
  const LoseContext& loseContext() const { return loseContext_; }

  /// The app went to the background (true) or came back, as a phone tells it: game time and
  /// sound stop and go on where they were (the time scale is not written), and every setting
  /// written so far is on disk before the app may be killed.
  void setBackground(bool background);
  bool background() const { return world_->suspended(); }
  /// The platform is short of memory: caches that can be rebuilt are dropped.
  void lowMemory();
  /// Set by the window: its own caches to drop on low memory.
  void setLowMemoryHook(std::function<void()> hook) { lowMemoryHook_ = std::move(hook); }

 private:
  LaunchOptions options_;
  RunOutput output_;
  std::shared_ptr<Prefs> prefs_;
  std::shared_ptr<Assets> assets_;
  std::unique_ptr<World> world_;
  std::unique_ptr<BattleTape> tape_;
  std::string recordFile_;
  std::string keepFolder_;
  int recorded_ = 0;
  int logSink_ = 0;
  std::function<void()> frameHook_;
  Screenshot screenshot_;
  LoseContext loseContext_;
  std::function<void()> lowMemoryHook_;

  void battleDecided(const Replay& replay, const BattleTally& outcome);
};

}  // namespace bs
