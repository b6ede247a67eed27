// The battle controller on a small hand-built level: grid geometry, the placement rule,
// erasing and refunds, the troop panel's pace and stats, and the battle watch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle_fixture.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Differs from 0 so that a height taken from the ground can be told apart from the y of 0 used for
// the spawner and the grid centre.
constexpr float kGroundTop = 0.7f;

/// A level scene reduced to what the controller reads: ground, the enemy army at (-16, 0, 0)
/// (so the player's grid centre is (16, y, 0) and n = 8), a camera looking down on the player's
/// grid, three troops (10, 25 and 35 coins) and plain UI objects.
class PlacementTest : public BattleFixture {
 protected:
  PlacementTest() {
    world.addSystem<Input>();
    // The scenes can stay empty, since the tests look only at which one gets loaded.
    world.addScene("Forest", [](World&) {});
    world.addScene("End screen", [](World&) {});
    ground(-40, 40, -20, 20, kGroundTop);
    data = levels({level(100), level(150), level(220)});
    data->gridSize = 4;
    data->checkRange = 1.5f;
    data->placeRange = 80;
    // With no time to spread over the buttons they come without a pause; the test of their pace
    // sets its own value before build().
    data->buttonEffectTime = 0;
    for (const auto& [name, cost] : {std::pair{"Peasant", 10}, {"Archer", 25}, {"Swordsman", 35}})
      troops.push_back(
          Troop{unitTemplate(name, "Knight").handle(), cost, std::string("img-") + name, {}});
  }

  // Lists no units, so the spawner adds no enemies and a test that needs some creates them itself.
  static EnemyArmyLevel level(int coins) {
    EnemyArmyLevel l;
    l.playerCoins = coins;
    l.scene = "Forest";
    return l;
  }

