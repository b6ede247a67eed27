#pragma once
// The fighting unit of either side: target choice, pursuit, continuous melee damage, health bar,
// wandering and death into a ragdoll.
#include <cstdint>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/kept_component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace bs {

class Animator;
class AudioSource;
class NavMeshAgent;
class ParticleSystem;
class WalkArea;

/// A unit's behaviour; its tag ("Knight" or "Enemy") is its side.
class Unit final : public Behaviour {
  BS_COMPONENT(Unit)
  BS_HANDLES(ragdoll, hitEffect, fallEffect, currentTarget, agent, health, healthbar, animator,
             source, area, dustEffect)

 public:
  /// Current health; its value at set-up is the maximum.
  float lives = 100;
  /// Health drained from the target per second while it is within reach.
  float damage = 10;
  /// Tag of the side this unit attacks.
  std::string attackTag = "Enemy";
  /// Object template of the lifeless body that replaces the unit when it dies.
  Handle ragdoll;
  /// Effect template left where each of its blows lands (by its arrows for an archer), if any.
  Handle hitEffect;
  /// Effect template left where it falls, if any.
  Handle fallEffect;
  /// Played while attacking.
  AudioClipPtr attackAudio;
  /// Played while moving after an attack.
  AudioClipPtr runAudio;
  /// The enemy unit being approached or attacked; reads as empty once that object is gone.
  Handle currentTarget;
  /// Whether the crowding rule applies when choosing a target.
  bool spread = false;
  /// The unit's own navigation agent (set-up).
  Ref<NavMeshAgent> agent;
  /// The child "Health", holder of the health bar (set-up).
  Handle health;
  /// The child "Healthbar" of "Health", carrying a slider (set-up).
  Handle healthbar;
  /// `lives` at set-up.
  float startLives = 0;
  /// The agent's stopping distance at set-up: the unit's reach.
  float defaultStoppingDistance = 0;
  /// The unit's own animation controller, with the bool "Attacking" (set-up).
  Ref<Animator> animator;
  /// The unit's own audio source (set-up).
  Ref<AudioSource> source;
  /// Current wander destination; the zero point means none.
  Vec3 randomTarget{0};
  /// The scene's walk area, if any (set-up).
  Ref<WalkArea> area;
  /// The particle effect of the child "dust", if any (set-up).
  Ref<ParticleSystem> dustEffect;
  /// How many non-archer allies may hold the same target; only ever grows.
  int32_t maxAlliesPerEnemy = 1;
  /// Set once the dying routine has begun.
  bool dead = false;
  /// Whether a melee unit held up out of its target's reach walks round to an enemy it can
  /// reach (the sandbox's formations), instead of waiting for its target to fall.
  bool wayRound = false;
  /// Blows landed in the current run of the "Attack" state.
  int32_t blowsLanded = 0;

  /// Set-up: runs before the unit's first active step (after its release for frozen units).
  void start() override;
  /// One physics step: health bar, target search, death, dust, wander or pursue and attack.
  void fixedUpdate() override;

  /// The nearest unit carrying `attackTag` (spread over allies' targets when `spread` is on).
  Handle findCurrentTarget();
  /// Whether fewer than `maxAlliesPerEnemy` non-archer allies hold `target`.
  bool canAttack(const Handle& target) const;
  /// Heads for a random point of the walk area while there is no target.
  void walkRandomly();
  /// A random point on the colliders inside `walkArea`, or the zero point when none is hit.
  Vec3 getRandomPosition(const WalkArea& walkArea);
  /// The dying routine: marks the unit dead, leaves a ragdoll (and `fallEffect`), removes the
  /// unit at frame end.
  Routine die();

  void describe(nlohmann::json& out) const override;

 private:
  /// Leaves `hitEffect` on `target` once per attack cycle, as the swing comes down.
  void landBlow(const GameObject& target, const Animator* anim);
  /// walkRandomly for a unit whose "Attacking" flag reads `isAttacking`.
  void walkRandomly(bool isAttacking);
  void switchClip(AudioSource* source, const AudioClipPtr& clip);
  /// For a melee unit out of its target's reach at `at`: whether, held up, it has taken another
  /// target (one within reach, or one with room beside it that the way round leads to).
  bool findWayRound(const Vec3& at);

  // Physics steps the unit has run.
  int64_t steps_ = 0;
  // Held-up watch: where and at which step the unit last moved on.
  bool watching_ = false;
  Vec3 watchAnchor_{0};
  int64_t watchSince_ = 0;
  // The way round, while the unit walks it.
  bool routing_ = false;
  Vec3 waypoint_{0};
  int64_t routeSince_ = 0;
  // The last hold-up was met by pressing on to the enemy a step away.
  bool pressedOn_ = false;

  // The set-up's components and the target's unit, read every step.
  KeptComponent<Animator> animator_;
  KeptComponent<NavMeshAgent> agent_;
  KeptComponent<AudioSource> source_;
  KeptComponent<ParticleSystem> dust_;
  KeptComponent<Unit> victim_;
  // Archers' blows are their arrows.
  bool swings_ = true;
};

}  // namespace bs
