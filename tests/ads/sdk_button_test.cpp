// The SDK button: channel filtering before the first frame, GUI and 3D clicks, every action,
// the follow-up key and the raise on each activation.
#include "ad_fixture.h"
#include "ads/vyk_btn.h"
#include "ads/vyk_panel.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/case_name.h"
#include "support/components.h"

namespace bs::test {
namespace {

using VykType::Channel;

// Base for the button tests. A test calls startAds(), builds an object with a VykBtn, runs a frame
// so that the button can install its action, then clicks and compares what take() returns. take()
// also empties the list of SDK calls, so a bare take() before a click discards the start-up calls
// and leaves the next one with the click's own.
class SdkButtonTest : public AdFixture {
 protected:
  // The records are made in the constructor so that they are in place before a test calls
  // startAds(). Their "param" is the number seen in the Java call: raising "key1" gives
  // showBanner(21), "key2" showBanner(22) and "inter" showInterstitialAd(23).
  SdkButtonTest() {
    // Banners show at once and can be told apart by their slot numbers.
    record({{"adType", "initBanner"}, {"adId", "b1"}, {"showKey", "key1"}, {"param", 21}});
    record({{"adType", "initBanner"}, {"adId", "b2"}, {"showKey", "key2"}, {"param", 22}});
    record({{"adType", "initInterstitialAd"}, {"adId", "i"}, {"showKey", "inter"}, {"param", 23}});
  }

  /// A GUI object with an image (and so a rectangle to click) carrying a VykBtn.
  VykBtn& guiButton(BtnType type, Channel channel = Channel::NONE, bool isActive = true) {
    // No Button is added here, so a test can see whether VykBtn supplies one. The fields are set
    // after addComponent, which is early enough because the action is installed in the first
    // frame.
    GameObject& obj = world.createObject("Button");
    obj.addComponent<RectTransform>();
    obj.addComponent<Image>();
    auto& btn = obj.addComponent<VykBtn>();
    btn.btnType = type;
    btn.channel = channel;
    btn.isActive = isActive;
    return btn;
  }

