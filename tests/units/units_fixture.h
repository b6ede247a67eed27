#pragma once
// A world with physics and animation, and helpers that build plain unit objects.
#include <string>

#include "platform/anim/animation.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "support/components.h"
#include "support/world_fixture.h"
#include "units/unit.h"
#include "units/unit_factory.h"

namespace bs::test {

class UnitsFixture : public WorldFixture {
 protected:
  static constexpr double kStep = 0.02;

  UnitsFixture() {
    world.addSystem<PhysicsWorld>();
    world.addSystem<Animation>();
  }

  /// A unit object of `tag` at `position`, facing +Z, its attack tag the other side's.
  GameObject& unit(const std::string& name, const std::string& tag, Vec3 position,
                   UnitBlueprint b = {}) {
    b.tag = tag;
    b.attackTag = tag == "Knight" ? "Enemy" : "Knight";
    GameObject& o = world.createObject(name);
    o.transform().setPosition(position);
    buildUnit(o, b);
    return o;
  }
  static Unit& unitOf(GameObject& o) { return need<Unit>(o); }
  static std::string targetName(GameObject& o) {
    GameObject* t = unitOf(o).currentTarget.get();
    return t ? t->name() : "";
  }
  /// One frame holding exactly one physics step.
  void step(int n = 1) { frames(n, kStep); }

  /// Removes every root object (and whatever they make while going) before the next case.
  void clearWorld() {
    for (int pass = 0; pass < 2; ++pass) {
      for (GameObject* o : world.roots())
        if (o->name() != "Ground") world.destroy(*o);
      step();
    }
  }

  /// A static box tagged "Battle ground" whose top face is at height `top`.
  GameObject& ground(float top = 0, Vec3 size = Vec3(200, 1, 200)) {
    GameObject& g = world.createObject("Ground");
    g.setTag("Battle ground");
    g.transform().setPosition(Vec3(0, top - size.y / 2, 0));
    g.addComponent<BoxCollider>(size);
    return g;
  }
};

}  // namespace bs::test
