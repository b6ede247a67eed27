/*
 * Drives animators through a test world and checks the normalised time, state and parameters they
 * report. Most tests build an AnimatorController from parameters, states and transitions, attach
 * it to an object, write parameters, run frames of a fixed step and read the animator back. A
 * parameter write changes the state only once a frame has run, so frames sit between a write and
 * the state check that depends on it. One test resolves parameter ids from several threads, and
 * another runs the same scripted scene on one and on four pool threads and expects identical
 * figures.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/anim/animation.h"
#include "platform/core/workers.h"
#include "support/case_name.h"
#include "support/numbered.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

class AnimatorTest : public test::WorldFixture {
 protected:
  AnimatorTest() { world.addSystem<Animation>(); }
  // Passing a named controller copies the shared_ptr, so a test still holds its controller after
  // this call.
  Animator& animator(ControllerPtr controller, const char* name = "Unit") {
    return world.createObject(name).addComponent<Animator>(std::move(controller));
  }
  // Sixty-four steps add up to exactly one second and 16 to exactly 0.25, so checks at the end of
  // a state do not hinge on accumulated rounding.
  static constexpr double kStep = 1.0 / 64;  // exact in binary
};

// The expected value counts cycles: seconds * speed * timeScale / length, with timeScale left out
// when unscaled is set and the result held at 1 when the state does not loop. For example 1.5 s at
// speed 2 over a length of 1 gives 3.0.
struct CycleCase {
  const char* name;
  float length;
  bool loop;
  float speed;
  float timeScale;
  bool unscaled;
  double seconds;
  float expected;
};

// The one-shot row would reach 5.0 / 2.0 = 2.5 but is held at 1. A one-shot of zero length has to
// read as finished, at 1, instead of dividing by zero.
const CycleCase kCycles[] = {
    {"two and a half loops", 2.0f, true, 1, 1, false, 5.0, 2.5f},
    {"one shot stops at one", 2.0f, false, 1, 1, false, 5.0, 1.0f},
    {"one shot half way", 2.0f, false, 1, 1, false, 1.0, 0.5f},
    {"animator speed doubles", 1.0f, true, 2, 1, false, 1.5, 3.0f},
    {"game time scale", 1.0f, true, 1, 0.5f, false, 2.0, 1.0f},
    {"paused game", 1.0f, true, 1, 0, false, 2.0, 0.0f},
    {"menu animates while paused", 1.0f, true, 1, 0, true, 2.0, 2.0f},
    {"zero length", 0.0f, false, 1, 1, false, 0.5, 1.0f},
};

class NormalisedTimeTest : public AnimatorTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(NormalisedTimeTest, CountsCycles) {
  const CycleCase& c = GetParam();
  auto controller = std::make_shared<AnimatorController>("One");
  // An animator starts in the first state added to its controller, so no play() call is needed
  // here.
  controller->addState("Attack", c.length, c.loop);
  Animator& a = animator(controller);
  a.speed = c.speed;
  a.unscaledTime = c.unscaled;
  world.setTimeScale(c.timeScale);
  seconds(c.seconds, kStep);
  EXPECT_NEAR(a.normalizedTime(), c.expected, 1e-4f);
  const AnimStateInfo info = a.currentState();
  EXPECT_TRUE(info.isName("Attack"));
  EXPECT_EQ(info.loop, c.loop);
  EXPECT_NEAR(info.normalizedTime, c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalisedTimeTest, ::testing::ValuesIn(kCycles),
                         test::caseName<CycleCase>);

TEST_F(AnimatorTest, TriggerFiresOneTransitionOnce) {
  auto controller = std::make_shared<AnimatorController>("Transition");
  controller->addTrigger("fade");
  controller->addState("Idle", 1.0f).addState("FadeOut", 0.25f, false);
  controller->addTransition("Idle", "FadeOut").onTrigger("fade");
  controller->addTransition("FadeOut", "Idle").afterExitTime(1.0f);
  Animator& a = animator(controller, "Transition");

  int entries = 0;
  std::string last = a.currentStateName();
  // Looks at the state after every frame and counts only changes into FadeOut, so staying there
  // for many frames adds nothing to the count.
  auto watch = [&](int n) {
    for (int i = 0; i < n; ++i) {
      world.frame(kStep);
      if (a.currentStateName() != last && a.currentStateName() == "FadeOut") ++entries;
      last = a.currentStateName();
    }
  };
  a.setTrigger("fade");
  EXPECT_TRUE(a.getTrigger("fade"));
  watch(1);
  EXPECT_EQ(a.currentStateName(), "FadeOut");
  EXPECT_FALSE(a.getTrigger("fade")) << "the transition uses the trigger up";
  // FadeOut ends after 0.25 s, or 16 frames. The rest of this second is spent back in Idle, where
  // a trigger that was still set would show up as a second entry.
  watch(64);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_EQ(entries, 1);

  // A trigger that no transition of the current state uses waits for one.
  ASSERT_TRUE(a.play("FadeOut"));
  // Brings the watcher up to date after the direct jump by play(), which would otherwise be
  // counted as an entry made by a transition.
  last = a.currentStateName();
  a.setTrigger("fade");
  // Eight frames are 0.125 s, half of FadeOut, so the exit transition is not due yet and nothing
  // has used the trigger.
  watch(8);
  EXPECT_EQ(a.currentStateName(), "FadeOut");
  EXPECT_TRUE(a.getTrigger("fade"));
  // Without this reset the waiting trigger would fire as soon as Idle was current again, and the
  // count below would reach 2.
  a.resetTrigger("fade");
  watch(64);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_EQ(entries, 1);
}

TEST_F(AnimatorTest, BoolTransitionsBothWays) {
  auto controller = std::make_shared<AnimatorController>("Knight");
  controller->addBool("Attacking").addBool("Start");
  controller->addState("Run", 0.8f).addState("Attack", 1.2f);
  controller->addTransition("Run", "Attack").whenTrue("Attacking");
  controller->addTransition("Attack", "Run").whenFalse("Attacking");
  Animator& a = animator(controller);
  EXPECT_EQ(a.currentStateName(), "Run");
  // The bool was declared without a default and reads as false, so whenTrue must not fire on these
  // frames.
  frames(3, kStep);
  EXPECT_EQ(a.currentStateName(), "Run");

  a.setBool("Attacking", true);
  frames(1, kStep);
  EXPECT_EQ(a.currentStateName(), "Attack");
  // The frame that takes a transition adds no time to the state it enters. Had it done so, this
  // would read (1/64) / 1.2, about 0.013.
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.0f) << "a new state starts from its beginning";
  // A bool is not used up by the transition that reads it, unlike a trigger. Attack would fall
  // back to Run within these frames if it were.
  frames(20, kStep);
  EXPECT_EQ(a.currentStateName(), "Attack") << "the bool stays set";
  a.setBool("Attacking", false);
  frames(1, kStep);
  EXPECT_EQ(a.currentStateName(), "Run");
}

TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartItsOwnTarget) {
  auto controller = std::make_shared<AnimatorController>("Camera");
  controller->addTrigger("shake").addBool("moving");
  controller->addState("Still").addState("Moving").addState("Shake", 0.5f, false);
  controller->addTransition("Still", "Moving").whenTrue("moving");
  // Nothing leads from Moving to Shake directly, so only this transition can take the animator
  // there.
  controller->addAnyStateTransition("Shake").onTrigger("shake");
  Animator& a = animator(controller);
  a.setBool("moving", true);
  frames(1, kStep);
  ASSERT_EQ(a.currentStateName(), "Moving");
  a.setTrigger("shake");
  // The first frame enters Shake at time 0 and the other three add 3/64 s, which is about 0.094 of
  // its 0.5 s length.
  frames(4, kStep);
  EXPECT_EQ(a.currentStateName(), "Shake");
  const float t = a.normalizedTime();
  a.setTrigger("shake");
  frames(1, kStep);
  // A restart would have put the time back to 0. The trigger also stays set, because a transition
  // that is not taken does not use it up.
  EXPECT_GT(a.normalizedTime(), t);
  EXPECT_TRUE(a.getTrigger("shake"));
}

TEST_F(AnimatorTest, TransitionsToMissingStatesAreReportedAndNeverFire) {
  auto controller = std::make_shared<AnimatorController>("Panel");
  controller->addBool("show").addState("Hidden");
  // No state is called 'Shwon', so this transition has no target. The one after it has a valid
  // target but reads a parameter that was not declared.
  controller->addTransition("Hidden", "Shwon").whenTrue("show");
  controller->addTransition("Hidden", "Hidden").whenTrue("hide");
  Animator& a = animator(controller);
  // Both problems are in the log as soon as the animator exists, before any frame has run.
  EXPECT_TRUE(log.contains("controller 'Panel': transition Hidden -> Shwon: no state 'Shwon'"));
  EXPECT_TRUE(log.contains("no parameter 'hide'"));
  // The condition now holds, so the missing target is all that keeps the animator in Hidden.
  a.setBool("show", true);
  frames(2, kStep);
  EXPECT_EQ(a.currentStateName(), "Hidden");
}

TEST_F(AnimatorTest, UndeclaredParametersAreKeptAsFlags) {
  // Freezing sets "Start" on every animator it finds, declared or not.
  Animator& bare = world.createObject("Bare").addComponent<Animator>();
  EXPECT_FALSE(bare.getBool("Start"));
  bare.setBool("Start", true);
  EXPECT_TRUE(bare.getBool("Start"));
  // Without a controller there is no state: the name is empty and the time stays at 0 however many
  // frames run, while parameters still work.
  EXPECT_EQ(bare.currentStateName(), "");
  frames(2, kStep);
  EXPECT_FLOAT_EQ(bare.normalizedTime(), 0.0f);

  auto controller = std::make_shared<AnimatorController>("Panel");
  controller->addBool("hide panel", true).addState("Shown");
  Animator& panel = animator(controller);
  EXPECT_TRUE(panel.getBool("hide panel")) << "declared defaults apply";
  EXPECT_FALSE(panel.hasParameter("Start"));
  EXPECT_FALSE(panel.play("Nowhere"));
  // Many names, set in no particular order, each keeps its own value and is listed by name.
  const std::pair<const char*, float> values[] = {
      {"speed", 2.5f}, {"Attacking", 1}, {"aim", -1}, {"Start", 1}, {"blend", 0.25f}};
  for (const auto& [name, value] : values) panel.setFloat(name, value);
  // A second write to a name replaces its value, so "aim" goes from -1 to 3 and is still listed
  // once.
  panel.setFloat("aim", 3);
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(panel.hasParameter(name));
    // The name is a plain character pointer, so the string_view is what makes this compare text
    // and not addresses.
    EXPECT_FLOAT_EQ(panel.getFloat(name), std::string_view(name) == "aim" ? 3.0f : value);
  }
  // "Star" is the start of a stored name and "Startx" runs past it. Neither may match, as lookups
  // go by the whole name.
  EXPECT_FALSE(panel.hasParameter("Star"));
  EXPECT_FLOAT_EQ(panel.getFloat("Startx"), 0.0f);
  nlohmann::json d;
  panel.describe(d);
  std::vector<std::string> names;
  for (const auto& [name, v] : d["parameters"].items()) names.push_back(name);
  // Five names written plus the declared "hide panel"; the failed lookups added none.
  // nlohmann::json keeps object keys sorted by byte value, which puts capitals before lower case.
  EXPECT_EQ(names, (std::vector<std::string>{"Attacking", "Start", "aim", "blend", "hide panel",
                                             "speed"}));
}

TEST_F(AnimatorTest, IdsReachTheSameParametersAsTheirNames) {
  auto controller = std::make_shared<AnimatorController>("Knight");
  controller->addBool("Attacking").addTrigger("Hit").addFloat("speed", 1.5f);
  controller->addState("Run").addState("Attack").addState("Flinch");
  controller->addTransition("Run", "Attack").whenTrue("Attacking");
  controller->addAnyStateTransition("Flinch").onTrigger("Hit");
  Animator& a = animator(controller);
  // Ids come from a static call and belong to no animator, so a name this controller does not
  // declare, such as "Start", gets one too.
  const AnimParamId attacking = Animator::paramId("Attacking");
  const AnimParamId hit = Animator::paramId("Hit");
  const AnimParamId speed = Animator::paramId("speed");
  const AnimParamId start = Animator::paramId("Start");
  EXPECT_EQ(attacking, Animator::paramId("Attacking")) << "one id per name";
  EXPECT_FALSE(attacking == start);
  EXPECT_EQ(attacking.name(), "Attacking");

  // Defaults, then writes through either form, read back through both.
  EXPECT_FLOAT_EQ(a.getFloat(speed), 1.5f);
  a.setFloat(speed, 3);
  EXPECT_FLOAT_EQ(a.getFloat("speed"), 3.0f);
  EXPECT_FALSE(a.hasParameter(start));
  a.setBool(start, true);
  EXPECT_TRUE(a.hasParameter("Start")) << "undeclared names are kept as flags by id too";
  EXPECT_TRUE(a.getBool("Start"));
  a.setBool("Start", false);
  EXPECT_FALSE(a.getBool(start));

  // Transitions read their conditions by id.
  a.setBool(attacking, true);
  frames(1, kStep);
  EXPECT_EQ(a.currentStateName(), "Attack");
  a.setTrigger("Hit");
  frames(1, kStep);
  EXPECT_EQ(a.currentStateName(), "Flinch");
  EXPECT_FALSE(a.getBool(hit)) << "the transition used the trigger up";

  // Names no animator holds read as unset; an empty id names nothing and writes nowhere.
  const AnimParamId nowhere = Animator::paramId("Nowhere");
  EXPECT_FALSE(a.hasParameter(nowhere));
  EXPECT_FLOAT_EQ(a.getFloat(nowhere), 0.0f);
  EXPECT_FALSE(AnimParamId());
  a.setFloat(AnimParamId(), 1);
  EXPECT_FALSE(a.hasParameter(AnimParamId()));
  nlohmann::json d;
  a.describe(d);
  // Attacking, Hit and speed were declared and Start was added by a write. Reading "Nowhere" and
  // writing through the empty id must not add a fifth.
  EXPECT_EQ(d["parameters"].size(), 4u);
}

TEST(AnimParamIds, AreTheSameWhenResolvedFromManyThreadsAtOnce) {
  constexpr int kThreads = 4, kNames = 200;
  // Sized before the threads start, so each thread appends only to its own inner vector and no
  // lock is needed.
  std::vector<std::vector<AnimParamId>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&seen, t] {
      for (int n = 0; n < kNames; ++n)
        seen[static_cast<size_t>(t)].push_back(Animator::paramId("threaded " + std::to_string(n)));
    });
  // The results may be read only after every thread has been joined.
  for (std::thread& t : threads) t.join();
  // All threads ask for the same names in the same order, so equal lists mean that racing threads
  // got one id per name.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<size_t>(t)], seen[0]);
  for (int n = 0; n < kNames; ++n)
    EXPECT_EQ(seen[0][static_cast<size_t>(n)].name(), "threaded " + std::to_string(n));
}

// Many clip-less animators (stepped side by side on a pool) among a few that move objects
// (stepped in order), toggled as the frames go: every animator's state and time, and the
// posed objects' places, figure after figure.
std::vector<float> stepAnimators(int threads) {
  // Every call builds a fresh world, and only the size of the pool differs between calls.
  World world{1};
  world.provide(std::make_shared<WorkerPool>(threads));
  world.addSystem<Animation>();
  world.addScene("Test", [](World&) {});
  world.start();
  auto plain = std::make_shared<AnimatorController>("Plain");
  plain->addBool("Attacking").addTrigger("Hit");
  plain->addState("Idle", 1.0f).addState("Attack", 0.7f).addState("Flinch", 0.3f, false);
  plain->addTransition("Idle", "Attack").whenTrue("Attacking");
  plain->addTransition("Attack", "Idle").whenFalse("Attacking");
  plain->addAnyStateTransition("Flinch").onTrigger("Hit");
  plain->addTransition("Flinch", "Idle").afterExitTime(1.0f);
  auto slide = std::make_shared<AnimationClip>("Slide");
  slide->curve("", "localPosition.x", {{0, 0}, {1, 10}});
  auto posing = std::make_shared<AnimatorController>("Posing");
  posing->addBool("Attacking").addState("Still").addState("Slide", 0.5f, true, slide);
  posing->addTransition("Still", "Slide").whenTrue("Attacking");
  std::vector<Animator*> all;
  for (int i = 0; i < 700; ++i) {
    // Picks 0, 100 and so on up to 600: seven posing animators among 693 plain ones.
    const bool poses = i % 100 == 0;
    all.push_back(
        &world.createObject(test::numbered("A", i)).addComponent<Animator>(poses ? posing : plain));
    // Speeds from 1.0 to 1.6 keep neighbouring animators out of step with each other.
    all.back()->speed = 1.0f + static_cast<float>(i % 7) * 0.1f;
  }
  const AnimParamId attacking = Animator::paramId("Attacking");
  for (int f = 0; f < 60; ++f) {
    for (size_t i = 0; i < all.size(); ++i) {
      // The writes depend only on the indices, so every run gets the same input. An animator's
      // turn comes every 11 frames, and as 11 is odd the value flips each time: animator 0 gets
      // true at frame 0, false at 11 and true at 22.
      if ((i + static_cast<size_t>(f)) % 11 == 0) all[i]->setBool(attacking, f % 2 == 0);
      if ((i * 3 + static_cast<size_t>(f)) % 17 == 0) all[i]->setTrigger("Hit");
    }
    // Animator 5 is switched off from frame 30 on, so the set being stepped changes part way
    // through.
    all[5]->setEnabled(f < 30);
    world.frame(1.0 / 60.0);
  }
  std::vector<float> out;
  for (const Animator* a : all) {
    // Three figures per animator, in this order: state index, normalised time, x position. The
    // caller's stride relies on it.
    out.push_back(static_cast<float>(a->controller()->stateIndex(a->currentStateName())));
    out.push_back(a->normalizedTime());
    out.push_back(a->gameObject().transform().localPosition().x);
  }
  return out;
}

TEST(Animation, StepsTheSameOnEveryNumberOfThreads) {
  const std::vector<float> alone = stepAnimators(1);
  // Compared exactly, with no tolerance, since the number of threads must not change even the last
  // bit.
  EXPECT_EQ(stepAnimators(4), alone);
  float moved = 0;
  // Starts at 2 and steps by 3 to pick out the x positions. Without this check the comparison
  // would also pass if nothing had moved at all.
  for (size_t i = 2; i < alone.size(); i += 3) moved = std::max(moved, alone[i]);
  EXPECT_GT(moved, 0.0f) << "the posing animators moved their objects";
}

TEST_F(AnimatorTest, TemplateCopiesShareTheControllerAndCopyTheirState) {
  auto controller = std::make_shared<AnimatorController>("Knight");
  controller->addBool("Attacking").addState("Run", 1.0f);
  GameObject& tmpl = world.createTemplate("Knight");
  Animator& original = tmpl.addComponent<Animator>(controller);
  // Set before instantiate(), so the copy has a value that differs from the default to take over.
  original.setBool("Attacking", true);

  GameObject& copy = world.instantiate(tmpl);
  auto* a = copy.getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->controller(), controller.get());
  EXPECT_TRUE(a->getBool("Attacking"));
  // Only the controller is shared. Parameter values belong to each animator, so this write must
  // not reach the template.
  a->setBool("Attacking", false);
  EXPECT_TRUE(original.getBool("Attacking"));
  frames(32, kStep);
  EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(original.normalizedTime(), 0.0f) << "templates are never stepped";
}

}  // namespace
}  // namespace bs
