// The sandbox played as a player plays it: brush strokes dragged with the mouse over the ground,
// the side switch, the eraser, the battle to its end and its results, the reset, armies in files.
#include "battle/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/script_runner.h"
#include "app/session.h"
#include "battle/army_file.h"
#include "battle/battle_setup.h"
#include "battle/level_data.h"
#include "camera/free_camera.h"
#include "content/sandbox_scene.h"
#include "platform/assets/strings.h"
#include "platform/input/clipboard.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/components.h"
#include "support/text_fit.h"
#include "units/unit.h"

namespace bs::test {
namespace {

// The fixture plays the sandbox through a ScriptRunner, which turns lines such as clicks on named
// buttons into input for a headless GameSession; the tests then read the SandboxController, the
// world's objects and the canvas texts. open() must come first, because session and runner are
// empty until then, and a second call gives a fresh sandbox. Armies are compared as lists of
// placements, battles by their outcome and printed result line. The army file format is also
// tested alone, without a scene.
class SandboxScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and the test's name together keep the directories of different tests apart.
    dir = std::filesystem::temp_directory_path() /
          ("sandbox_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The runner was built on the session, so it is released first.
    runner.reset();
    session.reset();
    std::filesystem::remove_all(dir);
  }
  void open(double frameMs = 50) {
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = ":memory:";
    o.assetsRoot = BS_SOURCE_DIR "/assets";
    o.frameMs = frameMs;
    // The size is read here, so a test that wants another screen sets it before calling open().
    o.screenWidth = screen.x;
    o.screenHeight = screen.y;
    session = std::make_unique<GameSession>(o, nullptr);
    session->world().start(kSandboxScene);
    runner = std::make_unique<ScriptRunner>(*session);
    // A few frames run the new scene before a test clicks in it.
    runner->frames(3);
  }
  // A failed ASSERT returns from this helper only; the failure is recorded and the test goes on
  // with its next line. Tests that expect an error call runner->runLine themselves.
  void run(const std::string& line) {
    const auto err = runner->runLine(line);
    ASSERT_FALSE(err) << line << ": " << *err;
  }
  /// The object at a "/"-joined path from a root, active or not.
  GameObject& at(const std::string& path) {
    // Without a slash this is npos, and substr(0, npos) is then the whole name, so a bare root
    // name works too.
    const size_t slash = path.find('/');
    for (GameObject* root : session->world().roots()) {
      if (root->name() != path.substr(0, slash)) continue;
      if (slash == std::string::npos) return *root;
      // A root that has the name but not the rest of the path does not end the search; another
      // root may share its name.
      if (GameObject* o = root->findPath(path.substr(slash + 1))) return *o;
    }
    ADD_FAILURE() << "no object " << path;
    // A reference must be returned, so there is nothing to give back here; the exception ends the
    // test after the failure is recorded.
    throw std::runtime_error("no object " + path);
  }
  std::string textAt(const std::string& path) { return need<Text>(at(path)).text; }
  // Looked up at each call and not kept, because a test may have the scene built again. It needs a
  // sandbox scene that is open, as the pointer is dereferenced at once.
  SandboxController& box() { return *session->world().findObjectOfType<SandboxController>(); }
  World& world() { return session->world(); }
  /// A brush (or eraser) stroke dragged with the mouse from (x1, z1) to (x2, z2).
  void drag(float x1, float z1, float x2, float z2) {
    run("aim " + std::to_string(x1) + " " + std::to_string(z1));
    run("mouse down left");
    // The press needs a frame of its own at the first corner; without it the mouse would already
    // be at the second corner when the press is handled. The frame after the move does the same
    // for the release.
    run("frames 1");
    run("aim " + std::to_string(x2) + " " + std::to_string(z2));
    run("frames 1");
    run("mouse up left");
    run("frames 1");
  }
  bool printed(const std::string& part) const {
    for (const auto& l : session->output().recent())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
  }
  /// Both sides' units as placements, sorted so that two armies compare whatever the order.
  std::vector<ArmyPlacement> sortedArmy() {
    auto a = box().army();
    std::sort(a.begin(), a.end(), [](const ArmyPlacement& p, const ArmyPlacement& q) {
      // By side first, then by place; the troop decides only between units on the same spot.
      return std::tie(p.side, p.x, p.z, p.troop) < std::tie(q.side, q.x, q.z, q.troop);
    });
    return a;
  }

