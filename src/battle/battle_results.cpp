/*
 * Keeps a copy of a finished battle's outcome, writes it as text into an end panel's lines and
 * reports the same copy as JSON; both outputs format the duration through one clock helper.
 */
#include "battle/battle_results.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "battle/placement_parts.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"

namespace bs {

std::string battleClock(double seconds) {
  // NaN and infinity are filtered out before the cast below, because converting them to an integer
  // is undefined. A length of 125.9 floors to 125 and reads "2:05".
  const double whole = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0;
  // Beyond a day of game time the minutes only grow; the int range is never reached in play.
  const long long total = static_cast<long long>(std::min(whole, 1e12));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", total / 60, total % 60);
  return buf;
}

using placement::setText;

void BattleResults::show(const BattleOutcome& outcome) {
  shown_ = outcome;
  setText(timeText, battleClock(outcome.seconds));
  setText(playerText, std::to_string(outcome.playerSurvivors));
  setText(enemyText, std::to_string(outcome.enemySurvivors));
  setText(coinsText, outcome.coinsLeft ? std::to_string(*outcome.coinsLeft) : std::string());
  if (GameObject* line = coinsLine.get()) line->setActive(outcome.coinsLeft.has_value());
}

void BattleResults::describe(nlohmann::json& out) const {
  // Null tells a panel that was never filled from one that shows a battle.
  if (!shown_) {
    out["BattleResults"] = nullptr;
    return;
  }
  const BattleOutcome& o = *shown_;
  out["BattleResults"] = {
      {"won", o.won},
      {"seconds", o.seconds},
      {"clock", battleClock(o.seconds)},
      {"playerSurvivors", o.playerSurvivors},
      {"enemySurvivors", o.enemySurvivors},
      {"coinsLeft", o.coinsLeft ? nlohmann::json(*o.coinsLeft) : nlohmann::json()}};
}

}  // namespace bs
