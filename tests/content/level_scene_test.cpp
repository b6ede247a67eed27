// A level scene played as a player plays it: through the script commands that stand for the
// mouse, the keys and the UI, with the battle controller's state read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/vyk_global.h"
#include "app/script_runner.h"
#include "app/session.h"
#include "app/sim.h"
#include "battle/battle_results.h"
#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/level_data.h"
#include "content/level_ui.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "services/reklam_script.h"
#include "support/components.h"
#include "support/text_fit.h"
#include "units/unit.h"

namespace bs::test {
namespace {

// The level is padded to two digits, so level 0 gives "/assets/placements/level-00.json".
std::string placementsFile(int level) {
  char name[64];
  std::snprintf(name, sizeof name, "/assets/placements/level-%02d.json", level);
  return std::string(BS_SOURCE_DIR) + name;
}

/// A game session on a level scene, driven by script lines, with every facade call recorded.
class LevelScene : public ::testing::Test {
 protected:
  // Starts a fresh session on the given level. Tests that loop over cases call it again for each
  // one, which replaces both the session and the runner. A failed ASSERT in here ends only this
  // function, not the test that called it.
  void open(int level = 0, bool mobile = false, int settleFrames = 30) {
    LaunchOptions o;
    o.headless = true;
    // The settings are kept in memory, so a test that opens a level again does not inherit
    // progress or volume from the round before.
    o.prefsPath = ":memory:";
    o.assetsRoot = BS_SOURCE_DIR "/assets";
    o.mobile = mobile;
    o.screenWidth = screen.x;
    o.screenHeight = screen.y;
    session = std::make_unique<GameSession>(o, nullptr);
    World& w = session->world();
    // Provided before the scene starts, so calls made while it loads are recorded too. The list is
    // not emptied by open(), so tests clear it just before the action they check.
    w.provide(std::make_shared<VykCallTrace>(
        VykCallTrace{[this](const std::string& c) { calls.push_back(c); }}));
    // The scene takes no level argument: the level to play is read from the settings, so the key
    // must be written before the scene starts.
    session->prefs().setInt(kLevelKey, level);
    const auto data = loadLevelData(w);
    ASSERT_TRUE(data);
    // Several levels can share a scene (levels 0 and 1 both play in Forest), so the scene name is
    // looked up in the level's data.
    w.start(data->levels[static_cast<size_t>(level)].scene);
    runner = std::make_unique<ScriptRunner>(*session);
    runner->frames(settleFrames);
  }
  // Runs a script line that has to succeed. As with open(), a failure is recorded but the calling
  // test goes on with its next line.
  void run(const std::string& line) {
    const auto err = runner->runLine(line);
    ASSERT_FALSE(err) << line << ": " << *err;
  }
  // For lines that may be refused: an empty result means the line was accepted, otherwise it holds
  // the error text. EXPECT_FALSE on it therefore checks success, and EXPECT_TRUE checks refusal.
  std::optional<std::string> tryRun(const std::string& line) { return runner->runLine(line); }
  // Looked up on every call, because Next and Retry load the scene anew and a reference kept from
  // before would belong to the old one. It needs a level scene to be loaded, since the result is
  // dereferenced unchecked.
  CharacterPlacement& cp() { return *session->world().findObjectOfType<CharacterPlacement>(); }
  nlohmann::json state() { return runner->state(); }
  /// The object at a "/"-joined path from a root, active or not.
  GameObject* at(const std::string& path) {
    // Without a slash, find gives npos, and substr(0, npos) is then the whole path, so a bare root
    // name works too.
    const size_t slash = path.find('/');
    for (GameObject* root : session->world().roots()) {
      if (root->name() != path.substr(0, slash)) continue;
      if (slash == std::string::npos) return root;
      // Root names need not be unique: when the rest of the path is not under this root, the
      // search goes on with the next root of that name.
      if (GameObject* o = root->findPath(path.substr(slash + 1))) return o;
    }
    return nullptr;
  }
  template <class T>
  T& component(const std::string& path) {
    // A missing object is reported with its path first, because need<T> is given only the pointer.
    GameObject* o = at(path);
    EXPECT_NE(o, nullptr) << path;
    return need<T>(o);
  }
  // Compares whole lines, so "log WIN" is not satisfied by a longer line such as "result WIN
  // level=0 ...".
  bool printed(const std::string& line) const {
    for (const auto& l : session->output().recent())
      if (l == line) return true;
    return false;
  }
  /// Places with the mouse: pointer onto (x, z), left button down for one frame.
  void placeAt(float x, float z) {
    // The order matters. The pointer has to be on the cell before the press, a frame must run with
    // the button down for the press to be seen, and another after the release so that the next
    // call counts as a new press.
    run("aim " + std::to_string(x) + " " + std::to_string(z));
    run("mouse down left");
    run("frames 1");
    run("mouse up left");
    run("frames 1");
  }
  void waitFor(const std::string& text) { run("until " + text + " 120"); }

  /// The screen rectangle of the element at `path`.
  Rect rectOf(const std::string& path) { return component<RectTransform>(path).screenRect(); }

