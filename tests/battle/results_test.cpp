// The account of a finished battle: its clock, and the lines an end panel fills from it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/battle_results.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"

namespace bs {
namespace {

TEST(BattleClock, MinutesAndWholeSecondsRoundedDown) {
  const struct {
    double seconds;
    const char* clock;
  } cases[] = {{0, "0:00"},
               {9.99, "0:09"},
               {59.999, "0:59"},
               {60, "1:00"},
               {61.5, "1:01"},
               {3600, "60:00"},
               {-3, "0:00"},
               {std::numeric_limits<double>::quiet_NaN(), "0:00"},
               {std::numeric_limits<double>::infinity(), "0:00"},
               {1e15, "16666666666:40"}};
  for (const auto& c : cases) EXPECT_EQ(battleClock(c.seconds), c.clock) << c.seconds;
}

// The level's end panel shows the coins left; a battle without a budget (a sandbox) hides
// that line and fills the rest the same way.
TEST(BattleResults, FillsItsLinesAndHidesTheCoinsOfABattleWithoutBudget) {
  World world{1};
  GameObject& panel = world.createObject("Results");
  auto& results = panel.addComponent<BattleResults>();
  Text* texts[4] = {};
  const char* names[] = {"Time", "Player", "Enemy", "Coins"};
  for (int i = 0; i < 4; ++i) texts[i] = &world.createObject(names[i], &panel).addComponent<Text>();
  results.timeText = texts[0];
  results.playerText = texts[1];
  results.enemyText = texts[2];
  results.coinsText = texts[3];
  results.coinsLine = texts[3]->gameObject().handle();

  results.show({true, 83.4, 5, 0, 40});
  EXPECT_EQ(texts[0]->text, "1:23");
  EXPECT_EQ(texts[1]->text, "5");
  EXPECT_EQ(texts[2]->text, "0");
  EXPECT_EQ(texts[3]->text, "40");
  EXPECT_TRUE(texts[3]->gameObject().activeSelf());

  results.show({false, 12, 0, 7, std::nullopt});
  EXPECT_EQ(texts[0]->text, "0:12");
  EXPECT_EQ(texts[1]->text, "0");
  EXPECT_EQ(texts[2]->text, "7");
  EXPECT_FALSE(texts[3]->gameObject().activeSelf());
  ASSERT_TRUE(results.shown().has_value());
  EXPECT_FALSE(results.shown()->won);
}

}  // namespace
}  // namespace bs
