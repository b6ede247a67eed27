#pragma once
// A test world with the physics system and helpers to build colliders and step physics.
#include <memory>
#include <string>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/world_fixture.h"

namespace bs::test {

class PhysicsFixture : public WorldFixture {
 protected:
  /// A box collider object centred at `position`.
  GameObject& box(const std::string& name, const Vec3& position, const Vec3& size,
                  GameObject* parent = nullptr) {
    GameObject& o = world.createObject(name, parent);
    o.transform().setPosition(position);
    o.addComponent<BoxCollider>(size);
    return o;
  }
  /// A dynamic sphere body of 1 kg.
  Rigidbody& ball(const std::string& name, const Vec3& position, float radius = 0.25f,
                  bool gravity = true) {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(position);
    o.addComponent<SphereCollider>(radius);
    auto& rb = o.addComponent<Rigidbody>(1.0f);
    rb.setUseGravity(gravity);
    return rb;
  }
  /// Runs `n` frames of exactly one physics step each.
  void steps(int n = 1) { frames(n, world.time().fixedDeltaTime); }

  PhysicsWorld& physics = world.addSystem<PhysicsWorld>();
};

}  // namespace bs::test
