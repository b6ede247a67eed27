// Clocks, physics steps and timed routines.
#include <gtest/gtest.h>

#include <cmath>

#include "support/world_fixture.h"

namespace bs {
namespace {

// Counts physics steps and runs whatever routine a test hands it.
class Runner : public Behaviour {
  BS_COMPONENT(Runner)
 public:
  void fixedUpdate() override { ++steps; }
  int steps = 0;
};

struct Flag {
  bool done = false;
  int count = 0;
};

// The flag is shared because the coroutine keeps its own copy of the pointer: it stays valid
// whether the routine or the test lets go first.
Routine waitGame(std::shared_ptr<Flag> f, double s) {
  co_await WaitSeconds{s};
  f->done = true;
}

Routine waitReal(std::shared_ptr<Flag> f, double s) {
  co_await WaitRealSeconds{s};
  f->done = true;
}

// Never ends by itself. The count is one for the start plus one for each frame that resumes it,
// which lets tests tell exactly when it stopped.
Routine everyFrame(std::shared_ptr<Flag> f) {
  for (;;) {
    ++f->count;
    co_await NextFrame{};
  }
}

Routine child(std::shared_ptr<std::vector<std::string>> out) {
  out->push_back("child begins");
  co_await NextFrame{};
  out->push_back("child ends");
}

Routine parent(std::shared_ptr<std::vector<std::string>> out) {
  out->push_back("parent begins");
  co_await child(out);
  out->push_back("parent resumes");
}

using TimeTest = test::WorldFixture;

TEST_F(TimeTest, GameTimeWaitFollowsTheTimeScale) {
  struct Case {
    float scale;
    double realSecondsToFinish;  // negative: never within the run
  };
  // The wait is for one game second, so the real time needed is 1 / scale: 0.5 s at scale 2, 2 s
  // at scale 0.5. At scale 0 game time stands still and the wait cannot end.
  const Case cases[] = {{1.0f, 1.0}, {2.0f, 0.5}, {0.5f, 2.0}, {0.0f, -1}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.scale);
    world.setTimeScale(tc.scale);
    auto& r = world.createObject("R").addComponent<Runner>();
    auto flag = std::make_shared<Flag>();
    r.startRoutine(waitGame(flag, 1.0));
    double real = 0;
    // The five-second limit ends the scale 0 case and lies well beyond the slowest finishing case,
    // 2 s.
    while (!flag->done && real < 5.0) {
      world.frame(1.0 / 60.0);
      real += 1.0 / 60.0;
    }
    if (tc.realSecondsToFinish < 0) {
      EXPECT_FALSE(flag->done);
    } else {
      EXPECT_TRUE(flag->done);
      // A wait can end only on a frame, so it may overshoot by up to one frame; the 1e-9 absorbs
      // rounding in the summed time.
      EXPECT_NEAR(real, tc.realSecondsToFinish, 1.0 / 60.0 + 1e-9);
    }
    world.destroy(r.gameObject());
    // Destruction takes effect with a frame, so an empty one clears the object away before the
    // next case, without adding time.
    world.frame(0);
  }
}

TEST_F(TimeTest, RealTimeWaitIgnoresTheTimeScale) {
  world.setTimeScale(0);
  auto& r = world.createObject("R").addComponent<Runner>();
  auto flag = std::make_shared<Flag>();
  r.startRoutine(waitReal(flag, 0.5));
  seconds(0.45);
  EXPECT_FALSE(flag->done);
  // The total is now 0.55 s, just past the 0.5 s wait, after 0.45 s proved too short.
  seconds(0.1);
  EXPECT_TRUE(flag->done);
}

TEST_F(TimeTest, ASuspendedWorldHoldsGameTimeWhileRealTimeRunsOn) {
  world.setTimeScale(2);
  int scaleChanges = 0;
  // Registered after the scale was set to 2, so any call counted here would come from suspending
  // or resuming.
  world.onTimeScaleChanged([&](float) { ++scaleChanges; });
  auto& r = world.createObject("R").addComponent<Runner>();
  auto game = std::make_shared<Flag>();
  auto real = std::make_shared<Flag>();
  auto frames = std::make_shared<Flag>();
  r.startRoutine(waitGame(game, 1.0));
  r.startRoutine(waitReal(real, 1.0));
  r.startRoutine(everyFrame(frames));
  // At scale 2 this is 0.4 s of game time, which leaves the game wait 0.6 s to go and the real
  // wait 0.8 s.
  seconds(0.2);
  const double gameTime = world.time().time;
  const int steps = r.steps, counted = frames->count;
  const uint64_t frameCount = world.frameCount();

  world.setSuspended(true);
  seconds(3);  // the app sits in the background
  EXPECT_EQ(world.time().time, gameTime);
  EXPECT_EQ(r.steps, steps);
  EXPECT_EQ(frames->count, counted);
  EXPECT_EQ(world.frameCount(), frameCount);
  EXPECT_FALSE(game->done);
  // Three real seconds have passed, more than the wait needed, yet a suspended world resumes no
  // routine, not even one that waits on real time.
  EXPECT_FALSE(real->done) << "routines wait until the app is back";

  world.setSuspended(false);
  world.frame(1.0 / 60.0);
  // Real time caught up at once; game time went on by one frame only.
  EXPECT_TRUE(real->done);
  EXPECT_FALSE(game->done);
  // The first frame back reports the whole pause as real time, 3 + 1/60 s, while game time gains
  // only that frame's 1/60 s at scale 2.
  EXPECT_NEAR(world.time().unscaledDeltaTime, 3 + 1.0 / 60.0, 1e-6);
  EXPECT_NEAR(world.time().time - gameTime, 2.0 / 60.0, 1e-9);
  // Suspending is kept apart from the time scale: the scale reads 2 throughout and its listeners
  // hear nothing.
  EXPECT_EQ(world.timeScale(), 2);
  EXPECT_EQ(scaleChanges, 0);
}

TEST_F(TimeTest, RoutineStopsWithItsObjectDestroyedOrDeactivated) {
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    auto& r = world.createObject("R").addComponent<Runner>();
    auto flag = std::make_shared<Flag>();
    r.startRoutine(everyFrame(flag));
    EXPECT_EQ(flag->count, 1);  // runs at once up to its first wait
    frames(2);
    // One run at the start and one for each of the two frames.
    EXPECT_EQ(flag->count, 3);
    if (destroy)
      world.destroy(r.gameObject());
    else
      r.gameObject().setActive(false);
    frames(3);
    EXPECT_EQ(flag->count, destroy ? 4 : 3);  // a destroyed object lives out its frame
    // Either way the routine is dropped for good, not just paused, so the second pass also starts
    // with none left over.
    EXPECT_EQ(world.routineCount(), 0u);
    // Only the deactivated object still exists here. In the other case it went during the frames
    // above, and r must not be used any more.
    if (!destroy) world.destroy(r.gameObject());
    frames(1);
  }
}

