/*
 * Runs one level from setting out the player's troops to the end of the battle. awake loads the
 * level and builds the grid; setUp_ stays false if that fails or no level is left, which keeps
 * start, update and placing idle. Before the battle the pointer moves a preview held in
 * currentDemoCharacter, and placed units stand frozen in placedUnits until startBattle wakes them
 * and the enemy army. battleWatch then counts tagged objects each frame, declares the winner and
 * stores progress, which openLevel reads to pick the scene. Two small components pass on troop
 * button clicks and hide the hint.
 */
#include "battle/character_placement.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ads/vyk_global.h"
#include "battle/enemy_army.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_system.h"
#include "services/reklam_script.h"
#include "units/archer.h"
#include "units/unit.h"

namespace bs {

namespace {

constexpr const char* kHealthChild = "Health";
constexpr const char* kStartParameter = "Start";
constexpr const char* kKnightTag = "Knight";
constexpr const char* kEnemyTag = "Enemy";
constexpr const char* kGroundTag = "Battle ground";
constexpr const char* kTileChild = "Indicator(Clone)";
constexpr size_t kCloneSuffix = 7;  // "(Clone)"
// Rays for the ground start this far above the grid centre's height, so they miss ground that lies
// higher.
constexpr float kProbeHeight = 100;
// Both bar speeds are in fill per second: at 0.1 a gap of 0.25 takes 2.5 seconds to close.
constexpr float kBarSpeedBattle = 0.1f;
constexpr float kBarSpeedAfter = 0.5f;
constexpr double kPanelDelay = 0.5;
constexpr double kFadeDelay = 0.5;
const Vec4 kWhite{1, 1, 1, 1};

void switchComponent(Component* c, bool on) {
  if (c) c->setEnabled(on);
}

void setStartOnAnimators(GameObject& unit, bool value) {
  for (Animator* a : unit.getComponentsInChildren<Animator>()) a->setBool(kStartParameter, value);
}

// Takes whatever the downward ray hits, without a look at its tag; no hit gives an empty result.
std::optional<Vec3> groundBelow(World& world, const Vec3& from) {
  const auto hit = raycast(world, Ray{from, Vec3(0, -1, 0)});
  if (!hit) return std::nullopt;
  return hit->point;
}

void setText(const Ref<Text>& text, std::string value) {
  if (Text* t = text.get()) t->text = std::move(value);
}

// The whole name must be a number: "12" gives 12, while "12a" and an empty name give nothing. Grid
// cells and troop buttons carry their index this way.
std::optional<int> parseIndex(const std::string& name) {
  int v = 0;
  auto r = std::from_chars(name.data(), name.data() + name.size(), v);
  if (r.ec != std::errc() || r.ptr != name.data() + name.size()) return std::nullopt;
  return v;
}

}  // namespace

// Index 0 stops time and index 2 is normal speed; an index outside 0 to 4 gives nothing.
std::optional<float> speedForIndex(int index) {
  static constexpr float kSpeeds[] = {0, 0.5f, 1, 1.5f, 2};
  if (index < 0 || index >= 5) return std::nullopt;
  return kSpeeds[index];
}

std::string statsNumber(float value) {
  char buf[32];
  // Seven significant digits hide float noise and trailing zeros: 0.1f prints as 0.1 and 10 as 10.
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

// ---------------------------------------------------------------- set-up

void CharacterPlacement::awake() {
  if (GameObject* hint = hintText.get()) hint->setActive(false);
  levelData = loadLevelData(world());
  if (!levelData) {
    // The loader has named the file and field; nothing of the level is built.
    setText(levelInfo, "关卡数据有误");
    return;
  }
  // A touch joystick in the scene is what marks mobile. The grid is then switched on whatever the
  // level says, because inputStep returns at once on mobile and units are placed by clicks on grid
  // cells.
  mobile = world().findObjectOfType<TouchJoystickBase>() != nullptr;
  if (mobile) {
    levelData->grid = true;
    setText(gridButtonText, kViewCaption);
    if (Animator* g = grid.get()) g->setBool("show", true);
    if (Image* erase = eraseButton.get()) erase->gameObject().setActive(false);
  }
  // A value of 5 in the level data gives 10 by 10 cells, each 2 units wide, so the grid reaches 10
  // units either way from its centre.
  gridSize = 2 * levelData->gridSize;
  if (EnemyArmy* army = world().findObjectOfType<EnemyArmy>()) {
    // The player's grid mirrors the enemy army across x = 0: an army at (-12, 0, 3) puts the
    // centre at (12, 0, 3). This has to come before createBorder, which builds around gridCenter.
    const Vec3 p = army->gameObject().transform().position();
    gridCenter = Vec3(-p.x, p.y, p.z);
  }
  if (levelData->grid) {
    createBorder();
    initializeGrid();
  } else if (GameObject* b = gridButton.get()) {
    b->setActive(false);
  }
  const int32_t stored = storedLevel(world());
  // Once the last level is won the stored number lies beyond the list. Returning here leaves
  // setUp_ false, so start and update do nothing while the end screen loads.
  if (bs::pastLastLevel(*levelData, stored)) {
    pastLastLevel_ = true;
    world().loadScene(kEndScreenScene);
    return;
  }
  if (stored < 0)
    engineLog().warning("stored level " + std::to_string(stored) +
                        " is out of range; level 1 is played");
  level_ = playedLevelIndex(stored);
  setText(levelInfo, levelTitle(*levelData, level_));
  // Set last, so that code which tests it can use levelData and level_ without checking them
  // again.
  setUp_ = true;
}

void CharacterPlacement::start() {
  if (!setUp_) return;
  if (Image* erase = eraseButton.get()) eraseStartColor = erase->color;
  startRoutine(addCharacterButtons());
  coins = levelData->levels[static_cast<size_t>(level_)].playerCoins;
  showCoins();
  // switchPanelContent returns early when asked for the state it is in, so true is set first to
  // force one switch to the map tab and its colours. The two setActive calls after it fix the
  // panels whatever the scene had, because later switches only toggle them.
  characterStats = true;
  switchPanelContent(false);
  if (GameObject* p = characterStatsPanel.get()) p->setActive(false);
  if (GameObject* p = topDownMapPanel.get()) p->setActive(true);
  setStats(0);
  battleStarted = false;
}

void CharacterPlacement::update() {
  if (!setUp_) return;
  battleWatch();
  inputStep();
}

int CharacterPlacement::offeredTroops() const {
  // The stored level may offer more troops than the list holds; the smaller number keeps
  // addCharacterButtons inside troops.
  return std::min(offeredTroopCount(storedLevel(world())), static_cast<int>(troops.size()));
}

// ---------------------------------------------------------------- grid

Vec3 CharacterPlacement::gridIndexToPosition(int index) {
  const int n = gridSize;
  if (n <= 0) return Vec3(0);
  // r counts along x and k along z, in steps of 2 around the centre. With n = 4 and the centre at
  // 0, index 6 gives r = 1 and k = 2, so x = -1 and z = 1. Where the ray finds no ground the
  // result is the zero vector.
  const int r = index / n;
  const int k = index % n;
  const Vec3 c = gridCenter;
  const Vec3 origin(c.x + static_cast<float>(2 * r - (n - 1)), c.y + kProbeHeight,
                    c.z + static_cast<float>(2 * k - (n - 1)));
  return groundBelow(world(), origin).value_or(Vec3(0));
}

// Undoes gridIndexToPosition. With n = 4 and the centre at 0, x = -1 and z = 1 give |-3 + 1| * 4 /
// 2 = 4 and |-3 - 1| / 2 = 2, together 6. A position off the grid still gives a number, so callers
// check the position or the index themselves.
int CharacterPlacement::positionToGridIndex(const Vec3& position) const {
  const float n = static_cast<float>(gridSize);
  const float dx = std::nearbyint(position.x) - gridCenter.x;
  const float dz = std::nearbyint(position.z) - gridCenter.z;
  return static_cast<int>(std::trunc(std::abs(-(n - 1) - dx) * n * 0.5f)) +
         static_cast<int>(std::trunc(std::abs(-(n - 1) - dz) * 0.5f));
}

// Cell centres reach n - 1 from the middle and a cell reaches 1 further, so the edge lies at n and
// counts as inside. Without a grid every position passes.
bool CharacterPlacement::withinGrid(const Vec3& position) const {
  if (!levelData || !levelData->grid) return true;
  const float n = static_cast<float>(gridSize);
  const Vec3 c = gridCenter;
  return c.x - n <= position.x && position.x <= c.x + n && c.z - n <= position.z &&
         position.z <= c.z + n;
}

void CharacterPlacement::initializeGrid() {
  GridLayoutGroup* layout = gridPanel.get();
  const GameObject* cellTemplate = gridCell.get();
  if (!layout || !cellTemplate || gridSize <= 0) return;
  const float n = static_cast<float>(gridSize);
  // The cells share 400 layout units across, so 20 cells a side are 20 wide each. The gaps shrink
  // with n too, to about 2.48 across and 2.36 down for 20.
  layout->cellSize = Vec2(400 / n, 400 / n);
  layout->spacing = Vec2(2.6f / (n * 1.05f) * 20, 2.6f / (n * 1.1f) * 20);
  GameObject& panel = layout->gameObject();
  for (int i = 0; i < gridSize * gridSize; ++i) {
    GameObject& cell = world().instantiate(*cellTemplate, &panel);
    // The first child is the troop picture. It shows only while the cell holds a unit, and
    // gridClick takes that as the cell's state.
    if (!cell.transform().children().empty())
      cell.transform().child(0)->gameObject().setActive(false);
    cell.setName(std::to_string(i));
    if (Button* b = cell.getComponent<Button>()) {
      // The listener keeps a handle and looks the cell up at the click, so it does nothing if the
      // cell is gone by then.
      b->onClick.addListener(*this, [h = cell.handle()](CharacterPlacement& cp) {
        GameObject* c = h.get();
        if (!c) return;
        if (auto index = parseIndex(c->name())) cp.gridClick(*index, *c);
      });
    }
  }
  // cellPicture takes child i of the panel for cell i, so the arrow has to go behind the n * n
  // cells.
  if (GameObject* arrow = gridArrow.get())
    arrow->transform().setSiblingIndex(static_cast<size_t>(gridSize * gridSize));
}

void CharacterPlacement::createBorder() {
  const int n = gridSize;
  GameObject& b = world().createObject(kBorderName);
  b.transform().setPosition(gridCenter);
  border = b.handle();
  auto material = std::make_shared<Material>("Grid border", kFadeShader,
                                             levelData ? levelData->borderColor : kWhite);
  // The points stand on cell corners, from -n to n in steps of 2. Skipping the inner ones leaves
  // 4n cubes, 16 for n = 4, and fewer where there is no ground below.
  const Vec3 p0 = gridCenter + Vec3(static_cast<float>(-n), kProbeHeight, static_cast<float>(-n));
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const bool alongX = j == 0 || j == n;
      const bool alongZ = i == 0 || i == n;
      if (!alongX && !alongZ) continue;
      const Vec3 p = p0 + Vec3(static_cast<float>(2 * i), 0, static_cast<float>(2 * j));
      const auto hit = groundBelow(world(), p);
      if (!hit) continue;
      // A unit cube without its collider, so that it neither blocks rays nor units.
      GameObject& cube = world().createObject("Cube", &b);
      cube.transform().setPosition(*hit);
      cube.addComponent<MeshRenderer>(Mesh::find("Cube"), material);
      // Corners get a cube and the sides get bars 0.7 long on points 2 apart, which makes a dashed
      // line.
      const Vec3 scale = alongX && alongZ ? Vec3(0.4f, 0.4f, 0.4f)
                         : alongX         ? Vec3(0.7f, 0.2f, 0.1f)
                                          : Vec3(0.1f, 0.2f, 0.7f);
      cube.transform().setLocalScale(scale);
    }
  }
}

