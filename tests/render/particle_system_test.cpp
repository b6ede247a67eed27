/*
 * Checks how a particle system emits, ages and ends its particles over simulated frames. A helper
 * builds each effect with a rate of 20 per second and a lifetime of half a second, and the tests
 * then advance the world by fixed steps and compare live counts. Emitting and playing are separate
 * states: a system that has stopped emitting still plays until its last particle dies.
 */
#include "platform/render/particle_system.h"

#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace bs {
namespace {

class ParticleTest : public test::WorldFixture {
 protected:
  // The object stays inactive while the fields are set, so activation already sees the final
  // playOnAwake and not its default.
  ParticleSystem& effect(bool loop, float duration = 1.0f, bool playOnAwake = false) {
    GameObject& o = world.createObject("Dust");
    o.setActive(false);
    auto& p = o.addComponent<ParticleSystem>();
    p.loop = loop;
    p.duration = duration;
    p.emissionRate = 20;
    p.startLifetime = 0.5f;
    p.playOnAwake = playOnAwake;
    o.setActive(true);
    return p;
  }
  static constexpr double kStep = 1.0 / 64;  // exact in binary: counts come out whole
};

TEST_F(ParticleTest, PlayEmitsAtTheRateAndStopLetsParticlesAgeOut) {
  ParticleSystem& p = effect(true);
  EXPECT_FALSE(p.isPlaying());
  p.play();
  frames(16, kStep);  // 0.25 s at 20 per second
  EXPECT_TRUE(p.isPlaying());
  EXPECT_EQ(p.particleCount(), 5u);
  frames(48, kStep);  // 1 s in: lifetime 0.5 keeps about 10 alive
  EXPECT_NEAR(static_cast<double>(p.particleCount()), 10.0, 1.0);

  p.stop();
  EXPECT_FALSE(p.isEmitting());
  EXPECT_TRUE(p.isPlaying()) << "live particles keep it playing";
  // 40 frames are 0.625 s, longer than the 0.5 s lifetime, so even the youngest particle has died.
  frames(40, kStep);
  EXPECT_EQ(p.particleCount(), 0u);
  EXPECT_FALSE(p.isPlaying());
}

TEST_F(ParticleTest, StopWithClearEndsAtOnce) {
  ParticleSystem& p = effect(true);
  p.play();
  frames(10, kStep);
  p.stop(true);
  EXPECT_EQ(p.particleCount(), 0u);
  EXPECT_FALSE(p.isPlaying());
}

TEST_F(ParticleTest, OneShotEmitsForItsDurationOnly) {
  ParticleSystem& p = effect(false, 0.5f);
  p.play();
  frames(32, kStep);  // 0.5 s: the whole cycle
  EXPECT_FALSE(p.isEmitting());
  EXPECT_EQ(p.time(), 0.5f);
  const size_t alive = p.particleCount();
  // Another 0.125 s ends the life of the oldest particles. With nothing emitted to replace them,
  // the count has to fall.
  frames(8, kStep);
  EXPECT_LT(p.particleCount(), alive) << "no new particles after the cycle";
  frames(40, kStep);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.particleCount(), 0u);
}

TEST_F(ParticleTest, DeactivationStopsAndActivationReplaysWithPlayOnAwake) {
  ParticleSystem& p = effect(true, 1.0f, true);
  EXPECT_TRUE(p.isPlaying());
  frames(10, kStep);
  p.gameObject().setActive(false);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.particleCount(), 0u);
  p.gameObject().setActive(true);
  EXPECT_TRUE(p.isPlaying());
  frames(16, kStep);
  // Exactly the 0.25 s * 20 = 5 of a fresh start, so nothing is carried over from the first run.
  EXPECT_EQ(p.particleCount(), 5u);
}

TEST_F(ParticleTest, StandsStillAtTimeScaleZeroUnlessUnscaled) {
  ParticleSystem& scaled = effect(true);
  ParticleSystem& unscaled = effect(true);
  unscaled.useUnscaledTime = true;
  scaled.play();
  unscaled.play();
  // Set after both systems have started, so a zero count means that time stood still for the
  // scaled one, not that it never played.
  world.setTimeScale(0);
  frames(16, kStep);
  EXPECT_EQ(scaled.particleCount(), 0u);
  EXPECT_EQ(unscaled.particleCount(), 5u);
}

}  // namespace
}  // namespace bs
