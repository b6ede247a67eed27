/*
 * Builds the battle UI of a level scene in code: troop panel, set-up buttons, placement grid, top
 * bar, speed panel, end panel and screen fade. The part builders create objects on one canvas,
 * store references to them in the CharacterPlacement controller and bind the buttons to its
 * methods. Panels slide by small animator state machines that wait for a named parameter or
 * trigger. The level templates must be registered before buildLevelUi runs, since it takes their
 * handles, and the main camera must exist by then to get its shake.
 */
#include "content/level_ui.h"

#include <memory>
#include <string>

#include "battle/battle_results.h"
#include "battle/character_placement.h"
#include "battle/level_data.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

// Canvas units: the UI is laid out for 1280 x 720 and scaled to the screen.
constexpr Vec2 kReference{1280, 720};
constexpr float kSlide = 0.3f;  // seconds a panel takes to slide in or out

const Vec4 kPanelColor{0.10f, 0.12f, 0.16f, 0.85f};
const Vec4 kButtonColor{0.22f, 0.42f, 0.75f, 1};
const Vec4 kStartColor{0.20f, 0.65f, 0.30f, 1};
const Vec4 kWhite{1, 1, 1, 1};
const Vec4 kTextColor{1, 1, 1, 1};

// String-table keys of the pause button and the battle's account.
namespace text {
constexpr const char* kPause = "level.pause";
constexpr const char* kBattleTime = "level.battleTime";
constexpr const char* kPlayerSurvivors = "level.playerSurvivors";
constexpr const char* kEnemySurvivors = "level.enemySurvivors";
constexpr const char* kCoinsLeft = "level.coinsLeft";
constexpr const char* kWatchAgain = "level.watchAgain";
}  // namespace text

// The placement values of a RectTransform, in the order that the brace lists below rely on. Where
// the two anchors coincide, `size` is the rect's own size. Where they differ, it is added to the
// span between them, so a negative value is a margin: -20 in a panel 330 wide gives 310.
struct Layout {
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 position{0};
  Vec2 size{100, 100};
};

// One point serves as both anchors and as the pivot, so `position` is the offset between the same
// spot on parent and child. With (1, 1) it is measured from corner to corner.
Layout at(Vec2 anchor, Vec2 position, Vec2 size) {
  return {anchor, anchor, anchor, position, size};
}

// Fills the parent less the insets: left and bottom in `insetMin`, right and top in `insetMax`.
// The centre moves by half their difference. Insets of (50, 0) and (12, 0) give a width 62 below
// the parent's and a shift of 19 to the right.
Layout stretch(Vec2 insetMin = Vec2(0), Vec2 insetMax = Vec2(0)) {
  return {Vec2(0), Vec2(1), Vec2(0.5f), (insetMin - insetMax) * 0.5f, -(insetMin + insetMax)};
}

GameObject& uiObject(World& world, const char* name, GameObject& parent, const Layout& l) {
  GameObject& o = world.createObject(name, &parent);
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = l.anchorMin;
  r.anchorMax = l.anchorMax;
  r.pivot = l.pivot;
  r.anchoredPosition = l.position;
  r.sizeDelta = l.size;
  return o;
}

Image& addImage(GameObject& o, Vec4 color, std::string sprite = {}) {
  auto& image = o.addComponent<Image>();
  image.color = color;
  image.sprite = std::move(sprite);
  return image;
}

// Callers pass string-table keys such as "level.start" as well as plain text such as "0"; showText
// takes both. The text is no raycast target, so that a caption does not catch the click meant for
// its button.
Text& addText(GameObject& o, std::string text, int fontSize,
              TextAnchor align = TextAnchor::MiddleCenter, Vec4 color = kTextColor) {
  auto& t = o.addComponent<Text>();
  showText(t, text);
  t.fontSize = fontSize;
  t.alignment = align;
  t.color = color;
  t.raycastTarget = false;
  return t;
}

/// A label that fills its parent.
Text& addLabel(World& world, GameObject& parent, const char* name, std::string text, int fontSize,
               TextAnchor align = TextAnchor::MiddleCenter) {
  return addText(uiObject(world, name, parent, stretch()), std::move(text), fontSize, align);
}

/// A button with an image and a caption child "Text".
Button& addButton(World& world, GameObject& parent, const char* name, const Layout& l,
                  std::string caption, Vec4 color = kButtonColor, int fontSize = 22) {
  // The image sits on the button's own object and gives it an area to click. The caption child has
  // to keep the name "Text", because the tabs of the left panel find it by that name.
  GameObject& o = uiObject(world, name, parent, l);
  addImage(o, color, "button");
  auto& button = o.addComponent<Button>();
  addLabel(world, o, "Text", std::move(caption), fontSize);
  return button;
}

