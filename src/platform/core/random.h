#pragma once
// Seeded random numbers; one seed for the run gives the same draws on the same build.
#include <cstdint>
#include <random>

namespace bs {

/// Uniform draws from a seeded Mersenne Twister, mapped by hand so that the sequence does not
/// depend on the standard library's distributions.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed) {
    seed_ = seed;
    engine_.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
  }
  uint64_t seed() const { return seed_; }
  /// Uniform float in [min, max] (both ends included).
  float range(float min, float max);
  /// Uniform integer in [min, max) (max excluded); min when max <= min.
  int range(int min, int max);
  /// Uniform float in [0, 1].
  float value() { return range(0.0f, 1.0f); }
  /// Raw 32-bit draw.
  uint32_t next() { return engine_(); }

 private:
  std::mt19937 engine_;
  uint64_t seed_ = 1;
};

}  // namespace bs
