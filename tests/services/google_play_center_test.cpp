// The game-services wrapper: start-up on and off Android, the plugin calls, sign-in only when
// signed out, and the three callbacks with their events.
#include <functional>

#include "platform/android/android_bridge.h"
#include "services/google_play_center_wrapper.h"
#include "support/case_name.h"
#include "support/world_fixture.h"

namespace bs::test {
namespace {

using W = GooglePlayCenterWrapper;

// Records each call to the Java side as a line of text, so tests can compare both the calls and
// their order. Without onAndroid() the platform flag is not set here.
class GameServicesTest : public WorldFixture {
 protected:
  /// Puts the recording Java side in place; boolean calls answer `signedIn`.
  void onAndroid(bool signedIn = false) {
    // The flag and the bridge are separate: the flag says where the game runs, the bridge receives
    // the calls. The plugin tests need both.
    platform->android = true;
    world.provide<AndroidBridge>(makeRecordingAndroidBridge(
        [this](const std::string& line) { calls.push_back(line); }, signedIn));
  }
  /// The wrapper's object as the start scene has it, past its start step.
  GameObject& startWrapper() {
    // Adding the object is not enough; the frame that follows lets its start step run before the
    // object is looked up by name.
    addGameServicesObject(world);
    frames(1);
    return *world.find("GooglePlayCenter");
  }
  std::vector<std::string> calls;
};

TEST_F(GameServicesTest, OffAndroidStartUpLogsAndEveryOperationDoesNothing) {
  // A bridge that answers "signed in" is provided, but the Android flag stays unset. The false
  // from isSignedIn() and the empty call list therefore come from the platform check, not from a
  // lacking bridge.
  world.provide<AndroidBridge>(
      makeRecordingAndroidBridge([this](const std::string& line) { calls.push_back(line); }, true));
  startWrapper();
  const std::vector<std::string> expected = {"GooglePlayeCenter Wrapper  ",
                                             "*** Qantu : GooglePlayCenter Initializing () "};
  // The lines are compared whole, so their spelling and trailing spaces count.
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(W::callbackName, "GooglePlayCenter");
  EXPECT_FALSE(W::isSignedIn());
  W::beginSignIn();
  W::showAcievements();
  W::showLeaderboard("board");
  W::unlockAchievement("first");
  W::SubmitScore("board", 10);
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameServicesTest, OnAndroidStartUpGetsThePluginAndRegistersItsObject) {
  onAndroid();
  startWrapper();
  // Order matters here: the plugin instance is fetched first, then given the name of the object
  // that handles its callbacks.
  EXPECT_EQ(calls, (std::vector<std::string>{"java instance()",
                                             "java SetCallbackHandlerName(\"GooglePlayCenter\")"}));
  EXPECT_TRUE(W::googlePlayObject);
  EXPECT_TRUE(log.contains("*** Qantu : GooglePlayCenter Initializing () "));
}

struct CallCase {
  std::string name;
  // Held as a function so that it runs in the test body, after start-up, and not when the case
  // table is built.
  std::function<void()> op;
  std::string call;
};

class PluginCallTest : public GameServicesTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(PluginCallTest, CallsThePluginMethodWithItsArguments) {
  onAndroid();
  startWrapper();
  // Drops the two start-up calls, so the comparison below sees just what the operation itself
  // sent.
  calls.clear();
  GetParam().op();
  EXPECT_EQ(calls, (std::vector<std::string>{GetParam().call}));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PluginCallTest,
    ::testing::Values(
        CallCase{"achievements", [] { W::showAcievements(); }, "java ShowAchievements()"},
        CallCase{"leaderboard", [] { W::showLeaderboard("第 1 关"); },
                 "java ShowScore(\"第 1 关\")"},
        CallCase{"unlock", [] { W::unlockAchievement("a1"); }, "java UnlockAchievement(\"a1\")"},
        CallCase{"score", [] { W::SubmitScore("b", -3); }, "java SubmitScore(\"b\", -3)"},
        CallCase{"signed_in", [] { (void)W::isSignedIn(); }, "java isSignedIn()"}),
    caseName<CallCase>);

struct SignInCase {
  std::string name;
  // What the recording bridge answers to boolean calls, and so what isSignedIn() reports.
  bool signedIn;
  std::vector<std::string> calls;
};

class SignInTest : public GameServicesTest, public ::testing::WithParamInterface<SignInCase> {};

// beginSignIn() asks the plugin for the state first. Signed out, the record shows the question and
// then the sign-in; signed in, the question alone.
TEST_P(SignInTest, BeginsOnlyWhenSignedOut) {
  onAndroid(GetParam().signedIn);
  startWrapper();
  calls.clear();
  W::beginSignIn();
  EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    States, SignInTest,
    ::testing::Values(SignInCase{"signed_out", false, {"java isSignedIn()", "java beginSignIn()"}},
                      SignInCase{"signed_in", true, {"java isSignedIn()"}}),
    caseName<SignInCase>);

struct CallbackCase {
  std::string name;
  std::string method;
  // Points at a static event of the wrapper, which outlives a single test.
  ServiceEvent* event;
  std::string line;
};

class CallbackTest : public GameServicesTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(CallbackTest, LogsThenRaisesItsEventToEverySubscription) {
  // The Android flag is not set here, so the callbacks have to work without it.
  startWrapper();
  const CallbackCase& c = GetParam();
  log.lines.clear();
  // Without subscribers the callback only logs.
  ASSERT_TRUE(world.sendMessage("GooglePlayCenter", c.method, ""));
  EXPECT_EQ(log.lines, (std::vector<std::string>{c.line}));
  int raised = 0;
  auto count = [&] { ++raised; };
  const int a = c.event->add(count);
  const int b = c.event->add(count);  // the same callback twice is called twice
  // A posted message is delivered during the next frame, whereas sendMessage() has taken effect by
  // the time it returns.
  world.postMessage("GooglePlayCenter", c.method, "");
  frames(1);
  EXPECT_EQ(raised, 2);
  // Both subscriptions must go before the test ends: the event is static, and the callback refers
  // to a local counter.
  c.event->remove(a);
  c.event->remove(b);
  // The message still finds its handler, but the count stays at 2 because nobody is subscribed any
  // more.
  ASSERT_TRUE(world.sendMessage("GooglePlayCenter", c.method, ""));
  EXPECT_EQ(raised, 2);
  EXPECT_TRUE(c.event->empty());
}

// Each callback appends its own letter, so the string shows who was called and in what order.
TEST(ServiceEventTest, RemovingOneSubscriptionKeepsEveryOtherInItsOrder) {
  ServiceEvent event;
  std::string calls;
  const int a = event.add([&] { calls += 'a'; });
  const int b = event.add([&] { calls += 'b'; });
  const int c = event.add([&] { calls += 'c'; });
  const int d = event.add([&] { calls += 'd'; });
  // Removes from the middle: a, c and d must still run in the order they were added, and the
  // numbers held for them must stay valid.
  event.remove(b);
  event.raise();
  EXPECT_EQ(calls, "acd");
  // Removing a number twice, or one that was never given out, changes nothing; the next raise
  // gives "acd" again.
  event.remove(b);     // already gone
  event.remove(1000);  // never given
  calls.clear();
  event.raise();
  EXPECT_EQ(calls, "acd");
  // Now the last and the first go, in that order, which leaves only c.
  event.remove(d);
  event.remove(a);
  calls.clear();
  event.raise();
  EXPECT_EQ(calls, "c");
  event.remove(c);
  EXPECT_TRUE(event.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, CallbackTest,
    ::testing::Values(CallbackCase{"succeeded", "onSignInSucceededEventListener",
                                   &W::onSignInSucceededEvent,
                                   " *** Qantu :  Google Sign-In Successfull"},
                      CallbackCase{"failed", "onSignInFailedEventListener", &W::onSignInFailedEvent,
                                   " *** Qantu :  Google Sign-In Failed"},
                      CallbackCase{"error", "hasSignInErrorEventListener", &W::hasSignInErrorEvent,
                                   " *** Qantu :  Has Sign In Failed Event Listener"}),
    caseName<CallbackCase>);

}  // namespace
}  // namespace bs::test