  /// Clicks a GUI button (after its first frame has installed the action).
  bool press(VykBtn& btn) {
    // The Button is looked up at each press because it does not exist before the first frame. With
    // no Button the result is false rather than a null access, so ASSERT_TRUE(press(btn)) also
    // proves that one was made.
    Button* b = btn.gameObject().getComponent<Button>();
    return b && b->press();
  }
};

// Both buttons suit the running channel, OPPO: one has no channel set and the other names OPPO.
// The second half repeats the click on an object that brought its own Button.
TEST_F(SdkButtonTest, GuiButtonWithoutAButtonGetsOneAndOpensItsPanel) {
  startAds();
  VykBtn& privacy = guiButton(BtnType::PRIVACY);
  VykBtn& age = guiButton(BtnType::AGE, Channel::OPPO);
  // Checked before the first frame, so that the press below can be credited to the Button which
  // VykBtn adds.
  EXPECT_EQ(privacy.gameObject().getComponent<Button>(), nullptr);
  frames(1);
  ASSERT_TRUE(press(privacy));
  EXPECT_EQ(world.findObjectsOfType<VykPrivacyPolicy>().size(), 1u);
  ASSERT_TRUE(press(age));
  EXPECT_EQ(world.findObjectsOfType<VykAgeAppropriate>().size(), 1u);
  // A button the scene already gave keeps its own handlers and gets the action besides.
  GameObject& obj = world.createObject("Own");
  obj.addComponent<RectTransform>();
  obj.addComponent<Image>();
  int own = 0;
  obj.addComponent<Button>().onClick.addListener([&] { ++own; });
  auto& more = obj.addComponent<VykBtn>();
  more.btnType = BtnType::MORE_GAME;
  frames(1);
  take();
  ASSERT_TRUE(need<Button>(obj).press());
  EXPECT_EQ(own, 1);
  EXPECT_EQ(take(), (std::vector<std::string>{"java jump(3)"}));
  // The action was added to the existing Button. A second Button on the object would split the
  // clicks from the scene's own handler.
  EXPECT_EQ(obj.getComponents<Button>().size(), 1u);
}

// isActive is both the value given to the button and the active state expected of its object after
// the first frame.
struct ForeignCase {
  std::string name;
  bool isActive;
};

class ForeignGuiButtonTest : public SdkButtonTest,
                             public ::testing::WithParamInterface<ForeignCase> {};

// The button is meant for VIVO while OPPO runs. With isActive false its object is switched off;
// with true it stays visible but has no action.
TEST_P(ForeignGuiButtonTest, HiddenOrInertByIsActive) {
  startAds();  // OPPO
  VykBtn& btn = guiButton(BtnType::AD_CLICK_EVENT, Channel::VIVO, GetParam().isActive);
  // A key with a real record: if the action were installed by mistake, the click would show up as
  // showBanner(21) instead of passing unnoticed.
  btn.key = "key1";
  frames(1);
  take();
  EXPECT_EQ(btn.gameObject().activeSelf(), GetParam().isActive);
  // No click action was installed: a click (on the button, if any) raises nothing.
  press(btn);
  // One frame more than a raised key needs to reach Java in FollowUpTest, so a late call would be
  // caught too.
  frames(2);
  EXPECT_TRUE(take().empty());
}

INSTANTIATE_TEST_SUITE_P(IsActive, ForeignGuiButtonTest,
                         ::testing::Values(ForeignCase{"hidden", false},
                                           ForeignCase{"inert", true}),
                         caseName<ForeignCase>);

// callBack is the key to raise after the first ad; afterClose is empty when nothing may follow.
struct FollowUpCase {
  std::string name;
  std::string callBack;
  std::vector<std::string> afterClose;  // calls once the interstitial closed
};

class FollowUpTest : public SdkButtonTest, public ::testing::WithParamInterface<FollowUpCase> {};

// The click raises "inter", which shows slot 23. The close message for slot 23 ends that request,
// and then callBack is raised: "key2" gives showBanner(22), an empty one gives no call.
TEST_P(FollowUpTest, AdClickRaisesKeyThenItsCallBackWhenTheAdIsDone) {
  startAds();
  VykBtn& btn = guiButton(BtnType::AD_CLICK_EVENT);
  btn.key = "inter";
  btn.callBack = GetParam().callBack;
  frames(1);
  take();
  ASSERT_TRUE(press(btn));
  frames(1);
  // The whole list is compared, so a follow-up raised before the ad has closed fails here.
  EXPECT_EQ(take(), (std::vector<std::string>{"java showInterstitialAd(23)"}));
  // The last argument is the slot and has to match the interstitial shown above, or the request
  // would stay open and the follow-up would not come.
  message("onAdClose", "30", "23");
  frames(2);
  EXPECT_EQ(take(), GetParam().afterClose);
}

INSTANTIATE_TEST_SUITE_P(CallBacks, FollowUpTest,
                         ::testing::Values(FollowUpCase{"empty", "", {}},
                                           FollowUpCase{
                                               "follow_up", "key2", {"java showBanner(22)"}}),
                         caseName<FollowUpCase>);

TEST_F(SdkButtonTest, AccompanyingRaisesOnEveryActivationAndNeverOnClick) {
  startAds();
  GameObject& obj = world.createObject("Accompanying");
  // The object is inactive while the button is put together, so its first activation already finds
  // the type and the key set.
  obj.setActive(false);
  obj.addComponent<RectTransform>();
  obj.addComponent<Image>();
  auto& btn = obj.addComponent<VykBtn>();
  btn.btnType = BtnType::ACCOMPANYING;
  btn.key = "key1";
  take();
  // Each round switches the object on, expects one banner call, clicks, expects none, and switches
  // it off again. Without the last step the next setActive(true) would change nothing and raise
  // nothing.
  for (int i = 0; i < 3; ++i) {
    obj.setActive(true);
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"java showBanner(21)"})) << "activation " << i;
    // The button has a Button although its click does nothing, so the press below really tests an
    // inert click.
    ASSERT_NE(obj.getComponent<Button>(), nullptr);
    need<Button>(obj).press();
    frames(1);
    EXPECT_TRUE(take().empty()) << "click " << i;
    obj.setActive(false);
  }
  // On another channel it raises nothing.
  GameObject& other = world.createObject("Other channel");
  // Inactive during set-up for the same reason as above. It needs no image, since it is activated
  // but not clicked.
  other.setActive(false);
  auto& foreign = other.addComponent<VykBtn>();
  foreign.btnType = BtnType::ACCOMPANYING;
  foreign.channel = Channel::HUAWEI;
  foreign.key = "key1";
  other.setActive(true);
  frames(1);
  EXPECT_TRUE(take().empty());
}