  glm::ivec2 screen{1280, 720};
  std::filesystem::path dir;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<ScriptRunner> runner;
};

TEST_F(SandboxScene, BrushFillsTheDraggedRectangleWithAFormationOfTheSelectedSideAndTroop) {
  open();
  // 1.5 apart over 9 x 6: 7 columns by 5 rows, each a player's unit of troop 2, turned -90.
  run("click Canvas/Set-up/Troops/2");
  drag(10, -3, 19, 3);
  const auto army = box().army();
  // Both edges take a unit: 9 / 1.5 + 1 = 7 and 6 / 1.5 + 1 = 5, so 7 * 5 = 35.
  ASSERT_EQ(army.size(), 35u);
  for (const ArmyPlacement& p : army) {
    EXPECT_EQ(p.side, ArmySide::Player);
    EXPECT_EQ(p.troop, 2);
    EXPECT_EQ(p.rotation, -90);
    // The small margin allows for float rounding in the steps from the edge.
    EXPECT_GE(p.x, 10 - 1e-3f);
    EXPECT_LE(p.x, 19 + 1e-3f);
  }
  // Each pair is looked at once. Neighbours in a row or column are 1.5 apart and diagonal ones
  // about 2.12, so the closest pair lies just at the limit, less the rounding margin.
  for (size_t i = 0; i < army.size(); ++i)
    for (size_t j = i + 1; j < army.size(); ++j)
      EXPECT_GE(std::hypot(army[i].x - army[j].x, army[i].z - army[j].z), 1.5f - 1e-3f);
  // The army list is matched with the objects that really stand in the world.
  EXPECT_EQ(world().countWithTag("Knight"), 35u);

  // A second stroke over the same ground adds nothing; the other side's stroke is red, turned 90.
  drag(10, -3, 19, 3);
  EXPECT_EQ(box().count(ArmySide::Player), 35u);
  run("click Canvas/Set-up/Side");
  run("dropdown Canvas/Set-up/Spacing 2");  // 2 apart
  // At 2 apart, 9 holds four whole steps and so five columns, with 1 left over; 6 holds three
  // steps and so four rows.
  drag(-19, -3, -10, 3);
  EXPECT_EQ(box().count(ArmySide::Enemy), 20u);  // 5 by 4
  EXPECT_EQ(world().countWithTag("Enemy"), 20u);
  for (const ArmyPlacement& p : box().army()) {
    // army() lists both sides, and the player's units keep their -90.
    if (p.side == ArmySide::Enemy) {
      EXPECT_EQ(p.rotation, 90);
    }
  }
  // Every unit stands frozen until the start.
  for (GameObject* o : world().findObjectsWithTag("Enemy")) EXPECT_FALSE(need<Unit>(o).enabled());
}

TEST_F(SandboxScene, ABudgetStopsTheBrushAndTheEraserAndClearTakeOnlyTheirSide) {
  open();
  const int price = box().playerTroops[0].troopCosts;
  // Guards the divisions below.
  ASSERT_GT(price, 0);
  run("dropdown Canvas/Set-up/Budget 1");  // 500 coins for the player's side
  // 25 by 20 at 1.5 apart has 17 * 14 = 238 places, so the coins are meant to run out before the
  // ground does.
  drag(5, -10, 30, 10);
  // Whole-number division: at a price of 30, say, 16 units would stand and 20 coins would be left.
  EXPECT_EQ(box().count(ArmySide::Player), static_cast<size_t>(500 / price));
  EXPECT_LE(box().spent[0], 500);
  // The enemy's side has no budget.
  run("click Canvas/Set-up/Side");
  drag(-20, -6, -10, 6);
  // 10 by 12 at 1.5 apart has 7 * 9 = 63 places, more than the player's budget pays for.
  const size_t enemies = box().count(ArmySide::Enemy);
  EXPECT_GT(enemies, static_cast<size_t>(500 / price));

  // The eraser takes the enemy's units in its rectangle, not the player's under it too.
  run("click Canvas/Set-up/Tool");
  // The rectangle spans both armies in x but stops at z = 0, so enemies with a greater z are left
  // and the count falls without reaching zero.
  drag(-30, -30, 30, 0);
  EXPECT_LT(box().count(ArmySide::Enemy), enemies);
  EXPECT_GT(box().count(ArmySide::Enemy), 0u);
  EXPECT_EQ(box().count(ArmySide::Player), static_cast<size_t>(500 / price));
  run("click Canvas/Set-up/Clear enemy");
  // One frame passes so that the objects of the cleared units are gone when their tag is counted.
  run("frames 1");
  EXPECT_EQ(box().count(ArmySide::Enemy), 0u);
  EXPECT_EQ(world().countWithTag("Enemy"), 0u);
  EXPECT_EQ(box().count(ArmySide::Player), static_cast<size_t>(500 / price));
  // Erased units give their coins back to the budget.
  run("click Canvas/Set-up/Clear player");
  EXPECT_EQ(box().spent[0], 0);
}

TEST_F(SandboxScene, ABattleNeedsBothSidesAndEndsWithResultsAndAResultLine) {
  open();
  // 6 by 8 at 1.5 apart gives 5 * 6 = 30 units; the enemy's stroke below, 1 by 2, gives 1 * 2 = 2.
  drag(6, -4, 12, 4);
  run("click Canvas/Set-up/Start");
  EXPECT_EQ(box().phase, SandboxController::Phase::SetUp);  // the enemy's side is empty
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/0");
  drag(-8, -1, -7, 1);  // a handful of the same troop: the player's side wins
  // Counted before the start, as the upper bound for the survivors.
  const size_t knights = box().count(ArmySide::Player);
  run("click Canvas/Set-up/Start");
  ASSERT_EQ(box().phase, SandboxController::Phase::Battle);
  for (GameObject* o : world().findObjectsWithTag("Enemy")) EXPECT_TRUE(need<Unit>(o).enabled());
  EXPECT_FALSE(at("Canvas/Set-up").activeSelf());
  run("until result 300");
  // The results panel is read two frames after the result line.
  run("frames 2");
  ASSERT_TRUE(box().outcome());
  const SandboxOutcome& o = *box().outcome();
  EXPECT_TRUE(o.win);
  EXPECT_EQ(o.enemies, 0u);
  EXPECT_GT(o.knights, 0u);
  EXPECT_LE(o.knights, knights);
  // Survivors are kept by side and then by troop. Only troop 0 fought for the player, so its entry
  // must equal the side's whole count; at() throws if there is none.
  EXPECT_EQ(o.survivors[0].at(0), static_cast<int>(o.knights));
  EXPECT_TRUE(printed("result WIN battlefield=Forest seed=1 time="));
  // The blank before "knights" makes the match start at the field's name. The troop used here
  // shoots nothing, hence no arrows.
  EXPECT_TRUE(printed(" knights=" + std::to_string(o.knights) + " enemies=0 arrows=0 hash="));
  EXPECT_TRUE(at("Canvas/Results").activeSelf());
  EXPECT_EQ(textAt("Canvas/Results/Title"), "蓝方胜利");
  // The campaign's account: survivors per side, no coins line without a budget.
  EXPECT_EQ(textAt("Canvas/Results/Account/Player/Value"), std::to_string(o.knights));
  EXPECT_EQ(textAt("Canvas/Results/Account/Enemy/Value"), "0");
  EXPECT_FALSE(at("Canvas/Results/Account/Coins").activeSelf());
  const std::string lines = textAt("Canvas/Results/Lines");
  // A line holds the side, the troop's name and its survivors. The name is taken from the troop
  // itself, so renaming the unit does not break the test.
  EXPECT_NE(lines.find("蓝方: " + box().playerTroops[0].deployableTroops.get()->name() + " " +
                       std::to_string(o.knights)),
            std::string::npos)
      << lines;
  // A side with no survivors gets no line at all.
  EXPECT_EQ(lines.find("红方"), std::string::npos) << lines;
  EXPECT_NE(lines.find("箭矢 0"), std::string::npos) << lines;
}

// "Watch again" plays the battle just decided from its set-up on its battlefield, with the
// free camera, to the same result line.
TEST_F(SandboxScene, WatchAgainPlaysTheBattleAgainToTheSameResultLine) {
  open();
  run("click Canvas/Set-up/Battlefield");  // the desert
  run("frames 3");
  run("click Canvas/Set-up/Troops/1");
  drag(6, -3, 10, 3);
  run("frames 9");  // the set-up stands a while: the battle does not depend on how long
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/2");
  drag(-10, -3, -6, 3);
  run("click Canvas/Set-up/Start");
  run("until result 300");
  // Gathers the lines anew at each call, because the output grows as the test goes on.
  const auto results = [&] {
    std::vector<std::string> lines;
    for (const auto& l : session->output().recent())
      if (l.rfind("result ", 0) == 0) lines.push_back(l);
    return lines;
  };
  ASSERT_EQ(results().size(), 1u);
  EXPECT_NE(results()[0].find(" battlefield=Desert seed=1 "), std::string::npos) << results()[0];
  // Arrows must have flown, or the second battle would not show that shots are repeated as well.
  EXPECT_EQ(results()[0].find("arrows=0 "), std::string::npos) << "the archers shot";
  run("frames 2");
  ASSERT_TRUE(at("Canvas/Results/Watch again").activeSelf());

  // The scene is built again: the set-up stands as it did, and a stroke on the field places
  // nothing while the replay plays.
  const std::vector<ArmyPlacement> setup = session->tape().last()->setup.units;
  // Copied before the click, so that what the tape does during the second battle cannot change it.
  run("click Canvas/Results/Watch again");
  run("frames 2");
  EXPECT_EQ(box().battlefield(), "Desert");
  // Compared unsorted: the order of the units must come back too, not only their places.
  EXPECT_EQ(box().army(), setup);
  EXPECT_TRUE(session->tape().playing());
  EXPECT_FALSE(at("Canvas/Set-up").activeSelf());
  drag(12, -3, 16, 3);
  EXPECT_EQ(box().army(), setup);
  run("until result 300");
  // The first battle's line is still in the output, so the replay's line is the second.
  ASSERT_EQ(results().size(), 2u);
  EXPECT_EQ(results()[1], results()[0]);
  EXPECT_FALSE(printed("ended otherwise"));
}

TEST_F(SandboxScene, ResetPutsBackTheSetUpTheBattleStartedFromOnTheSameBattlefield) {
  open();
  run("click Canvas/Set-up/Battlefield");  // the desert
  // The click builds the scene for the other battlefield, which takes frames; box() then finds the
  // new controller.
  run("frames 3");
  EXPECT_EQ(box().battlefield(), "Desert");
  EXPECT_EQ(textAt("Canvas/Set-up/Battlefield/Text"), "战场：沙漠");
  drag(6, -4, 12, 4);
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/3");
  drag(-12, -4, -6, 4);
  // Sorted, because the test asks for the same units after each rebuilding and not for the same
  // order.
  const auto before = sortedArmy();
  // Another battlefield keeps both armies.
  run("click Canvas/Set-up/Battlefield");
  run("frames 3");
  EXPECT_EQ(box().battlefield(), "Forest");
  EXPECT_EQ(sortedArmy(), before);

  run("click Canvas/Set-up/Start");
  run("frames 100");
  // If no unit had moved, finding the old army after the reset would prove nothing.
  ASSERT_NE(sortedArmy(), before);  // the armies have moved
  run("click Canvas/Battle/Reset");
  run("frames 3");
  EXPECT_EQ(box().phase, SandboxController::Phase::SetUp);
  EXPECT_EQ(box().battlefield(), "Forest");
  EXPECT_EQ(sortedArmy(), before);
  // The units put back wait for a new start, like freshly brushed ones.
  for (GameObject* o : world().findObjectsWithTag("Knight")) EXPECT_FALSE(need<Unit>(o).enabled());
}

TEST_F(SandboxScene, ItsSetUpIsCapturedAndPlacedAgainToTheBit) {
  open();
  // Corners such as 6.3 and -2.7 have no exact binary form, so a set-up rounded on its way would
  // no longer compare as equal.
  drag(6.3f, -2.7f, 9.1f, 2.2f);
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/5");
  drag(-9.4f, -2.1f, -6.2f, 1.3f);
  const auto setup = captureSetup(world());
  ASSERT_TRUE(setup);
  EXPECT_FALSE(setup->campaign());
  EXPECT_EQ(setup->battlefield, "Forest");
  EXPECT_EQ(setup->units, box().army());
  EXPECT_EQ(setup->side(ArmySide::Enemy).size(), box().count(ArmySide::Enemy));

  // A fresh sandbox sets it down exactly; another battlefield's set-up is refused whole.
  open();
  // An empty answer means that the set-up was placed.
  EXPECT_EQ(placeSetup(world(), *setup), "");
  EXPECT_EQ(box().army(), setup->units);
  BattleSetup desert = *setup;
  desert.battlefield = "Desert";
  // Cleared first, so that an empty army after the refusal shows that not even one unit was set
  // down.
  box().clearArmies();
  EXPECT_EQ(placeSetup(world(), desert), "the scene is not the battlefield \"Desert\"");
  EXPECT_TRUE(box().army().empty());
}

TEST_F(SandboxScene, CopyCodeAndPasteCodeCarryTheSetUpThroughTheClipboard) {
  open();
  run("click Canvas/Set-up/Battlefield");  // the desert
  run("frames 3");
  drag(6.3f, -2.7f, 9.1f, 2.2f);
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/7");
  drag(-9.4f, -2.1f, -6.2f, 1.3f);
  const auto before = box().army();
  run("click Canvas/Copy code");
  // The clipboard is asked for by world, so the text is copied out here; the fresh sandbox below
  // has it set again.
  const std::string code = Clipboard::of(world()).text();
  EXPECT_EQ(code.rfind("BS1-", 0), 0u) << code;

  // Bad codes are one message each and change nothing.
  for (const std::string& bad :
       {std::string("hello"), code.substr(0, code.size() / 2), "BS9-" + code.substr(4)}) {
    Clipboard::of(world()).setText(bad);
    run("click Canvas/Paste code");
    run("frames 2");
    EXPECT_EQ(box().army(), before) << bad;
    // Only the presence of a message is checked, as each of the three codes fails for a different
    // reason.
    EXPECT_NE(textAt("Canvas/Hint"), "") << bad;
  }

  // A fresh sandbox on the forest pastes it: the desert with both armies to the bit.
  open();
  Clipboard::of(world()).setText(code);
  run("click Canvas/Paste code");
  // Pasting changes the battlefield as well, so the scene needs frames before the army is read.
  run("frames 3");
  EXPECT_EQ(box().battlefield(), "Desert");
  EXPECT_EQ(box().army(), before);
}

TEST_F(SandboxScene, SpeedsPauseAndSlowMotion) {
  open();
  drag(6, -1, 7, 1);
  run("click Canvas/Set-up/Side");
  drag(-7, -1, -6, 1);
  run("click Canvas/Set-up/Start");
  // Each row pairs an entry of the dropdown with its time scale. The scales are exact in binary,
  // so plain equality holds. The last row stops time, and the next choice of speed must set it
  // going again.
  const struct {
    int index;
    float scale;
  } speeds[] = {{1, 0.25f}, {2, 0.5f}, {3, 1}, {5, 2}, {0, 0}};
  for (const auto& s : speeds) {
    run("dropdown Canvas/Battle/Speed " + std::to_string(s.index));
    EXPECT_EQ(world().timeScale(), s.scale) << s.index;
  }
  run("dropdown Canvas/Battle/Speed 1");
  run("click Canvas/Battle/Pause");
  EXPECT_EQ(world().timeScale(), 0);
  EXPECT_EQ(textAt("Canvas/Battle/Pause/Text"), "继续");
  // The same button pauses and resumes.
  run("click Canvas/Battle/Pause");
  EXPECT_EQ(world().timeScale(), 0.25f);  // the pause gives back the slow motion
}

TEST_F(SandboxScene, ClickingAUnitInTheBattleFollowsItWithItsLabelUntilItFalls) {
  open();
  // At 1.5 apart this stroke sets down two units, and the enemy's, 6 by 12, sets down 5 * 9 = 45.
  drag(6, -1, 7, 1);
  run("click Canvas/Set-up/Side");
  drag(-14, -6, -8, 6);  // many more: the player's units fall
  run("click Canvas/Set-up/Start");
  run("frames 2");
  GameObject* knight = world().findWithTag("Knight");
  ASSERT_NE(knight, nullptr);
  // Read just before the aim, because the units are already walking.
  const Vec3 p = knight->transform().position();
  run("aim " + std::to_string(p.x) + " " + std::to_string(p.z));
  run("mouse down left");
  run("frames 1");
  run("mouse up left");
  run("frames 1");
  ASSERT_NE(box().following.get(), nullptr);
  EXPECT_TRUE(box().following.get()->compareTag("Knight"));
  const std::string label = textAt("Canvas/Follow");
  // The text is checked up to the hit points, whose number changes in the fight.
  EXPECT_NE(label.find(box().playerTroops[0].deployableTroops.get()->name() + " · 蓝方 · 生命 "),
            std::string::npos)
      << label;
  // The camera closes on it.
  run("frames 60");
  // The unit may have fallen within the 60 frames; there is then nothing to measure, and the
  // distance check is left out.
  if (const GameObject* followed = box().following.get()) {
    const Vec3 rig = at("Camera rig").transform().position();
    EXPECT_LT(glm::distance(rig, followed->transform().position()), 15.0f);
  }
  run("until result 300");
  EXPECT_EQ(box().following.get(), nullptr);
  EXPECT_FALSE(at("Canvas/Follow").activeSelf());
}

TEST_F(SandboxScene, ArmiesGoToAndComeBackFromFilesWithTheirSides) {
  open();
  drag(6, -2, 9, 2);
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/4");
  // One turn adds 45 to the enemy's usual 90, which gives the 135 expected below.
  run("click Canvas/Set-up/Turn");
  drag(-9, -2, -6, 2);
  const auto before = sortedArmy();
  run("sandbox save " + file("army.json"));
  // Both sides are emptied, so what stands after the load can only have come from the file.
  run("click Canvas/Set-up/Clear player");
  run("click Canvas/Set-up/Clear enemy");
  run("frames 1");
  run("sandbox load " + file("army.json"));
  EXPECT_EQ(sortedArmy(), before);
  for (const ArmyPlacement& p : before) {
    if (p.side == ArmySide::Enemy) {
      EXPECT_EQ(p.rotation, 135);
    }
  }

  // A campaign placements file has no sides: every unit is the player's.
  run("sandbox load " BS_SOURCE_DIR "/assets/placements/level-00.json");
  EXPECT_EQ(box().count(ArmySide::Enemy), 0u);
  EXPECT_GT(box().count(ArmySide::Player), 0u);
}

TEST_F(SandboxScene, ABadArmyFileIsOneMessageAndLosesNothing) {
  open();
  drag(6, -2, 9, 2);
  const auto before = sortedArmy();
  // Each file is wrong in one way, and the message must name the trouble: the file, the bad value,
  // or the entry and field, as in "[0].x".
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"not-json.json", "[{", "not-json.json"},
      {"not-a-list.json", "{\"troop\": 0}", "expected a list of placements"},
      {"bad-side.json", "[{\"troop\": 0, \"x\": 1, \"z\": 1, \"side\": \"blue\"}]",
       "\"blue\" is no side"},
      {"no-troop.json", "[{\"troop\": 99, \"x\": 1, \"z\": 1}]", "no troop 99"},
      {"no-x.json", "[{\"troop\": 0, \"z\": 1}]", "[0].x"},
  };
  for (const auto& c : cases) {
    write(c.name, c.text);
    // runLine is called directly, since run() would count the expected error as a failure.
    const auto err = runner->runLine("sandbox load " + file(c.name));
    ASSERT_TRUE(err) << c.name;
    EXPECT_NE(err->find(c.message), std::string::npos) << c.name << ": " << *err;
    EXPECT_EQ(err->find('\n'), std::string::npos) << *err;
    // The army is compared after each bad file, so a load that cleared it before finding the error
    // would be caught.
    EXPECT_EQ(sortedArmy(), before) << c.name;
  }
  EXPECT_TRUE(runner->runLine("sandbox load " + file("missing.json")));
  EXPECT_EQ(sortedArmy(), before);
}

