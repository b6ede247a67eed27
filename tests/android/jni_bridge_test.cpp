// The JNI bridge against a real JVM started here, with the Java stand-ins of the activity (the
// ad SDK) and the game-services plugin: calls arrive with their arguments, messages from Java
// threads arrive on the main thread, Java exceptions are logged, many calls hold nothing, and
// text keeps every character both ways.
#include <jni.h>

#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BS_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BS_TEST_SANITIZED 1
#endif
#endif
#if BS_TEST_SANITIZED
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "ads/ad_fixture.h"
#include "platform/android/jni_android_bridge.h"
#include "services/google_play_center_wrapper.h"
#include "support/components.h"

namespace bs::test {
namespace {

// The JVM of this process: made on first use, never destroyed (a JVM cannot start twice).
JavaVM* testVm() {
  static JavaVM* vm = [] {
    std::string classPath = std::string("-Djava.class.path=") + BS_JAVA_CLASSES;
    std::string options[] = {classPath, "-Xmx64m", "-XX:+UseSerialGC", "-Xcheck:jni"};
    std::vector<JavaVMOption> opts;
    for (auto& o : options) opts.push_back({o.data(), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(opts.size());
    args.options = opts.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* made = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK) return made;
    return made;
  }();
  return vm;
}

JNIEnv* testEnv() {
  JNIEnv* env = nullptr;
  testVm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  return env;
}

// Calls a static Java method of the stand-ins directly, for set-up and checks.
std::string takeJavaCalls() {
  JNIEnv* e = testEnv();
  jclass c = e->FindClass("org/battlesim/test/Recorder");
  auto s = static_cast<jstring>(
      e->CallStaticObjectMethod(c, e->GetStaticMethodID(c, "take", "()Ljava/lang/String;")));
  if (e->ExceptionCheck()) e->ExceptionDescribe();
  const jsize n = e->GetStringLength(s);
  std::u16string units(static_cast<size_t>(n), u'\0');
  e->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
  e->DeleteLocalRef(s);
  e->DeleteLocalRef(c);
  return utf16ToUtf8(units);
}

// Threads the VM knows, the native threads attached to it included.
int javaThreadCount() {
  JNIEnv* e = testEnv();
  jclass c = e->FindClass("org/battlesim/test/TestActivity");
  const jint n = e->CallStaticIntMethod(c, e->GetStaticMethodID(c, "threadCount", "()I"));
  e->DeleteLocalRef(c);
  return n;
}

void setStatic(const char* cls, const char* field, bool value) {
  JNIEnv* e = testEnv();
  jclass c = e->FindClass(cls);
  e->SetStaticBooleanField(c, e->GetStaticFieldID(c, field, "Z"), value);
  e->DeleteLocalRef(c);
}

void callStatic(const char* cls, const char* method) {
  JNIEnv* e = testEnv();
  jclass c = e->FindClass(cls);
  e->CallStaticVoidMethod(c, e->GetStaticMethodID(c, method, "()V"));
  if (e->ExceptionCheck()) e->ExceptionDescribe();
  e->DeleteLocalRef(c);
}

// Records the messages that reach its object, with the thread and frame they arrived on.
class Inbox : public Behaviour {
  BS_COMPONENT(Inbox)
 public:
  struct Received {
    std::string method, text;
    std::thread::id thread;
    uint64_t frame;
  };
  bool onMessage(std::string_view method, const std::string& arg) override {
    got.push_back({std::string(method), arg, std::this_thread::get_id(), world().frameCount()});
    return true;
  }
  std::vector<Received> got;
};

class JniBridgeTest : public AdFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(testVm(), nullptr) << "the JVM did not start";
    java = makeJniAndroidBridge(testVm(), world);
    world.provide<AndroidBridge>(java);
    setStatic("org/battlesim/test/TestActivity", "answer", false);
    callStatic("org/battlesim/services/GooglePlayPlugin", "reset");
    takeJavaCalls();
  }

  /// The stand-in activity through the bridge, as the ad bridge reaches it.
  JavaObject activity() {
    return java->staticObjectField(java->findClass(VykBridge::kPlayerClass), "currentActivity");
  }

  Inbox& inbox() {
    GameObject& obj = world.createObject("Echo");
    return obj.addComponent<Inbox>();
  }

