// The level-select menu: pages from the level data, locks from the stored progress, the page
// buttons and title, opening a level, and the start panel's ways into the other panels.
#include <gtest/gtest.h>

#include <map>

#include "menu_fixture.h"
#include "platform/anim/animator.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "services/reklam_script.h"
#include "support/case_name.h"
#include "support/components.h"

namespace bs::test {
namespace {

constexpr const char* kLevels = "Canvas/Level select/Levels";
constexpr const char* kScreen = "Canvas/Level select";

// One row gives the level data and stored values going in, then the pages, title, open buttons and
// arrows expected after the menu's first frame. An empty `stored` stands for a first start.
struct PagesCase {
  const char* name;
  std::vector<std::string> scenes;
  int perPage;
  // "level" holds the zero-based index of the level last opened and picks the page shown. "levelN"
  // equal to 1 opens the button with index N; level 0 is open without any key.
  std::map<std::string, int> stored;
  std::vector<int> pageSizes;
  int shownPage;
  const char* title;
  std::vector<int> unlocked;  // level indices whose buttons open
  bool left, right;
};

class MenuPages : public MenuFixture, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(MenuPages, FollowTheLevelDataAndTheStoredProgress) {
  const PagesCase& c = GetParam();
  // A seeded store keeps its progress; an empty one is a first start (seeded, nothing open).
  if (!c.stored.empty()) prefs->setFloat("camMoveSpeed", 5);
  for (const auto& [key, value] : c.stored) prefs->setInt(key, value);
  // The page size is changed in the hook, which runs before the first frame, so the menu already
  // has it when the pages are checked after boot.
  boot(kMenuScene, levelsOf(c.scenes),
       [&](World& w) { need<Menu>(w.find(kMenuObject)).maxLevelsPerPage = c.perPage; });
  Menu& m = menu();
  EXPECT_EQ(prefs->getInt("level"), c.stored.count("level") ? c.stored.at("level") : 0);
  // This has to be an ASSERT: the loop below indexes levelPanels by the expected page count and
  // would read past the end if fewer pages were built.
  ASSERT_EQ(m.levelPanels.size(), c.pageSizes.size());
  // The level index runs on across pages. With page sizes 2 and 1, the only button of the second
  // page is named "2" and shows "3".
  int level = 0;
  for (size_t p = 0; p < c.pageSizes.size(); ++p) {
    GameObject* page = m.levelPanels[p].get();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name(), "Page " + std::to_string(p + 1));
    EXPECT_EQ(page->activeSelf(), static_cast<int>(p) == c.shownPage) << "page " << p;
    ASSERT_EQ(page->transform().childCount(), static_cast<size_t>(c.pageSizes[p]));
    for (int b = 0; b < c.pageSizes[p]; ++b, ++level) {
      GameObject& button = page->transform().child(static_cast<size_t>(b))->gameObject();
      EXPECT_EQ(button.name(), std::to_string(level));
      EXPECT_EQ(need<Text>(button.findChild("Text")).text, std::to_string(level + 1));
      // Each button is checked in both directions: a level missing from `unlocked` must be
      // disabled, show its lock and have the small shadow and disabled colour.
      const bool open = std::find(c.unlocked.begin(), c.unlocked.end(), level) != c.unlocked.end();
      EXPECT_EQ(need<Button>(button).enabled(), open) << "level " << level;
      EXPECT_EQ(button.findChild("Lock")->activeSelf(), !open) << "level " << level;
      EXPECT_EQ(need<Shadow>(button).effectDistance, open ? Vec2(3, -3) : Vec2(1, -1));
      EXPECT_EQ(need<Image>(button).color, open ? m.activeButtonColor : m.disabledButtonColor);
    }
  }
  EXPECT_EQ(m.page, c.shownPage);
  EXPECT_EQ(m.title->text, c.title);
  EXPECT_EQ(m.leftButton->activeSelf(), c.left);
  EXPECT_EQ(m.rightButton->activeSelf(), c.right);
  EXPECT_FALSE(object(kScreen).activeSelf());  // the level select waits for the campaign button
}

// Has to stay above the case table, which copies it during static initialization; within one
// source file that runs from top to bottom.
const std::vector<std::string> kFive = {"Forest", "Forest", "Forest", "Forest", "Forest"};
// A page ends when it is full or when the next level plays another scene. Forest, Forest, Desert,
// Forest at two per page gives sizes 2, 1, 1; a stored level of 2 is the Desert one, so page index
// 1 shows with both arrows. A stored level outside the data, such as 3 of three levels or -4,
// falls back to page 0.
const PagesCase kPagesCases[] = {
    {"nothing_stored", {"Desert", "Desert", "Forest"}, 6, {}, {2, 1}, 0, "沙漠", {0}, false, true},
    {"every_level_won",
     {"Forest", "Desert", "Forest"},
     6,
     {{"level", 3}, {"level1", 1}, {"level2", 1}},
     {1, 1, 1},
     0,
     "森林",
     {0, 1, 2},
     false,
     true},
    {"forest_forest_desert_forest",
     {"Forest", "Forest", "Desert", "Forest"},
     2,
     {{"level", 2}, {"level1", 1}, {"level2", 1}},
     {2, 1, 1},
     1,
     "沙漠",
     {0, 1, 2},
     true,
     true},
    {"eight_levels_six_per_page",
     std::vector<std::string>(8, "Forest"),
     6,
     {{"level", 7}, {"level7", 1}},
     {6, 2},
     1,
     "森林",
     {0, 7},
     true,
     false},
    {"single_page", kFive, 6, {{"level", 1}}, {5}, 0, "森林", {0}, false, false},
    {"only_the_value_1_unlocks",
     kFive,
     6,
     {{"level1", 2}, {"level2", 1}, {"level3", -1}},
     {5},
     0,
     "森林",
     {0, 2},
     false,
     false},
    {"any_scene_but_forest_shows_desert",
     {"Swamp", "Swamp"},
     6,
     {},
     {2},
     0,
     "沙漠",
     {0},
     false,
     false},
    {"a_damaged_stored_level_shows_the_first_page",
     {"Forest", "Desert"},
     6,
     {{"level", -4}},
     {1, 1},
     0,
     "森林",
     {0},
     false,
     true},
};
INSTANTIATE_TEST_SUITE_P(Levels, MenuPages, ::testing::ValuesIn(kPagesCases), caseName<PagesCase>);

class MenuTest : public MenuFixture {};

TEST_F(MenuTest, PageButtonsTurnThePagesWithTitleAndEffect) {
  prefs->setFloat("camMoveSpeed", 5);  // seeded before: the settings keep the progress
  boot(kMenuScene, levelsOf({"Forest", "Forest", "Desert", "Forest"}),
       [](World& w) { need<Menu>(w.find(kMenuObject)).maxLevelsPerPage = 2; });
  press("Canvas/Start panel/Campaign button");
  ASSERT_TRUE(object(kScreen).activeSelf());
  Menu& m = menu();
  Animator& effect = component<Animator>(kScreen);
  // Each row is the state after its click, and each click starts from the page the previous row
  // left, so the rows can't be reordered. No level is stored, so the walk begins on page 0 of
  // three.
  const struct {
    const char* button;
    int page;
    const char* title;
    bool left, right;
  } steps[] = {{"Right button", 1, "沙漠", true, true},
               {"Right button", 2, "森林", true, false},
               {"Left button", 1, "沙漠", true, true},
               {"Left button", 0, "森林", false, true}};
  for (const auto& s : steps) {
    press(std::string(kScreen) + "/" + s.button);
    EXPECT_EQ(m.page, s.page);
    EXPECT_EQ(m.title->text, s.title);
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(m.levelPanels[static_cast<size_t>(p)]->activeSelf(), p == s.page);
    EXPECT_EQ(m.leftButton->activeSelf(), s.left);
    EXPECT_EQ(m.rightButton->activeSelf(), s.right);
    // The trigger is read before the next frame runs, since that frame lets the animator act on it
    // and enter the "Effect" state.
    EXPECT_TRUE(effect.getTrigger("effect"));
    frames(1);
    EXPECT_EQ(effect.currentStateName(), "Effect");
  }
  // Past the ends nothing moves (the hidden buttons never call it, a script might).
  m.changePage(-1);
  EXPECT_EQ(m.page, 0);
  press(std::string(kScreen) + "/Back button");
  EXPECT_FALSE(object(kScreen).activeSelf());
  EXPECT_TRUE(m.startPanel->getBool("enabled"));
}

// The two waits bracket the delay: 0.45 s after the click the menu is still active and the stored
// level unchanged, and by 0.55 s both have switched. The stored 4 becomes 1, so "level" follows
// the level last opened and isn't a highest-reached mark.
TEST_F(MenuTest, OpeningALevelFadesStoresItThenLoadsItsScene) {
  prefs->setFloat("camMoveSpeed", 5);
  prefs->setInt("level", 4);  // higher than the level opened
  // Without this key the button of level index 1 would be locked and the click below refused.
  prefs->setInt("level1", 1);
  boot();
  // Added after boot because the menu scene is built there. Opening the level select must not ask
  // for an ad; only the click on a level does.
  auto& legacyAds = world->createObject("ReklamScript").addComponent<ReklamScript>();
  press("Canvas/Start panel/Campaign button");
  EXPECT_FALSE(legacyAds.waiting());
  press(std::string(kLevels) + "/Page 1/1");
  EXPECT_TRUE(legacyAds.waiting());  // the older ad script's interstitial was asked for
  Animator& overlay = component<Animator>("Canvas/Transition");
  EXPECT_TRUE(overlay.getTrigger("fade"));
  EXPECT_EQ(prefs->getInt("level"), 4);
  seconds(0.45);
  EXPECT_EQ(world->activeScene(), "menu");
  EXPECT_EQ(prefs->getInt("level"), 4);
  seconds(0.1);
  EXPECT_EQ(prefs->getInt("level"), 1);
  EXPECT_EQ(world->activeScene(), "Forest");
}

// The fade has the same 0.45 to 0.55 s window as opening a level, but the stored 3 must survive
// it, since the sandbox is not a level of the campaign.
TEST_F(MenuTest, TheSandboxButtonFadesThenOpensTheSandboxWithoutTouchingTheProgress) {
  prefs->setFloat("camMoveSpeed", 5);
  prefs->setInt("level", 3);
  boot();
  press("Canvas/Start panel/Sandbox button");
  EXPECT_TRUE(component<Animator>("Canvas/Transition").getTrigger("fade"));
  seconds(0.45);
  EXPECT_EQ(world->activeScene(), "menu");
  seconds(0.1);
  EXPECT_EQ(world->activeScene(), "Sandbox");
  EXPECT_EQ(prefs->getInt("level"), 3);
}

TEST_F(MenuTest, ALockedLevelCannotBeOpened) {
  boot();
  press("Canvas/Start panel/Campaign button");
  // Button::press is called directly because the fixture's own press() asserts that the click is
  // taken, and here it must be refused.
  EXPECT_FALSE(component<Button>(std::string(kLevels) + "/Page 1/1").press());
  seconds(1);
  EXPECT_EQ(world->activeScene(), "menu");
  // A level that does not exist (a renamed button) is refused with a message.
  menu().openLevel(99);
  // One second is well past the delay after which an accepted level would have loaded, so still
  // being in the menu shows that nothing was scheduled.
  seconds(1);
  EXPECT_EQ(world->activeScene(), "menu");
  EXPECT_TRUE(log.contains("no level 99"));
}

// How to play and the settings appear between 0.65 and 0.75 s after the click, while the credits
// appear at once. In all three cases the start panel's "enabled" flag drops on the click itself
// and returns on close.
TEST_F(MenuTest, StartPanelLeadsToEachPanelAndBack) {
  boot();
  Menu& m = menu();
  Animator& start = *m.startPanel.get();
  EXPECT_FALSE(m.howToPlay->activeSelf());
  EXPECT_FALSE(m.credits->activeSelf());
  EXPECT_TRUE(start.getBool("enabled"));

  press("Canvas/Start panel/How to play button");
  EXPECT_FALSE(start.getBool("enabled"));
  seconds(0.65);
  EXPECT_FALSE(m.howToPlay->activeSelf());
  seconds(0.1);
  EXPECT_TRUE(m.howToPlay->activeSelf());
  EXPECT_FALSE(component<Text>("Canvas/How to play/Text").text.empty());
  press("Canvas/How to play/Close button");
  EXPECT_FALSE(m.howToPlay->activeSelf());
  EXPECT_TRUE(start.getBool("enabled"));

  press("Canvas/Start panel/Credits button");
  EXPECT_FALSE(start.getBool("enabled"));
  EXPECT_TRUE(m.credits->activeSelf());
  press("Canvas/Credits/Close button");
  EXPECT_FALSE(m.credits->activeSelf());
  EXPECT_TRUE(start.getBool("enabled"));

  GameObject& content = *settings().settingsMenu.get();
  press("Canvas/Start panel/Options button");
  EXPECT_FALSE(start.getBool("enabled"));
  seconds(0.65);
  EXPECT_FALSE(content.activeSelf());
  seconds(0.1);
  EXPECT_TRUE(content.activeSelf());
  // Open settings stop game time. The fixture's seconds() counts real time, so waits keep working
  // while the scale is 0; closing must put it back to 1.
  EXPECT_EQ(world->timeScale(), 0);
  // The start panel slides in real time: it still moves while the game is paused.
  press("Canvas/Settings menu content/Close button");
  EXPECT_FALSE(content.activeSelf());
  EXPECT_EQ(world->timeScale(), 1);
  EXPECT_TRUE(start.getBool("enabled"));
}

TEST_F(MenuTest, NoLevelsLeaveAnEmptyLevelSelect) {
  // An empty LevelData is passed rather than a null pointer, because boot() takes null to mean the
  // shipped levels.
  boot(kMenuScene, std::make_shared<LevelData>());
  EXPECT_TRUE(menu().levelPanels.empty());
  EXPECT_FALSE(menu().leftButton->activeSelf());
  EXPECT_FALSE(menu().rightButton->activeSelf());
}

}  // namespace
}  // namespace bs::test