// The caption of a button made by addButton.
Text& buttonLabel(Button& button) {
  if (Text* label = button.gameObject().getComponentInChildren<Text>()) return *label;
  return addLabel(button.world(), button.gameObject(), "Text", "", 22);  // addButton made one
}

// ---- animation controllers ----

ClipPtr slideClip(const std::string& name, Vec2 from, Vec2 to) {
  // The keys run from 0 to 1 over the length of the state that plays the clip, so kSlide makes a
  // slide last 0.3 seconds. The empty path means the animated object itself; children are
  // addressed by name.
  auto clip = std::make_shared<AnimationClip>(name);
  clip->curve("", "anchoredPosition.x", {{0, from.x}, {1, to.x}});
  clip->curve("", "anchoredPosition.y", {{0, from.y}, {1, to.y}});
  return clip;
}

/// A panel that slides between a shown and a hidden place on a bool parameter (true shows it
/// when `trueMeansShown`, else true hides it). It rests where the scene put it until the first
/// change, so that nothing moves at load.
ControllerPtr slideController(const std::string& name, const std::string& param, Vec2 shown,
                              Vec2 hidden, bool trueMeansShown, bool startsShown) {
  auto c = std::make_shared<AnimatorController>(name);
  // The parameter starts at the value that agrees with the starting place. For "hide panel" (true
  // hides, starts shown) that is false, and for "show" (true shows, starts hidden) it is false
  // too. With the opposite value the panel would leave "Rest" at once.
  c->addBool(param, trueMeansShown == startsShown);
  const Vec2 rest = startsShown ? shown : hidden;
  // Both ends of this clip are the same point, so the state holds the panel still.
  c->addState("Rest", 1, false, slideClip(name + " rest", rest, rest));
  c->addState("Shown", kSlide, false, slideClip(name + " in", hidden, shown));
  c->addState("Hidden", kSlide, false, slideClip(name + " out", shown, hidden));
  // These two helpers turn the sense of the parameter into a direction, so that the transitions
  // below read the same for a "show" and a "hide" parameter.
  auto toShown = [&](AnimTransition& t) {
    if (trueMeansShown)
      t.whenTrue(param);
    else
      t.whenFalse(param);
  };
  auto toHidden = [&](AnimTransition& t) {
    if (trueMeansShown)
      t.whenFalse(param);
    else
      t.whenTrue(param);
  };
  // "Rest" has one way out, to the place where the panel is not. From then on the panel goes back
  // and forth between "Shown" and "Hidden", and no transition leads back to "Rest".
  if (startsShown)
    toHidden(c->addTransition("Rest", "Hidden"));
  else
    toShown(c->addTransition("Rest", "Shown"));
  toHidden(c->addTransition("Shown", "Hidden"));
  toShown(c->addTransition("Hidden", "Shown"));
  return c;
}

// Waits off screen in "Idle" until one of two triggers slides the panel in with the matching
// title. No transition leaves "Victory" or "Defeat", so the first result stands for as long as the
// panel exists.
ControllerPtr endPanelController(Vec2 shown, Vec2 hidden) {
  auto c = std::make_shared<AnimatorController>("End panel");
  c->addTrigger("victory").addTrigger("defeat");
  // Makes the clip for one result. Title and "Next" are shown or hidden by a scale of 1 or 0, each
  // with a single key that holds for the whole clip. The paths are the child names given in
  // buildBattlePanels and have to match them.
  auto result = [&](const char* state, bool won) {
    auto clip = std::make_shared<AnimationClip>(state);
    clip->curve("", "anchoredPosition.x", {{0, hidden.x}, {1, shown.x}});
    clip->curve("", "anchoredPosition.y", {{0, hidden.y}, {1, shown.y}});
    clip->localScale("Victory", {{0, Vec3(won ? 1.f : 0.f)}});
    clip->localScale("Defeat", {{0, Vec3(won ? 0.f : 1.f)}});
    clip->localScale("Next", {{0, Vec3(won ? 1.f : 0.f)}});
    // Without "Next" the two other buttons close up round the middle.
    clip->curve("Retry", "anchoredPosition.x", {{0, won ? -160.f : -90.f}});
    // The buttons are 140 wide. After a victory they stand at -160, 0 and 160 with gaps of 20;
    // after a defeat the two left stand at -90 and 90 with a gap of 40.
    clip->curve("Menu", "anchoredPosition.x", {{0, won ? 160.f : 90.f}});
    return clip;
  };
  c->addState("Idle", 1, false, slideClip("End panel idle", hidden, hidden));
  c->addState("Victory", 0.5f, false, result("Victory", true));
  c->addState("Defeat", 0.5f, false, result("Defeat", false));
  c->addTransition("Idle", "Victory").onTrigger("victory");
  c->addTransition("Idle", "Defeat").onTrigger("defeat");
  return c;
}