TEST_F(SandboxScene, TheEnemySideSavesAsALevelsEnemyArmy) {
  open();
  run("click Canvas/Set-up/Side");
  run("click Canvas/Set-up/Troops/1");
  run("dropdown Canvas/Set-up/Spacing 2");  // 2 apart: one unit a cell
  drag(-21, -3, -15, 1);
  const size_t enemies = box().count(ArmySide::Enemy);
  ASSERT_GT(enemies, 0u);
  run("sandbox save-level " + file("level.json"));
  std::ifstream in(file("level.json"));
  const auto level = nlohmann::json::parse(in);
  const int g = level["gridSize"];
  // The grid is written as one flat list of g * g cells, with null for a cell without a unit.
  ASSERT_EQ(level["units"].size(), static_cast<size_t>(g * g));
  EXPECT_EQ(level["scene"], "Forest");
  size_t filled = 0;
  for (const auto& u : level["units"])
    if (!u.is_null()) {
      EXPECT_EQ(u, box().enemyTroops[1].deployableTroops.get()->name());
      ++filled;
    }
  // Equal counts mean that no two units fell into the same cell and none was left out.
  EXPECT_EQ(filled, enemies);
  // The level's spawner puts cell (x, z) at (P.x + G - 2x, P.z + G - 2z): each unit within a
  // cell's half diagonal of where it stood.
  for (const ArmyPlacement& p : box().army()) {
    // Solves the spawner's formula for the cell: a unit at P.x + G - 6 gives 6 / 2 = 3. Rounding
    // finds the nearest cell for a unit that stands off its centre.
    const int x = static_cast<int>(std::lround((box().enemyAnchor.x + g - p.x) / 2));
    const int z = static_cast<int>(std::lround((box().enemyAnchor.z + g - p.z) / 2));
    // Rows of z follow one another by x: with g = 10, cell (3, 4) is entry 34.
    ASSERT_FALSE(level["units"][static_cast<size_t>(x * g + z)].is_null());
  }
  // Units closer than a cell cannot all keep a cell of their own.
  run("click Canvas/Set-up/Clear enemy");
  run("dropdown Canvas/Set-up/Spacing 0");
  drag(-21, -3, -15, 1);
  const auto err = runner->runLine("sandbox save-level " + file("crowded.json"));
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("does not fit a level's enemy grid"), std::string::npos) << *err;
}

