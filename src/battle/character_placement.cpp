/*
 * Prepares a level scene and turns pointer input into a paid-for, frozen army that waits for the
 * battle. Set-up loads the level data and fixes the grid and level index; until it succeeds, the
 * start and frame steps return at once and no placement is allowed. Each frame then finds the
 * ground point under the pointer, moves the preview object there, and erases or places at that
 * point. Coins, the list of placed units and the grid cell pictures change together when a unit is
 * placed or erased. Freezing and releasing are free functions, so they work on a unit without this
 * controller.
 */
#include "battle/character_placement.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "battle/enemy_army.h"
#include "battle/placement_parts.h"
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
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "platform/ui/ui_system.h"
#include "units/archer.h"
#include "units/unit.h"

namespace bs {

using namespace placement;

namespace {

constexpr const char* kHealthChild = "Health";
constexpr const char* kStartParameter = "Start";
constexpr const char* kGroundTag = "Battle ground";
// setTileColor finds the tile by this name, so it must match what instantiating the indicator
// template yields and the name newTile gives its fallback object.
constexpr const char* kTileChild = "Indicator(Clone)";
// unitIndex cuts this many characters off a unit's name to get its template's name:
// "Knight(Clone)" has 13 characters and leaves "Knight".
constexpr size_t kCloneSuffix = 7;  // "(Clone)"

void switchComponent(Component* c, bool on) {
  if (c) c->setEnabled(on);
}

void setStartOnAnimators(GameObject& unit, bool value) {
  for (Animator* a : unit.getComponentsInChildren<Animator>()) a->setBool(kStartParameter, value);
}

}  // namespace

// ---------------------------------------------------------------- set-up

void CharacterPlacement::awake() {
  if (GameObject* hint = hintText.get()) hint->setActive(false);
  // A failed load returns with setUp_ still false, which keeps start and update idle and makes
  // canPlace refuse every position.
  levelData = loadLevelData(world());
  if (!levelData) {
    // The loader has named the file and field; nothing of the level is built.
    if (Text* t = levelInfo.get()) localize(*t, "level.dataBroken");
    return;
  }
  mobile = world().findObjectOfType<TouchJoystickBase>() != nullptr;
  if (mobile) {
    // Must come before the grid checks below, so that a touch scene gets its border and grid panel
    // even when the level data has the grid off. The data is shared, so other readers see the
    // change too.
    levelData->grid = true;
    if (Text* t = gridButtonText.get()) localize(*t, kViewCaptionKey);
    if (Animator* g = grid.get()) g->setBool("show", true);
    if (Image* erase = eraseButton.get()) erase->gameObject().setActive(false);
  }
  // The level data holds half the side length: a value of 5 gives 10 cells per side, hence cell
  // indices 0 to 99.
  gridSize = 2 * levelData->gridSize;
  if (EnemyArmy* army = world().findObjectOfType<EnemyArmy>()) {
    const Vec3 p = army->gameObject().transform().position();
    // Only x changes sign: an army at (-20, 0, 4) puts the player's grid centre at (20, 0, 4).
    // Without an army in the scene the centre stays at zero.
    gridCenter = Vec3(-p.x, p.y, p.z);
  }
  if (levelData->grid) {
    createBorder();
    initializeGrid();
  } else if (GameObject* b = gridButton.get()) {
    b->setActive(false);
  }
  const int32_t stored = storedLevel(world());
  // The bs:: prefix is needed because the member function pastLastLevel would otherwise hide the
  // free function of that name.
  if (bs::pastLastLevel(*levelData, stored)) {
    pastLastLevel_ = true;
    world().loadScene(kEndScreenScene);
    return;
  }
  // The index counts from zero, so index 0 is titled level 1. The title widens it to 64 bits
  // before adding one, so even the largest index cannot overflow.
  level_ = playedLevelIndex(stored);
  if (Text* t = levelInfo.get())
    localize(*t, "level.title",
             {{"n", std::to_string(static_cast<int64_t>(level_) + 1)},
              {"theme", forestTheme(*levelData, level_) ? "menu.forest" : "menu.desert"}});
  setUp_ = true;
}

void CharacterPlacement::start() {
  if (!setUp_) return;
  // Taken before erasing mode can recolour the button; erasingMode puts this colour back when the
  // mode ends.
  if (Image* erase = eraseButton.get()) eraseStartColor = erase->color;
  startRoutine(addCharacterButtons());
  coins = levelData->levels[static_cast<size_t>(level_)].playerCoins;
  showCoins();
  characterStats = true;
  switchPanelContent(false);
  if (GameObject* p = characterStatsPanel.get()) p->setActive(false);
  if (GameObject* p = topDownMapPanel.get()) p->setActive(true);
  setStats(0);
  battleStarted = false;
  if (watching) {
    if (Animator* panel = leftPanelAnimator.get()) panel->gameObject().setActive(false);
    if (Animator* b = buttonsAnimator.get()) b->gameObject().setActive(false);
    if (Animator* g = grid.get()) g->setBool("show", false);
  }
}

void CharacterPlacement::update() {
  // A failed load and a stored level past the last one both end here, so the steps below can rely
  // on levelData being present.
  if (!setUp_) return;
  showSpeedInEffect();
  battleWatch();
  inputStep();
}

int CharacterPlacement::offeredTroops() const {
  // The smaller count wins: 12 troops offered against a catalogue of 8 gives 8, so the result
  // never runs past the catalogue.
  return std::min(offeredTroopCount(storedLevel(world())), static_cast<int>(troops.size()));
}

// ---------------------------------------------------------------- placement

const Troop* CharacterPlacement::selectedTroop() const {
  if (selected < 0 || static_cast<size_t>(selected) >= troops.size()) return nullptr;
  return &troops[static_cast<size_t>(selected)];
}

bool CharacterPlacement::pointerOverUi() const { return isPointerOverUi(world()); }

void CharacterPlacement::showCoins() { setText(coinsText, std::to_string(coins)); }

void CharacterPlacement::destroyDemo() {
  if (GameObject* demo = currentDemoCharacter.get()) world().destroy(*demo);
  // Cleared at once, so code later in the same frame sees that there is no preview.
  currentDemoCharacter = {};
}

// Also shows and hides the preview: it disappears while the pointer is over the UI or off the
// battle ground, and returns with the next ground hit. The zero vector stands for "no point", and
// inputStep's test for x above 0 keeps it from being used for a placement.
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
  // Grid mode snaps every point; otherwise snapping lasts only while the snapping key is held.
  const bool snap =
      levelData && (levelData->grid || Input::of(world()).getKey(levelData->snappingKey));
  return snap ? snapToLattice(q) : q;
}