// Raises the alpha from 0 to 1 in half a second. There is no transition back, so the screen stays
// covered once the fade has run.
ControllerPtr fadeController() {
  auto c = std::make_shared<AnimatorController>("Transition");
  c->addTrigger("fade");
  auto clear = std::make_shared<AnimationClip>("Clear");
  clear->curve("", "alpha", {{0, 0}});
  auto fade = std::make_shared<AnimationClip>("Fade");
  fade->curve("", "alpha", {{0, 0}, {1, 1}});
  c->addState("Clear", 1, false, clear).addState("Fade", 0.5f, false, fade);
  c->addTransition("Clear", "Fade").onTrigger("fade");
  return c;
}

// Moves the camera's local position, an offset from its rig, so the shake adds to whatever the
// camera controllers do with the rig. The first and last keys are zero, which is where
// addCameraRig leaves the camera, so it ends where it began.
ControllerPtr shakeController() {
  auto c = std::make_shared<AnimatorController>("Camera");
  c->addTrigger("shake");
  auto shake = std::make_shared<AnimationClip>("Shake");
  shake->localPosition("", {{0, Vec3(0)},
                            {0.15f, Vec3(0.35f, -0.2f, 0)},
                            {0.35f, Vec3(-0.3f, 0.25f, 0)},
                            {0.55f, Vec3(0.2f, 0.1f, 0)},
                            {0.75f, Vec3(-0.1f, -0.1f, 0)},
                            {1, Vec3(0)}});
  c->addState("Still", 1, true).addState("Shake", 0.4f, false, shake);
  c->addTransition("Still", "Shake").onTrigger("shake");
  // The shake returns to "Still" once it has played through. A trigger that comes during the 0.4
  // seconds starts it again from the beginning through the transition to itself.
  c->addTransition("Shake", "Still").afterExitTime(1);
  c->addTransition("Shake", "Shake").onTrigger("shake");
  return c;
}

// ---- templates ----

void buildTroopButton(GameObject& root) {
  // One troop button of the left panel. Its 72 by 72 size is the cell size of the "Troops" grid.
  World& world = root.world();
  auto& r = root.addComponent<RectTransform>();
  r.sizeDelta = Vec2(72, 72);
  addImage(root, kWhite);
  auto& outline = root.addComponent<Outline>();
  outline.effectDistance = Vec2(4, -4);
  // The outline is there from the start but switched off, so marking a button means enabling a
  // component and not adding one.
  outline.setEnabled(false);
  auto& selector = root.addComponent<CharacterSelector>();
  // The click goes to the selector on this same object, so the template needs no link to the
  // battle controller.
  root.addComponent<Button>().onClick.addListener(selector, &CharacterSelector::Select);
  // A strip 22 units high along the bottom edge, as wide as the button. Its image is no raycast
  // target, so that a click on the price still reaches the button.
  GameObject& price =
      uiObject(world, "Price", root, {Vec2(0), Vec2(1, 0), Vec2(0.5f, 0), Vec2(0), Vec2(0, 22)});
  addImage(price, Vec4(0, 0, 0, 0.6f)).raycastTarget = false;
  addLabel(world, price, "Text", "0", 16);
}

void buildGridCell(GameObject& root) {
  World& world = root.world();
  auto& r = root.addComponent<RectTransform>();
  r.sizeDelta = Vec2(50, 50);
  // Faint, but still the area that takes the click for the cell's button, since the picture on top
  // of it takes none. The insets of 3 leave a picture of 44 in a cell of 50.
  addImage(root, Vec4(1, 1, 1, 0.25f), "grid-cell");
  root.addComponent<Button>();
  // The cell picture: the first child, shown while a unit stands on the cell.
  GameObject& picture = uiObject(world, "Picture", root, stretch(Vec2(3), Vec2(3)));
  addImage(picture, kWhite).raycastTarget = false;
}