  // Read only by open(), so a test that wants another screen shape sets this first.
  glm::ivec2 screen{1280, 720};
  std::unique_ptr<GameSession> session;
  // Bound to the session, so it is declared after it: members are destroyed in reverse order, and
  // the runner goes first.
  std::unique_ptr<ScriptRunner> runner;
  std::vector<std::string> calls;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap. With a from 0
// to 10 and b from 10 to 20 in x, the test 10 < 10 is false.
bool overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST_F(LevelScene, OpensWithTitleCoinsGridAndThreeTroopButtons) {
  open(0);
  EXPECT_TRUE(cp().isSetUp());
  EXPECT_EQ(component<Text>("Canvas/Level Info").text, "第 1 关 - 森林");
  EXPECT_EQ(component<Text>("Canvas/Coins/Text").text, "100");
  const auto s = state();
  EXPECT_EQ(s["level"], 0);
  EXPECT_EQ(s["coins"], 100);
  EXPECT_EQ(s["placed"], 0u);
  EXPECT_EQ(s["rotation"], -90);
  EXPECT_EQ(s["selected"], 0);
  EXPECT_EQ(s["erasing"], false);
  EXPECT_EQ(s["battleStarted"], false);

  // Three buttons, named by troop index, only the first outlined, each with its price.
  GameObject* panel = at("Canvas/Left Panel/Troops");
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->transform().childCount(), 3u);
  for (int i = 0; i < 3; ++i) {
    GameObject& b = panel->transform().child(static_cast<size_t>(i))->gameObject();
    EXPECT_EQ(b.name(), std::to_string(i));
    // Must agree with "selected" being 0 above.
    EXPECT_EQ(need<Outline>(b).enabled(), i == 0) << i;
    EXPECT_EQ(need(b.getComponentInChildren<Text>()).text,
              std::to_string(cp().troops[static_cast<size_t>(i)].troopCosts));
    EXPECT_EQ(need<Image>(b).sprite, cp().troops[static_cast<size_t>(i)].buttonImage);
  }
  // 64 cells named "0".."63" with the arrow after them, and the border on the ground.
  GameObject* cells = at("Canvas/Grid Panel/Cells");
  // The arrow comes last so that child i stays cell i; with 64 cells it is child 64 and the count
  // is 65.
  ASSERT_EQ(cells->transform().childCount(), 65u);
  EXPECT_EQ(cells->transform().child(63)->gameObject().name(), "63");
  EXPECT_EQ(cells->transform().child(64)->gameObject().name(), "Arrow");
  GameObject* border = at(CharacterPlacement::kBorderName);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->transform().childCount(), 32u);
  // The level opens on the map tab, with the demo character of troop 0 following the pointer.
  EXPECT_FALSE(at("Canvas/Left Panel/Stats Panel")->activeSelf());
  EXPECT_TRUE(at("Canvas/Left Panel/Map Panel")->activeSelf());
  GameObject* demo = cp().currentDemoCharacter.get();
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->name(), "demo");
  // With no side's tag, the demo is left out of counts by tag, such as the number of "Knight"
  // objects.
  EXPECT_EQ(demo->tag(), "Untagged");
  EXPECT_NE(demo->findChild("Indicator(Clone)"), nullptr);
}

TEST_F(LevelScene, EveryListedControlIsClickableAtSomePoint) {
  // Each path exists in the scene; the ones shown at the start are not covered.
  open(0);
  for (const char* path : levelControlPaths()) EXPECT_NE(at(path), nullptr) << path;
  // The clicks run one after another in the same session, so each must leave the next control
  // reachable. An empty result from tryRun means the click was accepted.
  for (const char* path : {"Canvas/Left Panel/Troops/1", "Canvas/Left Panel/Stats Tab",
                           "Canvas/Set-up Buttons/Grid Button"})
    EXPECT_FALSE(tryRun(std::string("click ") + path)) << path;
}

// Cell centres lie on odd coordinates two units apart, so 22.6 falls in the cell from 22 to 24 and
// -1.3 in the one from -2 to 0. The first troop costs 10, which takes the coins from 100 to 90.
TEST_F(LevelScene, PointerPlacesSnappedUnitsAndPaysForThem) {
  open(0);
  placeAt(22.6f, -1.3f);  // snaps to the cell centre (23, -1)
  ASSERT_EQ(cp().placedUnits.size(), 1u);
  const Vec3 p = cp().placedUnits[0].get()->transform().position();
  EXPECT_NEAR(p.x, 23, 1e-4f);
  EXPECT_NEAR(p.z, -1, 1e-4f);
  EXPECT_EQ(cp().coins, 90);
  EXPECT_EQ(component<Text>("Canvas/Coins/Text").text, "90");
  EXPECT_TRUE(cp().cellPicture(cp().positionToGridIndex(p))->activeSelf());
  // The same cell again is refused (a unit stands there) and costs nothing.
  placeAt(23, -1);
  EXPECT_EQ(cp().placedUnits.size(), 1u);
  EXPECT_EQ(cp().coins, 90);
}

TEST_F(LevelScene, ThreeRightClicksTurnNewUnitsBy135Degrees) {
  open(0);
  run("aim 21 1");
  // Each click needs its own press and release with a frame after both; otherwise the three would
  // be seen as one held button. Every click adds 45 degrees, so the starting -90 becomes 45.
  for (int i = 0; i < 3; ++i) {
    run("mouse down right");
    run("frames 1");
    run("mouse up right");
    run("frames 1");
  }
  EXPECT_EQ(cp().rotation, 45);
  // The demo turns at once, before anything is placed, so the player sees the angle the next unit
  // will get.
  EXPECT_NEAR(cp().currentDemoCharacter.get()->transform().localEulerAngles().y, 45, 1e-3f);
  placeAt(21, 1);
  ASSERT_EQ(cp().placedUnits.size(), 1u);
  EXPECT_NEAR(cp().placedUnits[0].get()->transform().localEulerAngles().y, 45, 1e-3f);
}

