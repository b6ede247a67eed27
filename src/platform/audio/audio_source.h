#pragma once
// Audio sources and the global listener volume.
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "platform/audio/audio_backend.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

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
  /// Heard from its object's place: quieter the farther it is from the listener, and among the
  /// first left out when the mix is full. Otherwise (the UI's sounds) heard at its own volume,
  /// before any placed sound.
  bool spatial = false;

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
  float effectiveVolume() const { return (mute_ ? 0.0f : volume_) * heard_; }
  VoiceId voice_ = 0;
  float heard_ = 1.0f;  // the share of the volume that reaches the listener
  float volume_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
};

/// The global listener (a world service, made on first use): the volume of every sound, and
/// where placed sounds are heard from.
class AudioListener {
 public:
  /// The object with this tag hears (the audio step follows it each frame): the main camera.
  static constexpr std::string_view kHearingTag = "MainCamera";

  explicit AudioListener(World& world) : world_(&world) {}
  static AudioListener& of(World& world);
  const Vec3& position() const { return position_; }
  void setPosition(const Vec3& position) { position_ = position; }
  float volume() const { return volume_; }
  /// Volume 0..1 (clamped); applied to the backend at once.
  void setVolume(float volume);

 private:
  World* world_;
  float volume_ = 1.0f;
  Vec3 position_{0};
};

}  // namespace bs