void buildIndicator(GameObject& root) {
  World& world = root.world();
  // Tile and marker share this material, so a colour set on it shows on both.
  const MaterialPtr mat =
      std::make_shared<Material>("Indicator", CharacterPlacement::kFadeShader, Vec4(1, 1, 1, 0.6f));
  root.addComponent<MeshRenderer>(Mesh::find("Cube"), mat);
  // A marker above the tile; the eraser tile goes without it.
  GameObject& marker = world.createObject("Marker", &root);
  // In the tile's own units: 4 high with its centre at 6, the marker reaches from 4 to 8.
  marker.transform().setLocalPosition(Vec3(0, 6, 0));
  marker.transform().setLocalScale(Vec3(0.15f, 4, 0.15f));
  marker.addComponent<MeshRenderer>(Mesh::find("Cube"), mat);
}

// ---- the UI parts ----

struct Ui {
  // References only: the struct owns nothing and lives for one call of buildLevelUi.
  World& world;
  CharacterPlacement& cp;
  GameObject& canvas;
};

// Holds the troop buttons at the top and, below them, two tabs with the stats or the map. The
// height of -100 leaves 50 units free above and below the panel.
void buildLeftPanel(Ui& ui) {
  World& w = ui.world;
  const Vec2 shown(10, 0), hidden(-320, 0);
  GameObject& panel = uiObject(w, "Left Panel", ui.canvas,
                               {Vec2(0, 0), Vec2(0, 1), Vec2(0, 0.5f), shown, Vec2(330, -100)});
  addImage(panel, kPanelColor, "panel");
  // Here true hides the panel, and it starts shown.
  ui.cp.leftPanelAnimator = &panel.addComponent<Animator>(
      slideController("Left panel", "hide panel", shown, hidden, false, true));

  GameObject& troops = uiObject(
      w, "Troops", panel, {Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0, -10), Vec2(-20, 310)});
  auto& grid = troops.addComponent<GridLayoutGroup>();
  // Four columns of 72 with gaps of 6 take 306 units, which fits the 310 that the panel's width of
  // 330 leaves after its margins. Four rows fit the height of 310 in the same way.
  grid.cellSize = Vec2(72, 72);
  grid.spacing = Vec2(6, 6);
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 4;
  grid.childAlignment = TextAnchor::UpperCenter;
  // The container is left empty here. Its children are the troop buttons, the first of which
  // levelControlPaths names "Troops/0".
  ui.cp.characterPanel = troops.handle();

  // The tabs sit right above the content they switch, so that a short screen (a wide phone)
  // never puts the content over them.
  auto tab = [&](const char* name, const char* caption, float x, bool stats) -> Image& {
    // The tabs cover x 10 to 160 and 170 to 320 of the 330 units. They start at y = 248, just
    // above the content, which ends at 10 + 230 = 240.
    Button& b =
        addButton(w, panel, name, {Vec2(0, 0), Vec2(0, 0), Vec2(0, 0), Vec2(x, 248), Vec2(150, 36)},
                  caption, kWhite, 18);
    // `stats` is captured by value because the click comes long after this call has returned.
    b.onClick.addListener(ui.cp, [stats](CharacterPlacement& c) { c.switchPanelContent(stats); });
    // The captions take the tab colours in turn (white on the accent, the accent on white): a
    // dark rim keeps both readable.
    auto& rim = b.gameObject().findChild("Text")->addComponent<Outline>();
    rim.effectColor = Vec4(0, 0, 0, 0.55f);
    rim.effectDistance = Vec2(1, -1);
    return *b.gameObject().getComponent<Image>();
  };
  ui.cp.statsButton = &tab("Stats Tab", "level.stats", 10, true);
  ui.cp.topDownButton = &tab("Map Tab", "level.map", 170, false);

  // The stats and the map share this rectangle, which is why tabs switch between them.
  const Layout content{Vec2(0, 0), Vec2(1, 0), Vec2(0.5f, 0), Vec2(0, 10), Vec2(-20, 230)};
  GameObject& stats = uiObject(w, "Stats Panel", panel, content);
  addImage(stats, Vec4(1, 1, 1, 0.08f));
  ui.cp.characterStatsPanel = stats.handle();
  // Ties each line's object name and label key to the controller field that receives its value
  // text, so a new line needs one more entry and a field to go with it.
  const struct {
    const char* name;
    const char* label;
    Ref<Text> CharacterPlacement::*field;
  } rows[] = {{"Name", "level.stat.name", &CharacterPlacement::statsName},
              {"Damage", "level.stat.damage", &CharacterPlacement::statsDamage},
              {"Health", "level.stat.health", &CharacterPlacement::statsHealth},
              {"Range", "level.stat.range", &CharacterPlacement::statsRange},
              {"Speed", "level.stat.speed", &CharacterPlacement::statsSpeed}};
  float y = -8;
  for (const auto& row : rows) {
    GameObject& line = uiObject(w, row.name, stats,
                                {Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0, y), Vec2(-24, 36)});
    // The value is on the line's own object and the label in a child that fills it, so both share
    // one rectangle and are kept apart by their alignment.
    Text& value = addText(line, "", 20, TextAnchor::MiddleRight);
    addLabel(w, line, "Label", row.label, 20, TextAnchor::MiddleLeft);
    ui.cp.*row.field = &value;
    y -= 42;
  }

  // The sprite name has to be the one that buildBattlefield gives to Portraits::setMap.
  GameObject& map = uiObject(w, "Map Panel", panel, content);
  addImage(map, Vec4(1), "top-down-map");  // the renderer draws the field into it
  ui.cp.topDownMapPanel = map.handle();

  // Hangs outside the panel's right edge. With the panel hidden at x = -320 that edge is at 10, so
  // the button stays on screen from 10 to 46 and can bring the panel back.
  Button& hide = addButton(w, panel, "Hide Button",
                           {Vec2(1, 0.5f), Vec2(1, 0.5f), Vec2(0, 0.5f), Vec2(0), Vec2(36, 90)},
                           "<", kPanelColor, 24);
  hide.onClick.addListener(ui.cp, &CharacterPlacement::showHideLeftPanel);
}

