/*
 * Plays clips through AudioSource components in a test world and checks when they count as
 * playing, how activation, looping, copying and clip changes affect that, and what reaches the
 * audio backend. A helper builds each source on an inactive object and activates it last, after
 * which tests call play() or stop() and let time pass in fixed steps. Sources keep to real time,
 * whatever the game's time scale. Two tests look behind the components at the null backend, for
 * its master volume and its number of voices.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "support/case_name.h"
#include "support/components.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

class AudioTest : public test::WorldFixture {
 protected:
  AudioTest() { world.addSystem<AudioSystem>(); }
  AudioSource& source(AudioClipPtr clip, bool playOnAwake, bool loop = false) {
    GameObject& o = world.createObject("Knight");
    // Activation is what starts a playOnAwake source, so the object stays inactive until the clip,
    // the flag and the loop setting are in place.
    o.setActive(false);
    auto& s = o.addComponent<AudioSource>();
    s.clip = std::move(clip);
    s.playOnAwake = playOnAwake;
    s.setLoop(loop);
    o.setActive(true);
    return s;
  }
  // Member initialisers run after the base fixture is built but before the constructor body, so
  // this clip is added before the AudioSystem is.
  AudioClipPtr sword = AudioClips::of(world).add("Sword", 1.0f);
  static constexpr double kStep = 1.0 / 64;
};

struct LengthCase {
  const char* name;
  bool loop;
  float timeScale;
  double seconds;
  bool playing;
};

// Sword lasts 1 s. At double speed 0.9 s would be 1.8 s of game time, yet the clip must still be
// playing; with the game paused it must still end.
const LengthCase kLengths[] = {
    {"within the clip", false, 1, 0.9, true},
    {"after the clip", false, 1, 1.1, false},
    {"looping goes on", true, 1, 5.0, true},
    {"real time even when paused", false, 0, 1.1, false},
    {"real time at double speed", false, 2, 0.9, true},
};

class ClipLengthTest : public AudioTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ClipLengthTest, PlaysForTheClipLengthOfRealTime) {
  const LengthCase& c = GetParam();
  AudioSource& s = source(sword, false, c.loop);
  world.setTimeScale(c.timeScale);
  s.play();
  EXPECT_TRUE(s.isPlaying());
  seconds(c.seconds, kStep);
  EXPECT_EQ(s.isPlaying(), c.playing);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipLengthTest, ::testing::ValuesIn(kLengths),
                         test::caseName<LengthCase>);

TEST_F(AudioTest, PlayOnAwakeFollowsActivation) {
  AudioSource& s = source(sword, true);
  EXPECT_TRUE(s.isPlaying());
  s.gameObject().setActive(false);
  EXPECT_FALSE(s.isPlaying());
  s.gameObject().setActive(true);
  EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioTest, PlayRestartsAndSwitchingClipsWorks) {
  AudioClipPtr run = AudioClips::of(world).add("Run", 2.0f);
  AudioSource& s = source(sword, false);
  s.play();
  seconds(0.75, kStep);
  s.play();  // from the start again
  seconds(0.75, kStep);
  EXPECT_TRUE(s.isPlaying());
  // Without the restart 1.5 s would have passed and the 1 s clip would be over. The time counts
  // from the second play().
  EXPECT_NEAR(s.time(), 0.75f, 1e-3f);
  s.clip = run;
  s.play();
  // Longer than Sword but shorter than Run, so still playing afterwards shows that the new clip is
  // the one in use.
  seconds(1.5, kStep);
  EXPECT_TRUE(s.isPlaying());
  s.stop();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, NothingToPlayWithoutAClip) {
  // With no clip, neither the activation inside the helper nor an explicit play() may start
  // anything.
  AudioSource& s = source(nullptr, true);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(AudioClips::of(world).find("Nope"), nullptr);
}

TEST_F(AudioTest, EndingALoopLetsTheCurrentPassFinish) {
  AudioSource& s = source(sword, false, true);
  s.play();
  // 2.5 s is half way through the third pass. Once the loop is off, 0.4 s more is still inside
  // that pass and a further 0.2 s is past its end at 3.0.
  seconds(2.5, kStep);
  s.setLoop(false);
  EXPECT_TRUE(s.isPlaying());
  seconds(0.4, kStep);
  EXPECT_TRUE(s.isPlaying());
  seconds(0.2, kStep);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, CopiesDoNotInheritPlayback) {
  GameObject& tmpl = world.createTemplate("Unit");
  auto& s = tmpl.addComponent<AudioSource>();
  s.clip = sword;
  s.playOnAwake = false;
  AudioSource& live = source(sword, false);
  live.play();
  // The source is copied while it plays. The copy must start silent, and stopping it must not
  // touch the voice of the original.
  GameObject& copy = world.instantiate(live.gameObject());
  EXPECT_FALSE(test::need<AudioSource>(copy).isPlaying());
  test::need<AudioSource>(copy).stop();
  EXPECT_TRUE(live.isPlaying());
  GameObject& fromTemplate = world.instantiate(tmpl);
  EXPECT_EQ(test::need<AudioSource>(fromTemplate).clip, sword);
}

TEST_F(AudioTest, ListenerVolumeIsClampedAndReachesTheBackend) {
  AudioListener& listener = AudioListener::of(world);
  // The cast to a reference throws if the device runs on any other backend, so the test fails
  // there at once.
  auto& backend = dynamic_cast<NullAudioBackend&>(AudioDevice::of(world).backend());
  const std::pair<float, float> cases[] = {{0.4f, 0.4f}, {0.0f, 0.0f}, {3.0f, 1.0f}, {-1.0f, 0.0f}};
  for (auto [set, expected] : cases) {
    listener.setVolume(set);
    EXPECT_FLOAT_EQ(listener.volume(), expected);
    EXPECT_FLOAT_EQ(backend.masterVolume(), expected);
  }
}

TEST_F(AudioTest, FinishedVoicesDoNotPileUp) {
  // At 0.01 s the clip is shorter than one frame of about 0.0156 s, so each voice has run out by
  // the time its frame ends.
  AudioClipPtr click = AudioClips::of(world).add("Click", 0.01f);
  for (int i = 0; i < 300; ++i) {
    source(click, true);
    world.frame(kStep);
  }
  auto& backend = dynamic_cast<NullAudioBackend&>(AudioDevice::of(world).backend());
  // The 300 sources are not destroyed here, so the count stays under the limit only if finished
  // voices are let go while their sources live on.
  EXPECT_LE(backend.voiceCount(), 64u);
}

}  // namespace
}  // namespace bs