  /// Builds the scene objects and the controller, set up as at its creation.
  CharacterPlacement& build() {
    GameObject& camera = world.createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.transform().setPosition({16, 30, 0});
    // The small z offset keeps the view from being exactly vertical, where the direction would be
    // parallel to the up axis and the camera's roll undefined. The camera stands 30 above the grid
    // centre, a distance the placement rule's rows rely on.
    camera.transform().lookAt({16, 0, 0.001f});
    camera.addComponent<Camera>();
    GameObject& army = world.createObject("Enemy Army");
    // The spawner has to be in place before the controller is set up, since the grid centre is
    // this position mirrored in x.
    army.transform().setPosition({-16, 0, 0});
    army.addComponent<EnemyArmy>();
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>();
    auto ui = [&](const char* name) -> GameObject& {
      GameObject& o = world.createObject(name, &canvas);
      o.addComponent<RectTransform>().sizeDelta = Vec2(10, 10);
      return o;
    };
    GameObject& cells = ui("Cells");
    GridLayoutGroup& layout = cells.addComponent<GridLayoutGroup>();
    // Already a child of the panel before any cell exists; the grid test expects it behind the 64
    // cells, at index 64.
    GameObject& arrow = world.createObject("Arrow", &cells);
    GameObject& buttons = ui("Troops");
    Text& coinsText = ui("Coins").addComponent<Text>();
    Image& bar = ui("Balance").addComponent<Image>();
    bar.setFillAmount(0.5f);
    Image& erase = ui("Erase").addComponent<Image>();
    erase.color = Vec4(0.5f, 0.5f, 0.5f, 1);
    GameObject& stats = ui("Stats");
    // The order matters: the texts are handed to the controller by index further down, name first
    // and speed last.
    const char* lines[] = {"Name", "Damage", "Health", "Range", "Speed"};
    std::vector<Text*> statsTexts;
    for (const char* l : lines)
      statsTexts.push_back(&world.createObject(l, &stats).addComponent<Text>());
    GameObject& map = ui("Map");
    Image& statsTab = ui("Stats Tab").addComponent<Image>();
    world.createObject("Text", &statsTab.gameObject()).addComponent<Text>();
    Image& mapTab = ui("Map Tab").addComponent<Image>();
    world.createObject("Text", &mapTab.gameObject()).addComponent<Text>();
    GameObject& gridButton = ui("Grid Button");
    Text& caption = world.createObject("Text", &gridButton).addComponent<Text>();
    caption.text = CharacterPlacement::kGridCaption;
    auto animator = [&](const char* name) -> Animator& {
      return ui(name).addComponent<Animator>();
    };

    GameObject& buttonTemplate = world.createTemplate("Troop Button");
    buttonTemplate.addComponent<RectTransform>();
    buttonTemplate.addComponent<Image>();
    buttonTemplate.addComponent<Outline>();
    auto& selector = buttonTemplate.addComponent<CharacterSelector>();
    buttonTemplate.addComponent<Button>().onClick.addListener(selector, &CharacterSelector::Select);
    world.createObject("Price", &buttonTemplate).addComponent<Text>();
    GameObject& cellTemplate = world.createTemplate("Grid Cell");
    cellTemplate.addComponent<RectTransform>();
    cellTemplate.addComponent<Button>();
    world.createObject("Picture", &cellTemplate).addComponent<Image>();
    GameObject& indicatorTemplate = world.createTemplate("Indicator");
    indicatorTemplate.addComponent<MeshRenderer>(Mesh::find("Cube"));
    world.createObject("Marker", &indicatorTemplate);

    GameObject& obj = world.createObject("CharacterPlacement");
    // Kept inactive while the references are filled in; activating it at the end sets the
    // controller up with all of them in place. Tests read the grid and the border straight after
    // build(), without running a frame.
    obj.setActive(false);
    CharacterPlacement& c = obj.addComponent<CharacterPlacement>();
    c.troops = troops;
    c.gridPanel = &layout;
    c.gridArrow = arrow.handle();
    c.characterPanel = buttons.handle();
    c.coinsText = &coinsText;
    c.battleIndicator = &bar;
    c.eraseButton = &erase;
    c.characterStatsPanel = stats.handle();
    c.topDownMapPanel = map.handle();
    c.statsButton = &statsTab;
    c.topDownButton = &mapTab;
    c.statsName = statsTexts[0];
    c.statsDamage = statsTexts[1];
    c.statsHealth = statsTexts[2];
    c.statsRange = statsTexts[3];
    c.statsSpeed = statsTexts[4];
    c.gridButton = gridButton.handle();
    c.gridButtonText = &caption;
    c.leftPanelAnimator = &animator("Left Panel");
    c.grid = &animator("Grid Panel");
    c.endPanel = &animator("End Panel");
    c.gamePanel = &animator("Game Panel");
    c.buttonsAnimator = &animator("Set-up Buttons");
    c.transition = &animator("Transition");
    c.cameraAnimator = &camera.addComponent<Animator>();
    c.button = buttonTemplate.handle();
    c.gridCell = cellTemplate.handle();
    c.indicator = indicatorTemplate.handle();
    GameObject& hint = ui("Hint");
    hint.addComponent<HideHintText>();
    c.hintText = hint.handle();
    obj.setActive(true);
    return c;
  }

  /// Runs frames until the troop buttons are built.
  void settle(CharacterPlacement& c) {
    // The limit of ten frames ends the loop even if the buttons are never finished, so the test
    // then fails in its own checks instead of hanging.
    for (int i = 0; i < 10 && !c.buttonsDone(); ++i) frames(1);
  }

  // Creates the unit through the world, past the controller: no coins are spent and it does not
  // enter placedUnits.
  GameObject& knightAt(int troop, Vec3 p) {
    GameObject& u = world.instantiate(*troops[static_cast<size_t>(troop)].deployableTroops.get(), p,
                                      Quat(1, 0, 0, 0));
    return u;
  }

  std::shared_ptr<LevelData> data;
  std::vector<Troop> troops;
};

// Template copies and `print object` reach exactly the declared handle fields: every handle a
// troop of the list holds (its template and its button) must be one of them.
TEST_F(PlacementTest, EveryHandleOfTheTroopListIsADeclaredField) {
  CharacterPlacement& c = build();
  settle(c);
  // Records the address of each visited handle together with its field name and index, so that a
  // handle is recognised by where it is stored and not by what it refers to.
  class Visited final : public HandleVisitor {
   public:
    void field(std::string_view name, Handle& h, int index) override {
      seen.push_back({&h, std::string(name) + "#" + std::to_string(index)});
    }
    std::vector<std::pair<const Handle*, std::string>> seen;
  } visited;
  c.visitHandles(visited);
  // Returns a readable text for an unvisited handle, so a failure shows which field was left out.
  // The button of troop 1, for example, must come back as "troops.button#1".
  const auto nameOf = [&](const Handle& h) -> std::string {
    for (const auto& [address, name] : visited.seen)
      if (address == &h) return name;
    return "(not visited)";
  };
  ASSERT_EQ(c.troops.size(), 3u);
  for (size_t i = 0; i < c.troops.size(); ++i) {
    SCOPED_TRACE("troop " + std::to_string(i));
    const std::string index = "#" + std::to_string(i);
    // Both handles have to be filled for the check to mean anything, which is why settle() ran
    // first and the buttons exist.
    ASSERT_TRUE(c.troops[i].deployableTroops);
    ASSERT_TRUE(c.troops[i].button);
    EXPECT_EQ(nameOf(c.troops[i].deployableTroops), "troops.deployableTroops" + index);
    EXPECT_EQ(nameOf(c.troops[i].button), "troops.button" + index);
  }
}