// The title takes the 48 units below -8 and so ends at -56; the balance bar follows at -62.
void buildTopBar(Ui& ui) {
  World& w = ui.world;
  GameObject& title =
      uiObject(w, "Level Info", ui.canvas,
               {Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0, -8), Vec2(520, 48)});
  ui.cp.levelInfo = &addText(title, "", 30);

  GameObject& coins = uiObject(w, "Coins", ui.canvas,
                               {Vec2(1, 1), Vec2(1, 1), Vec2(1, 1), Vec2(-20, -10), Vec2(190, 48)});
  addImage(coins, kPanelColor, "coins").raycastTarget = false;
  GameObject& icon = uiObject(
      w, "Icon", coins, {Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(8, 0), Vec2(34, 34)});
  addImage(icon, Vec4(1, 0.82f, 0.2f, 1), "coin").raycastTarget = false;
  // The left inset of 50 clears the icon, which covers x 8 to 42.
  ui.cp.coinsText = &addText(uiObject(w, "Text", coins, stretch(Vec2(50, 0), Vec2(12, 0))), "0", 28,
                             TextAnchor::MiddleRight);

  GameObject& balance =
      uiObject(w, "Balance", ui.canvas,
               {Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0, -62), Vec2(420, 18)});
  addImage(balance, Vec4(0.80f, 0.20f, 0.20f, 1)).raycastTarget = false;
  GameObject& fill = uiObject(w, "Fill", balance, stretch());
  // The blue fill lies over the red bar, so one amount shows both shares; 0.5 is an even split.
  Image& bar = addImage(fill, Vec4(0.20f, 0.45f, 0.90f, 1));
  bar.raycastTarget = false;
  bar.setFillAmount(0.5f);
  ui.cp.battleIndicator = &bar;
}

// The row is 80 high and stands on its lower edge, so at the hidden place its top is at -140 + 80
// = -60, below the screen.
void buildSetupButtons(Ui& ui) {
  World& w = ui.world;
  const Vec2 shown(-20, 20), hidden(-20, -140);
  GameObject& row = uiObject(w, "Set-up Buttons", ui.canvas,
                             {Vec2(1, 0), Vec2(1, 0), Vec2(1, 0), shown, Vec2(560, 80)});
  ui.cp.buttonsAnimator = &row.addComponent<Animator>(
      slideController("Set-up buttons", "hide", shown, hidden, false, true));
  const Vec2 size(130, 70);
  // Buttons 130 wide, one every 143 units: the fourth ends at 3 * 143 + 130 = 559, inside the
  // row's 560.
  auto slot = [&](int i) {
    return Layout{Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(static_cast<float>(i) * 143, 0),
                  size};
  };
  Button& grid = addButton(w, row, "Grid Button", slot(0), CharacterPlacement::kGridCaptionKey,
                           kButtonColor, 20);
  grid.onClick.addListener(ui.cp, &CharacterPlacement::showGrid);
  // The controller gets the button's object and its caption separately; the caption's first text
  // is the controller's own key.
  ui.cp.gridButton = grid.gameObject().handle();
  ui.cp.gridButtonText = &buttonLabel(grid);
  Button& erase = addButton(w, row, "Erase", slot(1), "level.erase", kWhite);
  // This button is white, so the usual white caption would not be seen on it.
  buttonLabel(erase).color = Vec4(0.15f, 0.15f, 0.15f, 1);
  erase.onClick.addListener(ui.cp, &CharacterPlacement::erasingMode);
  ui.cp.eraseButton = erase.gameObject().getComponent<Image>();
  Button& clear = addButton(w, row, "Clear", slot(2), "level.clear");
  clear.onClick.addListener(ui.cp, &CharacterPlacement::clear);
  Button& start = addButton(w, row, "Start", slot(3), "level.start", kStartColor);
  start.onClick.addListener(ui.cp, &CharacterPlacement::startBattle);
}

