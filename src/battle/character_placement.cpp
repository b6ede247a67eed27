#include "battle/character_placement.h"

#include <nlohmann/json.hpp>

#include "battle/enemy_army.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/ui/graphic.h"
#include "units/archer.h"
#include "units/unit.h"

namespace bs {

namespace {

constexpr const char* kHealthChild = "Health";
constexpr const char* kStartParameter = "Start";

void switchComponent(Component* c, bool on) {
  if (c) c->setEnabled(on);
}

void setStartOnAnimators(GameObject& unit, bool value) {
  for (Animator* a : unit.getComponentsInChildren<Animator>()) a->setBool(kStartParameter, value);
}

}  // namespace

void CharacterPlacement::awake() {
  if (GameObject* hint = hintText.get()) hint->setActive(false);
  levelData = loadLevelData(world());
  if (!levelData) {
    engineLog().error("CharacterPlacement: no level data; the level is not set up");
    return;
  }
  gridSize = 2 * levelData->gridSize;
  if (EnemyArmy* army = world().findObjectOfType<EnemyArmy>()) {
    const Vec3 p = army->gameObject().transform().position();
    gridCenter = Vec3(-p.x, p.y, p.z);
  }
  const int32_t stored = storedLevel(world());
  if (bs::pastLastLevel(*levelData, stored)) {
    pastLastLevel_ = true;
    world().loadScene(kEndScreenScene);
    return;
  }
  if (stored < 0)
    engineLog().warning("stored level " + std::to_string(stored) +
                        " is out of range; level 1 is played");
  if (Text* title = levelInfo.get()) title->text = levelTitle(*levelData, playedLevelIndex(stored));
}

void CharacterPlacement::disableUnit(GameObject& unit) {
  switchComponent(unit.getComponent<NavMeshAgent>(), false);
  if (Unit* u = unit.getComponent<Unit>()) {
    if (levelData) u->spread = levelData->spreadUnits;
    u->setEnabled(false);
  }
  switchComponent(unit.getComponent<Collider>(), false);
  switchComponent(unit.getComponent<Archer>(), false);
  if (GameObject* health = unit.findChild(kHealthChild)) health->setActive(false);
  for (ParticleSystem* ps : unit.getComponentsInChildren<ParticleSystem>())
    ps->gameObject().setActive(false);
  setStartOnAnimators(unit, false);
}

void CharacterPlacement::enableUnit(GameObject& unit) {
  switchComponent(unit.getComponent<NavMeshAgent>(), true);
  switchComponent(unit.getComponent<Unit>(), true);
  switchComponent(unit.getComponent<Collider>(), true);
  if (AudioSource* source = unit.getComponent<AudioSource>()) source->play();
  switchComponent(unit.getComponent<Archer>(), true);
  if (GameObject* health = unit.findChild(kHealthChild)) health->setActive(true);
  for (ParticleSystem* ps : unit.getComponentsInChildren<ParticleSystem>(true))
    ps->gameObject().setActive(true);
  setStartOnAnimators(unit, true);
}

void CharacterPlacement::describe(nlohmann::json& out) const {
  out["CharacterPlacement"] = {
      {"troops", troops.size()}, {"placed", placedUnits.size()},
      {"coins", coins},          {"battleStarted", battleStarted},
      {"gridSize", gridSize},    {"gridCenter", {gridCenter.x, gridCenter.y, gridCenter.z}}};
}

}  // namespace bs