TEST_F(LevelScene, HoldingXErasesUnderThePointerAndReleasingRestoresTheTroop) {
  open(0);
  // A troop other than the default is chosen, so that the check at the end can tell a restored
  // selection from one reset to 0.
  run("click Canvas/Left Panel/Troops/2");
  placeAt(19, 3);
  ASSERT_EQ(cp().coins, 100 - cp().troops[2].troopCosts);
  run("aim 19 3");
  run("key down x");
  run("frames 2");
  EXPECT_TRUE(cp().erasing);
  EXPECT_TRUE(cp().erasingUsingKey);
  // Erasing gives back the full price, so the coins return to the starting 100.
  EXPECT_EQ(cp().coins, 100);
  EXPECT_TRUE(cp().placedUnits.empty());
  run("key up x");
  run("frames 2");
  // Both flags must drop: one says that the eraser is active, the other that the key switched it
  // on.
  EXPECT_FALSE(cp().erasing);
  EXPECT_FALSE(cp().erasingUsingKey);
  GameObject* demo = cp().currentDemoCharacter.get();
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->name(), "demo");
  EXPECT_EQ(cp().selected, 2);
  EXPECT_FALSE(cp().cellPicture(cp().positionToGridIndex(Vec3(19, 0, 3)))->activeSelf());
}

TEST_F(LevelScene, EraseButtonTogglesTheEraserTileAndTheButtonColour) {
  open(0);
  // Kept as a copy, not a reference, because the component's own colour changes with the click and
  // is compared with this one at the end.
  const Vec4 start = component<Image>("Canvas/Set-up Buttons/Erase").color;
  run("click Canvas/Set-up Buttons/Erase");
  EXPECT_TRUE(cp().erasing);
  GameObject* tile = cp().currentDemoCharacter.get();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->name(), "Indicator(Clone)");
  EXPECT_EQ(component<Image>("Canvas/Set-up Buttons/Erase").color,
            cp().levelData->eraseButtonColor);
  run("click Canvas/Set-up Buttons/Erase");
  EXPECT_FALSE(cp().erasing);
  EXPECT_EQ(component<Image>("Canvas/Set-up Buttons/Erase").color, start);
  EXPECT_EQ(cp().currentDemoCharacter.get()->name(), "demo");
}

// One button does both jobs: the first click on cell 63 buys a unit at its centre (23, 7), and the
// second finds the cell occupied, removes the unit and refunds it.
TEST_F(LevelScene, GridCellClicksPlaceOnFreeCellsAndEraseOccupiedOnes) {
  open(0);
  run("click Canvas/Set-up Buttons/Grid Button");
  EXPECT_EQ(component<Text>("Canvas/Set-up Buttons/Grid Button/Text").text, "3D视角");
  run("frames 30");  // the panel slides in
  run("click Canvas/Grid Panel/Cells/63");
  ASSERT_EQ(cp().placedUnits.size(), 1u);
  const Vec3 p = cp().placedUnits[0].get()->transform().position();
  EXPECT_NEAR(p.x, 23, 1e-4f);
  EXPECT_NEAR(p.z, 7, 1e-4f);
  EXPECT_EQ(cp().coins, 90);
  run("click Canvas/Grid Panel/Cells/63");
  EXPECT_TRUE(cp().placedUnits.empty());
  EXPECT_EQ(cp().coins, 100);
  // The picture in the cell has to go with the unit, or the panel would show a unit that is no
  // longer on the field.
  EXPECT_FALSE(at("Canvas/Grid Panel/Cells/63/Picture")->activeSelf());
  run("click Canvas/Set-up Buttons/Grid Button");
  EXPECT_EQ(component<Text>("Canvas/Set-up Buttons/Grid Button/Text").text, "Grid Layout");
  EXPECT_FALSE(cp().grid.get()->getBool("show"));
}

TEST_F(LevelScene, TroopButtonSelectsOutlinesAndShowsStats) {
  open(0);
  run("click Canvas/Left Panel/Stats Tab");
  EXPECT_TRUE(cp().characterStats);
  EXPECT_TRUE(at("Canvas/Left Panel/Stats Panel")->activeSelf());
  EXPECT_FALSE(at("Canvas/Left Panel/Map Panel")->activeSelf());
  EXPECT_EQ(component<Image>("Canvas/Left Panel/Stats Tab").color, Vec4(1))
      << "the open tab is white, its caption in the panel colour";
  EXPECT_EQ(component<Text>("Canvas/Left Panel/Stats Tab/Text").color,
            cp().levelData->selectedPanelColor);
  EXPECT_EQ(component<Image>("Canvas/Left Panel/Map Tab").color,
            cp().levelData->selectedPanelColor);
  run("click Canvas/Left Panel/Troops/2");
  EXPECT_EQ(cp().selected, 2);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(component<Outline>("Canvas/Left Panel/Troops/" + std::to_string(i)).enabled(),
              i == 2);
  // This is the troop's own template object, so the panel's texts are compared with its name and
  // damage, not with numbers written into the test.
  const GameObject& t = *cp().troops[2].deployableTroops.get();
  EXPECT_EQ(component<Text>("Canvas/Left Panel/Stats Panel/Name").text, t.name());
  EXPECT_EQ(component<Text>("Canvas/Left Panel/Stats Panel/Damage").text,
            statsNumber(need<Unit>(t).damage));
  // The demo character is now one of troop 2.
  EXPECT_EQ(cp().unitIndex(*cp().currentDemoCharacter.get()), 0) << "the demo is named demo";
  EXPECT_EQ(need<Unit>(cp().currentDemoCharacter.get()).lives, need<Unit>(t).lives);
}