TEST_F(TimeTest, StopAndRestartARoutine) {
  auto& r = world.createObject("R").addComponent<Runner>();
  auto flag = std::make_shared<Flag>();
  RoutineId id = r.startRoutine(everyFrame(flag));
  frames(1);
  EXPECT_TRUE(world.routineRunning(id));
  r.stopRoutine(id);
  EXPECT_FALSE(world.routineRunning(id));
  frames(2);
  // One run at the start and one in the single frame before the stop; the two frames after it add
  // nothing.
  EXPECT_EQ(flag->count, 2);
  RoutineId again = r.startRoutine(everyFrame(flag));
  // A restart gets a new id, so the old one cannot be mistaken for the new routine.
  EXPECT_NE(again, id);
  // The new routine runs up to its first wait inside startRoutine, which takes the count from 2 to
  // 3 without a frame.
  EXPECT_EQ(flag->count, 3);
  r.stopAllRoutines();
  frames(1);
  EXPECT_EQ(flag->count, 3);
}

TEST_F(TimeTest, AwaitedRoutineRunsAsAChildToItsEnd) {
  auto out = std::make_shared<std::vector<std::string>>();
  auto& r = world.createObject("R").addComponent<Runner>();
  r.startRoutine(parent(out));
  // Starting the parent runs straight on into the child, up to the child's first wait, before
  // startRoutine returns.
  EXPECT_EQ(*out, (std::vector<std::string>{"parent begins", "child begins"}));
  frames(1);
  // The parent resumes in the same frame in which the child ends; awaiting a child costs no extra
  // frame.
  EXPECT_EQ(*out, (std::vector<std::string>{"parent begins", "child begins", "child ends",
                                            "parent resumes"}));
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(TimeTest, EndOfFrameResumesAfterLateUpdateInTheSameFrame) {
  struct Late : Behaviour {
    BS_COMPONENT(Late)
   public:
    std::shared_ptr<std::vector<std::string>> out = std::make_shared<std::vector<std::string>>();
    // The routine starts from within update, so its "begin" comes before this frame's lateUpdate
    // and its wait must end after it. The started flag keeps later updates from launching another.
    void update() override {
      if (!started) {
        started = true;
        startRoutine(run());
      }
    }
    void lateUpdate() override { out->push_back("late"); }
    Routine run() {
      out->push_back("begin");
      co_await EndOfFrame{};
      out->push_back("end of frame");
    }
    bool started = false;
  };
  auto& l = world.createObject("L").addComponent<Late>();
  frames(1);
  EXPECT_EQ(*l.out, (std::vector<std::string>{"begin", "late", "end of frame"}));
}

TEST_F(TimeTest, InvokeCallsLaterAndCanBeCancelled) {
  auto& r = world.createObject("R").addComponent<Runner>();
  int calls = 0;
  r.invoke([&] { ++calls; }, 0.5f);
  r.invoke([&] { calls += 10; }, 0.5f);
  seconds(0.3);
  // At 0.3 s neither call is due yet, and both are dropped. Had they survived, they would fall due
  // at 0.5 s, within the run below, and the total would be 12 instead of 1.
  r.cancelInvokes();
  r.invoke([&] { ++calls; }, 0.2f);
  seconds(0.4);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimeTest, PhysicsStepsAccumulateGameTimeUpToTheCap) {
  struct Case {
    float scale;
    double frame;
    int frames;
    int steps;
  };
  const Case cases[] = {
      {1.0f, 0.02, 10, 10},        // one step a frame
      {1.0f, 1.0 / 60.0, 60, 50},  // 1 s of game time
      {2.0f, 1.0 / 60.0, 30, 50},  // time scale 2: same game second in half the frames
      {0.0f, 1.0 / 60.0, 60, 0},   // standing still
      {1.0f, 1.0, 1, 8},           // a long frame: capped by max frame time and steps
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.scale << " x " << tc.frames);
    // A world for each case, so that no part of a step left over from one case counts towards the
    // next.
    World w;
    w.addScene("S", [](World&) {});
    w.start();
    auto& r = w.createObject("R").addComponent<Runner>();
    w.setTimeScale(tc.scale);
    for (int i = 0; i < tc.frames; ++i) w.frame(tc.frame);
    EXPECT_EQ(r.steps, tc.steps);
  }
}