TEST_F(SandboxScene, AThousandAgainstAThousandBrushedPlayedToTheEndShowTheResults) {
  open();
  std::ifstream script(BS_SOURCE_DIR "/tests/content/scripts/sandbox_1000.txt");
  ASSERT_EQ(runner->run(script), 0);
  // Shows that the script's strokes really made the two full armies.
  EXPECT_TRUE(printed("log sandbox battle started: 1000 against 1000 on Forest"));
  ASSERT_TRUE(box().outcome());
  const SandboxOutcome& o = *box().outcome();
  // The winner is not fixed in advance; the checks below are built from the outcome, so either
  // side may win.
  EXPECT_TRUE(o.knights == 0 || o.enemies == 0);
  EXPECT_TRUE(printed(std::string("result ") + (o.win ? "WIN" : "LOSE") +
                      " battlefield=Forest seed=1 time="));
  EXPECT_TRUE(at("Canvas/Results").activeSelf());
  EXPECT_FALSE(at("Canvas/Battle").activeSelf());
  const std::string lines = textAt("Canvas/Results/Lines");
  // Each side brought a single troop, so the winner's line must carry its whole count of
  // survivors.
  const std::string winner = o.win ? "蓝方: Swordsman " + std::to_string(o.knights)
                                   : "红方: Swordsman " + std::to_string(o.enemies);
  EXPECT_NE(lines.find(winner), std::string::npos) << lines;
}

