/*
 * Scales samples by one running gain that drops at once on a peak and creeps back toward 1.
 */
#include "platform/audio/mix_limiter.h"

#include <algorithm>
#include <cmath>

namespace bs {

MixLimiter::MixLimiter(int sampleRate)
    : release_(1.0f - std::exp(-1.0f / (0.2f * static_cast<float>(std::max(sampleRate, 1))))) {}

void MixLimiter::process(const float* in, int16_t* out, size_t count) {
  constexpr float kFull = 32767.0f;
  for (size_t i = 0; i < count; ++i) {
    const float x = std::isfinite(in[i]) ? in[i] : 0.0f;
    gain_ += (1.0f - gain_) * release_;
    const float level = std::abs(x) * gain_;
    // From a gain of 1, a sample of 1.88 sets it to 0.5 and comes out at 0.94.
    if (level > kCeiling) gain_ = kCeiling / std::abs(x);
    const float y = std::clamp(x * gain_, -kCeiling, kCeiling);
    out[i] = static_cast<int16_t>(std::lround(y * kFull));
  }
}

}  // namespace bs
