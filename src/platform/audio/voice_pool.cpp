#include "platform/audio/voice_pool.h"

#include <algorithm>

namespace bs {

namespace {

// Within kNear metres a sound is heard at its own volume; beyond, it falls as
// 1 / (1 + d / kRolloff) of the metres d farther: half at kRolloff, a third at twice that.
constexpr float kNear = 10.0f;
constexpr float kRolloff = 25.0f;

}  // namespace

float distanceGain(float distance) {
  return 1.0f / (1.0f + std::max(0.0f, distance - kNear) / kRolloff);
}

VoicePool::Admission VoicePool::admit(VoiceId voice, float audibility) {
  if (bound_ == 0) return {};
  if (held_.size() < bound_) {
    held_.push_back({voice, audibility});
    return {true, 0};
  }
  auto least = std::min_element(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
    return a.audibility < b.audibility;
  });
  // A tie keeps the voice already playing: cutting one off for an equal one is only noise.
  if (audibility <= least->audibility) return {};
  const VoiceId evicted = least->voice;
  *least = {voice, audibility};
  return {true, evicted};
}

void VoicePool::release(VoiceId voice) {
  std::erase_if(held_, [voice](const Held& h) { return h.voice == voice; });
}

bool VoicePool::holds(VoiceId voice) const {
  return std::any_of(held_.begin(), held_.end(),
                     [voice](const Held& h) { return h.voice == voice; });
}

void VoicePool::setAudibility(VoiceId voice, float audibility) {
  for (Held& h : held_)
    if (h.voice == voice) h.audibility = audibility;
}

}  // namespace bs