void buildGridPanel(Ui& ui, int cellsPerSide, bool mobile) {
  World& w = ui.world;
  // Hung under the balance bar and drawn smaller than laid out, so that it clears the bar and
  // the set-up buttons on a wide phone too (a canvas about 640 units high).
  const Vec2 shown(170, -92), hidden(1100, -92);
  GameObject& panel = uiObject(
      w, "Grid Panel", ui.canvas,
      {Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0.5f, 1), mobile ? shown : hidden, Vec2(480, 540)});
  // The scale makes 480 by 540 into about 398 by 448. Hung at -92, the panel ends about 540 below
  // the top, which on a canvas 640 high leaves 100 units: just the top of the set-up row (20 +
  // 80).
  panel.transform().setLocalScale(Vec3(0.83f, 0.83f, 1));
  addImage(panel, kPanelColor, "panel");
  ui.cp.grid = &panel.addComponent<Animator>(
      slideController("Grid panel", "show", shown, hidden, true, false));
  GameObject& cells = uiObject(w, "Cells", panel, stretch(Vec2(12), Vec2(12)));
  auto& layout = cells.addComponent<GridLayoutGroup>();
  // The column count is fixed and the rows follow from the number of cells put in, starting at the
  // upper left.
  layout.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  layout.constraintCount = cellsPerSide;
  layout.childAlignment = TextAnchor::UpperCenter;
  layout.startCorner = GridLayoutGroup::Corner::UpperLeft;
  ui.cp.gridPanel = &layout;
  // Kept after the last cell: the enemy lies beyond the top row.
  GameObject& arrow = uiObject(w, "Arrow", cells, at(Vec2(0.5f), Vec2(0), Vec2(50, 50)));
  addText(arrow, "level.enemy", 14);
  ui.cp.gridArrow = arrow.handle();
}