Vec3 CharacterPlacement::snapToLattice(const Vec3& q) {
  // Shifting by 1 and halving turns odd coordinates into whole numbers for rounding. For x = 4.3,
  // 3.3 / 2 = 1.65 rounds to 2 and gives 5. Midpoints go to the even number under the default
  // rounding mode: x = 2 gives 0.5, then 0, then 1, while x = 4 gives 1.5, then 2, then 5. The y
  // term is not rounded, so it cancels out.
  return Vec3(2 * std::nearbyint((q.x - 1) / 2) + 1, 2 * ((q.y - 1) / 2) + 1,
              2 * std::nearbyint((q.z - 1) / 2) + 1);
}

void CharacterPlacement::changeDemo() {
  destroyDemo();
  const Troop* troop = selectedTroop();
  const GameObject* tmpl = troop ? troop->deployableTroops.get() : nullptr;
  // Without a selected troop or its template there is no preview at all, and inputStep then stops
  // before it reads a position.
  if (!tmpl) return;
  GameObject& demo =
      world().instantiate(*tmpl, tmpl->transform().position(), tmpl->transform().rotation());
  demo.setName(kDemoName);
  demo.setTag("Untagged");
  // The preview is a full copy of the troop, so it is frozen like a placed unit to keep it from
  // acting.
  disableUnit(demo);
  const float alpha = levelData ? levelData->demoCharacterAlpha : 1;
  for (Renderer* r : demo.getComponentsInChildren<Renderer>()) {
    for (Material* m : r->materials()) {
      m->setShader(kFadeShader);
      const Vec4 c = m->color;
      // Opacity follows brightness and replaces the material's own alpha: colour (0.9, 0.6, 0.3)
      // averages 0.6, and a demoCharacterAlpha of 0.5 makes that 0.3. A black material becomes
      // fully transparent.
      m->color = Vec4(c.r, c.g, c.b, (c.r + c.g + c.b) / 3 * alpha);
    }
  }
  // Added after the material loop, so the tile keeps its own colour and alpha instead of the faded
  // ones.
  GameObject& tile = newTile(levelData ? levelData->tileColor : kWhite);
  tile.transform().setParent(&demo.transform(), false);
  currentDemoCharacter = demo.handle();
  updateRotation(demo);
}

