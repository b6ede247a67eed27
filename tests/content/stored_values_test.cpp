// Stored values that no control writes but a store may hold (an old version, another tool, a
// damaged file): each falls back to its default with one log line, and the game goes on.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "battle/character_placement.h"
#include "battle/level_data.h"
#include "camera/cam_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/quality_settings.h"
#include "platform/storage/prefs.h"

namespace bs {
namespace {

/// A headless game on a store that holds `rows` (SQL values of key, type 0 int or 1 float, and
/// value), as a file written by something other than this game may; its log lines recorded.
struct Game {
  explicit Game(const std::string& rows) {
    dir = std::filesystem::temp_directory_path() /
          ("bs-stored-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "prefs.db").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // A store the settings menu has seeded before, so that its first-start reset stays away.
    const std::string sql =
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
        "INSERT OR REPLACE INTO prefs VALUES ('camMoveSpeed', 1, 12);"
        "INSERT OR REPLACE INTO prefs VALUES " +
        rows;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = file;
    o.assetsRoot = BS_SOURCE_DIR "/assets";
    sink = engineLog().addSink([this](LogLevel, const std::string& l) { lines.push_back(l); },
                               SinkScope::ThisThread);
    session = std::make_unique<GameSession>(o, nullptr);
    levels = static_cast<int32_t>(loadLevelData(world())->levels.size());
  }
  ~Game() {
    session.reset();
    engineLog().removeSink(sink);
    std::filesystem::remove_all(dir);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  World& world() { return session->world(); }
  Prefs& prefs() { return session->prefs(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) session->frame();
  }
  /// Log lines that name the stored key.
  size_t linesAbout(const std::string& key) const {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find("'" + key + "'") != std::string::npos;
    return n;
  }
  /// Plays the scene of the stored level to a victory: one knight stands, every enemy goes.
  void win() {
    auto* cp = world().findObjectOfType<CharacterPlacement>();
    ASSERT_NE(cp, nullptr);
    ASSERT_TRUE(cp->isSetUp());
    world().createObject("Last knight").setTag("Knight");
    cp->startBattle();
    for (GameObject* enemy : world().findObjectsWithTag("Enemy")) world().destroy(*enemy);
    frames(3);
  }
  static inline int made = 0;
  std::filesystem::path dir;
  std::unique_ptr<GameSession> session;
  std::vector<std::string> lines;
  int sink = 0;
  int32_t levels = 0;
};

TEST(StoredValuesTest, ValuesOutOfRangeFallBackToTheirDefaultWithOneLine) {
  struct Case {
    const char* name;
    std::string rows;   // what the store holds
    const char* key;    // the key the one log line names
    const char* scene;  // where the game starts
    std::function<void(Game&)> check;
  };
  const Case cases[] = {
      {"a level past every level", "('level', 0, 2147483647)", "level", "Forest",
       [](Game& g) {
         g.frames(3);
         EXPECT_EQ(g.world().activeScene(), "End screen");
         EXPECT_EQ(g.prefs().getInt("level"), INT_MAX) << "read as the end, not rewritten";
       }},
      {"a negative level", "('level', 0, -5)", "level", "Forest",
       [](Game& g) {
         auto* cp = g.world().findObjectOfType<CharacterPlacement>();
         ASSERT_NE(cp, nullptr);
         EXPECT_EQ(cp->offeredTroops(), 3) << "level index 0 is played";
         g.win();
         EXPECT_EQ(g.prefs().getInt("level"), 1) << "the win of level 0";
         EXPECT_EQ(g.prefs().getInt("level1"), 1);
       }},
      {"a shadow cascade index of 2^30", "('shadowCascades', 0, 1073741824)", "shadowCascades",
       "menu",
       [](Game& g) {
         const int cascades = QualitySettings::of(g.world()).shadowCascades;
         EXPECT_TRUE(cascades == 0 || cascades == 2 || cascades == 4) << cascades;
       }},
      // 1e999 is how SQL writes an infinite float; prefs set refuses it, a file may hold it.
      {"an endless camera speed", "('camMoveSpeed', 1, 1e999)", "camMoveSpeed", "menu",
       [](Game& g) {
         const float speed = CamController::classValues(g.world()).movespeed;
         EXPECT_TRUE(std::isfinite(speed) && speed > 0) << speed;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game(c.rows);
    game.world().start(c.scene);
    game.frames(2);
    c.check(game);
    EXPECT_EQ(game.linesAbout(c.key), 1u) << "one line says what was used instead";
  }
}

TEST(StoredValuesTest, AWinOnTheLastLevelEndsTheGameAndNeverGoesFurther) {
  for (const bool storedFar : {false, true}) {
    SCOPED_TRACE(storedFar ? "the store jumped past the end during the battle" : "last level");
    Game game("('volume', 1, 1)");
    const int32_t last = game.levels - 1;
    game.prefs().setInt("level", last);
    game.world().start(loadLevelData(game.world())->levels[static_cast<size_t>(last)].scene);
    game.frames(2);
    if (storedFar) game.prefs().setInt("level", INT_MAX);
    game.win();
    EXPECT_EQ(game.prefs().getInt("level"), game.levels) << "the end of the game, no further";
    EXPECT_FALSE(game.prefs().hasKey("level" + std::to_string(game.levels + 1)));
    // Start pressed again after the end fights no second battle and wins nothing more.
    game.world().findObjectOfType<CharacterPlacement>()->startBattle();
    game.frames(3);
    EXPECT_EQ(std::count(game.lines.begin(), game.lines.end(), "WIN"), 1);
    EXPECT_EQ(game.prefs().getInt("level"), game.levels);
  }
}

}  // namespace
}  // namespace bs
