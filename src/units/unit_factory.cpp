/*
 * Assembles battle units and arrows from platform components on a root object the caller supplies,
 * and puts their colliders on the battle layers. buildUnit copies a blueprint's values into the
 * components it adds, makes child objects in the root's own world, and takes its animator
 * controller from unitController. Collision masks start with all bits set and clear the layers a
 * body must not meet, so a change of layer has to be followed through buildUnit, buildArrow and
 * setRagdollLayers together.
 */
#include "units/unit_factory.h"

#include <memory>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "platform/ui/controls.h"
#include "units/archer.h"
#include "units/arrow.h"
#include "units/unit.h"

namespace bs {

namespace {

// Layers must lie in 0 to 31, or the shift is undefined. Layer 8 gives 0x100.
constexpr uint32_t bit(int layer) { return 1u << layer; }
constexpr uint32_t kEverything = 0xffffffffu;

}  // namespace

ControllerPtr unitController(float attackCycle) {
  auto c = std::make_shared<AnimatorController>("Unit");
  c->addBool("Attacking").addBool("Start");
  // A fresh controller is made per call, so one unit's attackCycle does not alter another's
  // "Attack" state.
  c->addState("Idle", 1.0f).addState("Attack", attackCycle, true);
  c->addTransition("Idle", "Attack").whenTrue("Attacking");
  c->addTransition("Attack", "Idle").whenFalse("Attacking");
  return c;
}

void buildUnit(GameObject& root, const UnitBlueprint& b) {
  World& world = root.world();
  root.setTag(b.tag);
  auto& agent = root.addComponent<NavMeshAgent>();
  agent.setSpeed(b.speed);
  agent.setStoppingDistance(b.stoppingDistance);
  agent.setRadius(b.radius);
  agent.setHeight(b.height);
  root.addComponent<Animator>(unitController(b.attackCycle));
  auto& source = root.addComponent<AudioSource>();
  source.playOnAwake = false;
  source.spatial = true;
  source.clip = b.runAudio;
  // The centre is raised by half the height, 0.9 for the default 1.8, so the capsule stands on the
  // root's origin instead of being centred on it.
  auto& body = root.addComponent<CapsuleCollider>(b.radius, b.height, CapsuleCollider::Axis::Y,
                                                  Vec3(0, b.height / 2, 0));
  body.setLayer(battle_layers::kUnits);
  // Clears bit 9 alone, which leaves 0xfffffdff.
  body.setCollisionMask(kEverything & ~bit(battle_layers::kRagdolls));

  GameObject& health = world.createObject("Health", &root);
  // Heights are measured from the root's origin: a unit 1.8 high carries its health object at 2.2.
  health.transform().setLocalPosition(Vec3(0, b.height + 0.4f, 0));
  GameObject& bar = world.createObject("Healthbar", &health);
  bar.addComponent<Slider>();

  if (b.dust) {
    GameObject& dust = world.createObject("dust", &root);
    auto& effect = dust.addComponent<ParticleSystem>();
    effect.playOnAwake = false;
    effect.emissionRate = 8;
    effect.startLifetime = 0.6f;
  }

  auto& unit = root.addComponent<Unit>();
  unit.lives = b.lives;
  unit.damage = b.damage;
  unit.attackTag = b.attackTag;
  unit.spread = b.spread;
  unit.wayRound = b.wayRound;
  unit.ragdoll = b.ragdoll;
  unit.hitEffect = b.hitEffect;
  unit.fallEffect = b.fallEffect;
  unit.attackAudio = b.attackAudio;
  unit.runAudio = b.runAudio;

  if (b.archer) {
    GameObject& spawner = world.createObject("ArrowSpawner", &root);
    // Scales with the unit's height: at 1.8 the arrows' spawn point is at 1.44 and the hand arrow
    // at 1.26. The sideways and forward offsets stay fixed.
    spawner.transform().setLocalPosition(Vec3(0, b.height * 0.8f, 0.5f));
    GameObject& hand = world.createObject("HandArrow", &root);
    hand.transform().setLocalPosition(Vec3(0.2f, b.height * 0.7f, 0.3f));
    hand.setActive(false);
    auto& archer = root.addComponent<Archer>();
    archer.arrow = b.arrow;
    archer.arrowSpawner = spawner.handle();
    archer.animationArrow = hand.handle();
  }
}

void buildArrow(GameObject& root, float mass) {
  root.addComponent<Arrow>();
  root.addComponent<Rigidbody>(mass);
  auto& collider = root.addComponent<SphereCollider>(0.1f);
  collider.setTrigger(true);
  collider.setLayer(battle_layers::kArrows);
  collider.setCollisionMask(kEverything &
                            ~(bit(battle_layers::kArrows) | bit(battle_layers::kRagdolls)));
}

void setRagdollLayers(GameObject& ragdoll) {
  // Clears bits 8, 9 and 10, which leaves 0xfffff8ff, so ragdolls also ignore one another.
  const uint32_t mask = kEverything & ~(bit(battle_layers::kUnits) | bit(battle_layers::kRagdolls) |
                                        bit(battle_layers::kArrows));
  for (Collider* c : ragdoll.getComponentsInChildren<Collider>(true)) {
    c->setLayer(battle_layers::kRagdolls);
    c->setCollisionMask(mask);
  }
}

void configureBattlePhysics(PhysicsWorld& physics) {
  physics.setSeparateLayer(battle_layers::kRagdolls);
}

}  // namespace bs