// An index out of range gives null, so placeUnit can pass on the result of positionToGridIndex
// without a test of its own.
GameObject* CharacterPlacement::cellPicture(int index) const {
  const GridLayoutGroup* layout = gridPanel.get();
  if (!layout || index < 0) return nullptr;
  const Transform& panel = layout->gameObject().transform();
  if (static_cast<size_t>(index) >= panel.childCount()) return nullptr;
  const Transform* cell = panel.child(static_cast<size_t>(index));
  if (cell->children().empty()) return nullptr;
  return &cell->child(0)->gameObject();
}

// ---------------------------------------------------------------- placement

const Troop* CharacterPlacement::selectedTroop() const {
  if (selected < 0 || static_cast<size_t>(selected) >= troops.size()) return nullptr;
  return &troops[static_cast<size_t>(selected)];
}

bool CharacterPlacement::pointerOverUi() const { return isPointerOverUi(world()); }

void CharacterPlacement::showCoins() { setText(coinsText, std::to_string(coins)); }

// Also removes the eraser's tile, which is kept in the same handle.
void CharacterPlacement::destroyDemo() {
  if (GameObject* demo = currentDemoCharacter.get()) world().destroy(*demo);
  currentDemoCharacter = {};
}

// Finds the ground point under the pointer. A miss, a hit on something not tagged as battle ground
// or a pointer over the UI hides the preview and gives the zero vector, which inputStep refuses to
// place on through its x > 0 test.
Vec3 CharacterPlacement::getPosition() {
  GameObject* demo = currentDemoCharacter.get();
  const Camera* camera = Camera::main(world());
  std::optional<RaycastHit> hit;
  if (camera) hit = raycast(world(), camera->screenPointToRay(Input::of(world()).mousePosition()));
  if (!hit || !hit->collider || !hit->gameObject || pointerOverUi() ||
      !hit->gameObject->compareTag(kGroundTag)) {
    if (demo && demo->activeSelf()) demo->setActive(false);
    return Vec3(0);
  }
  if (demo && !demo->activeSelf()) demo->setActive(true);
  const Vec3 q = hit->point;
  const bool snap =
      levelData && (levelData->grid || Input::of(world()).getKey(levelData->snappingKey));
  return snap ? snapToLattice(q) : q;
}

