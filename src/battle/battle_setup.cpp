/*
 * Turns the battle scene that is running into a BattleSetup value and puts such a value back into
 * a scene. Capturing reads the placed units, recovers each one's troop index from its object name
 * and its turn from its quaternion, and adds the seed and a hash of the game data. Placing goes
 * the other way: the whole set-up is validated first, then units are set down one by one through
 * the scene's own controller, and a refusal undoes the work and comes back as text. An empty
 * string means success throughout.
 */
#include "battle/battle_setup.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/placement_parts.h"
#include "platform/assets/assets.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace bs {

using namespace placement;

namespace {

// Only the length is used: troopOf cuts this many characters off a name without checking what they
// spell.
constexpr size_t kCloneSuffix = 7;  // "(Clone)"

// Takes the running hash and returns the next one, so calls can be chained over several pieces of
// data. Each byte is mixed in before the multiplication, which wraps at 32 bits.
uint32_t fnv32(uint32_t h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// A float in its shortest decimal form ("2", "0.5").
std::string number(float v) {
  // The shortest form that reads back as the same float. std::to_chars writes no terminating zero,
  // so the string is built from the returned end pointer.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string describe(size_t index, const ArmyPlacement& p) {
  return std::string(p.side == ArmySide::Player ? "player" : "enemy") + " unit " +
         std::to_string(index) + " (troop " + std::to_string(p.troop) + " at x=" + number(p.x) +
         " z=" + number(p.z) + ")";
}

// A template copy's troop: the template name the copy was made from, looked up in `names`.
std::optional<int> troopOf(const GameObject& unit, const std::vector<std::string>& names) {
  const std::string& name = unit.name();
  // Also keeps the subtraction below from wrapping round. What remains has at least one character,
  // so an empty entry in `names`, which stands for a troop without a template, can never match.
  if (name.size() <= kCloneSuffix) return std::nullopt;
  const std::string base = name.substr(0, name.size() - kCloneSuffix);
  // The position in `names` is the troop index; if two templates share a name, the lower index
  // wins.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == base) return static_cast<int>(i);
  return std::nullopt;
}

// The whole-degree turn that, set as the controller sets it, gives the unit's rotation to the
// bit: the controller counts turns up without wrapping them, and -90 and 270 differ in the
// last bits of a quaternion.
float placedRotation(const GameObject& unit) {
  const Quat q = unit.transform().localRotation();
  const float seen = std::round(unit.transform().localEulerAngles().y);
  // Tries the nearest turns first, up to eight full circles either way. If the angle reads 270 but
  // the unit was set at -90, k = 0 fails with 270 and k = 1 finds 270 - 360 = -90.
  for (int k = 0; k <= 8; ++k) {
    for (int sign : {-1, 1}) {
      const float candidate = seen + static_cast<float>(sign * k * 360);
      const Quat c = quatFromEuler(Vec3(0, candidate, 0));
      if (c == q) return candidate;
    }
  }
  // No whole-degree turn about the vertical reproduces the rotation, so the rounded angle is the
  // closest answer left.
  return seen;
}

/// Why the controller refused a placement, in the words of a report.
std::string refusalText(PlacementRefusal why, const CharacterPlacement& controller, int troop) {
  // The caller must have level data loaded and pass a troop that is a valid index into the
  // controller's troops; neither is checked here.
  const LevelData& data = *controller.levelData;
  switch (why) {
    case PlacementRefusal::None:
      return {};
    case PlacementRefusal::TooClose:
      return "closer than " + number(data.checkRange) + " to a unit";
    case PlacementRefusal::TooExpensive: {
      const Troop& t = controller.troops[static_cast<size_t>(troop)];
      // This refusal is also reported for a troop without a template, so that case is told apart
      // before the price is quoted.
      if (!t.deployableTroops.get()) return "troop " + std::to_string(troop) + " has no template";
      return "troop " + std::to_string(troop) + " costs " + std::to_string(t.troopCosts) + ", " +
             std::to_string(controller.coins) + " coins left";
    }
    case PlacementRefusal::OffGrid:
      return "outside the placement grid";
    case PlacementRefusal::OverUi:
      return "the pointer is over the UI";
    case PlacementRefusal::OutOfRange:
      return "farther than " + std::to_string(data.placeRange) + " from the camera";
  }
  return "refused";
}

// In grid mode every position snaps to a cell centre: odd offsets from the grid centre.
bool cellCentre(float v, float c) {
  // With the centre at 0, v = 3 gives k = 1 and is accepted, while v = 2 gives k = 0.5 and is not.
  // The tolerance absorbs float rounding.
  const float k = (v - c - 1) / 2;
  return std::abs(k - std::round(k)) < 1e-4f;
}

// Indexed by troop number. Without the service the list is empty, and setupProblem then refuses
// any set-up that has units.
std::vector<std::string> enemyTemplateNames(World& world) {
  const auto* choices = world.service<LevelUnitChoices>();
  return choices ? choices->names : std::vector<std::string>();
}

std::vector<ArmyPlacement> levelEnemies(World& world) {
  std::vector<ArmyPlacement> out;
  const EnemyArmy* army = world.findObjectOfType<EnemyArmy>();
  if (!army) return out;
  const std::vector<std::string> names = enemyTemplateNames(world);
  for (const Handle& h : army->spawnedEnemies) {
    const GameObject* enemy = h.get();
    // Handles whose object is gone are skipped, so the result holds the enemies that still exist,
    // in spawning order. One whose name matches no template gets troop -1, which setupProblem
    // rejects.
    if (!enemy) continue;
    const Vec3 p = enemy->transform().position();
    out.push_back(
        {troopOf(*enemy, names).value_or(-1), p.x, p.z, placedRotation(*enemy), ArmySide::Enemy});
  }
  return out;
}

}  // namespace

// Keeps the relative order of the units; placeSetup relies on that when it compares the enemy side
// with the level's army element by element.
std::vector<ArmyPlacement> BattleSetup::side(ArmySide s) const {
  std::vector<ArmyPlacement> out;
  for (const ArmyPlacement& u : units)
    if (u.side == s) out.push_back(u);
  return out;
}

const char* armySideTag(ArmySide side) { return side == ArmySide::Player ? kKnightTag : kEnemyTag; }

uint32_t gameDataHash(const Assets& assets) {
  uint32_t h = 2166136261u;
  // The order of the names is part of the hash, and each name is mixed in ahead of its content.
  // Changing either gives another value, and set-ups stored with the old one are then refused.
  for (std::string_view name : {std::string_view("troops"), kLevelDataName}) {
    const auto asset = assets.loadIfPresent(name);
    if (!asset) return 0;
    h = fnv32(h, name);
    h = fnv32(h, asset->data.dump());
  }
  return h;
}

uint32_t gameDataHash(World& world) {
  const Assets* assets = world.service<Assets>();
  return assets ? gameDataHash(*assets) : 0;
}

void releasingArmies(World& world) {
  // Reseeding comes before the callback, so whoever listens finds the generator at the start of
  // its sequence.
  world.random().reseed(world.random().seed());
  if (auto* watch = world.service<BattleReleaseWatch>(); watch && watch->released)
    watch->released();
}

std::optional<BattleSetup> captureSetup(World& world) {
  BattleSetup setup;
  setup.seed = world.random().seed();
  setup.dataHash = gameDataHash(world);
  // A battlefield controller takes precedence over a level's. In this branch `level` keeps
  // kNoLevel, which is what makes campaign() false for the result.
  if (auto* field = world.findObjectOfType<BattlefieldArmies>()) {
    setup.battlefield = field->battlefieldName();
    setup.units = field->placedArmies();
    return setup;
  }
  auto* controller = world.findObjectOfType<CharacterPlacement>();
  if (!controller || !controller->isSetUp()) return std::nullopt;
  setup.level = controller->levelIndex();
  std::vector<std::string> names;
  // A troop without a template still adds an empty name; leaving it out would shift the index of
  // every troop after it.
  for (const Troop& t : controller->troops)
    names.push_back(t.deployableTroops.get() ? t.deployableTroops.get()->name() : std::string());
  for (const Handle& h : controller->placedUnits) {
    const GameObject* unit = h.get();
    if (!unit) continue;
    const Vec3 p = unit->transform().position();
    setup.units.push_back(
        {troopOf(*unit, names).value_or(-1), p.x, p.z, placedRotation(*unit), ArmySide::Player});
  }
  // Enemies follow the player's units, so the list is grouped by side.
  for (const ArmyPlacement& e : levelEnemies(world)) setup.units.push_back(e);
  return setup;
}

// Reports the first problem found and changes nothing in the scene. The hash is compared before
// levels and troops are looked up, so a set-up from other data gets that explanation and not a
// misleading range error.
std::string setupProblem(World& world, const BattleSetup& setup) {
  if (setup.units.size() > kMostSetupUnits)
    return std::to_string(setup.units.size()) + " units, more than the " +
           std::to_string(kMostSetupUnits) + " a battle holds";
  const uint32_t data = gameDataHash(world);
  if (setup.dataHash != data) {
    char text[96];
    std::snprintf(text, sizeof text, "made with other game data (%08x, this game's is %08x)",
                  setup.dataHash, data);
    return text;
  }
  if (setup.campaign()) {
    const auto levels = loadLevelData(world);
    const size_t count = levels ? levels->levels.size() : 0;
    // campaign() has ruled out negative levels, so the cast cannot wrap. With no level data the
    // count is 0 and every level is refused.
    if (static_cast<size_t>(setup.level) >= count)
      return "no level " + std::to_string(setup.level) + " (" + std::to_string(count) + " levels)";
    if (!setup.battlefield.empty()) return "a set-up is a level or a battlefield, not both";
  } else if (setup.battlefield.empty() || !world.hasScene(setup.battlefield)) {
    return "no battlefield \"" + setup.battlefield + "\"";
  }
  // Both sides are checked against the same catalogue size. Whether a level offers the troop to
  // the player is left to placeLevelUnit.
  const size_t troops = enemyTemplateNames(world).size();
  for (size_t i = 0; i < setup.units.size(); ++i) {
    const ArmyPlacement& u = setup.units[i];
    // An enum can hold a value outside its named ones if it was cast from a raw byte.
    if (u.side != ArmySide::Player && u.side != ArmySide::Enemy)
      return "unit " + std::to_string(i) + " has no side";
    if (u.troop < 0 || static_cast<size_t>(u.troop) >= troops)
      return describe(i, u) + ": no troop " + std::to_string(u.troop) + " (the catalogue has " +
             std::to_string(troops) + ")";
    if (!std::isfinite(u.x) || !std::isfinite(u.z) || !std::isfinite(u.rotation))
      return describe(i, u) + ": position and rotation must be finite numbers";
  }
  return {};
}

std::string placeLevelUnit(World& world, CharacterPlacement& controller, const ArmyPlacement& p) {
  const int offered = controller.offeredTroops();
  if (p.side != ArmySide::Player)
    return "a level's enemies come from the level data, not from placements";
  if (p.troop < 0 || p.troop >= offered)
    return "troop " + std::to_string(p.troop) + " is not offered on this level (" +
           std::to_string(offered) + " troops)";
  if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(p.rotation))
    return "position and rotation must be finite numbers";
  // The controller holds its rotation as a 32-bit integer. Whole values up to a million are exact
  // in a float and fit that integer, so the cast below loses nothing.
  if (p.rotation != std::round(p.rotation) || std::abs(p.rotation) > 1e6f)
    return "rotation must be whole degrees";
  // The pointer input places only on the player's side.
  if (!(p.x > 0)) return "the player's side is x > 0";
  const LevelData& data = *controller.levelData;
  // The placing calls below receive only a location; troop and turn travel through these two
  // fields, which keep the new values after the return.
  controller.selected = p.troop;
  controller.rotation = static_cast<int32_t>(p.rotation);
  // Success is judged by whether this count grows, since the results of the placing calls are not
  // used.
  const size_t before = controller.placedUnits.size();
  if (data.grid) {
    const Vec3 at(p.x, 0, p.z);
    if (!controller.withinGrid(at)) return "outside the placement grid";
    if (!cellCentre(p.x, controller.gridCenter.x) || !cellCentre(p.z, controller.gridCenter.z))
      return "not a cell centre of the placement grid";
    const int index = controller.positionToGridIndex(at);
    GameObject* picture = controller.cellPicture(index);
    if (!picture) return "the grid panel has no cell " + std::to_string(index);
    // An active picture marks the cell as taken, so it is reported like a unit standing too close.
    if (picture->activeSelf()) return "closer than " + number(data.checkRange) + " to a unit";
    GameObject* cell = picture->parent();
    controller.gridClick(index, *cell);
    if (controller.placedUnits.size() > before) return {};
    const Vec3 ground = controller.gridIndexToPosition(index);
    // The zero vector is read as "nothing found below this cell", not as a real position.
    if (ground == Vec3(0)) return "no ground below";
    return refusalText(controller.placementRefusal(ground, true), controller, p.troop);
  }
  // The ray starts at height 100 and points straight down, so the unit lands on the first surface
  // hit below that height.
  const auto hit = raycast(world, Ray{Vec3(p.x, 100, p.z), Vec3(0, -1, 0)});
  if (!hit) return "no ground below";
  controller.placeUnit(hit->point, false);
  if (controller.placedUnits.size() > before) return {};
  return refusalText(controller.placementRefusal(hit->point, false), controller, p.troop);
}

