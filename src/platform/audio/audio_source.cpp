/*
 * Ties a component to at most one backend voice. play() works out how loud the source is heard and
 * stores the voice id, and the setters pass changes on to that voice while the id is set; 0 means
 * none. Disabling or destroying the source stops it.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/audio/voice_pool.h"
#include "platform/core/world.h"

namespace bs {

// The voice id stays at 0 in the copy, otherwise stopping one source would cut off the other's
// sound.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      playOnAwake(other.playOnAwake),
      spatial(other.spatial),
      volume_(other.volume_),
      loop_(other.loop_),
      mute_(other.mute_) {}

AudioSource::~AudioSource() = default;

AudioBackend& AudioSource::backend() const { return AudioDevice::of(world()).backend(); }

void AudioSource::play() {
  if (!clip) return;
  AudioBackend& b = backend();
  if (voice_) b.stop(voice_);
  // Placed sounds are heard as loud as their distance lets them; the UI's come first.
  float audibility = 1.0f;
  // Reset before effectiveVolume() is used, since that multiplies by it and an earlier placed play
  // may have lowered it.
  heard_ = 1.0f;
  if (spatial) {
    const Vec3 at = gameObject().transform().position();
    heard_ = distanceGain(glm::length(at - AudioListener::of(world()).position()));
    audibility = effectiveVolume();
  } else {
    // Volumes lie in 0..1, so this gives 1..2: a UI sound at 0.2 ranks at 1.2, above a placed one
    // at full volume.
    audibility += effectiveVolume();
  }
  voice_ = b.play(*clip, effectiveVolume(), loop_, audibility);
}

void AudioSource::stop() {
  if (!voice_) return;
  backend().stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ && backend().isPlaying(voice_); }

float AudioSource::time() const { return voice_ ? backend().position(voice_) : 0.0f; }

void AudioSource::setLoop(bool loop) {
  loop_ = loop;
  if (voice_) backend().setLoop(voice_, loop);
}

void AudioSource::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_) backend().setVolume(voice_, effectiveVolume());
}

void AudioSource::setMute(bool mute) {
  mute_ = mute;
  if (voice_) backend().setVolume(voice_, effectiveVolume());
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

void AudioSource::describe(nlohmann::json& out) const {
  out["clip"] = clip ? nlohmann::json(clip->name) : nlohmann::json();
  out["audioPlaying"] = isPlaying();
  out["audioLoop"] = loop_;
  out["audioVolume"] = volume_;
}

AudioListener& AudioListener::of(World& world) {
  return world.serviceOrCreate<AudioListener>(world);
}

void AudioListener::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  AudioDevice::of(*world_).backend().setMasterVolume(volume_);
}

}  // namespace bs
