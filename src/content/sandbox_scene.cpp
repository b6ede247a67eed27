/*
 * Builds the sandbox scene around one SandboxController: the battlefield and controller come
 * first, then the panels, whose buttons and dropdowns call back into it. Each builder also stores
 * handles or pointers to its panel and texts in the controller, so the controller can change them
 * later. The troop lists must be filled before the set-up panel, which makes one button per player
 * troop. The set-up and battle panels share the top left corner, so they overlap whenever both are
 * active.
 */
#include "content/sandbox_scene.h"

#include <memory>
#include <string>

#include "battle/battle_results.h"
#include "battle/sandbox.h"
#include "content/level_scenes.h"
#include "content/level_ui.h"
#include "content/troop_catalogue.h"
#include "content/ui_builders.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

constexpr Vec2 kTopLeft{0, 1};
constexpr Vec2 kTopRight{1, 1};
constexpr Vec2 kBottom{0.5f, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr float kPanelWidth = 320;
// 320 less a margin of 8 on each side. Rows start at x 8 and end at x 312.
constexpr float kInner = 304;  // the panel's width less its margins
constexpr float kRow = 40;
const Vec4 kStartColor{0.30f, 0.75f, 0.40f, 1};
const Vec4 kHighlight{1, 0.85f, 0.2f, 1};

using Sandbox = SandboxController;

/// A button of the set-up panel at (x, y) from the panel's top left.
Button& panelButton(World& world, GameObject& panel, const std::string& name,
                    const std::string& caption, float x, float y, float width,
                    void (Sandbox::*handler)(), Sandbox& box, float height = kRow) {
  Button& b = uiButton(world, panel, name, caption, kTopLeft, Vec2(x, y), Vec2(width, height), 20);
  b.onClick.addListener(box, handler);
  return b;
}

/// A dropdown at (x, y) from its parent's top left showing `options`, `value` chosen.
Dropdown& optionsBox(World& world, GameObject& parent, const std::string& name, Vec2 pos, Vec2 size,
                     const std::vector<std::string>& options, int value) {
  GameObject& o = uiRect(world, parent, name, kTopLeft, pos, size);
  o.addComponent<Image>().color = ui_colors::kControl;
  auto& dropdown = o.addComponent<Dropdown>();
  Text& caption = uiFill(world, o, "Label").addComponent<Text>();
  caption.fontSize = 20;
  caption.alignment = TextAnchor::MiddleCenter;
  caption.color = ui_colors::kText;
  // The label fills the whole box, so it has to let clicks through to the dropdown beneath it.
  caption.raycastTarget = false;
  dropdown.captionText = &caption;
  // The options go in first because `value` is an index into them. It is set without notifying, so
  // building a dropdown runs no handler.
  showOptions(dropdown, options);
  dropdown.setValueWithoutNotify(value);
  dropdown.refreshShownValue();
  return dropdown;
}

/// A compact labelled dropdown: the label on the left, the control on the right of one row.
Dropdown& panelDropdown(World& world, GameObject& panel, const std::string& name,
                        const std::string& label, const std::vector<std::string>& options,
                        int value, float y) {
  uiText(world, panel, name + " label", label, kTopLeft, Vec2(8, y), Vec2(110, kRow), 20,
         TextAnchor::MiddleLeft);
  // The label spans x 8 to 118. The control starts at 122 and is 304 + 8 - 122 = 190 wide, so it
  // ends at 312 in line with the full-width buttons.
  return optionsBox(world, panel, name, Vec2(122, y), Vec2(kInner + 8 - 122, kRow - 4), options,
                    value);
}

// Shortest text of a number: std::to_string gives six decimals, then the trailing zeros and a bare
// point go. 1.5 becomes "1.500000" and then "1.5"; 10 becomes "10.000000", "10." and then "10".
// The point stops the stripping, so zeros of the whole part survive.
std::string decimal(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Lays out the set-up panel from the top down at fixed offsets, so making one row taller means
// moving the rows below it. `battlefield` only chooses the name shown on the battlefield button;
// the ground itself is built by buildSandboxScene.
void buildSetupPanel(World& world, GameObject& canvas, Sandbox& box,
                     const std::string& battlefield) {
  Image& background = uiImage(world, canvas, "Set-up", kTopLeft, Vec2(10, -10),
                              Vec2(kPanelWidth, 596), ui_colors::kPanel);
  GameObject& panel = background.gameObject();
  box.setupPanel = panel.handle();

  Button& sideButton = panelButton(world, panel, "Side", "sandbox.side.player", 8, -8, kInner,
                                   &Sandbox::switchSide, box, 44);
  // uiButton puts its caption in a child named "Text". The controller keeps that text so that it
  // can change the caption when the side switches.
  box.sideCaption = sideButton.gameObject().findChild("Text")->getComponent<Text>();

  // Five cells of 56 with four gaps of 6 make 304, exactly kInner. The height of 180 holds three
  // rows (3 * 56 + 2 * 6), so a sixteenth troop would run into the row below.
  GameObject& troops = uiRect(world, panel, "Troops", kTopLeft, Vec2(8, -60), Vec2(kInner, 180));
  auto& grid = troops.addComponent<GridLayoutGroup>();
  grid.cellSize = Vec2(56, 56);
  grid.spacing = Vec2(6, 6);
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 5;
  grid.childAlignment = TextAnchor::UpperCenter;
  box.troopButtons = troops.handle();
  for (size_t i = 0; i < box.playerTroops.size(); ++i) {
    // The object's name is the troop's index, which sandboxControlPaths relies on for "Troops/0".
    GameObject& b = world.createObject(std::to_string(i), &troops);
    b.addComponent<RectTransform>().sizeDelta = Vec2(56, 56);
    b.addComponent<Image>().sprite = box.playerTroops[i].buttonImage;
    auto& outline = b.addComponent<Outline>();
    outline.effectColor = kHighlight;
    outline.effectDistance = Vec2(3, -3);
    // The outline marks a chosen troop and starts off, so the panel is built with none
    // highlighted.
    outline.setEnabled(false);
    // The lambda copies this index, so each button keeps its own number after the loop ends.
    const int index = static_cast<int>(i);
    b.addComponent<Button>().onClick.addListener(box,
                                                 [index](Sandbox& s) { s.selectTroop(index); });
  }

  // (304 - 8) / 2 = 148: the left button spans 8 to 156 and the right one 164 to 312.
  const float half = (kInner - 8) / 2;
  Button& toolButton = panelButton(world, panel, "Tool", "sandbox.tool.brush", 8, -248, half,
                                   &Sandbox::switchTool, box);
  box.modeCaption = toolButton.gameObject().findChild("Text")->getComponent<Text>();
  panelButton(world, panel, "Turn", "sandbox.turn", 16 + half, -248, half, &Sandbox::turn, box);

  std::vector<std::string> spacings;
  for (float s : Sandbox::kSpacings) spacings.push_back(decimal(s));
  // Entry 1 is shown at the start, but setSpacing isn't called for it, so the controller's own
  // starting spacing has to agree with kSpacings[1].
  Dropdown& spacing = panelDropdown(world, panel, "Spacing", "sandbox.spacing", spacings, 1, -296);
  spacing.onValueChanged.addListener(box, [](Sandbox& s, int i) { s.setSpacing(i); });
  // The first entry is a text key that stands in place of kBudgets[0], and the loop starts at 1.
  // The dropdown's index therefore matches the index in kBudgets that setBudget receives.
  std::vector<std::string> budgets{"sandbox.noBudget"};
  for (size_t i = 1; i < Sandbox::kBudgets.size(); ++i)
    budgets.push_back(std::to_string(Sandbox::kBudgets[i]));
  Dropdown& budget = panelDropdown(world, panel, "Budget", "sandbox.budget", budgets, 0, -344);
  budget.onValueChanged.addListener(box, [](Sandbox& s, int i) { s.setBudget(i); });

  panelButton(world, panel, "Clear player", "sandbox.clearPlayer", 8, -392, half,
              &Sandbox::clearPlayer, box);
  panelButton(world, panel, "Clear enemy", "sandbox.clearEnemy", 16 + half, -392, half,
              &Sandbox::clearEnemy, box);
  Button& field =
      panelButton(world, panel, "Battlefield", "", 8, -440, kInner, &Sandbox::nextBattlefield, box);
  // The button is made with an empty caption because its text takes an argument, the battlefield's
  // name, itself given as a string key. A name other than kLevelSceneNames[1] shows as the forest.
  localize(*field.gameObject().findChild("Text")->getComponent<Text>(), "sandbox.battlefield",
           {{"name", battlefield == kLevelSceneNames[1] ? "menu.desert" : "menu.forest"}});
  // (304 - 16) / 3 = 96: the three buttons start at 8, 112 and 216, and the last ends at 312.
  const float third = (kInner - 16) / 3;
  panelButton(world, panel, "Save", "sandbox.save", 8, -488, third, &Sandbox::saveButton, box);
  panelButton(world, panel, "Load", "sandbox.load", 16 + third, -488, third, &Sandbox::loadButton,
              box);
  panelButton(world, panel, "Save level", "sandbox.saveLevel", 24 + 2 * third, -488, third,
              &Sandbox::saveLevelButton, box);
  Button& start = panelButton(world, panel, "Start", "level.start", 8, -536, kInner,
                              &Sandbox::startBattle, box, 52);
  if (Image* image = start.gameObject().getComponent<Image>()) image->color = kStartColor;
}

// Builds the strip of controls for a running battle. Pause spans x 8 to 138, the speeds 146 to 316
// and Reset 324 to 462, which leaves the usual margin of 8 in a width of 470.
void buildBattlePanel(World& world, GameObject& canvas, Sandbox& box) {
  Image& background =
      uiImage(world, canvas, "Battle", kTopLeft, Vec2(10, -10), Vec2(470, 56), ui_colors::kPanel);
  GameObject& panel = background.gameObject();
  box.battlePanel = panel.handle();
  Button& pause =
      panelButton(world, panel, "Pause", "sandbox.pause", 8, -8, 130, &Sandbox::togglePause, box);
  box.pauseCaption = pause.gameObject().findChild("Text")->getComponent<Text>();
  // As with the budgets, entry 0 is a text key and the others come from kSpeeds, so the entries
  // keep the indices of kSpeeds. A speed of 0.5 would read "0.5x".
  std::vector<std::string> speeds{"level.speed.paused"};
  for (size_t i = 1; i < Sandbox::kSpeeds.size(); ++i)
    speeds.push_back(decimal(Sandbox::kSpeeds[i]) + "x");
  Dropdown& speed = optionsBox(world, panel, "Speed", Vec2(146, -8), Vec2(170, kRow), speeds,
                               Sandbox::kNormalSpeed);
  // The chosen index isn't passed on, since setSpeed takes no argument; the controller gets the
  // dropdown itself through speedSetting.
  speed.onValueChanged.addListener(box, [](Sandbox& s, int) { s.setSpeed(); });
  box.speedSetting = &speed;
  panelButton(world, panel, "Reset", "sandbox.reset", 324, -8, 138, &Sandbox::reset, box);
}

// Stacks the title, the account and the text lines from the top, with three buttons along the
// bottom. The account ends at -240 and the lines run from -248 to -378, while the buttons' upper
// edge is at -400, so the lines have little room to grow.
void buildResultsPanel(World& world, GameObject& canvas, Sandbox& box) {
  Image& background =
      uiImage(world, canvas, "Results", kCenter, Vec2(0), Vec2(640, 480), ui_colors::kPanel);
  GameObject& panel = background.gameObject();
  box.resultsPanel = panel.handle();
  box.resultsTitle = &uiText(world, panel, "Title", "sandbox.over", Vec2(0.5f, 1), Vec2(0, -16),
                             Vec2(600, 64), 44);
  // The campaign's end panel's account: time, both sides' survivors, coins left.
  GameObject& account =
      uiRect(world, panel, "Account", Vec2(0.5f, 1), Vec2(0, -88), Vec2(560, 152));
  box.results = &addBattleResults(world, account);
  box.resultsText = &uiText(world, panel, "Lines", "", Vec2(0.5f, 1), Vec2(0, -248), Vec2(560, 130),
                            20, TextAnchor::UpperLeft);
  Button& reset =
      uiButton(world, panel, "Reset", "sandbox.reset", kBottom, Vec2(-210, 20), Vec2(190, 60), 24);
  reset.onClick.addListener(box, &Sandbox::reset);
  Button& again = uiButton(world, panel, "Watch again", "level.watchAgain", kBottom, Vec2(0, 20),
                           Vec2(190, 60), 24);
  again.onClick.addListener(box, &Sandbox::watchBattleAgain);
  // Hidden until the controller shows it through the handle stored next.
  again.gameObject().setActive(false);
  box.watchAgainButton = again.gameObject().handle();
  Button& menu =
      uiButton(world, panel, "Menu", "level.menu", kBottom, Vec2(210, 20), Vec2(190, 60), 24);
  menu.onClick.addListener(box, &Sandbox::menu);
}

// Makes the translucent cube that marks the brush. It starts inactive and casts no shadow, and the
// controller reaches it through its handle.
void buildMarker(World& world, Sandbox& box) {
  GameObject& marker = world.createObject("Brush marker");
  const MaterialPtr mat =
      std::make_shared<Material>("Brush marker", "Unlit/UnlitAlphaWithFade", Vec4(1, 1, 1, 0.35f));
  marker.addComponent<MeshRenderer>(Mesh::find("Cube"), mat).castShadows = false;
  marker.setActive(false);
  box.brushMarker = marker.handle();
}

void buildSandboxScene(World& world) {
  // The session is a service of the world, so an existing one is reused and its set-up decides
  // which battlefield is built.
  SandboxSession& session = world.serviceOrCreate<SandboxSession>();
  buildBattlefield(world, session.setup.battlefield, BattlefieldCamera::Free);
  GameObject& object = world.createObject(kSandboxObject);
  auto& box = object.addComponent<Sandbox>();
  box.playerTroops = troopCatalogue(world);
  // Both lists follow the order of the troop specs, so one index means the same troop on either
  // side.
  box.enemyTroops = troopCatalogue(world, true);
  box.enemyAnchor = kEnemyArmyPosition;
  buildMarker(world, box);

  GameObject& canvas = makeCanvas(world, "Canvas");
  buildSetupPanel(world, canvas, box, session.setup.battlefield);
  buildBattlePanel(world, canvas, box);
  buildResultsPanel(world, canvas, box);
  box.countsText = &uiText(world, canvas, "Counts", "", kBottom, Vec2(0, 12), Vec2(700, 36), 24);
  box.hintText = &uiText(world, canvas, "Hint", "", kBottom, Vec2(0, 52), Vec2(1000, 34), 20);
  Text& follow =
      uiText(world, canvas, "Follow", "", Vec2(0.5f, 1), Vec2(0, -80), Vec2(700, 40), 26);
  auto& rim = follow.gameObject().addComponent<Outline>();
  rim.effectColor = Vec4(0, 0, 0, 0.8f);
  rim.effectDistance = Vec2(1, -1);
  // Hidden at the start; the controller keeps a pointer to the text so that it can fill and show
  // it.
  follow.gameObject().setActive(false);
  box.followLabel = &follow;
  // The three buttons in the top right corner are 150 wide and 160 apart, which leaves gaps of 10.
  uiButton(world, canvas, "Menu", "level.menu", kTopRight, Vec2(-10, -10), Vec2(150, 48), 22)
      .onClick.addListener(box, &Sandbox::menu);
  uiButton(world, canvas, "Copy code", "sandbox.copyCode", kTopRight, Vec2(-170, -10),
           Vec2(150, 48), 22)
      .onClick.addListener(box, &Sandbox::copyCode);
  uiButton(world, canvas, "Paste code", "sandbox.pasteCode", kTopRight, Vec2(-330, -10),
           Vec2(150, 48), 22)
      .onClick.addListener(box, &Sandbox::pasteCode);
}

}  // namespace

void registerSandboxScene(World& world) { world.addScene(kSandboxScene, buildSandboxScene); }

// These paths repeat the object names given in the builders above, so renaming a control means
// changing it here too. Of the troop buttons only the first is listed, and it exists only when the
// catalogue has a troop.
std::vector<const char*> sandboxControlPaths() {
  return {
      "Canvas/Set-up/Side",         "Canvas/Set-up/Troops/0",
      "Canvas/Set-up/Tool",         "Canvas/Set-up/Turn",
      "Canvas/Set-up/Spacing",      "Canvas/Set-up/Budget",
      "Canvas/Set-up/Clear player", "Canvas/Set-up/Clear enemy",
      "Canvas/Set-up/Battlefield",  "Canvas/Set-up/Save",
      "Canvas/Set-up/Load",         "Canvas/Set-up/Save level",
      "Canvas/Set-up/Start",        "Canvas/Battle/Pause",
      "Canvas/Battle/Speed",        "Canvas/Battle/Reset",
      "Canvas/Results/Reset",       "Canvas/Results/Watch again",
      "Canvas/Results/Menu",        "Canvas/Menu",
      "Canvas/Copy code",           "Canvas/Paste code",
  };
}

}  // namespace bs