// Rounds x and z to odd numbers, the middles of squares 2 wide: 4.3 becomes 2 * round(1.65) + 1 =
// 5, and 3.9 becomes 3. In the default rounding mode a tie goes to the even multiple, so 2 gives 1
// and 4 gives 5. The height is not rounded.
Vec3 CharacterPlacement::snapToLattice(const Vec3& q) {
  return Vec3(2 * std::nearbyint((q.x - 1) / 2) + 1, 2 * ((q.y - 1) / 2) + 1,
              2 * std::nearbyint((q.z - 1) / 2) + 1);
}

// Replaces the preview with a frozen copy of the selected troop. With no valid selection the old
// one is still removed and none follows.
void CharacterPlacement::changeDemo() {
  destroyDemo();
  const Troop* troop = selectedTroop();
  const GameObject* tmpl = troop ? troop->deployableTroops.get() : nullptr;
  if (!tmpl) return;
  GameObject& demo =
      world().instantiate(*tmpl, tmpl->transform().position(), tmpl->transform().rotation());
  demo.setName(kDemoName);
  // Without a side's tag the preview is not counted as a knight, so it can neither satisfy
  // startBattle nor keep a lost battle going.
  demo.setTag("Untagged");
  disableUnit(demo);
  const float alpha = levelData ? levelData->demoCharacterAlpha : 1;
  for (Renderer* r : demo.getComponentsInChildren<Renderer>()) {
    for (Material* m : r->materials()) {
      m->setShader(kFadeShader);
      const Vec4 c = m->color;
      // Darker materials become more transparent: (0.9, 0.6, 0.3) has a mean of 0.6, and a
      // demoCharacterAlpha of 0.5 turns that into an alpha of 0.3.
      m->color = Vec4(c.r, c.g, c.b, (c.r + c.g + c.b) / 3 * alpha);
    }
  }
  // As a child the tile moves with the preview and goes when it is destroyed, and setTileColor can
  // find it by name.
  GameObject& tile = newTile(levelData ? levelData->tileColor : kWhite);
  tile.transform().setParent(&demo.transform(), false);
  currentDemoCharacter = demo.handle();
  updateRotation(demo);
}