// The flag and the demo change right after the click, while the panel itself is still sliding.
TEST_F(LevelScene, HidingTheLeftPanelRemovesTheDemoAndShowingItBringsItBack) {
  open(0);
  run("click Canvas/Left Panel/Hide Button");
  run("frames 1");
  EXPECT_TRUE(cp().leftPanelAnimator.get()->getBool("hide panel"));
  EXPECT_EQ(cp().currentDemoCharacter.get(), nullptr);
  // Lets the slide finish, so that the button is at rest before it is clicked again.
  run("frames 30");
  run("click Canvas/Left Panel/Hide Button");
  EXPECT_FALSE(cp().leftPanelAnimator.get()->getBool("hide panel"));
  EXPECT_NE(cp().currentDemoCharacter.get(), nullptr);
}

// Unlike on the desktop, the grid panel is open from the start, there is no demo under the pointer
// and the Erase button is hidden, since clicking cells both places and erases.
TEST_F(LevelScene, MobileModeCouplesTheGridPanelToTheLeftPanel) {
  open(0, true);
  EXPECT_TRUE(cp().mobile);
  EXPECT_TRUE(cp().levelData->grid);
  EXPECT_EQ(cp().currentDemoCharacter.get(), nullptr);
  EXPECT_FALSE(at("Canvas/Set-up Buttons/Erase")->activeSelf());
  EXPECT_EQ(component<Text>("Canvas/Set-up Buttons/Grid Button/Text").text, "3D视角");
  EXPECT_TRUE(cp().grid.get()->getBool("show"));
  run("click Canvas/Grid Panel/Cells/0");
  EXPECT_EQ(cp().placedUnits.size(), 1u);
  // The grid button hides the left panel, and the grid panel with it; again shows both.
  run("click Canvas/Set-up Buttons/Grid Button");
  EXPECT_TRUE(cp().leftPanelAnimator.get()->getBool("hide panel"));
  EXPECT_FALSE(cp().grid.get()->getBool("show"));
  run("frames 30");
  run("click Canvas/Set-up Buttons/Grid Button");
  EXPECT_FALSE(cp().leftPanelAnimator.get()->getBool("hide panel"));
  EXPECT_TRUE(cp().grid.get()->getBool("show"));
  EXPECT_EQ(component<Text>("Canvas/Set-up Buttons/Grid Button/Text").text, "3D视角");
  // Showing the left panel again brings the demo back on the desktop, but here it must stay
  // absent.
  EXPECT_EQ(cp().currentDemoCharacter.get(), nullptr);
}

// On a 16:9 monitor, a wide phone and 4:3 screens, on the desktop and in mobile mode, in
// Chinese and in English, the shown grid panel keeps clear of the balance bar and the set-up
// buttons, the left panel's tabs of the content they switch and of the troop buttons, and
// every shown text fits its control.
TEST_F(LevelScene, PanelsKeepClearOfEachOtherOnEveryScreenShape) {
  // Made once for all the rounds; only the world it examines changes.
  const TextFit fit(Assets(BS_SOURCE_DIR "/assets"));
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2400, 1080), glm::ivec2(1280, 1024),
                          glm::ivec2(800, 600)})
    for (const char* language : Strings::kLanguages)
      for (bool mobile : {false, true}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) +
                     (mobile ? " mobile " : " desktop ") + language);
        // Must come before open(), which copies the size into the launch options.
        screen = size;
        open(0, mobile);
        Strings::of(session->world()).setLanguage(language);
        // The language changes after the scene has opened, so the texts get two frames to follow
        // before they are measured.
        run("frames 2");
        EXPECT_EQ(fit.problems(session->world()), std::vector<std::string>{});
        // In mobile mode the panel is already open, and a click would hide it.
        if (!mobile) run("click Canvas/Set-up Buttons/Grid Button");
        // The rectangles are measured only after the panel has finished sliding, since a position
        // halfway would say nothing about the final layout.
        run("frames 40");
        EXPECT_EQ(fit.problems(session->world()), std::vector<std::string>{});
        const Rect grid = rectOf("Canvas/Grid Panel");
        EXPECT_GT(grid.min.x, rectOf("Canvas/Left Panel/Hide Button").max.x);
        EXPECT_LE(grid.max.x, static_cast<float>(size.x));
        EXPECT_FALSE(overlap(grid, rectOf("Canvas/Balance")));
        for (const char* b : {"Grid Button", "Erase", "Clear", "Start"}) {
          const std::string path = std::string("Canvas/Set-up Buttons/") + b;
          // Mobile mode hides the Erase button, and a hidden control may share its place with the
          // panel.
          if (at(path)->activeInHierarchy()) {
            EXPECT_FALSE(overlap(grid, rectOf(path))) << b;
          }
        }
        for (const char* tab : {"Stats Tab", "Map Tab"}) {
          const Rect t = rectOf(std::string("Canvas/Left Panel/") + tab);
          EXPECT_FALSE(overlap(t, rectOf("Canvas/Left Panel/Stats Panel"))) << tab;
          EXPECT_FALSE(overlap(t, rectOf("Canvas/Left Panel/Map Panel"))) << tab;
          for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(overlap(t, rectOf("Canvas/Left Panel/Troops/" + std::to_string(i))))
                << tab << " troop " << i;
        }
      }
}

