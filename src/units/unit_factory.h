#pragma once
// Plain unit objects built in code: for tests, the bench tool and as a base for unit templates.
#include <string>

#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class GameObject;
class PhysicsWorld;
class World;

/// Collision layers of a battle. The living meet arrows and the scenery (never each other: the
/// crowd keeps them apart); ragdolls meet only the ground and the scenery; arrows meet the
/// living and the ground.
namespace battle_layers {
inline constexpr int kUnits = 8;
inline constexpr int kRagdolls = 9;
inline constexpr int kArrows = 10;
}  // namespace battle_layers

/// A unit's fighting numbers: what the troop data tunes, copied as one piece into a blueprint.
struct UnitTuning {
  float lives = 100;
  float damage = 10;
  float speed = 3.5f;
  /// The agent's stopping distance: the unit's reach.
  float stoppingDistance = 1.5f;
  float radius = 0.4f;
  /// Seconds of one cycle of the "Attack" state.
  float attackCycle = 1.0f;
};

/// What a built unit looks like to the game: side, numbers and parts.
struct UnitBlueprint : UnitTuning {
  std::string tag = "Knight";
  std::string attackTag = "Enemy";
  float height = 1.8f;
  bool spread = false;
  /// Walks round to a reachable enemy when held up behind others (Unit::wayRound).
  bool wayRound = false;
  /// Adds an Archer with an arrow spawner and a hand arrow; `arrow` is its flying arrow.
  bool archer = false;
  Handle arrow;
  Handle ragdoll;
  /// Effect templates: where its blows (or arrows) land and where it falls; empty for none.
  Handle hitEffect;
  Handle fallEffect;
  /// Adds a "dust" child with a particle effect.
  bool dust = false;
  AudioClipPtr attackAudio;
  AudioClipPtr runAudio;
};

/// The unit controller: bools "Attacking" and "Start", states "Idle" and "Attack" (looping,
/// `attackCycle` seconds) switched by "Attacking".
ControllerPtr unitController(float attackCycle = 1.0f);

/// Adds to `root` a Unit, a NavMeshAgent, an Animator, an AudioSource, a CapsuleCollider and the
/// "Health"/"Healthbar" children (with a Slider), and sets its tag; as the blueprint says, also
/// an Archer ("ArrowSpawner" and "HandArrow" children) and a "dust" effect.
void buildUnit(GameObject& root, const UnitBlueprint& blueprint);

/// Adds to `root` a flying arrow: an Arrow, a Rigidbody and a small trigger collider. The
/// archer's launch constants are made for a mass of 1: a target 10 away is reached in about a
/// second; a lighter arrow flies proportionally faster and overshoots.
void buildArrow(GameObject& root, float mass = 1.0f);

/// Puts every limb collider under a ragdoll's root on the ragdoll layer.
void setRagdollLayers(GameObject& ragdoll);

/// A battle's physics: ragdolls, which meet only the scenery, step in worlds of their own.
void configureBattlePhysics(PhysicsWorld& physics);

}  // namespace bs