GameObject& CharacterPlacement::newTile(const Vec4& color) {
  GameObject* tmpl = indicator.get();
  GameObject& tile = tmpl ? world().instantiate(*tmpl) : world().createObject("Indicator(Clone)");
  tile.transform().setLocalScale(Vec3(2, 0.1f, 2));
  for (Renderer* r : tile.getComponentsInChildren<Renderer>()) {
    Material& m = r->material();
    m.setShader(kFadeShader);
    m.color = color;
  }
  // The flag decides the tile's look, so callers must set erasing before they ask for a tile; the
  // eraser's goes without its first child.
  if (erasing && !tile.transform().children().empty())
    world().destroy(tile.transform().child(0)->gameObject());
  return tile;
}

// Replaces just the y angle, so a tilt from the template survives. Preview and placed units share
// rotation, which is why a unit lands facing the way the preview showed.
void CharacterPlacement::updateRotation(GameObject& unit) {
  const Vec3 e = unit.transform().localEulerAngles();
  unit.transform().setLocalEulerAngles(Vec3(e.x, static_cast<float>(rotation), e.z));
}

void CharacterPlacement::placeUnit(const Vec3& position, bool placingGridCell) {
  if (!canPlace(position, placingGridCell)) return;
  // canPlace has checked setUp_, the troop, its template and its price, so the troop, the template
  // and levelData are used here without tests.
  const Troop& troop = *selectedTroop();
  GameObject& unit = world().instantiate(*troop.deployableTroops.get(), position, Quat(1, 0, 0, 0));
  disableUnit(unit);
  updateRotation(unit);
  // startBattle enables the units in this list; one left out of it would stay frozen.
  placedUnits.push_back(unit.handle());
  coins -= troop.troopCosts;
  showCoins();
  if (levelData->grid) {
    if (GameObject* picture = cellPicture(positionToGridIndex(position))) {
      if (Image* image = picture->getComponent<Image>()) image->sprite = troop.buttonImage;
      picture->setActive(true);
    }
  }
}

// The order decides which reason is reported: a spot that is both taken and too dear gives
// TooClose. TooExpensive also stands for no selection or a troop without a template.
PlacementRefusal CharacterPlacement::placementRefusal(const Vec3& position, bool placingGridCell) {
  const Troop* troop = selectedTroop();
  if (unitsInRange(position)) return PlacementRefusal::TooClose;
  if (!troop || !troop->deployableTroops.get() || troop->troopCosts > coins)
    return PlacementRefusal::TooExpensive;
  if (!withinGrid(position)) return PlacementRefusal::OffGrid;
  // A click on a grid cell happens over the UI and does not depend on where the camera stands, so
  // the pointer and distance tests apply only to placing in the scene.
  if (placingGridCell) return PlacementRefusal::None;
  if (pointerOverUi()) return PlacementRefusal::OverUi;
  const Camera* camera = Camera::main(world());
  const float range = levelData ? static_cast<float>(levelData->placeRange) : 0;
  if (!camera || glm::distance(camera->gameObject().transform().position(), position) > range)
    return PlacementRefusal::OutOfRange;
  return PlacementRefusal::None;
}

bool CharacterPlacement::canPlace(const Vec3& position, bool placingGridCell) {
  return setUp_ && placementRefusal(position, placingGridCell) == PlacementRefusal::None;
}

// Returns the first unit found nearer than checkRange, which need not be the nearest one. Without
// level data the range is 0 and nothing matches, as the comparison is strict.
GameObject* CharacterPlacement::unitsInRange(const Vec3& position) {
  const float range = levelData ? levelData->checkRange : 0;
  const GameObject* demo = currentDemoCharacter.get();
  for (Unit* u : world().findObjectsOfType<Unit>()) {
    GameObject& o = u->gameObject();
    // The preview may carry a Unit too and stands at the pointer, so it would block its own
    // placement.
    if (&o == demo) continue;
    if (glm::distance(o.transform().position(), position) < range) return &o;
  }
  return nullptr;
}

// Removes the unit near a position, refunds its price and hides its cell picture. clearing and
// erasingGridCell lift the pointer test, since those calls can come from clicks on the UI.
void CharacterPlacement::eraseUnit(const Vec3& position, bool clearing, bool erasingGridCell) {
  GameObject* u = unitsInRange(position);
  if (!u) return;
  // unitIndex cuts 7 characters off the name, so a unit with nothing before that suffix is left
  // alone.
  if (u->name().size() <= kCloneSuffix) return;
  if (u->compareTag(kEnemyTag)) return;
  if (pointerOverUi() && !clearing && !erasingGridCell) return;
  // clear empties the list itself when it is done, so single removals are skipped for it.
  if (!clearing) std::erase(placedUnits, u->handle());
  world().destroy(*u);
  const int troop = unitIndex(*u);
  if (static_cast<size_t>(troop) < troops.size())
    coins += troops[static_cast<size_t>(troop)].troopCosts;
  showCoins();
  if (levelData && levelData->grid) {
    // The pointer may be off the grid, where the number need not belong to a cell.
    const int i = positionToGridIndex(position);
    if (i >= 0 && i < gridSize * gridSize)
      if (GameObject* picture = cellPicture(i)) picture->setActive(false);
  }
}

