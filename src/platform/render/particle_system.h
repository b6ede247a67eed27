#pragma once
// Particle effects: emission and ageing simulated headless; the GL renderer draws the particles.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

namespace bs {

/// One live particle, in world space.
struct Particle {
  Vec3 position{0};
  Vec3 velocity{0};
  float age = 0;
  float lifetime = 1;
};

/// Emits particles from its object while playing. It plays on activation when playOnAwake is
/// set, and stops and clears when its object becomes inactive.
class ParticleSystem : public Behaviour {
  BS_COMPONENT(ParticleSystem)

 public:
  /// Seconds of one emission cycle.
  float duration = 5.0f;
  /// Starts a new cycle after each one; otherwise emission ends after `duration`.
  bool loop = true;
  bool playOnAwake = true;
  /// Colour of new particles, red, green, blue, alpha in 0..1.
  Vec4 startColor{1.0f};
  /// Particles per second.
  float emissionRate = 10.0f;
  /// Seconds each particle lives.
  float startLifetime = 1.0f;
  float startSpeed = 1.0f;
  float startSize = 0.2f;
  /// Random spread of the start direction around the object's up axis, degrees (0..180).
  float spreadAngle = 25.0f;
  size_t maxParticles = 1000;
  /// Steps with real time (menus that run while the time scale is 0).
  bool useUnscaledTime = false;

  /// Starts (or restarts) emitting from the beginning of a cycle.
  void play();
  /// Stops emitting; the live particles age out unless `clear` is set.
  void stop(bool clear = false);
  /// Playing until stopped (or, without loop, until the last particle of the cycle died).
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  /// Seconds into the current cycle.
  float time() const { return time_; }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Advances by `dt` seconds (the engine calls this every frame).
  void simulate(float dt);

  void onEnable() override;
  void onDisable() override;
  void update() override;
  void describe(nlohmann::json& out) const override;

 private:
  void emit();
  std::vector<Particle> particles_;
  Random random_;
  float time_ = 0;
  float emitDebt_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace bs
