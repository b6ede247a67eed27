#pragma once
// Replays: a battle's set-up, the real length of each frame from its scene's load, the moment
// its armies were released and every change of the game speed, with the result line the battle
// ended on. Played again frame by frame they fight the same battle to the bit.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_setup.h"

namespace bs {

class World;

/// The version replay files are written in; newer files are refused.
inline constexpr int kReplayVersion = 1;
/// Game seconds from the release after which an undecided battle counts as lost.
inline constexpr double kBattleTimeLimit = 300;

/// `count` frames of `seconds` real seconds each.
struct FrameRun {
  uint64_t count = 0;
  double seconds = 0;
  bool operator==(const FrameRun&) const = default;
};

/// The game speed set before frame `frame` (counted from the scene's load) runs.
struct SpeedChange {
  uint64_t frame = 0;
  float scale = 1;
  bool operator==(const SpeedChange&) const = default;
};

/// One battle as it was played.
struct Replay {
  BattleSetup setup;
  /// Every frame from the battle scene's load to the battle's end, packed in runs.
  std::vector<FrameRun> frames;
  /// Frames that ran before the release.
  uint64_t releaseFrame = 0;
  /// The release came at the start of frame releaseFrame, as a click does, rather than
  /// between frames.
  bool releaseInFrame = false;
  std::vector<SpeedChange> speeds;
  /// The result line the battle ended on.
  std::string result;

  void addFrame(double seconds);
  uint64_t frameCount() const;
  /// The real seconds of frame `index`; 0 past the last.
  double frameSeconds(uint64_t index) const;
  bool operator==(const Replay&) const = default;
};

/// The replay file's bytes: a header (magic, version, length, checksum) and the deflated body.
std::string replayBytes(const Replay& replay);
/// Reads a replay file's bytes; nullopt with one line in `error` when they are no replay, cut
/// short, altered (checksum) or of a newer version.
std::optional<Replay> readReplay(std::string_view bytes, std::string* error);
/// Writes a replay file; returns an error text, empty on success.
std::string writeReplayFile(const std::string& path, const Replay& replay);
/// Reads a replay file; nullopt with one line in `error` naming the file.
std::optional<Replay> loadReplayFile(const std::string& path, std::string* error);

/// A world service: plays the run's last decided battle again (the run's battle tape provides
/// it; the end panel's "watch again" calls it).
struct WatchAgain {
  /// Whether a battle was decided that can be watched again.
  std::function<bool()> available;
  /// Loads the battle's scene and plays it again from its load; false when none can be.
  std::function<bool()> watch;
};

/// Whether the world's last decided battle can be watched again.
bool canWatchAgain(World& world);
/// Plays the world's last decided battle again; false when there is none.
bool watchAgain(World& world);

/// The numbers of a battle's result line.
struct BattleTally {
  bool win = false;
  /// Game seconds from the release.
  double time = 0;
  size_t knights = 0;
  size_t enemies = 0;
  /// Arrows both sides shot from the release.
  uint64_t arrows = 0;
  /// survivorsHash() at the end.
  uint64_t hash = 0;
};

/// A hash of the survivors in the scene's stable order: side, position to 1 cm, lives to 0.01.
uint64_t survivorsHash(World& world);
/// `result WIN|LOSE level=N seed=S time=T knights=K enemies=E arrows=A hash=H` (a battlefield
/// names itself as `battlefield=NAME`).
std::string battleResultLine(const BattleSetup& setup, const BattleTally& outcome);

}  // namespace bs
