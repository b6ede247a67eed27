#include "platform/audio/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/audio/mix_limiter.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

namespace {

constexpr int kRate = 22050;
constexpr float kTwoPi = 6.2831853f;

// A small deterministic noise source (the same clip name, the same sound).
struct Noise {
  uint32_t state;
  float next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^23 give 0 to just under 2, shifted to -1..1; a state of
    // 0x80000000 yields 0.
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

// FNV-1a over the bytes; the cast keeps the result the same whether char is signed or not.
uint32_t hashName(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

bool has(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

}  // namespace

std::vector<int16_t> synthesizeClip(std::string_view name, float seconds, int rate) {
  const float length = std::clamp(seconds, 0.05f, 10.0f);
  const size_t n = static_cast<size_t>(length * static_cast<float>(rate));
  std::vector<float> out(n, 0.0f);
  Noise noise{hashName(name) | 1u};
  const float dt = 1.0f / static_cast<float>(rate);
  float low = 0;
  // Adds a decaying noise burst (a step, a knock) at `at` seconds.
  auto burst = [&](float at, float decay, float gain, float smooth) {
    low = 0;
    for (size_t i = static_cast<size_t>(at * static_cast<float>(rate)); i < n; ++i) {
      const float t = static_cast<float>(i) * dt - at;
      const float env = std::exp(-t / decay);
      // The envelope drops below 0.001 after about 6.9 decays: a footstep with decay 0.035 ends
      // after 0.24 s, before the next one at 0.27 s.
      if (env < 0.001f) break;
      low += (noise.next() - low) * smooth;
      out[i] += low * env * gain;
    }
  };
  // Adds a tone gliding from f0 to f1 Hz with an attack-decay envelope.
  auto tone = [&](float at, float dur, float f0, float f1, float gain) {
    float phase = 0;
    for (size_t i = static_cast<size_t>(at * static_cast<float>(rate)); i < n; ++i) {
      const float t = static_cast<float>(i) * dt - at;
      if (t > dur) break;
      const float k = t / dur;
      // Summing the phase keeps the wave continuous while the frequency glides; the envelope below
      // opens over 5 ms to avoid a click.
      phase += kTwoPi * (f0 + (f1 - f0) * k) * dt;
      const float env = std::min(1.0f, t * 200.0f) * (1.0f - k) * (1.0f - k);
      out[i] += std::sin(phase) * env * gain;
    }
  };
  // The first match wins, so the order matters: "attack bow" gets the swing here and not the
  // arrow's whistle.
  if (has(name, "attack")) {
    const bool blunt = has(name, "club") || has(name, "hammer") || has(name, "fist");
    // A whoosh of filtered noise, then the knock of the blow.
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) * dt;
      // Half a sine peaks at 22.5% of the clip and is back near zero at 45%, where the knock
      // starts.
      const float env = std::sin(std::min(1.0f, t / (0.45f * length)) * 3.14159f);
      low += (noise.next() - low) * 0.08f;
      out[i] += low * env * 0.5f;
    }
    burst(0.45f * length, blunt ? 0.09f : 0.04f, blunt ? 1.2f : 0.7f, blunt ? 0.15f : 0.6f);
    if (!blunt) tone(0.45f * length, 0.25f, 2400.0f, 2100.0f, 0.12f);
  } else if (has(name, "foot") || has(name, "run") || has(name, "step")) {
    for (float at = 0.02f; at < length; at += 0.27f) burst(at, 0.035f, 0.6f, 0.12f);
  } else if (has(name, "arrow") || has(name, "bow") || has(name, "shoot")) {
    tone(0.0f, std::min(length, 0.35f), 1500.0f, 700.0f, 0.25f);
    burst(0.0f, 0.05f, 0.35f, 0.5f);
  } else if (has(name, "hit") || has(name, "impact")) {
    burst(0.0f, 0.07f, 1.0f, 0.2f);
    tone(0.0f, 0.12f, 180.0f, 90.0f, 0.5f);
  } else if (has(name, "click")) {
    tone(0.0f, 0.04f, 1800.0f, 1200.0f, 0.5f);
    burst(0.0f, 0.006f, 0.4f, 0.7f);
  } else {
    tone(0.0f, length, 660.0f, 440.0f, 0.3f);
  }
  std::vector<int16_t> pcm(n);
  // Overlapping layers can sum past 1, so clamp before scaling; a peak of 26000 fits int16_t.
  for (size_t i = 0; i < n; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 26000.0f));
  return pcm;
}