// The speed panel for the running battle and the end panel. Both are made off screen, at the place
// where their controllers hold them until a parameter or trigger comes.
void buildBattlePanels(Ui& ui) {
  World& w = ui.world;
  {
    const Vec2 shown(20, -10), hidden(20, 120);
    GameObject& panel = uiObject(w, "Game Panel", ui.canvas,
                                 {Vec2(0, 1), Vec2(0, 1), Vec2(0, 1), hidden, Vec2(330, 60)});
    addImage(panel, kPanelColor, "panel");
    ui.cp.gamePanel = &panel.addComponent<Animator>(
        slideController("Game panel", "show", shown, hidden, true, false));
    GameObject& speed = uiObject(w, "Speed", panel, stretch(Vec2(90, 8), Vec2(78, 8)));
    addImage(speed, kWhite, "dropdown");
    auto& dropdown = speed.addComponent<Dropdown>();
    dropdown.captionText = &addLabel(w, speed, "Label", "", 20);
    dropdown.captionText.get()->color = Vec4(0.1f, 0.1f, 0.1f, 1);
    showOptions(dropdown, {"level.speed.paused", "0.5x", "1x", "1.5x", "2x"});
    // Option 2 is "1x", counted from 0 for the paused entry. The value is set without notice and
    // before the listener is added, so building the scene does not call the controller; the
    // caption is then refreshed by hand.
    dropdown.setValueWithoutNotify(2);
    dropdown.refreshShownValue();
    // setSpeed takes no index, so the listener drops it; the controller holds the dropdown itself
    // in speedSetting.
    dropdown.onValueChanged.addListener(ui.cp, [](CharacterPlacement& c, int) { c.setSpeed(); });
    ui.cp.speedSetting = &dropdown;
    addText(uiObject(w, "Caption", panel,
                     {Vec2(0, 0), Vec2(0, 1), Vec2(0, 0.5f), Vec2(8, 0), Vec2(80, 0)}),
            "level.speed", 20, TextAnchor::MiddleLeft);
    // Bound by the pause menu.
    addButton(w, panel, "Pause button",
              {Vec2(1, 0.5f), Vec2(1, 0.5f), Vec2(1, 0.5f), Vec2(-8, 0), Vec2(60, 44)},
              text::kPause, kButtonColor, 22);
  }
  {
    // The panel is 466 high and centred, so at -900 its top is at -667, well below the lower edge
    // of a canvas 720 high (-360).
    const Vec2 shown(0, 0), hidden(0, -900);
    GameObject& panel = uiObject(w, "End Panel", ui.canvas, at(Vec2(0.5f), hidden, Vec2(520, 466)));
    addImage(panel, kPanelColor, "panel");
    ui.cp.endPanel = &panel.addComponent<Animator>(endPanelController(shown, hidden));
    const Layout title{Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0, -30), Vec2(0, 90)};
    GameObject& victory = uiObject(w, "Victory", panel, title);
    addText(victory, "level.victory", 56, TextAnchor::MiddleCenter, Vec4(1, 0.85f, 0.25f, 1));
    GameObject& defeat = uiObject(w, "Defeat", panel, title);
    addText(defeat, "level.defeat", 56, TextAnchor::MiddleCenter, Vec4(0.9f, 0.3f, 0.3f, 1));
    // The two titles share one place. Both start at scale 0, and the clip of the result brings up
    // the one that applies.
    victory.transform().setLocalScale(Vec3(0));
    defeat.transform().setLocalScale(Vec3(0));
    GameObject& account =
        uiObject(w, "Results", panel,
                 {Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0, -122), Vec2(-80, 152)});
    ui.cp.results = &addBattleResults(w, account);
    // Places a button by its middle, 40 units above the panel's lower edge. The offsets used here
    // are those of the victory clip; the defeat clip moves the outer two.
    auto slot = [](float x) {
      return Layout{Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(x, 40), Vec2(140, 70)};
    };
    addButton(w, panel, "Retry", slot(-160), "level.retry")
        .onClick.addListener(ui.cp, &CharacterPlacement::reloadScene);
    Button& next = addButton(w, panel, "Next", slot(0), "level.next", kStartColor);
    next.onClick.addListener(ui.cp, &CharacterPlacement::nextLevel);
    // Hidden by scale like the titles, because the victory clip shows it by setting the scale to
    // 1.
    next.gameObject().transform().setLocalScale(Vec3(0));
    addButton(w, panel, "Menu", slot(160), "level.menu")
        .onClick.addListener(ui.cp, &CharacterPlacement::menu);
    // Sits at 122, above the row of buttons, which ends at 40 + 70 = 110. levelControlPaths spells
    // this object's name out, so the two have to be kept alike.
    Button& again =
        addButton(w, panel, CharacterPlacement::kWatchAgainName,
                  Layout{Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(0, 122), Vec2(220, 52)},
                  text::kWatchAgain);
    again.onClick.addListener(ui.cp, &CharacterPlacement::watchBattleAgain);
    // Hidden by being inactive and not by scale: the end panel's clips do not touch this button.
    again.gameObject().setActive(false);
  }
}

void buildOverlays(Ui& ui) {
  World& w = ui.world;
  GameObject& hint = uiObject(w, "Hint", ui.canvas, at(Vec2(0.5f), Vec2(0, 120), Vec2(600, 70)));
  addText(hint, "level.placeFirst", 30, TextAnchor::MiddleCenter, Vec4(1, 0.9f, 0.4f, 1));
  hint.addComponent<HideHintText>();
  ui.cp.hintText = hint.handle();

  GameObject& overlay = uiObject(w, "Transition", ui.canvas, stretch());
  Image& black = addImage(overlay, Vec4(0, 0, 0, 0));
  // The overlay covers the whole canvas even while it is clear, so as a raycast target it would
  // take the clicks meant for the buttons.
  black.raycastTarget = false;
  ui.cp.transition = &overlay.addComponent<Animator>(fadeController());
}

}  // namespace

