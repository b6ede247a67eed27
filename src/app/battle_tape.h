#pragma once
// The run's battle tape: records every battle of the run as a replay (its set-up at the
// release, each frame's length from its scene's load, the speed changes) and plays a replay back
// in place of the frames' own lengths. Either way it prints the battle's result line once a side
// is gone.
#include <functional>
#include <optional>
#include <string>

#include "battle/replay.h"

namespace bs {

class World;

/// Records and plays battles of one world.
class BattleTape {
 public:
  explicit BattleTape(World& world);
  ~BattleTape();
  BattleTape(const BattleTape&) = delete;
  BattleTape& operator=(const BattleTape&) = delete;

  /// Told each decided battle's result line and replay (the run prints and writes them).
  void onDecided(std::function<void(const Replay&, const BattleTally&)> fn) {
    decided_ = std::move(fn);
  }

  /// Plays `replay` from the next scene load on (at once when its scene is the one loading).
  void play(Replay replay);
  /// Makes the next scene load play `replay`: its set-up checked against the world's data, its
  /// level stored as the current one. Returns the scene to load, or nullopt with why in `error`
  /// (nothing changed).
  std::optional<std::string> prepare(const Replay& replay, std::string* error);
  /// Whether a replay is being played.
  bool playing() const { return playing_.has_value(); }
  /// The last battle decided (recorded or played).
  const std::optional<Replay>& last() const { return last_; }
  /// Why the replay being played stopped before its battle was decided; empty when it did not.
  const std::string& failure() const { return failure_; }
  /// Frames of the scene's battle recorded so far (none outside battle scenes and after the
  /// battle was decided).
  uint64_t recordedFrames() const { return tape_.frameCount(); }
  /// The outcome of the last battle decided.
  const std::optional<BattleTally>& lastOutcome() const { return lastOutcome_; }

  /// Before a frame: the real seconds it runs (the replay's while one plays, else `real`).
  double beforeFrame(double real);
  /// After the frame.
  void afterFrame();

 private:
  void sceneLoaded();
  void released();
  void speedChanged(float scale);
  void decide(bool win);
  void checkEnd();
  double frameSeconds(double real);
  bool watchLastAgain();

  World& world_;
  int speedListener_ = 0;
  std::function<void(const Replay&, const BattleTally&)> decided_;
  std::optional<Replay> pending_;  // to play from the next scene load
  std::optional<Replay> playing_;
  Replay tape_;         // the scene's battle as recorded so far
  uint64_t frame_ = 0;  // frames run since the scene's load
  bool inFrame_ = false;
  bool frameRuns_ = false;      // the frame under way runs (the world is not suspended)
  bool loadedInFrame_ = false;  // the scene loaded at the end of the frame under way
  double seconds_ = 0;          // the real seconds of the frame under way
  size_t run_ = 0;              // the playing replay's frame run, and the frame within it
  uint64_t runOffset_ = 0;
  bool released_ = false;
  bool battleScene_ = false;  // the scene fights a battle: its frames are recorded
  bool decidedThisScene_ = false;
  double releaseTime_ = 0;
  uint64_t arrowsAtRelease_ = 0;
  std::string failure_;
  std::optional<Replay> last_;
  std::optional<BattleTally> lastOutcome_;
};

}  // namespace bs