TEST_F(PlacementTest, GridHas64NamedCellsAnd32BorderCubesAndInvertsItsIndex) {
  CharacterPlacement& c = build();
  EXPECT_EQ(c.gridSize, 8);
  EXPECT_EQ(c.gridCenter, Vec3(16, 0, 0));
  const Transform& cells = c.gridPanel.get()->gameObject().transform();
  // Eight by eight cells plus the arrow.
  ASSERT_EQ(cells.childCount(), 65u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(cells.child(static_cast<size_t>(i))->gameObject().name(), std::to_string(i));
    EXPECT_FALSE(c.cellPicture(i)->activeSelf());
  }
  EXPECT_EQ(cells.child(64)->gameObject().name(), "Arrow");
  EXPECT_FLOAT_EQ(c.gridPanel.get()->cellSize.x, 50);
  EXPECT_NEAR(c.gridPanel.get()->spacing.x, 6.19f, 0.01f);
  EXPECT_NEAR(c.gridPanel.get()->spacing.y, 5.91f, 0.01f);
  GameObject* border = c.border.get();
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->name(), "3D grid Border");
  // The outline runs from 8 to 24 on x, 16 per side and 64 in all, which gives one cube for every
  // 2 units of length.
  EXPECT_EQ(border->transform().childCount(), 32u);
  int corners = 0;
  for (const Transform* cube : border->transform().children()) {
    EXPECT_NEAR(cube->position().y, kGroundTop, 1e-3f);
    // The comparison adds 1 for a cube with the corner scale and 0 for the others, so the sum is
    // the number of corners.
    corners += cube->localScale() == Vec3(0.4f);
  }
  EXPECT_EQ(corners, 4);

  // Cell centres lie 2 apart around the grid centre: x goes from 16 - 7 = 9 to 16 + 7 = 23, and z
  // from -7 to 7.
  const Vec3 first = c.gridIndexToPosition(0), last = c.gridIndexToPosition(63);
  EXPECT_EQ(Vec2(first.x, first.z), Vec2(9, -7));
  EXPECT_EQ(Vec2(last.x, last.z), Vec2(23, 7));
  EXPECT_NEAR(first.y, kGroundTop, 1e-3f);
  // Turning an index into a position and back must give the same index for each cell, or a click
  // on a cell would act on another one.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(c.positionToGridIndex(c.gridIndexToPosition(i)), i) << i;
}

TEST_F(PlacementTest, WithinGridIncludesTheOutline) {
  CharacterPlacement& c = build();
  // The grid reaches 8 to each side of its centre (16, 0), edges included, so x = 24 is inside and
  // 24.01 is not. Height plays no part, as the row at y = -50 shows.
  const struct {
    Vec3 p;
    bool within;
  } cases[] = {{{24, 0, 0}, true},       {{8, 0, 8}, true},      {{24.01f, 0, 0}, false},
               {{16, 0, -8.01f}, false}, {{7.99f, 5, 0}, false}, {{16, -50, 0}, true}};
  for (const auto& k : cases) EXPECT_EQ(c.withinGrid(k.p), k.within) << k.p.x << " " << k.p.z;
}

TEST_F(PlacementTest, OutsideGridModeThereIsNoGridAndEveryPositionIsWithin) {
  // Has to be set before build(), because the grid and its border are made during the set-up.
  data->grid = false;
  CharacterPlacement& c = build();
  EXPECT_EQ(c.border.get(), nullptr);
  // Just the arrow is left, as no cells are created.
  EXPECT_EQ(c.gridPanel.get()->gameObject().transform().childCount(), 1u);
  EXPECT_FALSE(c.gridButton.get()->activeSelf());
  EXPECT_TRUE(c.withinGrid(Vec3(-100, 0, 300)));
}

