/*
 * Simulates particles on the CPU: update picks the scaled or real time step and passes it to
 * simulate, which ages and moves live particles, drops the expired and then emits new ones.
 * emitting_ covers the cycle, while playing_ also covers the time the last particles need to die.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace bs {

void ParticleSystem::play() {
  if (emitting_) return;
  time_ = 0;
  emitDebt_ = 0;
  playing_ = true;
  emitting_ = true;
}

void ParticleSystem::stop(bool clear) {
  emitting_ = false;
  // Drops the owed fraction, so it cannot leak into a later cycle.
  emitDebt_ = 0;
  if (clear) particles_.clear();
  playing_ = !particles_.empty();
}

void ParticleSystem::onEnable() {
  random_.reseed(serial());
  if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
  stop(true);
  time_ = 0;
}

void ParticleSystem::update() {
  const Time& t = world().time();
  simulate(static_cast<float>(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime));
}

void ParticleSystem::emit() {
  // At the cap the particle is skipped, yet simulate still pays off its debt, so no burst follows
  // when room appears.
  if (particles_.size() >= maxParticles) return;
  const Transform& tr = gameObject().transform();
  const float spread = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
  const float tilt = random_.range(0.0f, spread);
  const float turn = random_.range(0.0f, 6.2831853f);
  const Vec3 local(std::sin(tilt) * std::cos(turn), std::cos(tilt),
                   std::sin(tilt) * std::sin(turn));
  // Position and velocity are in world space, so moving the object later does not drag live
  // particles along.
  particles_.push_back(
      {tr.position(), tr.transformDirection(local) * startSpeed, 0, startLifetime});
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0 || !playing_) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (emitting_) {
    // Emit only for the part of the step that lies inside the cycle.
    float emitTime = dt;
    time_ += dt;
    if (time_ >= duration) {
      if (loop && duration > 0) {
        time_ = std::fmod(time_, duration);
      } else {
        // With duration 5, time 4.75 and a step of 0.5, time reaches 5.25 and only 0.25 s counts;
        // at 10 per second that adds 2.5 to the debt.
        emitTime = std::max(0.0f, dt - (time_ - duration));
        time_ = duration;
        emitting_ = false;
      }
    }
    // Carries fractions between steps: 10 per second at 60 frames a second yields a particle about
    // every sixth frame.
    emitDebt_ += std::max(0.0f, emissionRate) * emitTime;
    while (emitDebt_ >= 1.0f) {
      emit();
      emitDebt_ -= 1.0f;
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::describe(nlohmann::json& out) const {
  out["particlesPlaying"] = playing_;
  out["particlesEmitting"] = emitting_;
  out["particles"] = particles_.size();
}

}  // namespace bs