// The pause panel, the settings opened from it, and the end panel with the battle's account
// after a win and after a defeat, in Chinese and in English on a 16:9 monitor, a wide phone and
// 4:3 screens: every shown text fits its control.
TEST_F(LevelScene, PauseAndEndPanelTextsFitOnEveryScreenShape) {
  const TextFit fit(Assets(BS_SOURCE_DIR "/assets"));
  std::string error;
  const auto army = loadPlacements(placementsFile(0), &error);
  ASSERT_TRUE(army) << error;
  const std::string settings = "Pause/Settings menu content/";
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2400, 1080), glm::ivec2(1280, 1024),
                          glm::ivec2(800, 600)})
    for (const char* language : Strings::kLanguages)
      for (bool win : {true, false}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " " + language +
                     (win ? " win" : " defeat"));
        screen = size;
        open(0);
        Strings::of(session->world()).setLanguage(language);
        // Each page is checked under its own label, so a text that does not fit is reported with
        // the panel it was found on.
        auto check = [&](const std::string& where) {
          run("frames 2");
          EXPECT_EQ(fit.problems(session->world()), std::vector<std::string>{}) << where;
        };
        if (win) {
          for (const SimPlacement& p : *army) {
            // Troop 0 starts out selected, so the button is clicked only when the next unit is of
            // another kind.
            if (p.troop != cp().selected)
              run("click Canvas/Left Panel/Troops/" + std::to_string(p.troop));
            placeAt(p.x, p.z);
          }
        } else {
          // A single unit of the first troop is too weak for level 0, which makes this round a
          // sure defeat.
          placeAt(9, 1);
        }
        run("click Canvas/Set-up Buttons/Start");
        run("frames 60");
        run("click Canvas/Game Panel/Pause button");
        run("frames 20");
        ASSERT_TRUE(at("Pause/Pause panel")->activeInHierarchy());
        check("pause panel");
        run("click Pause/Pause panel/Settings button");
        for (const char* tab :
             {"General button", "Music button", "Lighting button", "Camera button"}) {
          run("click " + settings + tab);
          check(tab);
        }
        // The settings lie over the pause panel, so they are closed first. The game then has to be
        // resumed, or the battle would not go on to its end.
        run("click " + settings + "Close button");
        run("frames 5");
        run("click Pause/Pause panel/Resume button");
        waitFor("END:::");
        run("frames 40");
        // Confirms that the army led to the intended result; otherwise a round meant for the win
        // panel could quietly check the defeat panel twice.
        EXPECT_TRUE(printed(win ? "log WIN" : "log LOSE"));
        ASSERT_TRUE(component<BattleResults>("Canvas/End Panel/Results").shown());
        check("end panel");
      }
}

TEST_F(LevelScene, StartingWithoutUnitsShowsTheHintForOneSecondOnly) {
  open(0);
  calls.clear();
  run("click Canvas/Set-up Buttons/Start");
  EXPECT_TRUE(at("Canvas/Hint")->activeSelf());
  EXPECT_FALSE(cp().battleStarted);
  EXPECT_TRUE(calls.empty()) << "no ad key is raised";
  // Just over the second that the hint stays up, to allow for the length of a frame.
  run("wait 1.1");
  EXPECT_FALSE(at("Canvas/Hint")->activeSelf());
}

// Two kinds of troop are placed, so the refund has to use each unit's own price to get back to
// exactly 100.
TEST_F(LevelScene, ClearRefundsEveryUnitHidesTheirCellsAndShakesTheCamera) {
  open(0);
  placeAt(23, -1);
  run("click Canvas/Left Panel/Troops/1");
  placeAt(21, 1);
  placeAt(19, 3);
  ASSERT_EQ(cp().placedUnits.size(), 3u);
  // Guards the refund check: if placing had cost nothing, 100 coins afterwards would prove
  // nothing.
  ASSERT_LT(cp().coins, 100);
  calls.clear();
  run("click Canvas/Set-up Buttons/Clear");
  EXPECT_EQ(cp().coins, 100);
  EXPECT_TRUE(cp().placedUnits.empty());
  for (int i = 0; i < 64; ++i) EXPECT_FALSE(cp().cellPicture(i)->activeSelf()) << i;
  EXPECT_EQ(calls, std::vector<std::string>{"CallAds(\"nat\")"});
  run("frames 1");
  EXPECT_EQ(cp().cameraAnimator.get()->currentStateName(), "Shake");
  // The list of placed units is empty at once, but the objects are looked for only two frames
  // after the click, when they must have left the world.
  run("frames 1");
  EXPECT_EQ(session->world().countWithTag("Knight"), 0u);
}

