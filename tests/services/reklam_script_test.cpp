// The older ad script: one live instance per game, surviving scene loads, whose interstitial
// entry points restart a short wait and whose banner entry points do nothing.
#include "services/reklam_script.h"

#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace bs::test {
namespace {

class ReklamScriptTest : public WorldFixture {
 protected:
  ReklamScriptTest() {
    world.addScene("Other",
                   [](World& w) { w.createObject("Second").addComponent<ReklamScript>(); });
  }
  ReklamScript& make(const char* name = "ReklamScript") {
    return world.createObject(name).addComponent<ReklamScript>();
  }
};

TEST_F(ReklamScriptTest, EntryPointsWithoutAnInstanceDoNothing) {
  const size_t routines = world.routineCount();
  ReklamScript::ShowAd();
  ReklamScript::InsterstitialGoster();
  ReklamScript::BannerGoster();
  ReklamScript::BannerGizle();
  EXPECT_EQ(ReklamScript::instance(), nullptr);
  EXPECT_EQ(world.routineCount(), routines);
}

TEST_F(ReklamScriptTest, ShowAdTwiceKeepsOneWaitRunningForHalfASecond) {
  ReklamScript& s = make();
  ASSERT_EQ(ReklamScript::instance(), &s);
  const size_t routines = world.routineCount();
  ReklamScript::ShowAd();
  frames(3, 0.1);
  ReklamScript::InsterstitialGoster();
  EXPECT_EQ(world.routineCount(), routines + 1);
  EXPECT_TRUE(s.waiting());
  frames(4, 0.1);
  EXPECT_TRUE(s.waiting()) << "the second call restarted the wait";
  frames(2, 0.1);
  EXPECT_FALSE(s.waiting());
  ReklamScript::BannerGoster();
  ReklamScript::BannerGizle();
  EXPECT_FALSE(s.waiting());
}

TEST_F(ReklamScriptTest, TheFirstInstanceSurvivesLoadsAndALaterOneDestroysItself) {
  ReklamScript& first = make();
  world.loadScene("Other");
  frames(2);
  EXPECT_EQ(ReklamScript::instance(), &first);
  EXPECT_EQ(world.find("Second"), nullptr);
  EXPECT_EQ(world.findObjectsOfType<ReklamScript>().size(), 1u);
  // Once its object is gone there is no instance, and ShowAd does nothing.
  world.destroy(first.gameObject());
  frames(1);
  EXPECT_EQ(ReklamScript::instance(), nullptr);
  ReklamScript::ShowAd();
}

}  // namespace
}  // namespace bs::test
