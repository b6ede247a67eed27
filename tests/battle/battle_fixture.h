#pragma once
// A headless world with physics for the battle set-up: level data built in code, simple unit
// templates and ground at chosen heights.
#include <memory>
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "support/world_fixture.h"
#include "units/unit.h"

namespace bs::test {

class BattleFixture : public WorldFixture {
 protected:
  BattleFixture() { world.addSystem<PhysicsWorld>(); }

  /// A static box whose top face lies at `top`, covering x0..x1 and z0..z1.
  GameObject& ground(float x0, float x1, float z0, float z1, float top,
                     const char* tag = "Battle ground") {
    GameObject& g = world.createObject("Ground");
    g.setTag(tag);
    g.transform().setPosition(Vec3((x0 + x1) / 2, top - 0.5f, (z0 + z1) / 2));
    g.addComponent<BoxCollider>(Vec3(x1 - x0, 1, z1 - z0));
    return g;
  }

  /// A unit template of one side: Unit, agent, collider and audio source.
  GameObject& unitTemplate(const std::string& name, const std::string& tag) {
    GameObject& t = world.createTemplate(name);
    t.setTag(tag);
    t.addComponent<NavMeshAgent>();
    t.addComponent<CapsuleCollider>(0.4f, 1.8f);
    t.addComponent<AudioSource>();
    auto& u = t.addComponent<Unit>();
    u.attackTag = tag == "Enemy" ? "Knight" : "Enemy";
    return t;
  }

  /// Level data with one level per entry of `levels` (G, units by template), in use by the world.
  std::shared_ptr<LevelData> levels(std::vector<EnemyArmyLevel> list, float spawnDelay = 0.5f) {
    auto data = std::make_shared<LevelData>();
    data->levels = std::move(list);
    data->spawnDelay = spawnDelay;
    useLevelData(world, data);
    return data;
  }
};

}  // namespace bs::test