// Base for buttons clicked through a collider in the 3D world. The camera stands at z = -10 and
// the cubes lie at z = 0, so a click travels from the screen into the scene towards them.
class CollisionButtonTest : public SdkButtonTest {
 protected:
  CollisionButtonTest() {
    world.addSystem<Input>();
    world.addSystem<PhysicsWorld>();
    GameObject& cam = world.createObject("Main Camera");
    cam.setTag(std::string(Camera::kMainCameraTag));
    cam.transform().setPosition({0, 0, -10});
    camera = &cam.addComponent<Camera>();
  }

  // The cube has no RectTransform or Image, so the collider is what a click can hit.
  GameObject& cube(Vec3 at, BtnType type, Channel channel) {
    GameObject& obj = world.createObject("Cube");
    obj.transform().setPosition(at);
    obj.addComponent<BoxCollider>(Vec3(1), Vec3(0));
    auto& btn = obj.addComponent<VykBtn>();
    btn.btnType = type;
    btn.useType = UseType::COLLISION;
    btn.channel = channel;
    return obj;
  }

  /// Presses the primary button over the world point `at` and releases it.
  void clickAt(Vec3 at) {
    // The world point is projected to the screen first, so a test can name the spot it wants to
    // hit without knowing the screen size.
    const Vec3 screen = camera->worldToScreenPoint(at);
    auto* input = world.system<Input>();
    input->post(InputEvent::mouseMove(Vec2(screen.x, screen.y)));
    // Press and release are both queued before a frame runs, so this also covers a click shorter
    // than one frame.
    input->post(InputEvent::mouseDown(0));
    input->post(InputEvent::mouseUp(0));
    frames(2);
  }

  Camera* camera = nullptr;
};

// Unlike a GUI button, a collision button for another channel is neither hidden nor inert: the
// VIVO cube stays active and acts while OPPO runs.
TEST_F(CollisionButtonTest, ClickOnItsColliderActsEvenOnAnotherChannel) {
  startAds();  // OPPO
  GameObject& more = cube({-2, 0, 0}, BtnType::MORE_GAME, Channel::VIVO);
  GameObject& own = cube({2, 0, 0}, BtnType::MORE_GAME, Channel::OPPO);
  frames(2);
  take();
  EXPECT_TRUE(more.activeSelf());
  clickAt({-2, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"java jump(3)"}));
  clickAt({2, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"java jump(3)"}));
  // A click beside both cubes, or one held down without a new press, does nothing.
  clickAt({0, 3, 0});
  EXPECT_TRUE(take().empty());
  (void)own;
}

// What counts is the press, not the held state: 30 frames with the button down give one call, the
// release gives none, and the second press gives one again.
TEST_F(CollisionButtonTest, APressHeldOverManyFramesActsOnceAndTheNextPressAgain) {
  startAds();
  cube({0, 0, 0}, BtnType::MORE_GAME, Channel::NONE);
  frames(2);
  take();
  const Vec3 screen = camera->worldToScreenPoint({0, 0, 0});
  auto* input = world.system<Input>();
  // The pointer is moved once and stays over the cube for both presses.
  input->post(InputEvent::mouseMove(Vec2(screen.x, screen.y)));
  for (int press = 0; press < 2; ++press) {
    input->post(InputEvent::mouseDown(0));
    frames(30);
    EXPECT_EQ(take(), (std::vector<std::string>{"java jump(3)"})) << "press " << press;
    input->post(InputEvent::mouseUp(0));
    frames(2);
    EXPECT_TRUE(take().empty());
  }
}

// The front cube at z = -3 lies between the camera at -10 and the button's cube at 0, so the click
// meets it first. It has no VykBtn, and the click must not pass through to the one behind.
TEST_F(CollisionButtonTest, AnotherCubeInFrontTakesTheClick) {
  startAds();
  cube({0, 0, 0}, BtnType::MORE_GAME, Channel::NONE);
  GameObject& front = world.createObject("In front");
  front.transform().setPosition({0, 0, -3});
  front.addComponent<BoxCollider>(Vec3(1), Vec3(0));
  frames(2);
  take();
  clickAt({0, 0, 0});
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace bs::test