// Matches by name: "Archer(Clone)" loses its last 7 characters and "Archer" is compared with the
// templates' names. The search stops at the number of buttons in the panel, and no match gives 0.
int CharacterPlacement::unitIndex(const GameObject& unit) const {
  const GameObject* panel = characterPanel.get();
  const size_t buttons = panel ? panel->transform().childCount() : 0;
  const std::string& name = unit.name();
  const std::string base =
      name.size() >= kCloneSuffix ? name.substr(0, name.size() - kCloneSuffix) : std::string();
  for (size_t i = 0; i < buttons && i < troops.size(); ++i) {
    const GameObject* t = troops[i].deployableTroops.get();
    if (t && t->name() == base) return static_cast<int>(i);
  }
  return 0;
}

// Switches between the eraser and the troop preview. The flag flips first because newTile reads
// it. While erasing, currentDemoCharacter holds a bare tile instead of a unit.
void CharacterPlacement::erasingMode() {
  erasing = !erasing;
  if (!erasing) {
    changeDemo();
    if (Image* e = eraseButton.get()) e->color = eraseStartColor;
  } else {
    destroyDemo();
    currentDemoCharacter = newTile(levelData ? levelData->removeColor : kWhite).handle();
    if (Image* e = eraseButton.get()) e->color = levelData ? levelData->eraseButtonColor : kWhite;
  }
}

// Whether the picture is active is the record of whether the cell is taken, so placeUnit and
// eraseUnit must keep it in step with the units.
void CharacterPlacement::gridClick(int clickedIndex, GameObject& cell) {
  const Vec3 p = gridIndexToPosition(clickedIndex);
  const Transform& t = cell.transform();
  const bool shown = !t.children().empty() && t.child(0)->gameObject().activeSelf();
  if (shown)
    eraseUnit(p, false, true);
  else
    placeUnit(p, true);
}

// Decides the tile's colour with tests close to those of placementRefusal, but without the pointer
// test. levelData is used unchecked, which holds because update calls inputStep only after set-up.
bool CharacterPlacement::validTilePosition(const Vec3& p) {
  const Troop* troop = selectedTroop();
  const Camera* camera = Camera::main(world());
  return !(p.x < 0 || unitsInRange(p) || !troop || coins < troop->troopCosts || !camera ||
           glm::distance(camera->gameObject().transform().position(), p) >
               static_cast<float>(levelData->placeRange) ||
           !withinGrid(p));
}

void CharacterPlacement::setTileColor(const Vec4& color) {
  GameObject* demo = currentDemoCharacter.get();
  GameObject* tile = demo ? demo->findChild(kTileChild) : nullptr;
  if (!tile) return;
  for (Renderer* r : tile->getComponentsInChildren<Renderer>(true)) r->material().color = color;
}

void CharacterPlacement::inputStep() {
  if (mobile) return;
  if (Animator* panel = leftPanelAnimator.get()) {
    // With the left panel hidden there is nothing to place, so the preview goes; showHideLeftPanel
    // builds it again.
    if (panel->gameObject().activeInHierarchy() && panel->getBool("hide panel")) {
      destroyDemo();
      return;
    }
  }
  const Input& in = Input::of(world());
  // X erases while it is held: pressing turns the eraser on and releasing turns it off.
  // erasingUsingKey marks that the key did it, so X has no effect when the erase button had
  // already switched the mode on.
  if (in.getKeyDown(Key::X) && !erasing) {
    erasingUsingKey = !erasingUsingKey;
    erasingMode();
  } else if (in.getKeyUp(Key::X) && erasingUsingKey) {
    erasingUsingKey = false;
    erasingMode();
  }
  if (!currentDemoCharacter.get()) return;
  const Vec3 p = getPosition();
  if (GameObject* demo = currentDemoCharacter.get()) demo->transform().setPosition(p);
  if (erasing) {
    // Acts on each frame while the button or key is down, so dragging sweeps units away.
    if (in.getMouseButton(0) || erasingUsingKey) eraseUnit(p, false, false);
  } else {
    if (in.getMouseButtonDown(1)) {
      // The angle adds up and outlives the preview, so troops chosen later are turned the same
      // way.
      rotation += levelData->rotationStep;
      if (GameObject* demo = currentDemoCharacter.get()) updateRotation(*demo);
    }
    // Placing repeats while the button is held, and checkRange keeps the units apart. The test on
    // x keeps free placing to the positive side and also rejects the zero vector of a miss.
    if (in.getMouseButton(0) && p.x > 0) placeUnit(p, false);
    const bool invalid = !validTilePosition(p);
    setTileColor(invalid ? levelData->invalidPosition : levelData->tileColor);
  }
  GameObject* demo = currentDemoCharacter.get();
  if (demo && demo->activeInHierarchy()) {
    // Keeps Start off on the preview, as enableUnit turns it on only for battle. Just the root's
    // animator is tested, but the reset goes to those of its children as well.
    Animator* own = demo->getComponent<Animator>();
    if (own && own->getBool(kStartParameter)) setStartOnAnimators(*demo, false);
  }
}

