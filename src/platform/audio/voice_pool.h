#pragma once
// Which sounds are heard when more want to play than the mix holds: the most audible ones.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bs {

/// Names one playing sound; 0 is none.
using VoiceId = uint64_t;

/// How many voices a mix plays at once.
constexpr size_t kMixVoices = 24;

/// How loud a sound `distance` metres from the listener is heard, as a share of its own volume:
/// full within a few metres, then falling off smoothly (never quite to silence).
float distanceGain(float distance);

/// The voices a mix plays at once: at most `bound`, each with its audibility (its volume as
/// heard at the listener). A newcomer takes the place of the least audible voice when it is
/// heard better; otherwise it is not played.
class VoicePool {
 public:
  explicit VoicePool(size_t bound) : bound_(bound) {}

  /// What admit decided: whether the voice plays, and which voice it put out (0: none).
  struct Admission {
    bool admitted = false;
    VoiceId evicted = 0;
  };
  /// Admits `voice` heard at `audibility`, evicting the least audible one when the pool is full
  /// and that one is heard less.
  Admission admit(VoiceId voice, float audibility);
  /// The voice ended or was stopped: its place is free.
  void release(VoiceId voice);
  bool holds(VoiceId voice) const;
  void setAudibility(VoiceId voice, float audibility);
  size_t size() const { return held_.size(); }
  size_t bound() const { return bound_; }

 private:
  struct Held {
    VoiceId voice;
    float audibility;
  };
  size_t bound_;
  std::vector<Held> held_;
};

}  // namespace bs