TEST_F(PlacementTest, PlacementRuleAtItsEdges) {
  // The limits themselves are allowed. The camera at (16, 30, 0) is 30 away from (16, 0, 0), so a
  // placeRange of 30 accepts and 29 refuses; a gap of 18.5 - 17 = 1.5 equals checkRange and
  // passes, while 1.4 is too close. In the last row x = 25 lies beyond the outline at 24.
  const struct {
    const char* name;
    int coins;
    int troop;
    int placeRange;
    Vec3 other;  // a unit already there (x < 0: none)
    Vec3 at;
    bool gridCell;
    PlacementRefusal why;
  } cases[] = {
      {"coins equal to the price",
       25,
       1,
       80,
       {-1, 0, 0},
       {17, 0.7f, 1},
       false,
       PlacementRefusal::None},
      {"price one more than the coins",
       24,
       1,
       80,
       {-1, 0, 0},
       {17, 0.7f, 1},
       false,
       PlacementRefusal::TooExpensive},
      {"exactly placeRange from the camera",
       100,
       0,
       30,
       {-1, 0, 0},
       {16, 0, 0},
       false,
       PlacementRefusal::None},
      {"just beyond placeRange",
       100,
       0,
       29,
       {-1, 0, 0},
       {16, 0, 0},
       false,
       PlacementRefusal::OutOfRange},
      {"grid cells ignore the camera",
       100,
       0,
       1,
       {-1, 0, 0},
       {16, 0, 0},
       true,
       PlacementRefusal::None},
      {"exactly checkRange from a unit",
       100,
       0,
       80,
       {17, 0.7f, 1},
       {18.5f, 0.7f, 1},
       false,
       PlacementRefusal::None},
      {"closer than checkRange",
       100,
       0,
       80,
       {17, 0.7f, 1},
       {18.4f, 0.7f, 1},
       false,
       PlacementRefusal::TooClose},
      {"off the grid", 100, 0, 80, {-1, 0, 0}, {25, 0.7f, 1}, true, PlacementRefusal::OffGrid},
  };
  CharacterPlacement& c = build();
  settle(c);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Written straight into the shared record, since the rule reads the range at each call.
    data->placeRange = k.placeRange;
    // The unit in the way is placed through the controller with exactly the 10 coins troop 0
    // costs. The row's own coins and troop must be set after this, because placing spends coins.
    if (k.other.x > 0) {
      c.selected = 0;
      c.coins = 10;
      c.placeUnit(k.other, true);
      ASSERT_EQ(c.placedUnits.size(), 1u);
    }
    c.coins = k.coins;
    c.selected = k.troop;
    const size_t before = c.placedUnits.size();
    // The question and the action have to agree: placeUnit must add a unit and take its price
    // exactly when the refusal is None.
    EXPECT_EQ(c.placementRefusal(k.at, k.gridCell), k.why);
    c.placeUnit(k.at, k.gridCell);
    const bool placed = k.why == PlacementRefusal::None;
    EXPECT_EQ(c.placedUnits.size(), before + (placed ? 1 : 0));
    const int expected =
        placed ? k.coins - troops[static_cast<size_t>(k.troop)].troopCosts : k.coins;
    EXPECT_EQ(c.coins, expected);
    // The text is compared only after a placement, since writing c.coins directly, as this loop
    // does, is no reason for the label to follow.
    if (placed) {
      EXPECT_EQ(c.coinsText.get()->text, std::to_string(c.coins));
    }
    // The rows share one controller, so the units of this row are destroyed and the list emptied;
    // the frame after that completes the destruction, or a leftover unit could make the next row
    // too close.
    for (const Handle& h : c.placedUnits)
      if (GameObject* u = h.get()) world.destroy(*u);
    c.placedUnits.clear();
    frames(1);
  }
}