TEST_F(SandboxScene, EveryTextFitsAndTheBattlefieldShowsBesideThePanelsOnEveryScreen) {
  const TextFit fit(Assets(BS_SOURCE_DIR "/assets"));
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2400, 1080), glm::ivec2(800, 600)})
    for (const char* language : Strings::kLanguages) {
      SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " " + language);
      // Must be set before open(), which hands the size to the new session.
      screen = size;
      open();
      Strings::of(world()).setLanguage(language);
      // The language is changed in a running scene, so frames pass before its texts are measured.
      run("frames 2");
      // Compared with an empty list and not by size, so a failure prints the texts that do not
      // fit.
      EXPECT_EQ(fit.problems(world()), std::vector<std::string>{});
      // The set-up panel stays on the screen, and both armies' ground is reachable beside it.
      const Rect panel = at("Canvas/Set-up").getComponent<RectTransform>()->screenRect();
      EXPECT_GE(panel.min.y, 0.0f);
      // These two aims are checks in themselves: run() fails the test if the runner returns an
      // error for the point.
      run("aim 20 0");
      run("aim -20 0");
      drag(6, -3, 8, 3);
      run("click Canvas/Set-up/Side");
      run("click Canvas/Set-up/Troops/12");
      drag(-8, -3, -6, 3);
      run("click Canvas/Set-up/Start");
      run("frames 2");
      EXPECT_EQ(fit.problems(world()), std::vector<std::string>{});
      // Pausing changes the button's text, so the fit is measured again in that state.
      run("click Canvas/Battle/Pause");
      EXPECT_EQ(fit.problems(world()), std::vector<std::string>{});
      // Time must run again, or the battle would not come to a result.
      run("click Canvas/Battle/Pause");
      run("until result 300");
      run("frames 2");
      EXPECT_EQ(fit.problems(world()), std::vector<std::string>{});
    }
}