namespace {

// Mixes its voices itself, in SDL_mixer's music hook: a bounded set of them (the most audible),
// summed in floating point and limited, so that however many play the output never clips.
class MixerBackend : public AudioBackend {
 public:
  // The device plays `rate` Hz with `channels` channels of 16-bit samples.
  MixerBackend(int rate, int channels)
      : rate_(rate), channels_(static_cast<size_t>(std::max(channels, 1))), limiter_(rate) {
    Mix_HookMusic(&MixerBackend::fill, this);
  }
  ~MixerBackend() override {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  using AudioBackend::play;
  VoiceId play(const AudioClip& clip, float volume, bool loop, float audibility) override {
    const std::vector<float>* samples = samplesFor(clip);
    const VoiceId id = next_++;
    const std::lock_guard lock(mutex_);
    releaseEnded();
    const VoicePool::Admission a = pool_.admit(id, audibility);
    if (!a.admitted) return id;  // the mix is full of louder voices: this one goes unheard
    if (a.evicted) std::erase_if(voices_, [&](const Voice& v) { return v.id == a.evicted; });
    voices_.push_back({id, samples, 0, volume, loop, false});
    return id;
  }
  void stop(VoiceId voice) override {
    const std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
    pool_.release(voice);
  }
  bool isPlaying(VoiceId voice) const override {
    const std::lock_guard lock(mutex_);
    const Voice* v = find(voice);
    return v && !v->ended;
  }
  float position(VoiceId voice) const override {
    const std::lock_guard lock(mutex_);
    const Voice* v = find(voice);
    return v && !v->ended ? static_cast<float>(v->at) / static_cast<float>(rate_) : 0.0f;
  }
  void setVolume(VoiceId voice, float volume) override {
    const std::lock_guard lock(mutex_);
    if (Voice* v = find(voice)) v->volume = volume;
  }
  void setLoop(VoiceId voice, bool loop) override {
    // Ending a loop lets the current pass play out.
    const std::lock_guard lock(mutex_);
    if (Voice* v = find(voice)) v->loop = loop;
  }
  void setMasterVolume(float volume) override {
    const std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
  }
  void setPaused(bool paused) override {
    const std::lock_guard lock(mutex_);
    paused_ = paused;
  }

 private:
  struct Voice {
    VoiceId id;
    const std::vector<float>* samples;  // mono, kept by the clip cache
    size_t at;                          // the next sample
    float volume;
    bool loop;
    bool ended;
  };

  // SDL's audio thread asks for `bytes` of 16-bit samples.
  static void fill(void* self, Uint8* stream, int bytes) {
    static_cast<MixerBackend*>(self)->mix(reinterpret_cast<int16_t*>(stream),
                                          static_cast<size_t>(bytes) / sizeof(int16_t));
  }
  void mix(int16_t* out, size_t count) {
    mixBuffer_.assign(count, 0.0f);
    {
      const std::lock_guard lock(mutex_);
      if (!paused_) {
        const size_t frames = count / channels_;
        for (Voice& v : voices_) {
          if (v.ended || v.samples->empty()) continue;
          const std::vector<float>& s = *v.samples;
          const float gain = v.volume * master_;
          for (size_t f = 0; f < frames; ++f) {
            if (v.at >= s.size()) {
              if (!v.loop) {
                v.ended = true;
                break;
              }
              v.at = 0;
            }
            const float x = s[v.at++] * gain;
            for (size_t c = 0; c < channels_; ++c) mixBuffer_[channels_ * f + c] += x;
          }
        }
      }
    }
    limiter_.process(mixBuffer_.data(), out, count);
  }
  // With the lock held: voices that played out leave the pool.
  void releaseEnded() {
    for (const Voice& v : voices_)
      if (v.ended) pool_.release(v.id);
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
  }
  const Voice* find(VoiceId id) const {
    for (const Voice& v : voices_)
      if (v.id == id) return &v;
    return nullptr;
  }
  Voice* find(VoiceId id) {
    for (Voice& v : voices_)
      if (v.id == id) return &v;
    return nullptr;
  }
  // The clip's samples as floats (1 = full scale), made on first use; only the game thread
  // adds to the cache, and entries never move (node-based map).
  const std::vector<float>* samplesFor(const AudioClip& clip) {
    auto it = samples_.find(clip.name);
    if (it != samples_.end()) return &it->second;
    const auto pcm = synthesizeClip(clip.name, clip.length, rate_);
    std::vector<float> f(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) f[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return &samples_.emplace(clip.name, std::move(f)).first->second;
  }

  int rate_;
  size_t channels_;
  mutable std::mutex mutex_;  // between the game thread and SDL's audio thread
  std::vector<Voice> voices_;
  VoicePool pool_{kMixVoices};
  float master_ = 1.0f;
  bool paused_ = false;
  std::unordered_map<std::string, std::vector<float>> samples_;
  std::vector<float> mixBuffer_;  // the audio thread's own
  MixLimiter limiter_;
  VoiceId next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMixerBackend(World& world) {
  World* w = &world;
  auto silent = [w](const std::string& why) -> std::unique_ptr<AudioBackend> {
    engineLog().info("No sound: " + why + "; the game runs silent");
    return std::make_unique<NullAudioBackend>([w] { return w->time().realtimeSinceStartup; });
  };
  // Without a sound card or a sound server, opening would only fill the terminal with the
  // sound library's complaints.
  std::error_code ec;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool server =
      std::getenv("PULSE_SERVER") || std::getenv("SDL_AUDIODRIVER") ||
      (runtime && (std::filesystem::exists(std::string(runtime) + "/pulse/native", ec) ||
                   std::filesystem::exists(std::string(runtime) + "/pipewire-0", ec)));
  if (!server && !std::filesystem::exists("/dev/snd", ec)) return silent("no sound device");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silent(why);
  }
  int rate = kRate, channels = 2;
  Uint16 format = AUDIO_S16SYS;
  Mix_QuerySpec(&rate, &format, &channels);
  return std::make_unique<MixerBackend>(rate, channels);
}

}  // namespace bs