// ---------------------------------------------------------------- troop panel

Routine CharacterPlacement::addCharacterButtons() {
  const int n = offeredTroops();
  GameObject* panel = characterPanel.get();
  const GameObject* tmpl = button.get();
  // The time is shared among all troops, not just those offered: 1.2 seconds for 6 troops give 0.2
  // a button, so 4 offered buttons take 0.8. An empty list would divide by zero.
  const double pace = troops.empty() ? 0
                                     : static_cast<double>(levelData->buttonEffectTime) /
                                           static_cast<double>(troops.size());
  for (int i = 0; i < n && panel && tmpl; ++i) {
    Troop& troop = troops[static_cast<size_t>(i)];
    GameObject& b = world().instantiate(*tmpl, panel);
    if (Outline* outline = b.getComponent<Outline>()) {
      outline->effectColor = levelData->buttonHighlight;
      // The first button starts highlighted, to match the figures of troop 0 that start shows.
      outline->setEnabled(i == 0);
    }
    if (Image* image = b.getComponent<Image>()) image->sprite = troop.buttonImage;
    // CharacterSelector::Select reads this name back to learn which troop was picked.
    b.setName(std::to_string(i));
    if (Text* price = b.getComponentInChildren<Text>(true))
      price->text = std::to_string(troop.troopCosts);
    troop.button = b.handle();
    co_await WaitSeconds{pace};
    // Both are looked up again because objects may be destroyed during the wait; if either is gone
    // the loop ends.
    panel = characterPanel.get();
    tmpl = button.get();
  }
  buttonsDone_ = true;
  if (!mobile) changeDemo();
}

void CharacterPlacement::selectTroop(int index) {
  const GameObject* panel = characterPanel.get();
  const size_t buttons = panel ? panel->transform().childCount() : 0;
  for (size_t i = 0; i < buttons && i < troops.size(); ++i)
    if (GameObject* b = troops[i].button.get())
      if (Outline* o = b->getComponent<Outline>()) o->setEnabled(false);
  if (index >= 0 && static_cast<size_t>(index) < troops.size())
    if (GameObject* b = troops[static_cast<size_t>(index)].button.get())
      if (Outline* o = b->getComponent<Outline>()) o->setEnabled(true);
  // selected and erasing must be set before changeDemo, which depends on both. An index out of
  // range is stored as well; selectedTroop then gives null and no preview appears.
  selected = index;
  erasing = false;
  if (!mobile) changeDemo();
  if (Image* e = eraseButton.get()) e->color = kWhite;
  setStats(index);
}

// Reads the figures from the troop's template, not from a placed unit. An invalid index leaves the
// old texts in place.
void CharacterPlacement::setStats(int index) {
  if (index < 0 || static_cast<size_t>(index) >= troops.size()) return;
  const GameObject* t = troops[static_cast<size_t>(index)].deployableTroops.get();
  if (!t) return;
  setText(statsName, t->name());
  if (const Unit* u = t->getComponent<Unit>()) {
    setText(statsDamage, statsNumber(u->damage));
    setText(statsHealth, statsNumber(u->lives));
  }
  if (const NavMeshAgent* agent = t->getComponent<NavMeshAgent>()) {
    setText(statsRange, statsNumber(agent->stoppingDistance()));
    setText(statsSpeed, statsNumber(agent->speed()));
  }
}

void CharacterPlacement::switchPanelContent(bool statsButtonActive) {
  // The panels below are toggled, not set, so a repeated request has to stop here or the two would
  // swap.
  if (statsButtonActive == characterStats) return;
  const Vec4 accent = levelData ? levelData->selectedPanelColor : kWhite;
  Image* on = (statsButtonActive ? statsButton : topDownButton).get();
  Image* off = (statsButtonActive ? topDownButton : statsButton).get();
  // The open tab carries the selection colour, as the selected troop button does.
  if (on) {
    on->color = accent;
    if (Text* caption = on->gameObject().getComponentInChildren<Text>(true))
      caption->color = kWhite;
  }
  if (off) {
    off->color = kWhite;
    if (Text* caption = off->gameObject().getComponentInChildren<Text>(true))
      caption->color = accent;
  }
  characterStats = !characterStats;
  if (GameObject* p = characterStatsPanel.get()) p->setActive(!p->activeSelf());
  if (GameObject* p = topDownMapPanel.get()) p->setActive(!p->activeSelf());
}

void CharacterPlacement::showHideLeftPanel() {
  Animator* panel = leftPanelAnimator.get();
  if (!panel) return;
  const bool hidden = !panel->getBool("hide panel");
  panel->setBool("hide panel", hidden);
  if (mobile) {
    // On mobile the grid and the left panel show and hide together, and no preview is needed.
    if (Animator* g = grid.get()) g->setBool("show", !hidden);
    return;
  }
  // inputStep destroys the preview while the panel is hidden, so showing the panel has to build a
  // new one.
  if (!hidden) changeDemo();
}

void CharacterPlacement::showGrid() {
  if (mobile) {
    showHideLeftPanel();
    return;
  }
  if (Text* caption = gridButtonText.get())
    caption->text = caption->text == kGridCaption ? kViewCaption : kGridCaption;
  if (Animator* g = grid.get()) g->setBool("show", !g->getBool("show"));
}

// ---------------------------------------------------------------- battle flow