GameObject& CharacterPlacement::newTile(const Vec4& color) {
  GameObject* tmpl = indicator.get();
  // Without a template an empty object stands in, so callers still get a tile to parent or track,
  // though it has nothing to draw.
  GameObject& tile = tmpl ? world().instantiate(*tmpl) : world().createObject("Indicator(Clone)");
  tile.transform().setLocalScale(Vec3(2, 0.1f, 2));
  for (Renderer* r : tile.getComponentsInChildren<Renderer>()) {
    Material& m = r->material();
    m.setShader(kFadeShader);
    m.color = color;
  }
  // Depends on the erasing flag at the time of the call, so erasingMode flips the flag before it
  // asks for a tile.
  if (erasing && !tile.transform().children().empty())
    world().destroy(tile.transform().child(0)->gameObject());
  return tile;
}

void CharacterPlacement::updateRotation(GameObject& unit) {
  // The tilt about x and z is kept; only the heading is replaced.
  const Vec3 e = unit.transform().localEulerAngles();
  unit.transform().setLocalEulerAngles(Vec3(e.x, static_cast<float>(rotation), e.z));
}

void CharacterPlacement::placeUnit(const Vec3& position, bool placingGridCell) {
  // Passing this check also proves that the level data, the selected troop and its template exist,
  // which the lines below dereference without testing. While the mouse button is held this runs
  // every frame, and the distance rule is what refuses a second unit on top of the first.
  if (!canPlace(position, placingGridCell)) return;
  const Troop& troop = *selectedTroop();
  GameObject& unit = world().instantiate(*troop.deployableTroops.get(), position, Quat(1, 0, 0, 0));
  disableUnit(unit);
  updateRotation(unit);
  placedUnits.push_back(unit.handle());
  coins -= troop.troopCosts;
  showCoins();
  if (levelData->grid) {
    // The index needs no range test here because canPlace has already required the position to lie
    // within the grid.
    if (GameObject* picture = cellPicture(positionToGridIndex(position))) {
      if (Image* image = picture->getComponent<Image>()) image->sprite = troop.buttonImage;
      picture->setActive(true);
    }
  }
}

