// The splash and the way back to the menu: waits in game time, the spinner, and the game's
// speed on the way to the menu.
#include <gtest/gtest.h>

#include "ads/vyk_ad_manager.h"
#include "battle/character_placement.h"
#include "content/menu_scenes.h"
#include "menu_fixture.h"
#include "menus/back_to_menu.h"
#include "menus/splash_screen.h"
#include "platform/anim/animator.h"
#include "support/case_name.h"

namespace bs::test {
namespace {

class SceneFlowTest : public MenuFixture {};

TEST_F(SceneFlowTest, TheMenuLoadsThreeSecondsAfterTheSplashStarts) {
  boot(kStartScene);
  EXPECT_EQ(world->buildList().front(), kStartScene);
  seconds(2.95);
  EXPECT_EQ(world->activeScene(), kStartScene);
  seconds(0.1);
  EXPECT_EQ(world->activeScene(), "menu");
}

TEST_F(SceneFlowTest, TheSpinnerTurnsFiveDegreesEveryFrame) {
  boot(kStartScene);
  Transform& spinner = object("Canvas/Spinner").transform();
  const float before = spinner.localEulerAngles().z;
  frames(4, 1.0 / 30);
  EXPECT_NEAR(spinner.localEulerAngles().z - before, 20, 0.01f);
}

struct SpeedCase {
  const char* name;
  float left;  // the time scale a battle was left at
};

class SplashSpeed : public SceneFlowTest, public ::testing::WithParamInterface<SpeedCase> {};

// A battle left stopped (speed 0) or fast reaches the splash and the menu at normal speed.
TEST_P(SplashSpeed, TheStartSceneRunsAtNormalSpeed) {
  boot(kStartScene);
  world->setTimeScale(GetParam().left);
  world->loadScene(0);
  frames(1);
  EXPECT_EQ(world->timeScale(), 1);
  seconds(3.05);
  EXPECT_EQ(world->activeScene(), "menu");
}

const SpeedCase kSpeedCases[] = {{"stopped", 0}, {"slow", 0.5f}, {"fast", 2}};
INSTANTIATE_TEST_SUITE_P(LeftAt, SplashSpeed, ::testing::ValuesIn(kSpeedCases),
                         caseName<SpeedCase>);

// An interstitial raised on the way out of a stopped battle holds the game at 0 over the splash;
// once it closes (and gives back the battle's 0) the splash runs at normal speed.
TEST_F(SceneFlowTest, AnAdHoldingTheGameIsLeftAloneThenNormalSpeedFollows) {
  boot(kStartScene);
  VykAdManager* ads = world->findObjectOfType<VykAdManager>();
  ASSERT_NE(ads, nullptr);
  world->setTimeScale(0);
  ads->isPause = true;
  world->loadScene(0);
  frames(10);
  EXPECT_EQ(world->timeScale(), 0);
  ads->isPause = false;  // the ad closed; the battle's stopped speed came back with it
  frames(1);
  EXPECT_EQ(world->timeScale(), 1);
  seconds(3.05);
  EXPECT_EQ(world->activeScene(), "menu");
}

class BackToMenuTest : public SceneFlowTest {
 protected:
  void SetUp() override {
    prefs->setInt("level", 99);  // past the last level
    boot("End screen");
  }
  BackToMenu& backButton() { return component<BackToMenu>("Navigation/Back button"); }
};

struct BackCase {
  const char* name;
  float timeScale;
  double realSecondsToLoad;  // the half second of game time, in real time
};

class BackToMenuWaits : public BackToMenuTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackToMenuWaits, FadesThenLoadsTheStartScene) {
  const BackCase& c = GetParam();
  world->setTimeScale(c.timeScale);
  press("Navigation/Back button");
  EXPECT_TRUE(backButton().transition->getTrigger("fade"));
  seconds(c.realSecondsToLoad - 0.05);
  EXPECT_EQ(world->activeScene(), "End screen");
  seconds(0.1);
  EXPECT_EQ(world->activeScene(), kStartScene);
}

const BackCase kBackCases[] = {
    {"normal_speed", 1, 0.5},
    {"double_speed", 2, 0.25},
    // A game left stopped runs again, so the fade does not stand still.
    {"stopped", 0, 0.5},
};
INSTANTIATE_TEST_SUITE_P(Speed, BackToMenuWaits, ::testing::ValuesIn(kBackCases),
                         caseName<BackCase>);

TEST_F(BackToMenuTest, TheEndScreenLeadsBackToTheMenuThroughTheSplash) {
  press("Navigation/Back button");
  seconds(0.6);
  EXPECT_EQ(world->activeScene(), kStartScene);
  seconds(3.1);
  EXPECT_EQ(world->activeScene(), "menu");
}

// The hint that a battle without troops shows: one second of game time each time it is shown.
class HintTextTest : public WorldFixture {
 protected:
  HintTextTest() {
    hint.setActive(false);
    hint.addComponent<HideHintText>();
  }
  GameObject& hint = world.createObject("Hint");
};

TEST_F(HintTextTest, HidesOneGameSecondAfterEachShowing) {
  const struct {
    float timeScale;
    double realSeconds;
  } cases[] = {{1, 1.0}, {2, 0.5}};
  for (const auto& c : cases) {
    world.setTimeScale(c.timeScale);
    hint.setActive(true);
    seconds(c.realSeconds - 0.05);
    EXPECT_TRUE(hint.activeSelf()) << c.timeScale;
    seconds(0.1);
    EXPECT_FALSE(hint.activeSelf()) << c.timeScale;
  }
}

TEST_F(HintTextTest, ShownAgainItStaysAFullSecondFromTheSecondShowing) {
  hint.setActive(true);
  seconds(0.5);
  hint.setActive(false);
  seconds(0.2);
  hint.setActive(true);
  seconds(0.9);  // 1.6 s after the first showing, 0.9 s after the second
  EXPECT_TRUE(hint.activeSelf());
  seconds(0.15);
  EXPECT_FALSE(hint.activeSelf());
}

}  // namespace
}  // namespace bs::test
