#pragma once
// Where sound goes: a backend plays voices; the null backend only keeps time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/audio/audio_clip.h"
#include "platform/audio/voice_pool.h"

namespace bs {

/// A sound output. Volumes are 0..1; the master volume scales every voice.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Plays `clip` at `volume`. `audibility` is how loud it is heard at the listener: when more
  /// voices want to play than the mix holds, the most audible ones are kept and a voice that
  /// is not kept is never playing.
  virtual VoiceId play(const AudioClip& clip, float volume, bool loop, float audibility) = 0;
  /// Plays `clip` heard at its own volume.
  VoiceId play(const AudioClip& clip, float volume, bool loop) {
    return play(clip, volume, loop, volume);
  }
  virtual void stop(VoiceId voice) = 0;
  virtual bool isPlaying(VoiceId voice) const = 0;
  /// Seconds played of the voice's current loop.
  virtual float position(VoiceId voice) const = 0;
  virtual void setVolume(VoiceId voice, float volume) = 0;
  virtual void setLoop(VoiceId voice, bool loop) = 0;
  virtual void setMasterVolume(float volume) = 0;
  /// Called once a frame with the real seconds that passed.
  virtual void update(double /*realSeconds*/) {}
  /// Holds every voice where it is (the app went to the background) or lets them go on.
  virtual void setPaused(bool paused) = 0;
};

/// Plays nothing; a voice lasts its clip's length of real time unless it loops.
class NullAudioBackend : public AudioBackend {
 public:
  /// `clock` gives real seconds (the world's real time).
  explicit NullAudioBackend(std::function<double()> clock);
  using AudioBackend::play;
  VoiceId play(const AudioClip& clip, float volume, bool loop, float audibility) override;
  void stop(VoiceId voice) override;
  bool isPlaying(VoiceId voice) const override;
  float position(VoiceId voice) const override;
  void setVolume(VoiceId voice, float volume) override;
  void setLoop(VoiceId voice, bool loop) override;
  void setMasterVolume(float volume) override { master_ = volume; }
  void setPaused(bool paused) override;
  bool paused() const { return pausedAt_.has_value(); }
  float masterVolume() const { return master_; }
  size_t voiceCount() const { return voices_.size(); }
  /// The voices the mix holds now (finished ones included until the next play).
  const VoicePool& pool() const { return pool_; }

 private:
  struct Voice {
    double start;
    float length;
    float volume;
    bool loop;
  };
  /// The clock as the voices hear it: it stands still while paused.
  double now() const { return pausedAt_ ? *pausedAt_ : clock_(); }
  std::function<double()> clock_;
  std::optional<double> pausedAt_;
  std::unordered_map<VoiceId, Voice> voices_;  // the pool's voices
  VoicePool pool_{kMixVoices};
  VoiceId next_ = 1;
  float master_ = 1.0f;
};

/// The world's sound output (a world service, made on first use with the null backend).
class AudioDevice {
 public:
  static AudioDevice& of(World& world);
  explicit AudioDevice(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}
  AudioBackend& backend() { return *backend_; }
  /// Swaps in another backend (sounds playing on the old one are dropped).
  void setBackend(std::unique_ptr<AudioBackend> backend) { backend_ = std::move(backend); }

 private:
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace bs
