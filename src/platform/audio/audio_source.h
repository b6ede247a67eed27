#pragma once
// Audio sources and the global listener volume.
#include <nlohmann/json_fwd.hpp>

#include "platform/audio/audio_backend.h"
#include "platform/core/component.h"

namespace bs {

/// Plays a clip from its object. With playOnAwake it starts each time it becomes active; it
/// stops when its object becomes inactive or is destroyed. Copies do not inherit playback.
class AudioSource : public Component {
  BS_COMPONENT(AudioSource)

 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  AudioClipPtr clip;
  bool playOnAwake = true;

  /// Plays `clip` from the start (restarts it when already playing); nothing without a clip.
  void play();
  void stop();
  bool isPlaying() const;
  /// Seconds into the clip.
  float time() const;

  bool loop() const { return loop_; }
  void setLoop(bool loop);
  float volume() const { return volume_; }
  /// Volume 0..1 (clamped).
  void setVolume(float volume);
  bool mute() const { return mute_; }
  /// Silences the source without stopping it.
  void setMute(bool mute);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void describe(nlohmann::json& out) const override;

 private:
  AudioBackend& backend() const;
  float effectiveVolume() const { return mute_ ? 0.0f : volume_; }
  VoiceId voice_ = 0;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
};

/// The global listener (a world service, made on first use): the volume of every sound.
class AudioListener {
 public:
  explicit AudioListener(World& world) : world_(&world) {}
  static AudioListener& of(World& world);
  float volume() const { return volume_; }
  /// Volume 0..1 (clamped); applied to the backend at once.
  void setVolume(float volume);

 private:
  World* world_;
  float volume_ = 1.0f;
};

}  // namespace bs