TEST(ArmyFile, SideIsOptionalAndWrittenOnlyForTheEnemy) {
  // The three entries are one with neither side nor rotation, one with both, and one that names
  // the player's side outright.
  const auto json = nlohmann::json::parse(
      R"([{"troop": 1, "x": 3, "z": -1}, {"troop": 2, "x": -3, "z": 1, "rotation": 90,
          "side": "enemy"}, {"troop": 0, "x": 5, "z": 0, "side": "player"}])");
  std::string error;
  const auto army = readArmy("a.json", json, &error);
  ASSERT_TRUE(army) << error;
  // A missing rotation is read as -90 and a missing side as the player's.
  const std::vector<ArmyPlacement> expected{{1, 3, -1, -90, ArmySide::Player},
                                            {2, -3, 1, 90, ArmySide::Enemy},
                                            {0, 5, 0, -90, ArmySide::Player}};
  EXPECT_EQ(*army, expected);
  // The rotation is written even where the input had none, while a side given as "player" is
  // dropped, so the text differs from the input but means the same.
  EXPECT_EQ(armyJson(*army, ", "),
            "[{\"troop\": 1, \"x\": 3, \"z\": -1, \"rotation\": -90}, {\"troop\": 2, \"x\": -3, "
            "\"z\": 1, \"rotation\": 90, \"side\": \"enemy\"}, {\"troop\": 0, \"x\": 5, \"z\": 0, "
            "\"rotation\": -90}]");
  // Written here with the default separator and read back, to show that the shorter form loses
  // nothing.
  const auto back = readArmy("b.json", nlohmann::json::parse(armyJson(*army)), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, *army);
}

}  // namespace
}  // namespace bs::test
