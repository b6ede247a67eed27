// A battle's set-up read from a level scene places again to the bit, and a set-up that cannot
// be placed is refused whole, naming why, with nothing left standing.
#include "battle/battle_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/session.h"
#include "app/sim.h"
#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/level_data.h"

namespace bs::test {
namespace {

// A level scene in a headless run, its enemy army standing ready.
struct LevelRun {
  std::unique_ptr<GameSession> session;
  CharacterPlacement* controller = nullptr;

  explicit LevelRun(int level, uint64_t seed = 1) {
    LaunchOptions options;
    options.headless = true;
    options.prefsPath = ":memory:";
    options.assetsRoot = BS_SOURCE_DIR "/assets";
    options.seed = seed;
    session = std::make_unique<GameSession>(options, nullptr);
    World& w = session->world();
    session->prefs().setInt(kLevelKey, level);
    w.start(loadLevelData(w)->levels[static_cast<size_t>(level)].scene);
    controller = w.findObjectOfType<CharacterPlacement>();
    EnemyArmy* army = w.findObjectOfType<EnemyArmy>();
    for (int i = 0; i < 2000 && !army->spawningDone(); ++i) session->frame();
  }
  World& world() { return session->world(); }
};

std::vector<ArmyPlacement> storedArmy(int level) {
  char name[64];
  std::snprintf(name, sizeof name, "/assets/placements/level-%02d.json", level);
  std::string error;
  auto placements = loadPlacements(std::string(BS_SOURCE_DIR) + name, &error);
  EXPECT_TRUE(placements) << error;
  std::vector<ArmyPlacement> out;
  for (const SimPlacement& p : placements.value_or(std::vector<SimPlacement>{}))
    out.push_back({p.troop, p.x, p.z, p.rotation, ArmySide::Player});
  return out;
}

// The level's set-up with `army` for the player: the enemies as the level lays them out.
BattleSetup levelSetup(LevelRun& run, std::vector<ArmyPlacement> army) {
  BattleSetup setup = captureSetup(run.world()).value();
  setup.units.insert(setup.units.begin(), army.begin(), army.end());
  return setup;
}

TEST(BattleSetup, ReadFromALevelPlacesAgainToTheBit) {
  LevelRun run(5, 7);
  std::vector<ArmyPlacement> army = storedArmy(5);
  ASSERT_GE(army.size(), 3u);
  // Turns the controller counts past a full circle, which differ from -90 in the last bits.
  army[0].rotation = 270;
  army[1].rotation = 405;
  const BattleSetup setup = levelSetup(run, army);
  ASSERT_EQ(placeSetup(run.world(), setup), "");
  const auto read = captureSetup(run.world());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->level, 5);
  EXPECT_EQ(read->seed, 7u);
  EXPECT_EQ(read->dataHash, gameDataHash(run.world()));
  EXPECT_NE(read->dataHash, 0u);
  EXPECT_EQ(read->side(ArmySide::Player), army);
  EXPECT_FALSE(read->side(ArmySide::Enemy).empty());
  EXPECT_EQ(*read, setup);

  LevelRun again(5, 7);
  ASSERT_EQ(placeSetup(again.world(), *read), "");
  EXPECT_EQ(captureSetup(again.world()), read);
}

TEST(BattleSetup, RefusedWholeNamingWhy) {
  struct Case {
    const char* name;
    void (*spoil)(BattleSetup&);
    const char* says;
  };
  const Case cases[] = {
      {"too many units",
       [](BattleSetup& s) { s.units.resize(kMostSetupUnits + 1, s.units.front()); },
       "more than the 4000"},
      {"other game data", [](BattleSetup& s) { s.dataHash ^= 1; }, "made with other game data"},
      {"no such level", [](BattleSetup& s) { s.level = 99; }, "no level 99"},
      {"no such battlefield",
       [](BattleSetup& s) {
         s.level = BattleSetup::kNoLevel;
         s.battlefield = "Nowhere";
       },
       "no battlefield \"Nowhere\""},
      {"unknown troop", [](BattleSetup& s) { s.units.front().troop = 999; }, "no troop 999"},
      {"position not a number",
       [](BattleSetup& s) { s.units.front().x = std::numeric_limits<float>::quiet_NaN(); },
       "finite"},
      {"enemy moved", [](BattleSetup& s) { s.units.back().z += 2; }, "enemy army is not level 5"},
      {"second unit on the first's cell",
       [](BattleSetup& s) { s.units.insert(s.units.begin() + 1, s.units.front()); }, "closer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRun run(5);
    const int coins = run.controller->coins;
    BattleSetup setup = levelSetup(run, storedArmy(5));
    c.spoil(setup);
    const std::string why = placeSetup(run.world(), setup);
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_TRUE(run.controller->placedUnits.empty());
    run.session->frame();  // objects taken away go at the end of a frame
    EXPECT_EQ(run.world().countWithTag("Knight"), 0u);
    EXPECT_EQ(run.controller->coins, coins);
  }
}

}  // namespace
}  // namespace bs::test