// Fills `parent` with the lines of the battle's account and returns the component that holds their
// value texts. Four rows of 36, one every 38 units, need a height of 150; the end panel gives 152.
BattleResults& addBattleResults(World& world, GameObject& parent) {
  auto& results = parent.addComponent<BattleResults>();
  const struct {
    const char* name;
    const char* label;
    Ref<Text> BattleResults::*field;
  } lines[] = {{"Time", text::kBattleTime, &BattleResults::timeText},
               {"Player", text::kPlayerSurvivors, &BattleResults::playerText},
               {"Enemy", text::kEnemySurvivors, &BattleResults::enemyText},
               {"Coins", text::kCoinsLeft, &BattleResults::coinsText}};
  float y = 0;
  for (const auto& line : lines) {
    GameObject& row = uiObject(world, line.name, parent,
                               {Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0, y), Vec2(0, 36)});
    // The label and the value each keep to their own part of the row, so that neither runs
    // under the other.
    addText(uiObject(world, "Label", row, {Vec2(0), Vec2(0.7f, 1), Vec2(0.5f), Vec2(0), Vec2(0)}),
            line.label, 24, TextAnchor::MiddleLeft);
    // Stores the value text in the field that the table names for this line.
    results.*line.field = &addText(
        uiObject(world, "Value", row, {Vec2(0.7f, 0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0)}), "",
        24, TextAnchor::MiddleRight);
    y -= 38;
  }
  // Keeps the whole row, label included, and not just its value. The name must stay the one used
  // in the table above.
  results.coinsLine = parent.findChild("Coins")->handle();
  return results;
}

// A name that is taken already is left alone, so calling this again does no harm and a template
// registered earlier under the same name is kept.
void registerLevelTemplates(World& world) {
  if (!world.hasTemplate(kTroopButtonTemplate))
    world.registerTemplate(kTroopButtonTemplate, buildTroopButton);
  if (!world.hasTemplate(kGridCellTemplate))
    world.registerTemplate(kGridCellTemplate, buildGridCell);
  if (!world.hasTemplate(kIndicatorTemplate))
    world.registerTemplate(kIndicatorTemplate, buildIndicator);
}

void buildLevelUi(World& world, CharacterPlacement& controller, bool mobile) {
  GameObject& canvas = world.createObject("Canvas");
  canvas.addComponent<Canvas>();
  canvas.addComponent<RectTransform>();
  auto& scaler = canvas.addComponent<CanvasScaler>();
  // Halfway between fitting the width and fitting the height. A phone of 2400 by 1080 has factors
  // of 1.875 and 1.5; the scale falls between them, and the canvas comes out about 640 units high.
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = kReference;
  scaler.matchWidthOrHeight = 0.5f;
  Ui ui{world, controller, canvas};

  // The shake plays on the main camera, under the rig that the camera controllers move.
  if (Camera* camera = Camera::main(world))
    controller.cameraAnimator = &camera->gameObject().addComponent<Animator>(shakeController());
  // The grid has twice `gridSize` cells per side, so 5 gives 10 columns. Without level data, or
  // with a size that is not positive, it gets 8.
  const auto data = loadLevelData(world);
  const int cellsPerSide = data && data->gridSize > 0 ? 2 * data->gridSize : 8;
  buildGridPanel(ui, cellsPerSide, mobile);
  buildLeftPanel(ui);
  buildTopBar(ui);
  buildSetupButtons(ui);
  buildBattlePanels(ui);
  // Built last, so that the fade comes after every panel among the canvas's children.
  buildOverlays(ui);

  // The results of findTemplate are used unchecked, so registerLevelTemplates must have run
  // before.
  controller.button = world.findTemplate(kTroopButtonTemplate)->handle();
  controller.gridCell = world.findTemplate(kGridCellTemplate)->handle();
  controller.indicator = world.findTemplate(kIndicatorTemplate)->handle();
}

// Paths are written out from the names given by the builders above, so renaming an object means
// changing it here too. "Troops/0" and "Cells/0" stand for the first entry of lists that are still
// empty of entries when buildLevelUi returns.
std::vector<const char*> levelControlPaths() {
  return {"Canvas/Left Panel/Troops/0",
          "Canvas/Left Panel/Stats Tab",
          "Canvas/Left Panel/Map Tab",
          "Canvas/Left Panel/Hide Button",
          "Canvas/Set-up Buttons/Grid Button",
          "Canvas/Set-up Buttons/Erase",
          "Canvas/Set-up Buttons/Clear",
          "Canvas/Set-up Buttons/Start",
          "Canvas/Grid Panel/Cells/0",
          "Canvas/Game Panel/Speed",
          "Canvas/Game Panel/Pause button",
          "Canvas/End Panel/Retry",
          "Canvas/End Panel/Next",
          "Canvas/End Panel/Menu",
          "Canvas/End Panel/Watch again"};
}

}  // namespace bs
