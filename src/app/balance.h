#pragma once
// The campaign balance runner behind `battlesim balance`: every level played by random
// affordable armies and by its stored placement, the battles spread over threads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bs {

/// What a balance run covers.
struct BalanceRequest {
  /// Levels first to last, both included; a negative last means the last level.
  int first = 0;
  int last = -1;
  /// Random affordable armies per level (seeds seed to seed + runs - 1).
  int runs = 20;
  uint64_t seed = 1;
  /// Real seconds per frame (the game's own frame time by default).
  double frameSeconds = 1.0 / 60.0;
  /// Assets folder (level data, troops, placements); empty for the default.
  std::string assetsRoot;
  /// Threads that play battles at once; 0 for one per core.
  int jobs = 0;
};

/// One level's figures.
struct BalanceRow {
  enum class Placement { Win, Lose, None };
  int level = 0;
  int wins = 0;
  int runs = 0;
  /// Median game seconds of the random armies' battles.
  double medianTime = 0;
  /// The enemy army's value (its troops' prices) over the player's coin budget.
  double valueRatio = 0;
  /// How the stored placement fared; None when the level has no placement file.
  Placement placement = Placement::None;
  /// The longest a unit stood still next to a living target beyond its reach, in any of the
  /// level's battles, and who that was.
  double longestStandStill = 0;
  std::string standStill;
};

/// The enemy army's value over the player's budget for every level, in level order; nullopt
/// (with `error`) when the content cannot be loaded.
std::optional<std::vector<double>> levelValueRatios(const std::string& assetsRoot,
                                                    std::string* error);
/// Plays every battle of `request` and gathers one row per level; nullopt (with `error`) when
/// the request names no level or a battle cannot be played.
std::optional<std::vector<BalanceRow>> runBalance(const BalanceRequest& request,
                                                  std::string* error);
/// The `balance level=N wins=W runs=K median_time=T value_ratio=R placement=P` line.
std::string formatBalanceRow(const BalanceRow& row);
/// A chart of the rows: win rate bars, the value ratio line and the placements' outcomes.
std::string balanceChartSvg(const std::vector<BalanceRow>& rows);

}  // namespace bs
