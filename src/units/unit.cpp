#include "units/unit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/ui/controls.h"
#include "units/archer.h"
#include "units/battle_effects.h"
#include "units/battle_index.h"
#include "units/walk_area.h"

namespace bs {

namespace {

const AnimParamId kAttacking = Animator::paramId("Attacking");
constexpr float kWanderStoppingDistance = 2.0f;
constexpr float kWanderArrival = 3.0f;
/// Where in the attack cycle the swing comes down through the target (the figures' pose).
constexpr float kStrikeProgress = 0.8f;
/// A blow lands at this share of the smaller body's height.
constexpr float kStrikeHeight = 0.6f;
// A unit out of its target's reach that moves less than this in kBlockedAfter game seconds is
// held up, and looks for a way round to an enemy it can reach.
constexpr float kBlockedMove = 0.3f;
constexpr double kBlockedAfter = 0.4;
// A way round is walked in stretches: the next one from this near the end of the last, or
// afresh after kRouteLife seconds.
constexpr float kWaypointArrival = 0.75f;
constexpr float kWaypointStop = 0.25f;
constexpr double kRouteLife = 2.0;
constexpr float kDefaultRadius = 0.5f;
constexpr float kStepAway = 0.5f;

Slider* sliderOf(const Handle& h) {
  GameObject* o = h.get();
  return o ? o->getComponent<Slider>() : nullptr;
}

}  // namespace

void Unit::start() {
  swings_ = gameObject().getComponent<Archer>() == nullptr;
  // Archers and units tagged "Enemy" lose the crowding rule here, whatever value was set before.
  if (!swings_ || gameObject().compareTag("Enemy")) spread = false;
  source = gameObject().getComponent<AudioSource>();
  maxAlliesPerEnemy = 1;
  agent = gameObject().getComponent<NavMeshAgent>();
  animator = gameObject().getComponent<Animator>();
  GameObject* healthObject = gameObject().findChild("Health");
  health = healthObject ? healthObject->handle() : Handle();
  GameObject* bar = healthObject ? healthObject->findChild("Healthbar") : nullptr;
  healthbar = bar ? bar->handle() : Handle();
  // Hidden until `lives` first differs from `startLives`; fixedUpdate then shows it.
  if (healthObject) healthObject->setActive(false);
  if (Slider* s = sliderOf(healthbar)) s->setMaxValue(lives);
  startLives = lives;
  // Must be read before any wandering, which may lower the agent's own value to 2; pursuit
  // restores it from this copy.
  if (NavMeshAgent* a = agent.get()) defaultStoppingDistance = a->stoppingDistance();
  GameObject* dust = gameObject().findChild("dust");
  dustEffect = dust ? dust->getComponent<ParticleSystem>() : nullptr;
  area = world().findObjectOfType<WalkArea>();
}

void Unit::fixedUpdate() {
  Transform& self = gameObject().transform();
  ++steps_;

  if (lives != startLives) {
    if (GameObject* h = health.get()) {
      if (!h->activeSelf()) h->setActive(true);
      if (Camera* cam = Camera::main(world()))
        h->transform().lookAt(2.0f * self.position() - cam->gameObject().transform().position());
    }
    if (Slider* s = sliderOf(healthbar)) s->setValue(lives);
  }

  if (!currentTarget.get()) {
    BattleIndex& index = BattleIndex::of(world());
    SearchStats& stats = index.stats();
    const auto began =
        stats.timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const bool anyEnemy =
        index.enabled() ? index.anyWithTag(attackTag) : world().findWithTag(attackTag) != nullptr;
    if (anyEnemy) {
      currentTarget = findCurrentTarget();
      watching_ = routing_ = false;
      index.targetTaken(gameObject().tag(), currentTarget,
                        gameObject().getComponent<Archer>() != nullptr);
    }
    if (stats.timing)
      stats.seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }

  if (lives < 1 && !dead) startRoutine(die());

  // Nothing below destroys components before the frame ends, so the animator stays put.
  Animator* anim = animator_.own(animator, gameObject());
  const bool wasAttacking = anim && anim->getBool(kAttacking);
  if (ParticleSystem* dust = dust_.get(dustEffect)) {
    if (!wasAttacking && !dust->isPlaying()) dust->play();
    if (wasAttacking && dust->isPlaying()) dust->stop();
  }

  GameObject* target = currentTarget.get();
  if (!target) {
    walkRandomly(wasAttacking);
    return;
  }

  NavMeshAgent* nav = agent_.own(agent, gameObject());
  const float reach = defaultStoppingDistance;
  // Turning to the target moves neither body, so one distance serves both tests.
  float distance = targetDistance(target->transform().position(), self.position());
  if (distance > reach) {
    if (wayRound && swings_ && findWayRound(self.position())) {
      target = currentTarget.get();
      distance = targetDistance(target->transform().position(), self.position());
    }
  } else {
    watching_ = routing_ = false;
  }
  const Vec3 targetPos = target->transform().position();
  if (nav) {
    // The waypoints of a way round are walked to, not stopped short of.
    const float stop =
        routing_ ? std::min(kWaypointStop, defaultStoppingDistance) : defaultStoppingDistance;
    if (nav->stoppingDistance() != stop) nav->setStoppingDistance(stop);
    nav->setStopped(false);
    nav->setDestination(routing_ ? waypoint_ : targetPos);
  }

  if (distance <= reach) {
    self.lookAt(Vec3(targetPos.x, self.position().y, targetPos.z));
    if (anim) anim->setBool(kAttacking, true);
    switchClip(source_.own(source, gameObject()), attackAudio);
    if (Unit* victim = victim_.first(*target))
      victim->lives -= damage * static_cast<float>(world().time().fixedDeltaTime);
    landBlow(*target, anim);
  } else if (wasAttacking && distance > reach) {
    anim->setBool(kAttacking, false);
    switchClip(source_.own(source, gameObject()), runAudio);
  }
}

bool Unit::findWayRound(const Vec3& at) {
  // Counted in the unit's own steps, so that a battle goes the same whenever it started.
  const double step = world().time().fixedDeltaTime;
  const int64_t now = steps_;
  if (!watching_ || glm::distance(at, watchAnchor_) > kBlockedMove) {
    watching_ = true;
    watchAnchor_ = at;
    watchSince_ = now;
  }
  const bool heldUp = static_cast<double>(now - watchSince_) * step >= kBlockedAfter;
  // On the way round: the next stretch once near the waypoint, or afresh after a while.
  const bool stretchDone =
      routing_ &&
      (glm::distance(Vec2(at.x, at.z), Vec2(waypoint_.x, waypoint_.z)) <= kWaypointArrival ||
       static_cast<double>(now - routeSince_) * step >= kRouteLife);
  if (!heldUp && !stretchDone) return false;
  watching_ = routing_ = false;
  BattleIndex& index = BattleIndex::of(world());
  const std::string& ownTag = gameObject().tag();
  auto retarget = [&](const Handle& next) {
    if (next == currentTarget) return false;
    index.targetDropped(ownTag, currentTarget, false);
    currentTarget = next;
    index.targetTaken(ownTag, currentTarget, false);
    return true;
  };
  // An enemy already within reach is the one to fight; one a step away is tried once before
  // a way round.
  const Handle nearest = index.nearest(attackTag, at);
  if (const GameObject* n = nearest.get()) {
    const float d = targetDistance(n->transform().position(), at);
    if (d <= defaultStoppingDistance) return retarget(nearest);
    if (!pressedOn_ && d <= defaultStoppingDistance + kStepAway) {
      pressedOn_ = true;
      return retarget(nearest);
    }
  }
  pressedOn_ = false;
  const NavMeshAgent* nav = agent.get();
  const auto way = index.approach(attackTag, ownTag, at, defaultStoppingDistance,
                                  nav ? nav->radius() : kDefaultRadius, now);
  if (!way) return false;
  routing_ = true;
  waypoint_ = way->waypoint;
  routeSince_ = now;
  return retarget(way->target);
}

Handle Unit::findCurrentTarget() { return BattleIndex::of(world()).findTarget(*this); }

bool Unit::canAttack(const Handle& target) const { return referenceCanAttack(*this, target); }

void Unit::walkRandomly() {
  const Animator* anim = animator_.own(animator, gameObject());
  walkRandomly(anim && anim->getBool(kAttacking));
}

void Unit::walkRandomly(bool isAttacking) {
  const WalkArea* walkArea = area.get();
  if (!walkArea) return;
  NavMeshAgent* nav = agent_.own(agent, gameObject());
  if (nav && nav->stoppingDistance() > kWanderStoppingDistance)
    nav->setStoppingDistance(kWanderStoppingDistance);
  if (randomTarget == Vec3(0) ||
      targetDistance(gameObject().transform().position(), randomTarget) < kWanderArrival)
    randomTarget = getRandomPosition(*walkArea);
  if (randomTarget == Vec3(0)) return;
  if (isAttacking) {
    if (Animator* anim = animator_.own(animator, gameObject())) anim->setBool(kAttacking, false);
    switchClip(source_.own(source, gameObject()), runAudio);
  }
  if (nav) {
    nav->setStopped(false);
    nav->setDestination(randomTarget);
  }
}

Vec3 Unit::getRandomPosition(const WalkArea& walkArea) {
  Random& random = world().random();
  const Vec3& c = walkArea.center;
  const Vec3& a = walkArea.area;
  const float x = c.x + random.range(-a.x / 2, a.x / 2);
  const float z = c.z + random.range(-a.z / 2, a.z / 2);
  // The ray starts at the top face and is as long as the box is high, so it cannot hit anything
  // below the box. With centre y 0 and height 10 it runs from 5 down to -5.
  const float y = c.y + a.y / 2;
  auto hit = raycast(world(), Ray{Vec3(x, y, z), Vec3(0, -1, 0)}, a.y);
  return hit ? hit->point : Vec3(0);
}

Routine Unit::die() {
  dead = true;
  const Transform& t = gameObject().transform();
  if (const GameObject* body = ragdoll.get())
    world().instantiate(*body, t.position(), t.rotation());
  BattleEffects::of(world()).spawn(world(), fallEffect, t.position());
  // The object outlives the current frame's work, so pointers to its components taken in
  // fixedUpdate stay usable until the step is over.
  co_await EndOfFrame{};
  world().destroy(gameObject());
}

void Unit::landBlow(const GameObject& target, const Animator* anim) {
  if (!hitEffect || !swings_ || !anim) return;
  const AnimStateInfo state = anim->currentState();
  if (!state.isName("Attack")) {
    blowsLanded = 0;
    return;
  }
  // Blows counted so far in this run of the state: one each time the cycle passes the strike.
  const auto blows = static_cast<int32_t>(std::floor(state.normalizedTime + 1 - kStrikeProgress));
  // Adding 0.2 before rounding down moves the count to the strike: a normalized time of 0.79 gives
  // 0, 0.8 gives 1 and 1.8 gives 2. If the state restarts at 0.1 after three blows, the count
  // drops from 3 to 0 and the next strike registers.
  if (blows <= blowsLanded) {
    blowsLanded = std::min(blowsLanded, blows);  // the state began again
    return;
  }
  // Takes over the whole count, so a step that passes several strikes still leaves one effect.
  blowsLanded = blows;
  // On the target's side that faces the attacker, at the height both bodies share.
  const Vec3 self = gameObject().transform().position();
  const Vec3 victim = target.transform().position();
  Vec3 toward(self.x - victim.x, 0, self.z - victim.z);
  // Two bodies on the same spot give a zero vector, which cannot be normalized, so a fixed
  // direction is used.
  toward = glm::length(toward) > 1e-4f ? glm::normalize(toward) : kForward;
  const NavMeshAgent* own = agent.get();
  const NavMeshAgent* theirs = target.getComponent<NavMeshAgent>();
  // A body without an agent counts as 1.8 high with a radius of 0.4. Between two bodies of 1.8 the
  // blow lands 1.08 above the victim's position.
  const float height = std::min(own ? own->height() : 1.8f, theirs ? theirs->height() : 1.8f);
  const float radius = theirs ? theirs->radius() : 0.4f;
  const Vec3 at = victim + toward * radius + kUp * (kStrikeHeight * height);
  // The burst flies back at the attacker and up.
  const Quat turn(kUp, glm::normalize(toward + kUp));
  BattleEffects::of(world()).spawn(world(), hitEffect, at, turn);
}

// Restarts the source only when its clip changes.
void Unit::switchClip(AudioSource* s, const AudioClipPtr& clip) {
  if (!s || s->clip == clip) return;
  s->clip = clip;
  s->play();
}

void Unit::describe(nlohmann::json& out) const {
  out["lives"] = lives;
  out["damage"] = damage;
  out["attackTag"] = attackTag;
  out["spread"] = spread;
  out["dead"] = dead;
  out["maxAlliesPerEnemy"] = maxAlliesPerEnemy;
  out["wayRound"] = wayRound;
  const GameObject* t = currentTarget.get();
  out["currentTarget"] = t ? nlohmann::json(t->name()) : nlohmann::json();
}

}  // namespace bs