  std::vector<std::string> javaCalls() {
    std::vector<std::string> out;
    std::istringstream in(takeJavaCalls());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  size_t errors() const {
    size_t n = 0;
    for (const auto& l : log.lines) n += l.rfind("java:", 0) == 0;
    return n;
  }

  std::shared_ptr<AndroidBridge> java;
};

TEST_F(JniBridgeTest, EveryAdSdkCallArrivesInJavaWithItsArguments) {
  startAds();
  VykBridge& b = need(bridge());
  ASSERT_TRUE(b.ao) << "the activity was not found";
  EXPECT_TRUE(javaCalls().empty());
  b.InitBanner("A", "B", 1, -1);
  b.InitInterstitialAd("A", "B", 2, 3);
  b.InitNativeBanner("A", "B", 3, -1);
  b.InitNativeInterstitialAd("A", "B", 4, -1);
  b.InitRewardVideo("A", "B", 5, -1);
  b.InitNativePatch("A", "B", 2740, -1);
  b.InitNativePatch("A", "B", 6, -1);
  b.InitSpecAd("A", "B", 7, -1);
  b.InitFullVideo("A", "B", 8, -1);
  b.ShowBanner(9);
  b.CloseBanner(9);
  b.ShowNativeBanner(10);
  b.CloseNativeBanner(10);
  b.ShowInterstitialAd(11);
  b.ShowNativeInterstitialAd(12);
  b.CloseNativeInterstitialAd(12);
  b.ShowRewardVideo(13);
  b.ShowNativePatch(2740);
  b.CloseNativePatch(2740);
  b.ShowNativePatch(14);
  b.CloseNativePatch(14);
  b.ShowSpecAd(15);
  b.ShowFullVideo(16);
  b.OnQuitGame();
  b.MoreGame();
  const std::vector<std::string> expected = {
      R"(initBanner("A", "B", 1, -1))",
      R"(initInterstitialAd("A", "B", 2, 3))",
      R"(initWaterFallBannerAd("A", "", 3, -1))",
      R"(initWaterFallInterstitialAd("A", "", 4, -1))",
      R"(initWaterFallRewardAd("A", "", 5, -1))",
      R"(initWaterFallFloatIconAd("A", "", 2740, -1))",
      R"(initWaterFallPatchAd("A", "", 6, -1))",
      R"(initSpecAd("A", "B", 7, -1))",
      R"(initFullVideo("A", "B", 8, -1))",
      "showBanner(9)",
      "closeBanner(9)",
      "showWaterFallBannerAd(10)",
      "closeWaterFallBannerAd(10)",
      "showInterstitialAd(11)",
      "showWaterFallInterstitialAd(12)",
      "closeWaterFallInterstitialAd(12)",
      "showWaterFallRewardAd(13)",
      "showWaterFallFloatIconAd(2740)",
      "closeWaterFallFloatIconAd(2740)",
      "showWaterFallPatchAd(14)",
      "closeWaterFallPatchAd(14)",
      "showSpecAd(15)",
      "showFullVideo(16)",
      "onQuitGame()",
      "jump(3)",
  };
  EXPECT_EQ(javaCalls(), expected);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(JniBridgeTest, SdkAnswersFromItsOwnThreadResolveTheGamesRequests) {
  record({{"adType", "initNativeInterstitialAd"},
          {"adId", "ni"},
          {"showKey", "nat"},
          {"param", 61},
          {"isPause", true}});
  record({{"adType", "initRewardVideo"}, {"adId", "rv"}, {"showKey", "reward"}, {"param", 62}});
  startAds();
  EXPECT_EQ(javaCalls(),
            (std::vector<std::string>{R"(initWaterFallInterstitialAd("ni", "", 61, -1))",
                                      R"(initWaterFallRewardAd("rv", "", 62, -1))"}));
  setStatic("org/battlesim/test/TestActivity", "answer", true);
  std::vector<std::string> done;
  raise("nat", [&] { done.push_back("nat"); });
  raise("reward", [&] { done.push_back("reward"); });
  // The answers come from Java threads; each is delivered at the start of a frame. Starting
  // those threads can take seconds on a loaded machine or under an emulator.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (done.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    frames(1);
    if (done.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, (std::vector<std::string>{"nat", "reward"}));
  frames(1);
  EXPECT_EQ(world.timeScale(), 1.0f);
  EXPECT_FALSE(need(manager()).isPause);
}

// The app's activity hands every call to an AdSdk; without the publisher's SDK that is
// AdSdk.NONE, which must answer what the game waits for, or a paused game would stay paused.
TEST_F(JniBridgeTest, WithoutAnAdSdkAwaitedShowsAreAnsweredAsFailures) {
  record({{"adType", "initNativeInterstitialAd"},
          {"adId", "ni"},
          {"showKey", "nat"},
          {"param", 71},
          {"isPause", true}});
  record({{"adType", "initInterstitialAd"}, {"adId", "in"}, {"showKey", "pat"}, {"param", 72}});
  record({{"adType", "initRewardVideo"}, {"adId", "rv"}, {"showKey", "reward"}, {"param", 73}});
  startAds();
  VykBridge& b = *bridge();
  b.ao = java->callStaticObject(java->findClass("org/battlesim/ads/AdSdk"), "none", {});
  ASSERT_TRUE(b.ao) << "AdSdk.NONE was not found";
  std::vector<std::string> done;
  raise("nat", [&] { done.push_back("nat"); });
  raise("pat", [&] { done.push_back("pat"); });
  raise("reward", [&] { done.push_back("reward"); });
  for (int i = 0; i < 50 && done.size() < 2; ++i) frames(1);
  frames(2);
  std::sort(done.begin(), done.end());
  // Interstitials end as closed (the game resumes); a reward video fails with the toast and is
  // never rewarded.
  EXPECT_EQ(done, (std::vector<std::string>{"nat", "pat"}));
  EXPECT_EQ(world.timeScale(), 1.0f);
  EXPECT_FALSE(manager()->isPause);
  EXPECT_EQ(toasts.size(), 1u);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(JniBridgeTest, MessageFromAnotherJavaThreadIsDeliveredOnTheMainThreadNextFrame) {
  Inbox& box = inbox();
  const JavaObject a = activity();
  ASSERT_TRUE(a);
  const uint64_t frame = world.frameCount();
  // The stand-in sends from a new thread and waits for it, so the message is queued on return.
  java->call(a, "sendFromThread", {std::string("Echo"), std::string("got"), std::string("hi")});
  EXPECT_TRUE(box.got.empty());
  frames(1);
  ASSERT_EQ(box.got.size(), 1u);
  EXPECT_EQ(box.got[0].method, "got");
  EXPECT_EQ(box.got[0].text, "hi");
  EXPECT_EQ(box.got[0].thread, std::this_thread::get_id());
  EXPECT_EQ(box.got[0].frame, frame + 1);
  // A message for an object that does not exist is dropped like any other.
  java->call(a, "sendFromThread", {std::string("Nobody"), std::string("got"), std::string("x")});
  frames(1);
  EXPECT_EQ(box.got.size(), 1u);
}

TEST_F(JniBridgeTest, JavaExceptionsAndMissingMethodsAreLoggedAndTheGameGoesOn) {
  const JavaObject a = activity();
  ASSERT_TRUE(a);
  java->call(a, "explode", {std::string("boom")});
  EXPECT_TRUE(log.contains("java: explode threw java.lang.IllegalStateException: boom"));
  EXPECT_FALSE(java->callBool(a, "explode", {std::string("again")}));  // not boolean: refused
  const size_t afterExplode = errors();
  for (int i = 0; i < 3; ++i) java->call(a, "noSuchMethod", {7});
  EXPECT_EQ(errors(), afterExplode + 1) << "a missing method is reported once";
  EXPECT_TRUE(log.contains("noSuchMethod"));
  // The bridge and the world go on.
  java->call(a, "resetCount", {});
  java->call(a, "count", {std::string("x"), 5});
  EXPECT_TRUE(java->callBool(a, "countIs", {5}));
  frames(2);
  EXPECT_FALSE(java->findClass("org/battlesim/NoSuchClass"));
  EXPECT_FALSE(java->staticObjectField(java->findClass(VykBridge::kPlayerClass), "noField"));
  EXPECT_TRUE(log.contains("java: no class org/battlesim/NoSuchClass"));
}

TEST_F(JniBridgeTest, AnExceptionFromAMethodWithAResultGivesNoResultAndIsCleared) {
  const JavaObject a = activity();
  const JavaClass cls = java->findClass("org/battlesim/test/TestActivity");
  ASSERT_TRUE(a);
  ASSERT_TRUE(cls);
  EXPECT_FALSE(java->callBool(a, "explodeBool", {std::string("no answer")}));
  EXPECT_TRUE(log.contains("java: explodeBool threw java.lang.IllegalStateException: no answer"));
  EXPECT_FALSE(java->callStaticObject(cls, "explodeObject", {std::string("no object")}));
  EXPECT_TRUE(
      log.contains("java: explodeObject threw java.lang.IllegalArgumentException: no object"));
  EXPECT_EQ(errors(), 2u);
  // Nothing is left pending: the next calls of each kind work.
  EXPECT_TRUE(java->callBool(a, "isLevelTitle", {std::string("第 1 关 😀")}));
  EXPECT_EQ(java->callStaticObject(cls, "current", {}).id, a.id);
  EXPECT_EQ(errors(), 2u);
}

TEST_F(JniBridgeTest, ThreadsTheBridgeAttachedAreDetachedWhenTheyEnd) {
  const JavaObject a = activity();
  ASSERT_TRUE(a);
  java->call(a, "resetCount", {});
  const int before = javaThreadCount();
  for (int i = 0; i < 8; ++i)
    std::thread([&] { java->call(a, "count", {std::string("x"), 1}); }).join();
  EXPECT_TRUE(java->callBool(a, "countIs", {8})) << "the calls from other threads arrived";
  EXPECT_LE(javaThreadCount(), before);
}

TEST_F(JniBridgeTest, MessagesWhileBridgesComeAndGoReachTheNewestBridgesWorldInOrder) {
  Inbox& box = inbox();
  const JavaObject a = activity();
  ASSERT_TRUE(a);
  World other;
  other.addScene("Other", [](World&) {});
  other.start();
  Inbox& otherBox = other.createObject("Echo").addComponent<Inbox>();
  constexpr int kMessages = 3000;
  java->call(a, "startFlood", {std::string("Echo"), std::string("got"), kMessages});
  // While the Java thread sends, the newest bridge changes: one on the other world, none, and
  // one on this world again. The calls go on through the first bridge (handles are per bridge).
  std::shared_ptr<AndroidBridge> here;
  for (int i = 0; i < 30; ++i) {
    auto elsewhere = makeJniAndroidBridge(testVm(), other);
    frames(1);
    elsewhere.reset();
    frames(1);
    here = makeJniAndroidBridge(testVm(), world);
    frames(1);
  }
  java->call(a, "joinFlood", {});
  frames(1);
  other.frame(1.0 / 60);
  EXPECT_EQ(errors(), 0u);
  // Each world got some of the messages, each in the order sent, none twice.
  for (const auto* got : {&box.got, &otherBox.got}) {
    EXPECT_LE(got->size(), static_cast<size_t>(kMessages));
    for (size_t i = 1; i < got->size(); ++i)
      ASSERT_LT(std::stoi((*got)[i - 1].text), std::stoi((*got)[i].text));
  }
  // The last bridge made is the one that receives.
  box.got.clear();
  java->call(a, "sendFromThread", {std::string("Echo"), std::string("got"), std::string("end")});
  frames(1);
  ASSERT_EQ(box.got.size(), 1u);
  EXPECT_EQ(box.got[0].text, "end");
}

// Bytes of the process's heap in use. The sanitizer's count leaves out its quarantine of freed
// blocks, which would otherwise look like growth.
long heapInUse() {
#if BS_TEST_SANITIZED
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long>(mallinfo2().uordblks);
#endif
}

TEST_F(JniBridgeTest, HundredThousandCallsOfEveryKindHoldNoReferencesAndNoMemory) {
  const JavaObject a = activity();
  ASSERT_TRUE(a);
  const JavaClass player = java->findClass(VykBridge::kPlayerClass);
  const JavaClass activityClass = java->findClass("org/battlesim/test/TestActivity");
  ASSERT_TRUE(player);
  ASSERT_TRUE(activityClass);
  // Each call makes a new Java string; Java watches some of them through weak references, which
  // a local reference kept by the bridge would keep from being collected.
  const std::string text(64, 'x');
  bool allTrue = true, allSame = true;
  // One round of every kind of call: void, boolean, static object, static field.
  auto round = [&] {
    java->call(a, "count", {text, 1});
    allTrue = java->callBool(a, "isLevelTitle", {text}) == false && allTrue;
    allSame = java->callStaticObject(activityClass, "current", {}).id == a.id && allSame;
    allSame = java->staticObjectField(player, "currentActivity").id == a.id && allSame;
  };
  java->call(a, "resetCount", {});
  for (int i = 0; i < 2000; ++i) round();
  const JniBridgeStats before = jniBridgeStats(*java);
  const long heapBefore = heapInUse();
  constexpr int kRounds = 100000;
  for (int i = 0; i < kRounds; ++i) round();
  const long grown = heapInUse() - heapBefore;
  const JniBridgeStats after = jniBridgeStats(*java);
  EXPECT_TRUE(java->callBool(a, "countIs", {2000 + kRounds}));
  EXPECT_TRUE(java->callBool(a, "samplesCollected", {}));
  EXPECT_TRUE(allTrue);
  EXPECT_TRUE(allSame) << "handles to the same object are reused, not multiplied";
  EXPECT_EQ(errors(), 0u);
  EXPECT_EQ(after.globalRefs, before.globalRefs);
  EXPECT_EQ(after.cachedMethods, before.cachedMethods);
  // A few bytes per call at most: what the VM keeps for itself, never a copy of an argument.
  EXPECT_LT(grown, 4L * kRounds * 4) << grown / (4 * kRounds) << " bytes per call";
}

TEST_F(JniBridgeTest, TextKeepsEveryCharacterBothWays) {
  Inbox& box = inbox();
  const JavaObject a = activity();
  ASSERT_TRUE(a);
  const std::string title = "第 1 关 😀";
  EXPECT_TRUE(java->callBool(a, "isLevelTitle", {title}));
  EXPECT_FALSE(java->callBool(a, "isLevelTitle", {std::string("第 1 关")}));
  java->call(a, "sendFromThread", {std::string("Echo"), std::string("got"), title});
  frames(1);
  ASSERT_EQ(box.got.size(), 1u);
  EXPECT_EQ(box.got[0].text, title);
}

TEST(JniText, ConversionsTable) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case both[] = {{"", u""},
                       {"abc", u"abc"},
                       {"第 1 关", u"\u7b2c 1 \u5173"},
                       {"😀", u"\xd83d\xde00"},
                       {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}};
  for (const Case& c : both) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
  }
  // Malformed input becomes replacement characters, never a crash or a lost rest.
  EXPECT_EQ(utf8ToUtf16("a\xff"
                        "b"),
            u"a\ufffdb");
  EXPECT_EQ(utf8ToUtf16("\xe7\xac"), u"\ufffd\ufffd");            // cut short
  EXPECT_EQ(utf8ToUtf16("\xc0\xaf"), u"\ufffd\ufffd");            // overlong
  EXPECT_EQ(utf8ToUtf16("\xed\xa0\x80"), u"\ufffd\ufffd\ufffd");  // an encoded surrogate
  EXPECT_EQ(utf16ToUtf8(u"a\xd83d"), "a\xef\xbf\xbd");            // lone high surrogate
  EXPECT_EQ(utf16ToUtf8(u"\xde00z"), "\xef\xbf\xbdz");            // lone low surrogate
}

TEST_F(JniBridgeTest, GameServicesPluginThroughTheBridge) {
  int signedIn = 0;
  const int sub = GooglePlayCenterWrapper::onSignInSucceededEvent.add([&] { ++signedIn; });
  addGameServicesObject(world);
  frames(1);
  EXPECT_EQ(javaCalls(), (std::vector<std::string>{
                             "instance()", R"(SetCallbackHandlerName("GooglePlayCenter"))"}));
  GooglePlayCenterWrapper::beginSignIn();
  EXPECT_EQ(javaCalls(), (std::vector<std::string>{"isSignedIn()", "beginSignIn()"}));
  frames(1);
  EXPECT_EQ(signedIn, 1);
  EXPECT_TRUE(log.contains(" *** Qantu :  Google Sign-In Successfull"));
  GooglePlayCenterWrapper::beginSignIn();
  EXPECT_EQ(javaCalls(), (std::vector<std::string>{"isSignedIn()"}));
  GooglePlayCenterWrapper::SubmitScore("board", 9);  // a method with a result nobody reads
  GooglePlayCenterWrapper::showLeaderboard("第 1 关");
  EXPECT_EQ(javaCalls(),
            (std::vector<std::string>{R"(SubmitScore("board", 9))", R"(ShowScore("第 1 关"))"}));
  EXPECT_EQ(errors(), 0u);
  GooglePlayCenterWrapper::onSignInSucceededEvent.remove(sub);
}

}  // namespace
}  // namespace bs::test