PlacementRefusal CharacterPlacement::placementRefusal(const Vec3& position, bool placingGridCell) {
  const Troop* troop = selectedTroop();
  if (unitsInRange(position)) return PlacementRefusal::TooClose;
  // Also the answer when no troop is selected or its template is gone. A price equal to the
  // remaining coins is allowed: 30 coins buy a troop costing 30 and leave 0.
  if (!troop || !troop->deployableTroops.get() || troop->troopCosts > coins)
    return PlacementRefusal::TooExpensive;
  if (!withinGrid(position)) return PlacementRefusal::OffGrid;
  // A click on a 2D grid cell is itself over the UI and says nothing about the camera, so the two
  // pointer rules below are skipped for it.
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

GameObject* CharacterPlacement::unitsInRange(const Vec3& position) {
  const float range = levelData ? levelData->checkRange : 0;
  const GameObject* demo = currentDemoCharacter.get();
  for (Unit* u : world().findObjectsOfType<Unit>()) {
    GameObject& o = u->gameObject();
    // The preview stands at the very point being tested, so counting it would block every
    // placement.
    if (&o == demo) continue;
    // Strictly closer: a unit exactly checkRange away does not count. The first match is returned,
    // which need not be the nearest.
    if (glm::distance(o.transform().position(), position) < range) return &o;
  }
  return nullptr;
}

void CharacterPlacement::eraseUnit(const Vec3& position, bool clearing, bool erasingGridCell) {
  GameObject* u = unitsInRange(position);
  if (!u) return;
  // A name no longer than the suffix leaves no template name to look up.
  if (u->name().size() <= kCloneSuffix) return;
  if (u->compareTag(kEnemyTag)) return;
  // Clearing and grid cell clicks come from UI elements, so only erasing in the 3D view is stopped
  // by the pointer being over the UI.
  if (pointerOverUi() && !clearing && !erasingGridCell) return;
  // When clearing, the handle stays in placedUnits, so emptying the list is left to the caller.
  if (!clearing) std::erase(placedUnits, u->handle());
  world().destroy(*u);
  const int troop = unitIndex(*u);
  if (static_cast<size_t>(troop) < troops.size())
    coins += troops[static_cast<size_t>(troop)].troopCosts;
  showCoins();
  if (levelData && levelData->grid) {
    const int i = positionToGridIndex(position);
    // Erasing has no grid rule of its own and positionToGridIndex does not check its range, so the
    // index is tested here.
    if (i >= 0 && i < gridSize * gridSize)
      if (GameObject* picture = cellPicture(i)) picture->setActive(false);
  }
}

int CharacterPlacement::unitIndex(const GameObject& unit) const {
  const GameObject* panel = characterPanel.get();
  const size_t buttons = panel ? panel->transform().childCount() : 0;
  const std::string& name = unit.name();
  const std::string base =
      name.size() >= kCloneSuffix ? name.substr(0, name.size() - kCloneSuffix) : std::string();
  // Only catalogue entries that have a button in the panel are compared, so the result depends on
  // the panel being filled.
  for (size_t i = 0; i < buttons && i < troops.size(); ++i) {
    const GameObject* t = troops[i].deployableTroops.get();
    if (t && t->name() == base) return static_cast<int>(i);
  }
  return 0;
}

void CharacterPlacement::erasingMode() {
  // Flipped first because newTile, called in both branches, reads the flag to choose between the
  // placement tile and the eraser tile.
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

// Only decides the tile's colour; placeUnit applies its own rule. It reads levelData without a
// test, so it may run only after set-up has succeeded.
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
  // Inactive renderers are included because getPosition may just have hidden the preview.
  for (Renderer* r : tile->getComponentsInChildren<Renderer>(true)) r->material().color = color;
}

void CharacterPlacement::inputStep() {
  if (watching) {
    // The replay releases the battle itself; the preview unit shows nowhere.
    if (GameObject* demo = currentDemoCharacter.get(); demo && demo->activeSelf())
      demo->setActive(false);
    return;
  }
  if (mobile) return;
  if (Animator* panel = leftPanelAnimator.get()) {
    if (panel->gameObject().activeInHierarchy() && panel->getBool("hide panel")) {
      destroyDemo();
      return;
    }
  }
  const Input& in = Input::of(world());
  // Holding the key erases only for as long as it is down. erasingUsingKey records that the key
  // began the mode, so releasing it does not end a mode begun with the erase button, and pressing
  // it during that mode does nothing.
  if (in.getKeyDown(Key::X) && !erasing) {
    erasingUsingKey = !erasingUsingKey;
    erasingMode();
  } else if (in.getKeyUp(Key::X) && erasingUsingKey) {
    erasingUsingKey = false;
    erasingMode();
  }
  // Tested after the key handling, because erasingMode replaces the preview object.
  if (!currentDemoCharacter.get()) return;
  const Vec3 p = getPosition();
  if (GameObject* demo = currentDemoCharacter.get()) demo->transform().setPosition(p);
  if (erasing) {
    // In key mode no mouse button is needed: each frame erases whatever unit is within range of
    // the pointer.
    if (in.getMouseButton(0) || erasingUsingKey) eraseUnit(p, false, false);
  } else {
    if (in.getMouseButtonDown(1)) {
      // The angle accumulates and applies to later units too: from -90, a step of 45 gives -45,
      // then 0.
      rotation += levelData->rotationStep;
      if (GameObject* demo = currentDemoCharacter.get()) updateRotation(*demo);
    }
    // The test on x rejects both the zero vector that means "no ground" and the enemy's half of
    // the field.
    if (in.getMouseButton(0) && p.x > 0) placeUnit(p, false);
    // Evaluated after the placement, so the colour already reflects the coins just spent and the
    // unit just set down.
    const bool invalid = !validTilePosition(p);
    setTileColor(invalid ? levelData->invalidPosition : levelData->tileColor);
  }
  GameObject* demo = currentDemoCharacter.get();
  if (demo && demo->activeInHierarchy()) {
    Animator* own = demo->getComponent<Animator>();
    if (own && own->getBool(kStartParameter)) setStartOnAnimators(*demo, false);
  }
}

// ---------------------------------------------------------------- freezing

void freezeUnit(GameObject& unit, std::optional<bool> spread) {
  switchComponent(unit.getComponent<NavMeshAgent>(), false);
  if (Unit* u = unit.getComponent<Unit>()) {
    // An empty option leaves the unit's own spread as it is; releasing does not restore the
    // earlier value.
    if (spread) u->spread = *spread;
    u->setEnabled(false);
  }
  switchComponent(unit.getComponent<Collider>(), false);
  switchComponent(unit.getComponent<Archer>(), false);
  if (GameObject* health = unit.findChild(kHealthChild)) health->setActive(false);
  for (ParticleSystem* ps : unit.getComponentsInChildren<ParticleSystem>())
    ps->gameObject().setActive(false);
  setStartOnAnimators(unit, false);
}

void releaseUnit(GameObject& unit) {
  switchComponent(unit.getComponent<NavMeshAgent>(), true);
  switchComponent(unit.getComponent<Unit>(), true);
  switchComponent(unit.getComponent<Collider>(), true);
  if (AudioSource* source = unit.getComponent<AudioSource>()) source->play();
  switchComponent(unit.getComponent<Archer>(), true);
  if (GameObject* health = unit.findChild(kHealthChild)) health->setActive(true);
  // Freezing deactivated these objects, so the search has to include inactive ones; a plain search
  // would leave the effects off.
  for (ParticleSystem* ps : unit.getComponentsInChildren<ParticleSystem>(true))
    ps->gameObject().setActive(true);
  setStartOnAnimators(unit, true);
}

void restartAnimators(GameObject& unit) {
  for (Animator* a : unit.getComponentsInChildren<Animator>()) a->play(a->currentStateName(), 0);
}

void CharacterPlacement::disableUnit(GameObject& unit) {
  // Without level data the unit keeps its own spread setting.
  freezeUnit(unit, levelData ? std::optional<bool>(levelData->spreadUnits) : std::nullopt);
}

void CharacterPlacement::enableUnit(GameObject& unit) { releaseUnit(unit); }

void CharacterPlacement::describe(nlohmann::json& out) const {
  // While erasing, this handle holds the eraser tile, so "demo" then reports the tile's name; it
  // is null when there is neither tile nor preview.
  const GameObject* demo = currentDemoCharacter.get();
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

}  // namespace bs
