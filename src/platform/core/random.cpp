/*
 * Maps raw 32-bit engine draws onto float and integer ranges.
 */
#include "platform/core/random.h"

namespace bs {

float Random::range(float min, float max) {
  const double u = static_cast<double>(engine_()) / 4294967295.0;  // [0, 1]
  return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Widening to 64 bits keeps max - min from overflowing. For a span of 10, 2^32 % 10 is 6, so the
  // top six raw values are redrawn.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps the draw unbiased.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  do {
    r = engine_();
  } while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

}  // namespace bs
