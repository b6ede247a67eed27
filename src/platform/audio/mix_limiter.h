#pragma once
// The last step of the mix: however many voices add up, the output never clips.
#include <cstddef>
#include <cstdint>

namespace bs {

/// Turns a mix of float samples (1 = full scale) into 16-bit samples no louder than its
/// ceiling. Below the ceiling the mix passes unchanged; a louder peak turns the gain down at
/// once, and the gain comes back up smoothly over about a fifth of a second.
class MixLimiter {
 public:
  /// The largest sample it writes, as a share of full scale.
  static constexpr float kCeiling = 0.94f;

  explicit MixLimiter(int sampleRate);
  /// Limits `count` interleaved samples of `in` into `out`.
  void process(const float* in, int16_t* out, size_t count);
  /// The gain applied to the last sample (1: none).
  float gain() const { return gain_; }

 private:
  float gain_ = 1.0f;
  float release_;  // the share of the way back to 1 the gain goes each sample
};

}  // namespace bs
