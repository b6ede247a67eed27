#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/mix_limiter.h"
#include "platform/audio/voice_pool.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

// Voices offered one after another to a pool of three: whether each plays, and which voice it
// puts out.
TEST(VoicePool, KeepsTheMostAudibleVoicesWithinItsBound) {
  const struct {
    float audibility;
    bool admitted;
    VoiceId evicted;
  } steps[] = {
      {0.5f, true, 0},   // 1: room
      {0.2f, true, 0},   // 2: room
      {0.8f, true, 0},   // 3: room, now full
      {0.1f, false, 0},  // 4: quieter than all: unheard
      {0.2f, false, 0},  // 5: as loud as the quietest: the playing one stays
      {0.6f, true, 2},   // 6: louder than voice 2
      {0.9f, true, 1},   // 7: louder than voice 1 (0.5), now the quietest
  };
  VoicePool pool(3);
  VoiceId id = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE("voice " + std::to_string(id + 1));
    const VoicePool::Admission a = pool.admit(++id, s.audibility);
    EXPECT_EQ(a.admitted, s.admitted);
    EXPECT_EQ(a.evicted, s.evicted);
    EXPECT_LE(pool.size(), 3u);
  }
  for (VoiceId held : {3, 6, 7}) EXPECT_TRUE(pool.holds(held)) << held;
  pool.release(6);
  EXPECT_TRUE(pool.admit(8, 0.01f).admitted) << "a released place is free again";
  EXPECT_FALSE(VoicePool(0).admit(1, 1).admitted);
}

TEST(DistanceGain, FullNearbyThenFallingSmoothly) {
  EXPECT_FLOAT_EQ(distanceGain(0), 1);
  EXPECT_FLOAT_EQ(distanceGain(9), 1);
  float last = 1;
  for (float d = 20; d < 500; d += 10) {
    EXPECT_LT(distanceGain(d), last) << d;
    EXPECT_GT(distanceGain(d), 0) << d;
    last = distanceGain(d);
  }
  EXPECT_LT(distanceGain(100), 0.25f);
}

class VoiceChoiceTest : public test::WorldFixture {
 protected:
  VoiceChoiceTest() {
    world.addSystem<AudioSystem>();
    GameObject& cam = world.createObject("Main Camera");
    cam.setTag(std::string(AudioListener::kHearingTag));
    cam.transform().setPosition(Vec3(100, 5, 0));
    world.frame(1.0 / 60);  // the listener moves to the camera
  }
  AudioSource& source(const std::string& name, Vec3 at, float volume, bool spatial = true) {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(at);
    auto& s = o.addComponent<AudioSource>();
    s.playOnAwake = false;
    s.spatial = spatial;
    s.clip = clip;
    s.setVolume(volume);
    return s;
  }
  AudioClipPtr clip = AudioClips::of(world).add("attack sword", 1.0f);
};

// A battle's worth of blows at once, far ones first: the mix holds its bound, and the voices
// heard are the nearest ones (equal volumes) and the loud ones that reach as far.
TEST_F(VoiceChoiceTest, AFullMixKeepsTheNearestAndLoudestToTheCamera) {
  std::vector<AudioSource*> blows;
  for (int i = 0; i < 200; ++i) {
    // Farthest first, so that every near one has to put out a far one.
    const float distance = 2.0f + static_cast<float>(199 - i);
    blows.push_back(&source("blow " + std::to_string(i), Vec3(100 + distance, 5, 0), 0.3f));
  }
  AudioSource& horn = source("horn", Vec3(100, 5, 60), 1.0f);  // far but loud
  AudioSource& click = source("click", Vec3(0), 0.2f, false);  // the UI: always heard
  for (AudioSource* s : blows) s->play();
  horn.play();
  click.play();
  size_t playing = 0;
  for (AudioSource* s : blows) playing += s->isPlaying();
  EXPECT_TRUE(horn.isPlaying()) << "heard at " << distanceGain(60) << " beats a blow at 30 m";
  EXPECT_TRUE(click.isPlaying());
  EXPECT_EQ(playing + 2, kMixVoices);
  // Exactly the nearest blows play.
  for (size_t i = 0; i < blows.size(); ++i)
    EXPECT_EQ(blows[i]->isPlaying(), i >= blows.size() - playing) << blows[i]->gameObject().name();
  // Once they end, new ones are heard again.
  seconds(1.1);
  blows.front()->play();
  EXPECT_TRUE(blows.front()->isPlaying());
}

std::vector<int16_t> limit(const std::vector<float>& in) {
  MixLimiter limiter(22050);
  std::vector<int16_t> out(in.size());
  limiter.process(in.data(), out.data(), in.size());
  return out;
}

TEST(MixLimiter, PassesAQuietMixAndNeverClipsALoudOne) {
  constexpr int kRate = 22050;
  constexpr int16_t kTop = static_cast<int16_t>(MixLimiter::kCeiling * 32767.0f + 0.5f);
  std::vector<float> quiet(kRate), loud(kRate);
  for (int i = 0; i < kRate; ++i) {
    quiet[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    // Forty voices' worth of knocks summed: eight times full scale at its peaks.
    loud[i] = 8.0f * std::sin(0.3f * static_cast<float>(i)) * (i % 2000 < 300 ? 1.0f : 0.05f);
  }
  const auto q = limit(quiet);
  for (int i = 0; i < kRate; ++i)
    ASSERT_NEAR(q[i], quiet[i] * 32767.0f, 1.0f) << "sample " << i << " of the quiet mix";
  const auto l = limit(loud);
  int largest = 0;
  for (int16_t s : l) largest = std::max(largest, std::abs(static_cast<int>(s)));
  EXPECT_LE(largest, kTop);
  EXPECT_GT(largest, kTop - 400) << "loud stays loud";
  // A broken sample is silence, not a click.
  const auto bad = limit(
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.25f});
  EXPECT_EQ(bad[0], 0);
  EXPECT_EQ(bad[1], 0);
  EXPECT_NEAR(bad[2], 0.25f * 32767, 1);
}

TEST(MixLimiter, TheGainComesBackAfterAPeak) {
  MixLimiter limiter(22050);
  std::vector<float> in(22050, 0.1f);
  in[0] = 4.0f;
  std::vector<int16_t> out(in.size());
  limiter.process(in.data(), out.data(), 1);
  EXPECT_NEAR(limiter.gain(), MixLimiter::kCeiling / 4.0f, 1e-4);
  limiter.process(in.data() + 1, out.data() + 1, in.size() - 1);
  EXPECT_GT(limiter.gain(), 0.99f) << "a second later";
  EXPECT_GT(out[2205], out[1]) << "rising smoothly";
}

}  // namespace
}  // namespace bs
