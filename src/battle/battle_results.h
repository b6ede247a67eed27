#pragma once
// The account of a finished battle on an end panel: how long it took, who is left on each side
// and the coins that were not spent. The level's end panel shows it; any other place that ends
// a battle (a sandbox's results) builds the same lines and fills them the same way.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class Text;

/// How a battle ended.
struct BattleOutcome {
  bool won = false;
  /// Game seconds from the release of the units to the end.
  double seconds = 0;
  int playerSurvivors = 0;
  int enemySurvivors = 0;
  /// Coins the player did not spend; none where the battle had no budget.
  std::optional<int> coinsLeft;
};

/// The value texts of an end panel's lines; the lines' labels are scene data.
class BattleResults : public Behaviour {
  BS_COMPONENT(BattleResults)
  BS_HANDLES(timeText, playerText, enemyText, coinsText, coinsLine)

 public:
  Ref<Text> timeText;
  Ref<Text> playerText;
  Ref<Text> enemyText;
  Ref<Text> coinsText;
  /// The coins line, hidden for a battle without a budget.
  Handle coinsLine;

  /// Writes the outcome into the lines.
  void show(const BattleOutcome& outcome);
  /// The outcome shown last, if any.
  const std::optional<BattleOutcome>& shown() const { return shown_; }

  void describe(nlohmann::json& out) const override;

 private:
  std::optional<BattleOutcome> shown_;
};

/// A battle's length as a clock: "m:ss" (whole seconds, rounded down); negative and
/// non-finite lengths read "0:00".
std::string battleClock(double seconds);

}  // namespace bs
