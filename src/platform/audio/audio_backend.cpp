/*
 * Keeps time for voices without making sound: a voice is a start time on the clock, and whether it
 * plays and how far it has got are worked out from the clock when asked. The voice table and the
 * pool must agree on their ids, so play and stop change both. Pausing freezes the time that voices
 * see, and resuming shifts their starts.
 */
#include "platform/audio/audio_backend.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace bs {

NullAudioBackend::NullAudioBackend(std::function<double()> clock) : clock_(std::move(clock)) {}

VoiceId NullAudioBackend::play(const AudioClip& clip, float volume, bool loop, float audibility) {
  const VoiceId id = next_++;
  // Voices that ended make room first (the table holds no more than the pool).
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (isPlaying(it->first)) {
      ++it;
      continue;
    }
    pool_.release(it->first);
    it = voices_.erase(it);
  }
  const VoicePool::Admission a = pool_.admit(id, audibility);
  // The caller still gets an id; with no entry in the table it reads as not playing.
  if (!a.admitted) return id;
  if (a.evicted) voices_.erase(a.evicted);
  voices_[id] = Voice{now(), clip.length, volume, loop};
  return id;
}

void NullAudioBackend::setPaused(bool paused) {
  if (paused == pausedAt_.has_value()) return;
  if (paused) {
    pausedAt_ = clock_();
    return;
  }
  // Every voice takes up where it was held.
  const double held = clock_() - *pausedAt_;
  // Started at 10, paused at 12, resumed at 20: the start moves by 8 to 18, so 2 seconds stay
  // played.
  for (auto& [id, v] : voices_) v.start += held;
  pausedAt_.reset();
}

void NullAudioBackend::stop(VoiceId voice) {
  voices_.erase(voice);
  pool_.release(voice);
}

bool NullAudioBackend::isPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return false;
  const Voice& v = it->second;
  return v.loop || now() - v.start < v.length;
}

float NullAudioBackend::position(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !isPlaying(voice)) return 0;
  const Voice& v = it->second;
  const double played = now() - v.start;
  // A looping clip of no length counts as playing, and fmod by zero would give NaN.
  if (v.length <= 0) return 0;
  return static_cast<float>(v.loop ? std::fmod(played, static_cast<double>(v.length)) : played);
}

void NullAudioBackend::setVolume(VoiceId voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void NullAudioBackend::setLoop(VoiceId voice, bool loop) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  // Ending a loop lets the current pass play out rather than cutting it off.
  if (v.loop && !loop && v.length > 0) {
    const double played = now() - v.start;
    // With length 3 and 7 seconds played, the start moves by the 2 full passes, 6 seconds, leaving
    // 1 played and 2 to go.
    v.start += std::floor(played / v.length) * v.length;
  }
  v.loop = loop;
}

AudioDevice& AudioDevice::of(World& world) {
  if (auto* device = world.service<AudioDevice>()) return *device;
  World* w = &world;
  return world.serviceOrCreate<AudioDevice>(
      std::make_unique<NullAudioBackend>([w] { return w->time().realtimeSinceStartup; }));
}

}  // namespace bs
