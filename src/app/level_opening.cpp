/*
 * Carries a level asked for on the command line from its checks to an army in the field.
 * checkLevelOpening turns the options into a LevelOpening or prints what is wrong;
 * prepareLevelOpening then puts that plan into the world as a service and hooks scene loading.
 * Each matching load creates an OpenedArmy object, which waits for the set-up, places the units
 * and may start the battle. The plan stays in the world, so a reload runs the same steps again.
 */
#include "app/level_opening.h"

#include <cstdio>

#include "app/options.h"
#include "app/session.h"
#include "battle/battle_setup.h"
#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/level_data.h"
#include "menus/settings.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

namespace {

/// Sets the opened level's army down once the set-up stands ready (the enemy army laid out),
/// through the controller's own operations, and starts the battle when asked; then goes.
class OpenedArmy : public Behaviour {
  BS_COMPONENT(OpenedArmy)

 public:
  void update() override {
    World& w = world();
    auto* controller = w.findObjectOfType<CharacterPlacement>();
    auto* enemies = w.findObjectOfType<EnemyArmy>();
    const LevelOpening* opening = w.service<LevelOpening>();
    if (!controller || !enemies || !opening) {
      w.destroy(gameObject());
      return;
    }
    // Tried again at the next update: placing needs both the controller's set-up and the finished
    // enemy army.
    if (!controller->isSetUp() || !enemies->spawningDone()) return;
    // Asked for before the units are placed, so that the early return on a refused unit also
    // leaves no second attempt behind.
    w.destroy(gameObject());
    for (size_t i = 0; i < opening->army.size(); ++i) {
      const SimPlacement& p = opening->army[i];
      // A level's enemies are its own, as `sim` says.
      const std::string why =
          p.side != ArmySide::Player
              ? "a level's enemies come from the level data; side \"enemy\" is for the sandbox"
              : placeLevelUnit(w, *controller, p);
      // The first refusal ends the loop and nothing is undone: if the third unit is refused, the
      // first two stay, the later ones are not tried and the battle is not started.
      if (why.empty()) continue;
      // Refused as `sim` refuses it; the battle waits for the designer.
      engineLog().error(opening->file + ": " + describePlacement(i, opening->army[i]) + ": " + why);
      return;
    }
    if (opening->startBattle) controller->startBattle();
  }
};

// Gives back the exit status, so a caller can print and leave in one statement.
int refuse(const std::string& why) {
  std::fprintf(stderr, "battlesim: %s\n", why.c_str());
  return 2;
}

}  // namespace

std::optional<int> checkLevelOpening(const LaunchOptions& options, LevelOpening& opening) {
  // A negative level means that none was asked for; the options that depend on one are then
  // errors.
  if (options.level < 0) {
    if (!options.placements.empty() || options.startBattle)
      return refuse("--placements and --start go with --level N");
    return std::nullopt;
  }
  if (!options.scene.empty())
    return refuse("--level opens its level's scene: give --level or --scene, not both");
  if (!options.replay.empty())
    return refuse("--replay plays its own battle: give --level or --replay, not both");
  opening.level = options.level;
  opening.file = options.placements;
  opening.startBattle = options.startBattle;
  if (!opening.file.empty()) {
    std::string error;
    auto army = loadPlacements(opening.file, &error);
    if (!army) return refuse(error);
    opening.army = std::move(*army);
  }
  // Data a designer must fix is told before the level opens, as `sim` tells it.
  std::vector<std::string> problems = contentErrors(options.assetsRoot);
  if (problems.empty()) {
    std::string index = troopIndexError(options.assetsRoot, opening.file, opening.army);
    if (!index.empty()) problems.push_back(std::move(index));
  }
  // The status is dropped here so that every problem gets its line before the single return below.
  for (const std::string& p : problems) refuse(p);
  if (!problems.empty()) return 2;
  return std::nullopt;
}

bool prepareLevelOpening(GameSession& session, LevelOpening opening, std::string& error) {
  World& world = session.world();
  const auto data = loadLevelData(world);
  if (!data) {
    error = "the level data cannot be loaded";
    return false;
  }
  // With 30 levels the last index accepted is 29; the upper bound is known only now that the data
  // is loaded.
  if (static_cast<size_t>(opening.level) >= data->levels.size()) {
    error = "no level " + std::to_string(opening.level) + " (levels 0 to " +
            std::to_string(static_cast<int>(data->levels.size()) - 1) + ")";
    return false;
  }
  session.setStartScene(data->levels[static_cast<size_t>(opening.level)].scene);
  // Must come before the next line, which moves `opening` away.
  world.provide(std::make_shared<OpenedLevel>(OpenedLevel{opening.level, true}));
  world.provide(std::make_shared<LevelOpening>(std::move(opening)));
  applyStoredSettings(world);
  world.onSceneLoaded([&world](const std::string&) {
    const auto* opened = world.service<OpenedLevel>();
    const auto* plan = world.service<LevelOpening>();
    // Once another level is the opened one, the indices differ and its set-up is left alone.
    if (!opened || !opened->active || !plan || opened->index != plan->level) return;
    if (plan->army.empty() && !plan->startBattle) return;
    if (!world.findObjectOfType<CharacterPlacement>()) return;
    world.createObject("Opened army").addComponent<OpenedArmy>();
  });
  return true;
}

}  // namespace bs