void CharacterPlacement::startBattle() {
  if (!setUp_ || battleStarted) return;
  // Without a knight the battle would count as lost on its first frame, so the hint is shown
  // instead.
  if (!world().findWithTag(kKnightTag)) {
    if (GameObject* hint = hintText.get()) hint->setActive(true);
    return;
  }
  VykGlobal::StartAds().CallRefreshBanner("ban", true).CallAds("pause");
  for (const Handle& h : placedUnits)
    if (GameObject* unit = h.get()) enableUnit(*unit);
  if (EnemyArmy* army = world().findObjectOfType<EnemyArmy>()) army->startEnemies();
  startRoutine(battleUI());
  battleStarted = true;
  if (GameObject* b = border.get()) world().destroy(*b);
  border = {};
}

// Starts the hiding animations, then waits half a second before it switches the left panel off, so
// that they can be seen. The wait also gives inputStep time to notice the flag and remove the
// preview, as it tests the flag only while the panel is active.
Routine CharacterPlacement::battleUI() {
  if (Animator* panel = leftPanelAnimator.get())
    if (!panel->getBool("hide panel")) panel->setBool("hide panel", true);
  if (Animator* g = grid.get()) g->setBool("show", false);
  co_await WaitSeconds{kPanelDelay};
  if (Animator* panel = leftPanelAnimator.get()) panel->gameObject().setActive(false);
  if (Animator* b = buttonsAnimator.get()) b->setBool("hide", true);
  if (Animator* g = gamePanel.get()) g->setBool("show", true);
}

// Gives the knights' share of all fighters: 3 knights and 1 enemy make 0.75. With nobody left
// there is no share, which avoids dividing 0 by 0.
std::optional<float> CharacterPlacement::BattleStatus() {
  const size_t k = world().countWithTag(kKnightTag);
  const size_t e = world().countWithTag(kEnemyTag);
  if (k + e == 0) return std::nullopt;
  return static_cast<float>(k) / static_cast<float>(k + e);
}

void CharacterPlacement::battleWatch() {
  const size_t knights = world().countWithTag(kKnightTag);
  const float dt = static_cast<float>(world().time().deltaTime);
  Image* bar = battleIndicator.get();
  if (battleStarted) {
    // Tested before the enemies, so a battle that wipes out both sides counts as lost.
    if (knights == 0) {
      if (Animator* end = endPanel.get()) end->setTrigger("defeat");
      engineLog().info("LOSE");
      endGame();
    } else if (world().countWithTag(kEnemyTag) == 0) {
      if (Animator* end = endPanel.get()) end->setTrigger("victory");
      if (Prefs* prefs = world().service<Prefs>()) {
        const int32_t stored = storedLevel(*prefs);
        // openLevel later opens what is stored here: a win with 2 stored marks 3 as open and
        // stores 3. Without a store the victory still ends the battle.
        prefs->setInt(levelOpenKey(stored + 1), 1);
        prefs->setInt(kLevelKey, stored + 1);
      }
      engineLog().info("WIN");
      endGame();
    }
    const auto share = BattleStatus();
    if (bar && share) {
      const float s = *share;
      const float f = bar->fillAmount();
      if (f < s) {
        // The bar moves towards the share and stops there: from 0.5 to 0.75 a frame of 0.02
        // seconds adds 0.002. Without the cap it would swing around the target.
        const float next = f + dt * kBarSpeedBattle;
        bar->setFillAmount(next >= s ? s : next);
      } else if (f > s) {
        const float next = f - dt * kBarSpeedBattle;
        bar->setFillAmount(next <= s ? s : next);
      }
    }
    return;
  }
  if (!bar) return;
  // Outside a battle the bar runs on towards the side that is left, five times as fast. Before the
  // start this also lowers it while no knight is placed.
  if (knights == 0)
    bar->setFillAmount(bar->fillAmount() - dt * kBarSpeedAfter);
  else if (world().countWithTag(kEnemyTag) == 0)
    bar->setFillAmount(bar->fillAmount() + dt * kBarSpeedAfter);
}

void CharacterPlacement::endGame() {
  engineLog().info("END:::");
  VykGlobal::StartAds().CallAds("nat").CallAds("pat");
  // From the next frame battleWatch skips its battle branch, so the result is declared and stored
  // once.
  battleStarted = false;
  if (Animator* g = gamePanel.get()) g->setBool("show", false);
}

void CharacterPlacement::setSpeed() {
  const Dropdown* dropdown = speedSetting.get();
  if (!dropdown) return;
  const int index = dropdown->value();
  if (index == 0) VykGlobal::StartAds().CallAds("nat");
  if (const auto scale = speedForIndex(index)) world().setTimeScale(*scale);
  // A stopped game is silent, and any other speed brings back the stored volume. This runs even
  // when the index was unknown and the scale stayed as it was.
  AudioListener::of(world()).setVolume(world().timeScale() != 0 ? playerVolume() : 0.0f);
}

float CharacterPlacement::playerVolume() const {
  // A store that never had the settings menu's seeding plays at the slider's default, full.
  const Prefs* prefs = world().service<Prefs>();
  return prefs ? prefs->getFloat(kVolumeKey, 1.0f) : 1.0f;
}