TEST_F(TimeTest, FrameTimesAreCappedScaledAndHeldToThePhysicsStepsOfAFrame) {
  // The real time is first cut to 1/3 s, then scaled, then held to eight steps of 0.02 s. In the
  // last case 1 s becomes 1/3, then 2/3, then 0.16.
  const struct {
    double real;
    float scale;
    double game;  // game seconds of the frame
  } cases[] = {
      {0.05, 2, 0.1},         // scaled
      {1.0, 0.25, 1.0 / 12},  // the third-of-a-second cap comes before the scale
      {0.17, 1, 0.17},        // eight steps and part of the next one
      {0.2, 1, 0.16},         // ten steps' worth: only the eight that a frame runs count
      {1.0, 2, 0.16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.real << " s at " << c.scale);
    World w;
    w.addScene("S", [](World&) {});
    w.start();
    w.setTimeScale(c.scale);
    // Taken before the frame, so that the check below measures only the steps this frame ran.
    const double steps = w.time().fixedTime;
    w.frame(c.real);
    // The unscaled time is the real time as given, free of both caps and of the scale.
    EXPECT_DOUBLE_EQ(w.time().unscaledDeltaTime, c.real);
    EXPECT_NEAR(w.time().deltaTime, c.game, 1e-9);
    EXPECT_NEAR(w.time().time, c.game, 1e-9);
    // The physics steps cover the game time up to the part of a step still to come.
    EXPECT_NEAR(w.time().fixedTime - steps, std::floor(c.game / 0.02 + 1e-6) * 0.02, 1e-9);
  }
}

TEST_F(TimeTest, TimeScaleListenersHearEachChangeOnce) {
  std::vector<float> heard;
  world.onTimeScaleChanged([&](float s) { heard.push_back(s); });
  // The second 2 changes nothing, and -1 becomes 0, which is already the scale, so neither is
  // heard.
  for (float s : {2.0f, 2.0f, 0.0f, -1.0f, 1.0f}) world.setTimeScale(s);
  EXPECT_EQ(heard, (std::vector<float>{2.0f, 0.0f, 1.0f}));  // a negative scale reads as 0
}

TEST(RandomTest, OneSeedGivesOneSequenceAndRangesHoldTheirEnds) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const float fa = a.range(-2.0f, 3.0f);
    EXPECT_EQ(fa, b.range(-2.0f, 3.0f));
    // One differing draw is enough, since two seeds may agree now and then by chance.
    differs |= fa != c.range(-2.0f, 3.0f);
    EXPECT_GE(fa, -2.0f);
    EXPECT_LE(fa, 3.0f);
    const int ia = a.range(0, 3);
    EXPECT_EQ(ia, b.range(0, 3));
    // The result is unused: the draw keeps c making the same calls as a and b, so that only the
    // seed sets them apart.
    c.range(0, 3);
    EXPECT_GE(ia, 0);
    EXPECT_LT(ia, 3);  // integer ranges exclude the upper end
  }
  EXPECT_TRUE(differs);
  // An empty range gives its lower end, although the upper end is otherwise excluded.
  EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
}  // namespace bs