TEST_F(LevelScene, SpeedDropdownSetsTheTimeScale) {
  open(0);
  const struct {
    int index;
    float scale;
  } cases[] = {{0, 0}, {1, 0.5f}, {4, 2}, {3, 1.5f}, {2, 1}};
  for (const auto& c : cases) {
    calls.clear();
    run("dropdown Canvas/Game Panel/Speed " + std::to_string(c.index));
    EXPECT_FLOAT_EQ(session->world().timeScale(), c.scale) << c.index;
    // Only stopping the battle raises an ad call; changing to another speed raises none.
    EXPECT_EQ(calls.size(), c.index == 0 ? 1u : 0u) << c.index;
  }
  // The valid indexes run from 0 to 4; one past either end gives no speed at all.
  EXPECT_FALSE(speedForIndex(5));
  EXPECT_FALSE(speedForIndex(-1));
}

// Stopping the battle silences it; any other speed brings back the volume the player chose in
// the settings (none stored: full; muted: silent), not full volume.
TEST_F(LevelScene, SpeedDropdownSilencesAtZeroAndOtherwiseKeepsThePlayersVolume) {
  const struct {
    const char* what;
    // Optional, because a stored 0 (muted) must not be treated like a missing key, which means
    // full volume.
    std::optional<float> stored;
    float volume;
  } stores[] = {
      {"nothing stored", std::nullopt, 1}, {"volume 0.6", 0.6f, 0.6f}, {"muted", 0.0f, 0}};
  // Speed dropdown index (0 stop, 2 normal, 4 double) in the order a player picks them (the
  // dropdown starts at normal).
  const int speeds[] = {0, 2, 0, 4, 2};
  for (const auto& store : stores) {
    SCOPED_TRACE(store.what);
    open(0);
    // Written after the level has opened, so the dropdown has to read the stored value at the
    // moment it is used.
    if (store.stored) session->prefs().setFloat(kVolumeKey, *store.stored);
    // A cast to a reference throws if the session has another kind of backend, so the test cannot
    // go on with the wrong one.
    auto& backend = dynamic_cast<NullAudioBackend&>(AudioDevice::of(session->world()).backend());
    for (int index : speeds) {
      run("dropdown Canvas/Game Panel/Speed " + std::to_string(index));
      const float expected = index == 0 ? 0.0f : store.volume;
      // Both ends are compared: the volume the game holds and the one that reached the audio
      // backend.
      EXPECT_FLOAT_EQ(AudioListener::of(session->world()).volume(), expected) << index;
      EXPECT_FLOAT_EQ(backend.masterVolume(), expected) << index;
    }
  }
}

// The whole level as a player plays it, then the next level.
TEST_F(LevelScene, StoredArmyWinsLevelZeroAndNextOpensLevelOne) {
  open(0);
  std::string error;
  const auto army = loadPlacements(placementsFile(0), &error);
  ASSERT_TRUE(army) << error;
  int spent = 0;
  for (const SimPlacement& p : *army) {
    if (p.troop != cp().selected) run("click Canvas/Left Panel/Troops/" + std::to_string(p.troop));
    placeAt(p.x, p.z);
    spent += cp().troops[static_cast<size_t>(p.troop)].troopCosts;
    // Checked after each unit, so a refused or wrongly priced placement is found at the unit that
    // caused it.
    EXPECT_EQ(cp().coins, 100 - spent);
  }
  ASSERT_EQ(cp().placedUnits.size(), army->size());
  calls.clear();
  run("click Canvas/Set-up Buttons/Start");
  EXPECT_TRUE(cp().battleStarted);
  EXPECT_EQ(cp().border.get(), nullptr);
  // The list is compared as a whole, so the order counts and any further call would fail the test.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"CallRefreshBanner(\"ban\", true)", "CallAds(\"pause\")"}));
  calls.clear();
  waitFor("END:::");
  EXPECT_TRUE(printed("log WIN"));
  EXPECT_TRUE(printed("log END:::"));
  EXPECT_EQ(calls, (std::vector<std::string>{"CallAds(\"nat\")", "CallAds(\"pat\")"}));
  // A win stores two things: the number of the next level, and a key of its own, "level1", that
  // marks it as reached.
  EXPECT_EQ(session->prefs().getInt("level"), 1);
  EXPECT_EQ(session->prefs().getInt("level1"), 1);
  run("frames 40");
  EXPECT_FALSE(at("Canvas/Left Panel")->activeSelf()) << "put away for the battle";
  EXPECT_NEAR(state()["balance"].get<float>(), 1.0f, 0.5f);
  calls.clear();
  run("click Canvas/End Panel/Next");
  EXPECT_EQ(calls, (std::vector<std::string>{"CallRefreshBanner(\"ban\", false)",
                                             "CallAds(\"cpat\")", "ReklamScript.ShowAd"}));
  // The click only starts the fade; the next level is there some frames later, so its state is
  // read after the wait.
  EXPECT_EQ(cp().transition.get()->currentStateName(), "Fade");
  run("frames 40");
  EXPECT_TRUE(printed("scene Forest"));
  EXPECT_EQ(state()["level"], 1);
  // The new level brings its own budget of 150; the coins left over from level 0 are not carried
  // along.
  EXPECT_EQ(state()["coins"], 150);
  EXPECT_EQ(at("Canvas/Left Panel/Troops")->transform().childCount(), 4u);
}

