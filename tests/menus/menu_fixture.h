#pragma once
// The game's own menu scene in a world that can be started again on the same stored settings,
// as a player's device is between two runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "content/game.h"
#include "content/menu_scenes.h"
#include "menus/menu.h"
#include "menus/settings.h"
#include "platform/assets/assets.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"
#include "support/world_fixture.h"

namespace bs::test {

/// Level data whose levels play the given scenes (no armies).
inline std::shared_ptr<LevelData> levelsOf(const std::vector<std::string>& scenes) {
  auto data = std::make_shared<LevelData>();
  for (const std::string& s : scenes) {
    EnemyArmyLevel level;
    level.scene = s;
    level.playerCoins = 100;
    data->levels.push_back(level);
  }
  return data;
}

class MenuFixture : public ::testing::Test {
 protected:
  /// Starts a fresh game run at `scene` on the stored settings kept in `prefs`; `levels`
  /// replaces the shipped level data. `beforeStart` runs after the scene is built and before
  /// its objects' first frame (scene values a test wants changed).
  void boot(const std::string& scene = kMenuScene, std::shared_ptr<LevelData> levels = nullptr,
            const std::function<void(World&)>& beforeStart = {}) {
    world.reset();
    world = std::make_unique<World>(1);
    world->provide(prefs);
    world->provide(std::make_shared<Assets>(BS_SOURCE_DIR "/assets"));
    world->provide(std::make_shared<PlatformInfo>());
    registerGame(*world);
    if (levels) useLevelData(*world, levels);
    world->start(scene);
    if (beforeStart) beforeStart(*world);
    frames(1);
  }
  static constexpr const char* kMenuScene = "menu";

  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) world->frame(dt);
  }
  void seconds(double s, double dt = 1.0 / 60.0) {
    const double end = world->time().realtimeSinceStartup + s;
    while (world->time().realtimeSinceStartup + 1e-9 < end) world->frame(dt);
  }

  /// The object at `path` from a root object, active or not.
  GameObject& object(const std::string& path) {
    GameObject* o = nullptr;
    const std::string rootName = path.substr(0, path.find('/'));
    for (GameObject* root : world->roots()) {
      if (root->name() != rootName) continue;
      o = rootName.size() == path.size() ? root : root->findPath(path.substr(rootName.size() + 1));
      if (o) break;
    }
    EXPECT_NE(o, nullptr) << path;
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& component(const std::string& path) {
    T* c = object(path).getComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  Menu& menu() { return component<Menu>(kMenuObject); }
  Settings& settings() { return component<Settings>(kMenuObject); }
  /// Clicks a button as the player would, through its click handlers.
  void press(const std::string& path) {
    ASSERT_TRUE(component<Button>(path).press()) << path << " did not take the click";
  }

  RecordingLog log;
  std::shared_ptr<Prefs> prefs = std::make_shared<Prefs>(":memory:");
  std::unique_ptr<World> world;
};

}  // namespace bs::test