TEST_F(PlacementTest, ErasingRefundsByTemplateNameAndLeavesEnemiesAndShortNamesAlone) {
  CharacterPlacement& c = build();
  settle(c);
  c.coins = 0;
  // Built after the controller and absent from its troop list, so its copy has a name that matches
  // no troop.
  GameObject& stranger = unitTemplate("Stranger", "Knight");
  GameObject& shortNamed = world.createObject("Knight");
  shortNamed.setTag("Knight");
  shortNamed.addComponent<Unit>();
  // Copies carry their template's name followed by "(Clone)", which is 7 characters long. Taking
  // those off "Swordsman(Clone)" leaves the name of troop 2 and its price of 35, whereas "Knight"
  // with 6 characters is too short to be such a copy.
  const struct {
    const char* name;
    GameObject* unit;
    int refund;
    bool erased;
  } cases[] = {
      {"troop 2 by name", &knightAt(2, {9, 0.7f, -7}), 35, true},
      {"no troop matches: troop 0's price",
       &world.instantiate(stranger, Vec3(11, 0.7f, -7), Quat(1, 0, 0, 0)), 10, true},
      {"an enemy",
       &world.instantiate(unitTemplate("Raider", "Enemy"), Vec3(13, 0.7f, -7), Quat(1, 0, 0, 0)), 0,
       false},
      {"a name of 7 characters or fewer", &shortNamed, 0, false},
  };
  // The four units stand 2 apart along one row, at x = 9, 11, 13 and 15, so each call has its own
  // target.
  shortNamed.transform().setPosition({15, 0.7f, -7});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const int before = c.coins;
    c.eraseUnit(k.unit->transform().position(), false, true);
    EXPECT_EQ(c.coins, before + k.refund);
    // Destruction is only marked at this point and carried out later, so the unit can still be
    // asked about it.
    EXPECT_EQ(k.unit->destroyPending(), k.erased);
  }
}

TEST_F(PlacementTest, TroopButtonsFollowOneAnotherAtTheCataloguesPace) {
  // 13 troops and 1.3 s: one button every 0.1 s of game time; level 0 offers three.
  while (troops.size() < 13) troops.push_back(troops[0]);
  // The time is shared out over the whole catalogue and not over the three buttons offered: 1.3 /
  // 13 = 0.1 s each.
  data->buttonEffectTime = 1.3f;
  CharacterPlacement& c = build();
  const Transform& panel = c.characterPanel.get()->transform();
  std::vector<size_t> counts;
  for (int f = 0; f < 4; ++f) {
    frames(1, 0.1);
    counts.push_back(panel.childCount());
  }
  // One button per frame of 0.1 s until the three are there; the fourth frame adds none and leaves
  // room for the last wait to end.
  EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 3}));
  EXPECT_TRUE(c.buttonsDone());
  EXPECT_NE(c.currentDemoCharacter.get(), nullptr) << "the demo comes after the last wait";
  for (size_t i = 0; i < 3; ++i) {
    GameObject& b = panel.child(i)->gameObject();
    EXPECT_EQ(b.name(), std::to_string(i));
    // Only the first troop is outlined, as it is the one selected at the start.
    EXPECT_EQ(need<Outline>(b).enabled(), i == 0);
    EXPECT_EQ(need<Outline>(b).effectColor, data->buttonHighlight);
    EXPECT_EQ(need<Image>(b).sprite, troops[i].buttonImage);
    EXPECT_EQ(need(b.getComponentInChildren<Text>()).text, std::to_string(troops[i].troopCosts));
  }
}

TEST_F(PlacementTest, TroopCountFollowsTheStoredLevel) {
  while (troops.size() < 13) troops.push_back(troops[0]);
  while (data->levels.size() < 12) data->levels.push_back(level(100));
  // Level 9 offers 10 troops. The list is filled up to 13 so that it does not limit the count, and
  // the levels to 12 so that 9 is not past the last one.
  prefs->setInt("level", 9);
  CharacterPlacement& c = build();
  settle(c);
  EXPECT_EQ(c.characterPanel.get()->transform().childCount(), 10u);
}

TEST_F(PlacementTest, StatsShowTheTemplatesNumbers) {
  // The numbers are written on the template itself before the controller exists; no unit is
  // placed, so the panel can only have them from there.
  GameObject& t = *troops[1].deployableTroops.get();
  need<Unit>(t).damage = 10;
  need<Unit>(t).lives = 100;
  need<NavMeshAgent>(t).setStoppingDistance(1.5f);
  need<NavMeshAgent>(t).setSpeed(3.5f);
  CharacterPlacement& c = build();
  settle(c);
  c.selectTroop(1);
  EXPECT_EQ(c.statsName.get()->text, "Archer");
  EXPECT_EQ(c.statsDamage.get()->text, "10");
  EXPECT_EQ(c.statsHealth.get()->text, "100");
  EXPECT_EQ(c.statsRange.get()->text, "1.5");
  EXPECT_EQ(c.statsSpeed.get()->text, "3.5");
  // Seven significant digits are kept: 1234567 appears in full, while 12345678 needs eight and
  // turns into 1.234568e+07, its last digit rounded up.
  const struct {
    float v;
    const char* shown;
  } cases[] = {
      {2.5f, "2.5"}, {0.1f, "0.1"}, {1234567, "1234567"}, {12345678, "1.234568e+07"}, {-3, "-3"}};
  for (const auto& k : cases) EXPECT_EQ(statsNumber(k.v), k.shown);
}