TEST_F(LevelScene, DefeatOffersRetryWhichReloadsTheSameLevel) {
  open(0);
  placeAt(9, 1);
  run("click Canvas/Set-up Buttons/Start");
  waitFor("END:::");
  EXPECT_TRUE(printed("log LOSE"));
  EXPECT_EQ(session->prefs().getInt("level"), 0);
  // getInt would not show the difference between a missing key and a stored 0, so hasKey is used
  // to prove that nothing was written.
  EXPECT_FALSE(session->prefs().hasKey("level1"));
  run("frames 40");
  // Here the click is expected to be refused, so an error text is the passing result.
  EXPECT_TRUE(tryRun("click Canvas/End Panel/Next")) << "no next level after a defeat";
  // Retry and Menu close up round the middle, leaving no hole where Next would be.
  const Rect panel = rectOf("Canvas/End Panel"), retry = rectOf("Canvas/End Panel/Retry"),
             menu = rectOf("Canvas/End Panel/Menu");
  EXPECT_NEAR((retry.center().x + menu.center().x) / 2, panel.center().x, 1);
  EXPECT_GT(menu.min.x, retry.max.x);
  // A hole left for Next would be at least a button wide, so a gap under half a button's width
  // shows that the row has closed up.
  EXPECT_LT(menu.min.x - retry.max.x, retry.width() / 2);
  calls.clear();
  run("click Canvas/End Panel/Retry");
  EXPECT_EQ(calls, (std::vector<std::string>{"CallRefreshBanner(\"ban\", false)",
                                             "CallAds(\"cpat\")", "ReklamScript.ShowAd"}));
  run("frames 5");
  EXPECT_EQ(state()["scene"], "Forest");
  // The lost battle leaves no trace: the coins are back at the level's 100 and the field is empty.
  EXPECT_EQ(state()["coins"], 100);
  EXPECT_EQ(state()["placed"], 0u);
}

// The battle a player just fought, watched again from the end panel: the same battle to the
// same result line, its end panel again, and the progress as the battle left it.
TEST_F(LevelScene, WatchAgainPlaysTheBattleJustFoughtOnceMore) {
  open(0);
  ASSERT_FALSE(at("Canvas/End Panel/Watch again")->activeSelf());
  run("click Canvas/Left Panel/Troops/1");
  // Each string is "x z" with a two-digit x, so stof stops at the blank and substr(3) starts at z:
  // "23 -1" gives 23 and -1. In this loop the name hides the fixture's at().
  for (const char* at : {"23 -1", "23 1", "23 -3", "23 3"}) {
    const std::string where = at;
    placeAt(std::stof(where), std::stof(where.substr(3)));
  }
  run("click Canvas/Set-up Buttons/Start");
  waitFor("END:::");
  run("frames 40");
  std::string fought;
  for (const auto& l : session->output().recent())
    if (l.rfind("result WIN level=0 ", 0) == 0) fought = l;
  ASSERT_FALSE(fought.empty());
  ASSERT_TRUE(at("Canvas/End Panel/Watch again")->activeInHierarchy());
  const int32_t progress = session->prefs().getInt("level");

  // The first battle already printed the same line, so only output from this point on may count as
  // the replay's.
  const uint64_t before = session->output().count();
  run("click Canvas/End Panel/Watch again");
  waitFor("END:::");
  EXPECT_TRUE(session->output().containsSince(before, fought)) << fought;
  // Watching a win again must not count as another win.
  EXPECT_EQ(session->prefs().getInt("level"), progress);
  EXPECT_EQ(state()["scene"], "Forest");
  run("frames 40");
  EXPECT_TRUE(at("Canvas/End Panel/Watch again")->activeInHierarchy());
  EXPECT_TRUE(component<BattleResults>("Canvas/End Panel/Results").shown());
}

TEST_F(LevelScene, MenuGoesBackToTheStartScene) {
  open(0);
  placeAt(9, 1);
  run("click Canvas/Set-up Buttons/Start");
  waitFor("END:::");
  run("frames 40");
  calls.clear();
  run("click Canvas/End Panel/Menu");
  // Unlike Next and Retry, Menu does not refresh the banner first, and it ends with a call of its
  // own.
  EXPECT_EQ(calls, (std::vector<std::string>{"CallAds(\"cpat\")", "ReklamScript.ShowAd",
                                             "ReklamScript.BannerGoster"}));
  run("frames 2");
  EXPECT_EQ(state()["scene"], session->world().buildList().front());
}

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

// Returns the nth state line as JSON, counting from 0. The counter moves only on lines with the
// prefix, because && skips it for the others. With fewer such lines the result is a null value.
nlohmann::json stateLine(const std::vector<std::string>& lines, size_t nth) {
  size_t seen = 0;
  for (const auto& l : lines)
    if (l.rfind("state ", 0) == 0 && seen++ == nth) return nlohmann::json::parse(l.substr(6));
  return {};
}

