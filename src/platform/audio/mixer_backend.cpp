#include "platform/audio/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

namespace {

constexpr int kRate = 22050;
constexpr int kChannels = 32;
constexpr float kTwoPi = 6.2831853f;

// A small deterministic noise source (the same clip name, the same sound).
struct Noise {
  uint32_t state;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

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
      phase += kTwoPi * (f0 + (f1 - f0) * k) * dt;
      const float env = std::min(1.0f, t * 200.0f) * (1.0f - k) * (1.0f - k);
      out[i] += std::sin(phase) * env * gain;
    }
  };
  if (has(name, "attack")) {
    const bool blunt = has(name, "club") || has(name, "hammer") || has(name, "fist");
    // A whoosh of filtered noise, then the knock of the blow.
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) * dt;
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
  for (size_t i = 0; i < n; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 26000.0f));
  return pcm;
}

namespace {

class MixerBackend : public AudioBackend {
 public:
  ~MixerBackend() override {
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  VoiceId play(const AudioClip& clip, float volume, bool loop) override {
    Mix_Chunk* chunk = chunkFor(clip);
    const VoiceId id = next_++;
    if (!chunk) return id;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return id;  // every channel busy: this one goes unheard
    Mix_Volume(channel, toMix(volume));
    owner_[channel] = {id, SDL_GetTicks(), clip.length};
    return id;
  }
  void stop(VoiceId voice) override {
    if (int c = channelOf(voice); c >= 0) {
      Mix_HaltChannel(c);
      owner_.erase(c);
    }
  }
  bool isPlaying(VoiceId voice) const override { return channelOf(voice) >= 0; }
  float position(VoiceId voice) const override {
    const int c = channelOf(voice);
    if (c < 0) return 0;
    const Owner& o = owner_.at(c);
    const float played = static_cast<float>(SDL_GetTicks() - o.start) / 1000.0f;
    return o.length > 0 ? std::fmod(played, o.length) : 0.0f;
  }
  void setVolume(VoiceId voice, float volume) override {
    if (int c = channelOf(voice); c >= 0) Mix_Volume(c, toMix(volume));
  }
  void setLoop(VoiceId voice, bool loop) override {
    // SDL_mixer cannot change a playing channel's loops; ending a loop lets this pass finish.
    if (int c = channelOf(voice); c >= 0 && !loop)
      Mix_ExpireChannel(c, static_cast<int>((owner_.at(c).length - position(voice)) * 1000.0f));
  }
  void setMasterVolume(float volume) override { Mix_MasterVolume(toMix(volume)); }
  void setPaused(bool paused) override {
    if (paused == (pausedAt_ != 0)) return;
    if (paused) {
      pausedAt_ = std::max<Uint32>(SDL_GetTicks(), 1);
      Mix_Pause(-1);
      return;
    }
    const Uint32 held = SDL_GetTicks() - pausedAt_;
    for (auto& [channel, o] : owner_) o.start += held;
    pausedAt_ = 0;
    Mix_Resume(-1);
  }

 private:
  Uint32 pausedAt_ = 0;  // SDL ticks when the voices were held, 0 while they play
  struct Owner {
    VoiceId voice;
    Uint32 start;
    float length;
  };
  struct Chunk {
    std::vector<int16_t> samples;
    Mix_Chunk* chunk = nullptr;
  };
  static int toMix(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }
  int channelOf(VoiceId voice) const {
    for (const auto& [channel, o] : owner_)
      if (o.voice == voice) return Mix_Playing(channel) ? channel : -1;
    return -1;
  }
  Mix_Chunk* chunkFor(const AudioClip& clip) {
    auto it = chunks_.find(clip.name);
    if (it != chunks_.end()) return it->second.chunk;
    Chunk c;
    // Mono samples doubled to the device's two channels.
    const auto mono = synthesizeClip(clip.name, clip.length, kRate);
    c.samples.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) c.samples[2 * i] = c.samples[2 * i + 1] = mono[i];
    c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                                static_cast<Uint32>(c.samples.size() * sizeof(int16_t)));
    return chunks_.emplace(clip.name, std::move(c)).first->second.chunk;
  }
  std::unordered_map<std::string, Chunk> chunks_;
  std::unordered_map<int, Owner> owner_;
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
  Mix_AllocateChannels(kChannels);
  return std::make_unique<MixerBackend>();
}

}  // namespace bs