// The open tab is white with its caption in the panel colour; the other one has an image in the
// panel colour and a white caption. The level opens on the map tab, the stats tab coloured as
// the closed one; a tab already open changes nothing.
TEST_F(PlacementTest, TheOpenTabIsWhiteWithItsCaptionInThePanelColour) {
  const Vec4 accent(0.95f, 0.8f, 0.4f, 1);
  data->selectedPanelColor = accent;
  CharacterPlacement& c = build();
  settle(c);
  const auto caption = [](const Ref<Image>& tab) {
    return tab.get()->gameObject().getComponentInChildren<Text>(true)->color;
  };
  // Pressing the tab that is already open is part of the sequence, because a plain swap of colours
  // would then exchange the two wrongly.
  const struct {
    const char* label;
    int press;  // -1 none, 1 the stats tab, 0 the map tab
    bool statsOpen;
  } steps[] = {
      {"at the start", -1, false},  {"map tab again", 0, false}, {"stats tab", 1, true},
      {"stats tab again", 1, true}, {"map tab", 0, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    if (s.press >= 0) c.switchPanelContent(s.press == 1);
    EXPECT_EQ(c.characterStats, s.statsOpen);
    EXPECT_EQ(c.characterStatsPanel.get()->activeSelf(), s.statsOpen);
    EXPECT_EQ(c.topDownMapPanel.get()->activeSelf(), !s.statsOpen);
    // Picks the image expected to be open from the row, so the same four colour checks serve both
    // tabs.
    const Ref<Image>& open = s.statsOpen ? c.statsButton : c.topDownButton;
    const Ref<Image>& closed = s.statsOpen ? c.topDownButton : c.statsButton;
    EXPECT_EQ(open.get()->color, Vec4(1));
    EXPECT_EQ(caption(open), accent);
    EXPECT_EQ(closed.get()->color, accent);
    EXPECT_EQ(caption(closed), Vec4(1));
  }
}

TEST_F(PlacementTest, GridButtonTwiceRestoresCaptionAndPanel) {
  CharacterPlacement& c = build();
  c.showGrid();
  // The caption names the view the next press leads to, so it changes to the 3D view while the
  // grid panel is shown.
  EXPECT_EQ(c.gridButtonText.get()->text, "3D视角");
  EXPECT_TRUE(c.grid.get()->getBool("show"));
  c.showGrid();
  EXPECT_EQ(c.gridButtonText.get()->text, "Grid Layout");
  EXPECT_FALSE(c.grid.get()->getBool("show"));
}

TEST_F(PlacementTest, BothSidesGoneInOneFrameIsADefeat) {
  CharacterPlacement& c = build();
  settle(c);
  c.placeUnit(Vec3(17, 0.7f, 1), true);
  GameObject& enemy =
      world.instantiate(unitTemplate("Raider", "Enemy"), Vec3(-17, 0.7f, 1), Quat(1, 0, 0, 0));
  c.startBattle();
  ASSERT_TRUE(c.battleStarted);
  // Both are destroyed before the next frame runs, so the battle watch finds the two sides empty
  // at once and has to choose a single result.
  world.destroy(*c.placedUnits[0].get());
  world.destroy(enemy);
  frames(2);
  EXPECT_EQ(log.count("LOSE"), 1u);
  EXPECT_EQ(log.count("WIN"), 0u);
  EXPECT_EQ(log.count("END:::"), 1u);
  EXPECT_FALSE(c.battleStarted);
  // A win at stored level 0 would open the next level under this key, so its absence shows that
  // the defeat left progress alone.
  EXPECT_FALSE(prefs->hasKey("level1"));
}

TEST_F(PlacementTest, VictoryOnTheLastLevelAdvancesProgressAndNextLevelLoadsTheEndScreen) {
  // Index 2 is the last of the three levels; the win stores 3, which is past the end and therefore
  // leads to the end screen.
  prefs->setInt("level", 2);
  CharacterPlacement& c = build();
  settle(c);
  c.placeUnit(Vec3(17, 0.7f, 1), true);
  // No enemy was created, so the watch finds that side empty and the battle is won within the two
  // frames.
  c.startBattle();
  frames(2);
  EXPECT_EQ(log.count("WIN"), 1u);
  EXPECT_EQ(prefs->getInt("level"), 3);
  EXPECT_EQ(prefs->getInt("level3"), 1);
  EXPECT_TRUE(c.endPanel.get()->getTrigger("victory"));
  c.nextLevel();
  EXPECT_TRUE(c.transition.get()->getTrigger("fade"));
  int loaded = 0;
  std::string scene;
  // Registering after nextLevel() is early enough, because the scene is loaded only during the
  // frames that follow. They add up to 20 * 0.05 = 1 s, and the load must happen once in that
  // time.
  world.onSceneLoaded([&](const std::string& s) {
    ++loaded;
    scene = s;
  });
  frames(20, 0.05);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(scene, "End screen");
}

TEST_F(PlacementTest, BalanceBarFollowsTheSidesAtItsRates) {
  CharacterPlacement& c = build();
  settle(c);
  Image& bar = *c.battleIndicator.get();
  // Before the battle with nobody on the field it runs down at 0.5 per second.
  bar.setFillAmount(0.5f);
  // Four frames of 0.125 s make 0.5 s, and 0.5 - 0.5 * 0.5 = 0.25.
  frames(4, 0.125);
  EXPECT_NEAR(bar.fillAmount(), 0.25f, 1e-4f);
  // A unit on each side: it stands still.
  c.placeUnit(Vec3(17, 0.7f, 1), true);
  // Two enemies against one unit make the player's share 1 / 3, a value the bar has to climb to
  // from 0.25.
  world.instantiate(unitTemplate("Raider", "Enemy"), Vec3(-17, 0.7f, 1), Quat(1, 0, 0, 0));
  world.instantiate(unitTemplate("Raider", "Enemy"), Vec3(-17, 0.7f, 5), Quat(1, 0, 0, 0));
  frames(4, 0.125);
  EXPECT_NEAR(bar.fillAmount(), 0.25f, 1e-4f);
  // In battle it moves toward the player's share (1 of 3) at 0.1 per second and stops there.
  c.startBattle();
  world.setTimeScale(0);
  frames(4, 0.125);
  EXPECT_NEAR(bar.fillAmount(), 0.25f, 1e-4f) << "standing still at speed 0";
  world.setTimeScale(1);
  // Half a second at 0.1 per second adds 0.05, from 0.25 to 0.30.
  frames(4, 0.125);
  EXPECT_NEAR(bar.fillAmount(), 0.30f, 1e-3f);
  // One more second would carry the bar to 0.40 if it did not stop at the share of 1 / 3.
  frames(8, 0.125);
  EXPECT_NEAR(bar.fillAmount(), 1.0f / 3.0f, 1e-4f);
}

TEST_F(PlacementTest, AnEmptyLevelListEndsTheGame) {
  // Emptied before build(), so the set-up already finds the stored level past the end and asks for
  // the end screen.
  data->levels.clear();
  int loaded = 0;
  std::string scene;
  // The listener has to be there before build(), since the load is requested during the set-up.
  world.onSceneLoaded([&](const std::string& s) {
    ++loaded;
    scene = s;
  });
  CharacterPlacement& c = build();
  EXPECT_TRUE(c.pastLastLevel());
  frames(1);
  EXPECT_EQ(scene, "End screen");
}

TEST_F(PlacementTest, HintHidesOneSecondAfterEachShowing) {
  CharacterPlacement& c = build();
  GameObject& hint = *c.hintText.get();
  EXPECT_FALSE(hint.activeSelf());
  c.startBattle();
  EXPECT_TRUE(hint.activeSelf());
  // 0.75 s pass, less than the full second, and hiding and showing the hint then starts the count
  // anew. Another 0.75 s makes 1.5 s since the first showing but only 0.75 s since the second; two
  // more frames complete the second.
  frames(6, 0.125);
  hint.setActive(false);
  hint.setActive(true);
  frames(6, 0.125);
  EXPECT_TRUE(hint.activeSelf()) << "shown again, for a full second from the second showing";
  frames(2, 0.125);
  EXPECT_FALSE(hint.activeSelf());
  world.setTimeScale(2);
  hint.setActive(true);
  // Frames short enough for the physics steps of double speed (a longer frame's game time is
  // held to the eight steps it runs).
  frames(10, 0.05);
  EXPECT_FALSE(hint.activeSelf()) << "half a second of real time at double speed";
}

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

TEST(Snapping, OddLatticeWithHalvesToTheEvenNeighbour) {
  // Lattice points are the odd numbers, and the results follow 2 * round((v - 1) / 2) + 1 with
  // halves going to the even number. For 2 that is round(0.5) = 0 and so 1; for 4 it is round(1.5)
  // = 2 and so 5; for -2 it is round(-1.5) = -2 and so -3.
  const struct {
    float in, out;
  } cases[] = {{2.0f, 1}, {4.0f, 5}, {2.9f, 3}, {3.1f, 3}, {0, 1}, {-0.5f, -1}, {-2.0f, -3}};
  for (const auto& k : cases) {
    const Vec3 s = CharacterPlacement::snapToLattice(Vec3(k.in, 0.7f, k.in));
    EXPECT_EQ(s.x, k.out) << k.in;
    EXPECT_EQ(s.z, k.out) << k.in;
    EXPECT_NEAR(s.y, 0.7f, 1e-6f) << "the height stays the hit height";
  }
}

TEST_F(PlacementTest, NegativeXIsShownInvalidButXZeroIsNot) {
  // With the grid on, these positions would also be judged against its outline, which begins at x
  // = 8; switching it off leaves the side and the price to decide.
  data->grid = false;
  CharacterPlacement& c = build();
  settle(c);
  EXPECT_FALSE(c.validTilePosition(Vec3(-0.5f, 0.7f, 0)));
  EXPECT_TRUE(c.validTilePosition(Vec3(0, 0.7f, 0)));
  EXPECT_TRUE(c.validTilePosition(Vec3(12, 0.7f, 3)));
  // One coin below the price, at a position that was valid a line earlier, so only the price can
  // make the difference.
  c.coins = 9;
  EXPECT_FALSE(c.validTilePosition(Vec3(12, 0.7f, 3))) << "troop 0 costs 10";
}

// The pointer over the battle ground, the left button held: x = 0 and x < 0 are never placed.
TEST_F(PlacementTest, HoldingTheButtonPlacesOnlyOnThePlayersSide) {
  data->grid = false;
  CharacterPlacement& c = build();
  settle(c);
  Input& input = *world.system<Input>();
  const Camera& camera = *Camera::main(world);
  // The rows build on each other: the middle one only hovers and must add nothing, and the last
  // one places a unit that then makes its own position invalid.
  const struct {
    Vec3 at;
    bool press;
    bool placed;
    bool valid;  // the tile's colour afterwards
  } cases[] = {{{-0.5f, kGroundTop, 2}, true, false, false},
               {{14, kGroundTop, 2}, false, false, true},
               {{12, kGroundTop, 2}, true, true, false}};  // now a unit stands there
  for (const auto& k : cases) {
    // The world point is projected to the screen because the controller gets its target from the
    // pointer, which brings it back to the same spot on the ground.
    const Vec3 screen = camera.worldToScreenPoint(k.at);
    const size_t before = c.placedUnits.size();
    input.post(InputEvent::mouseMove(Vec2(screen.x, screen.y)));
    // The press is posted before the frame and the release after it, so the button counts as held
    // for exactly one frame.
    if (k.press) input.post(InputEvent::mouseDown(0));
    frames(1);
    if (k.press) input.post(InputEvent::mouseUp(0));
    // The second frame colours the tile again after the placement; in the last row it must turn
    // invalid because of the new unit beneath it.
    frames(1);
    EXPECT_EQ(c.placedUnits.size(), before + (k.placed ? 1 : 0)) << k.at.x;
    // The tile is a child of the demo character that follows the pointer, and as a copy of the
    // indicator template it carries the "(Clone)" ending.
    const GameObject* tile = c.currentDemoCharacter.get()->findChild("Indicator(Clone)");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(need<Renderer>(tile).material().color,
              k.valid ? data->tileColor : data->invalidPosition)
        << k.at.x;
  }
}

}  // namespace
}  // namespace bs::test