// The scripts a level designer runs: `battlesim --headless --scene Forest --script FILE`, with
// the army placed by the mouse on the battlefield and by clicks on the 2D grid panel.
class LevelScript : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelScript, LevelZeroIsWonAndNextOpensLevelOne) {
  LaunchOptions o;
  o.headless = true;
  o.prefsPath = ":memory:";
  o.assetsRoot = BS_SOURCE_DIR "/assets";
  // No level is stored in the empty settings, so starting this scene opens level 0.
  o.scene = "Forest";
  GameSession session(o, nullptr);
  session.start();
  ScriptRunner runner(session);
  std::ifstream script(std::string(BS_SOURCE_DIR "/tests/content/scripts/") + GetParam());
  ASSERT_TRUE(script);
  ASSERT_EQ(runner.run(script), 0);
  const auto& lines = session.output().recent();
  auto has = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  };
  EXPECT_TRUE(has("log WIN"));
  EXPECT_TRUE(has("log END:::"));
  EXPECT_FALSE(has("log LOSE"));
  // Relies on the script printing the state three times: before placing, after placing and after
  // Next. A further "print state" earlier in a script would shift these.
  const auto before = stateLine(lines, 0);
  const auto placed = stateLine(lines, 1);
  const auto after = stateLine(lines, 2);
  EXPECT_EQ(before["coins"], 100);
  EXPECT_EQ(placed["coins"], 0) << "four archers at 25 coins each";
  EXPECT_EQ(placed["placed"], 4);
  EXPECT_EQ(placed["knights"], 4);
  // Without this flag a script that printed no settings would pass, since the loop below would
  // check nothing.
  bool prefsShown = false;
  for (const auto& l : lines) {
    if (l.rfind("prefs ", 0) != 0) continue;
    const auto p = nlohmann::json::parse(l.substr(6));
    EXPECT_EQ(p["level"], 1);
    EXPECT_EQ(p["level1"], 1);
    prefsShown = true;
  }
  EXPECT_TRUE(prefsShown);
  EXPECT_EQ(after["scene"], "Forest");
  EXPECT_EQ(after["level"], 1);
  EXPECT_EQ(after["coins"], 150);
  EXPECT_EQ(after["battleStarted"], false);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LevelScript,
                         ::testing::Values("level0_win.txt", "level0_win_grid.txt"),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so the file
                           // name with its dot cannot be used. The names must also differ: a third
                           // script without "grid" in its name would become a second "Mouse".
                           return std::string(p.param).find("grid") == std::string::npos
                                      ? std::string("Mouse")
                                      : std::string("GridPanel");
                         });

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

// A level scene over broken level data: the one error names file and field, and nothing of the
// level is built; an empty level list ends the game.
TEST(LevelSceneData, BrokenDataIsOneErrorAndBuildsNothingEmptyListEndsTheGame) {
  const struct {
    const char* name;
    const char* levels;
    bool endScreen;
  } cases[] = {
      {"broken", R"([{"gridSize": "three", "playerCoins": 5, "scene": "Forest", "units": []}])",
       false},
      {"empty", "[]", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / (std::string("level-data-") + k.name);
    std::filesystem::create_directories(dir);
    // The folder stays between runs, so the copy has to be allowed to overwrite.
    std::filesystem::copy_file(BS_SOURCE_DIR "/assets/troops.json", dir / "troops.json",
                               std::filesystem::copy_options::overwrite_existing);
    // Starts from the shipped data and replaces only the list of levels, so the level list is the
    // only thing that can cause the error.
    auto data = nlohmann::json::parse(std::ifstream(BS_SOURCE_DIR "/assets/Level data.json"));
    data["levels"] = nlohmann::json::parse(k.levels);
    std::ofstream(dir / "Level data.json") << data.dump();
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = ":memory:";
    o.assetsRoot = dir.string();
    o.scene = "Forest";
    GameSession session(o, nullptr);
    session.start();
    ScriptRunner runner(session);
    runner.frames(10);
    const auto& lines = session.output().recent();
    size_t errors = 0;
    // Each comparison adds 0 or 1, which counts the lines. After ten frames there must still be
    // just one, so the error may not be repeated every frame.
    for (const auto& l : lines) errors += l.find("levels[0].gridSize") != std::string::npos;
    EXPECT_EQ(errors, k.endScreen ? 0u : 1u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "scene End screen"), k.endScreen ? 1 : 0);
    // With an empty list the game has moved on to the end screen, so there is no level left to
    // inspect.
    if (k.endScreen) continue;
    World& w = session.world();
    auto* cp = w.findObjectOfType<CharacterPlacement>();
    ASSERT_NE(cp, nullptr);
    // The controller exists but never finished its set-up, and the checks below go through what
    // set-up would have built.
    EXPECT_FALSE(cp->isSetUp());
    EXPECT_EQ(w.find(CharacterPlacement::kBorderName), nullptr);
    // A level that is built has its cells plus the arrow here, so a single child means that no
    // cell was made.
    EXPECT_EQ(w.find("Canvas/Grid Panel/Cells")->transform().childCount(), 1u);
    EXPECT_EQ(w.find("Canvas/Left Panel/Troops")->transform().childCount(), 0u);
    EXPECT_EQ(w.countWithTag("Enemy"), 0u);
    EXPECT_EQ(cp->currentDemoCharacter.get(), nullptr);
    // The state leaves the coins out altogether when there is no level, instead of showing 0.
    EXPECT_FALSE(runner.state().contains("coins"));
  }
}

}  // namespace
}  // namespace bs::test