std::string placeSetup(World& world, const BattleSetup& setup) {
  if (std::string problem = setupProblem(world, setup); !problem.empty()) return problem;
  if (!setup.campaign()) {
    auto* field = world.findObjectOfType<BattlefieldArmies>();
    if (!field || field->battlefieldName() != setup.battlefield)
      return "the scene is not the battlefield \"" + setup.battlefield + "\"";
    for (size_t i = 0; i < setup.units.size(); ++i) {
      if (std::string why = field->placeArmyUnit(setup.units[i]); !why.empty()) {
        // Undoing clears the whole battlefield, both sides together, so no half-placed army is
        // left.
        field->clearArmies();
        return describe(i, setup.units[i]) + ": " + why;
      }
    }
    return {};
  }
  auto* controller = world.findObjectOfType<CharacterPlacement>();
  if (!controller || !controller->isSetUp() || controller->levelIndex() != setup.level)
    return "the scene is not level " + std::to_string(setup.level);
  // An exact comparison, order and float values included, so the enemy army has to be spawned
  // before this runs. Nothing has been placed yet when it fails.
  if (setup.side(ArmySide::Enemy) != levelEnemies(world))
    return "the enemy army is not level " + std::to_string(setup.level) +
           "'s (made with other game data?)";
  size_t index = 0;
  for (const ArmyPlacement& u : setup.units) {
    if (u.side != ArmySide::Player) continue;
    if (std::string why = placeLevelUnit(world, *controller, u); !why.empty()) {
      // Taken away as the eraser takes them, refunded; nothing else of the scene changes.
      const std::vector<Handle> placed = controller->placedUnits;
      // Walks a copy, so changes that erasing makes to the controller's own list cannot disturb
      // the loop.
      for (const Handle& h : placed)
        if (GameObject* unit = h.get())
          controller->eraseUnit(unit->transform().position(), true, false);
      controller->placedUnits.clear();
      return describe(index, u) + ": " + why;
    }
    ++index;
  }
  return {};
}

}  // namespace bs