void CharacterPlacement::clear() {
  VykGlobal::StartAds().CallAds("nat");
  // Each unit is erased by its own position, with clearing set so that a pointer over the UI does
  // not stop it. The loop runs on a copy, and the real list is emptied at the end.
  const std::vector<Handle> units = placedUnits;
  for (const Handle& h : units)
    if (GameObject* unit = h.get()) eraseUnit(unit->transform().position(), true, false);
  placedUnits.clear();
  if (Animator* cam = cameraAnimator.get()) cam->setTrigger("shake");
}

void CharacterPlacement::reloadScene() {
  VykGlobal::StartAds().CallRefreshBanner("ban", false).CallAds("cpat");
  ReklamScript::ShowAd();
  // Nothing is reset by hand: loading the scene again makes awake and start set up coins, grid and
  // troops anew.
  world().loadScene(world().activeScene());
}

void CharacterPlacement::nextLevel() {
  VykGlobal::StartAds().CallRefreshBanner("ban", false).CallAds("cpat");
  ReklamScript::ShowAd();
  startRoutine(openLevel());
}

// Lets the fade run for half a second, then reads the store, which already holds the next number
// after a win. A number outside the list or missing level data leads to the end screen.
Routine CharacterPlacement::openLevel() {
  if (Animator* t = transition.get()) t->setTrigger("fade");
  co_await WaitSeconds{kFadeDelay};
  const int32_t stored = storedLevel(world());
  if (levelData && stored >= 0 && static_cast<size_t>(stored) < levelData->levels.size())
    world().loadScene(levelData->levels[static_cast<size_t>(stored)].scene);
  else
    world().loadScene(kEndScreenScene);
}

void CharacterPlacement::menu() {
  VykGlobal::StartAds().CallAds("cpat");
  ReklamScript::ShowAd();
  ReklamScript::BannerGoster();
  world().loadScene(0);
}

// ---------------------------------------------------------------- freezing

void CharacterPlacement::disableUnit(GameObject& unit) {
  // Parts a unit lacks are skipped, so the same code serves archers, other troops and the preview.
  switchComponent(unit.getComponent<NavMeshAgent>(), false);
  if (Unit* u = unit.getComponent<Unit>()) {
    // The level's spread setting reaches placed units here, before startBattle enables them.
    if (levelData) u->spread = levelData->spreadUnits;
    u->setEnabled(false);
  }
  // Were it on, the pointer's ray could hit the preview instead of the ground, and getPosition
  // would then hide it.
  switchComponent(unit.getComponent<Collider>(), false);
  switchComponent(unit.getComponent<Archer>(), false);
  if (GameObject* health = unit.findChild(kHealthChild)) health->setActive(false);
  for (ParticleSystem* ps : unit.getComponentsInChildren<ParticleSystem>())
    ps->gameObject().setActive(false);
  setStartOnAnimators(unit, false);
}

void CharacterPlacement::enableUnit(GameObject& unit) {
  switchComponent(unit.getComponent<NavMeshAgent>(), true);
  switchComponent(unit.getComponent<Unit>(), true);
  switchComponent(unit.getComponent<Collider>(), true);
  if (AudioSource* source = unit.getComponent<AudioSource>()) source->play();
  switchComponent(unit.getComponent<Archer>(), true);
  if (GameObject* health = unit.findChild(kHealthChild)) health->setActive(true);
  // The argument asks for inactive children too: disableUnit has switched these objects off, and a
  // plain search would miss them.
  for (ParticleSystem* ps : unit.getComponentsInChildren<ParticleSystem>(true))
    ps->gameObject().setActive(true);
  setStartOnAnimators(unit, true);
}

void CharacterPlacement::describe(nlohmann::json& out) const {
  const GameObject* demo = currentDemoCharacter.get();
  // offered is 0 until set-up is done, and demo is a JSON null while there is no preview.
  out["CharacterPlacement"] = {{"level", level_},
                               {"setUp", setUp_},
                               {"troops", troops.size()},
                               {"offered", setUp_ ? offeredTroops() : 0},
                               {"selected", selected},
                               {"coins", coins},
                               {"placed", placedUnits.size()},
                               {"rotation", rotation},
                               {"erasing", erasing},
                               {"erasingUsingKey", erasingUsingKey},
                               {"battleStarted", battleStarted},
                               {"characterStats", characterStats},
                               {"mobile", mobile},
                               {"grid", levelData && levelData->grid},
                               {"gridSize", gridSize},
                               {"gridCenter", {gridCenter.x, gridCenter.y, gridCenter.z}},
                               {"border", border.get() != nullptr},
                               {"demo", demo ? nlohmann::json(demo->name()) : nlohmann::json()},
                               {"buttonsDone", buttonsDone_}};
}

// ---------------------------------------------------------------- CharacterSelector

void CharacterSelector::start() {
  characterPlacer = world().findObjectOfType<CharacterPlacement>();
}

void CharacterSelector::Select() {
  CharacterPlacement* placer = characterPlacer.get();
  if (!placer) return;
  // The button's name is the index addCharacterButtons gave it; a name that is not a number
  // selects nothing.
  if (auto index = parseIndex(gameObject().name())) placer->selectTroop(*index);
}

// ---------------------------------------------------------------- HideHintText

void HideHintText::onEnable() { startRoutine(hideLater()); }

void HideHintText::Hide() { gameObject().setActive(false); }

// Enabling the object starts this, so the hint that startBattle activates goes away by itself
// after a second.
Routine HideHintText::hideLater() {
  co_await WaitSeconds{1};
  Hide();
}

}  // namespace bs
