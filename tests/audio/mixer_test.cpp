/*
 * Checks the generated sound samples and the fallback to a silent backend. The clip test calls the
 * synthesiser directly and compares sample buffers; the mixer test makes opening a sound device
 * fail and uses what it gets in return.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/audio/mixer_backend.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

int peak(const std::vector<int16_t>& s) {
  int p = 0;
  // Widened to int because the magnitude of -32768 does not fit in int16_t. An empty buffer gives
  // 0.
  for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

TEST(SynthesizedClips, EachKindSoundsItsOwnWayTheSameEveryTimeAndFitsItsLength) {
  const char* names[] = {"attack sword", "attack club", "footsteps", "arrow",
                         "hit",          "ui click",    "anything"};
  std::vector<std::vector<int16_t>> all;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto a = synthesizeClip(name, 0.6f, 22050);
    EXPECT_EQ(a.size(), static_cast<size_t>(0.6f * 22050));
    EXPECT_EQ(a, synthesizeClip(name, 0.6f, 22050));
    EXPECT_GT(peak(a), 2000) << "audible";
    // Each buffer is compared with all earlier ones, so two names that yield the same sound fail,
    // including the name of no particular kind.
    for (const auto& other : all) EXPECT_NE(a, other);
    all.push_back(a);
  }
  // Lengths out of range are held to a short blip and ten seconds.
  EXPECT_EQ(synthesizeClip("hit", 0, 1000).size(), 50u);
  // At 1000 samples a second this is ten seconds, and the 50 samples above are 0.05 s.
  EXPECT_EQ(synthesizeClip("hit", 1e6f, 1000).size(), 10000u);
}

class MixerTest : public test::WorldFixture {};

TEST_F(MixerTest, WithoutASoundDeviceTheGameRunsSilentAfterOneLogLine) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The driver name is set only around this call and cleared before the first assertion, so a
  // failure cannot leave later tests in this process without sound.
  auto backend = makeMixerBackend(world);
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_NE(backend, nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("No sound"), std::string::npos);
  AudioClip clip{"hit", 0.5f, {}};
  const VoiceId v = backend->play(clip, 1, false);
  EXPECT_TRUE(backend->isPlaying(v)) << "the null backend keeps time";
  EXPECT_NE(dynamic_cast<NullAudioBackend*>(backend.get()), nullptr);
}

}  // namespace
}  // namespace bs
