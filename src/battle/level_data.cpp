/*
 * Reads the level records from JSON, checks them, keeps one copy per world and turns stored
 * progress into the level to play. loadLevelData fetches the asset once, hands it to
 * parseLevelData and keeps the result in LevelDataCache, a failed load included, until
 * forgetLevelData or useLevelData replaces it. storedLevel and recordWin take the number of levels
 * from that cache without starting a load, so progress has no upper limit until the data is in.
 * While an OpenedLevel service is active, both work on its index first.
 */
#include "battle/level_data.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"
#include "units/unit.h"

namespace bs {

namespace {

/// The world's one loaded copy of the level data.
struct LevelDataCache {
  std::shared_ptr<LevelData> data;
  bool loaded = false;
};

}  // namespace

// Integers and fractions both count as numbers, so [1, 0.5, 0, 1] is accepted, while [255, 0, 0,
// 1] fails on its first component. A bad component also discards those already read.
Vec4 readColor(FieldReader& r, std::string_view field) {
  const Json* list = r.child(field, Json::value_t::array);
  if (!list) return Vec4(1);
  if (list->size() != 4) {
    r.fail(field, "expected four numbers (red, green, blue, alpha), found " + shortJson(*list));
    return Vec4(1);
  }
  Vec4 c(1);
  for (int i = 0; i < 4; ++i) {
    const Json& v = (*list)[static_cast<size_t>(i)];
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1) {
      r.fail(field, "colour components go from 0 to 1, found " + shortJson(*list));
      return Vec4(1);
    }
    c[i] = v.get<float>();
  }
  return c;
}

namespace {

int32_t readInt32(FieldReader& r, std::string_view field, int32_t min = INT32_MIN,
                  int32_t max = INT32_MAX, std::optional<int64_t> fallback = {}) {
  return static_cast<int32_t>(r.integerIn(field, min, max, fallback));
}

// Bounds of what the game can build and show: a grid of more cells than this, more coins, a
// pause of minutes between two spawned units are mistakes in the data, not levels.
constexpr int32_t kMostGridCells = 32;  // per side, enemy and player grids alike
constexpr int32_t kMostCoins = 1'000'000;
constexpr double kLongestSpawnDelay = 60;  // seconds
constexpr int32_t kWidestPlaceRange = 1000;
// The side an enemy army's units must carry.
constexpr const char* kEnemyUnitTag = "Enemy";

void report(std::vector<std::string>* problems, const std::string& text) {
  engineLog().error(text);
  if (problems) problems->push_back(text);
}

// "; valid: "A", "B"" when the content has said which templates a cell may name.
std::string unitChoices(World& world) {
  const auto* choices = world.service<LevelUnitChoices>();
  if (!choices || choices->names.empty()) return {};
  std::string out = "; valid: ";
  for (size_t i = 0; i < choices->names.size(); ++i)
    out += (i ? ", \"" : "\"") + choices->names[i] + "\"";
  return out;
}

}  // namespace

std::string levelOpenKey(int levelIndex) {
  return std::string(kLevelKey) + std::to_string(levelIndex);
}

int32_t storedLevel(const Prefs& prefs) { return prefs.getInt(kLevelKey); }

namespace {

// The number of levels, once the level data is loaded (before, no stored level is too high).
int32_t levelCountOf(World& world) {
  // levelDataLoaded is asked first because loadLevelData would otherwise start a load from here.
  // Data that was tried and found missing also yields INT32_MAX.
  const LevelData* data = levelDataLoaded(world) ? loadLevelData(world).get() : nullptr;
  return data ? static_cast<int32_t>(data->levels.size()) : INT32_MAX;
}

}  // namespace

int32_t storedLevel(World& world) {
  if (const auto* opened = world.service<OpenedLevel>(); opened && opened->active)
    return opened->index;
  const Prefs* prefs = world.service<Prefs>();
  if (!prefs) return 0;
  const int32_t stored = storedLevel(*prefs);
  if (stored < 0) {
    prefs->noteOutOfRange(kLevelKey, std::to_string(stored), "level index 0");
    return 0;
  }
  const int32_t count = levelCountOf(world);
  // A value equal to the count is kept, since it stands for the finished game: with 10 levels, 10
  // stays 10 and 12 reads as 10.
  if (stored > count) {
    prefs->noteOutOfRange(kLevelKey, std::to_string(stored),
                          std::to_string(count) + ", the end of the game,");
    return count;
  }
  return stored;
}

void recordWin(World& world) {
  Prefs* prefs = world.service<Prefs>();
  if (!prefs) return;
  const int32_t won = storedLevel(world);
  // With 10 levels, a win on level 9 gives 10 and a win at 10 stays there. The comparison also
  // keeps won + 1 from overflowing when the count is INT32_MAX.
  const int32_t next = won < levelCountOf(world) ? won + 1 : won;
  prefs->setInt(levelOpenKey(next), 1);
  if (auto* opened = world.service<OpenedLevel>(); opened && opened->active) {
    opened->index = next;
    // Compares with the raw setting, not the opened level: a win on opened level 2 with 7 stored
    // leaves 7, while a win on opened level 5 with 3 stored falls through and writes 6.
    if (storedLevel(*prefs) >= next) return;
  }
  prefs->setInt(kLevelKey, next);
}

int32_t playedLevelIndex(int32_t stored) { return std::max(stored, 0); }

// The sign is tested before the cast, which would turn a negative value into a huge index. With an
// empty level list, stored level 0 already counts as past the end.
bool pastLastLevel(const LevelData& data, int32_t stored) {
  return stored >= 0 && static_cast<size_t>(stored) >= data.levels.size();
}

// A step table: levels 0 to 3 offer 3, 4, 5 and 6 troops, 4 to 8 offer 8, 9 to 13 offer 10, and 14
// onwards offers kMostOfferedTroops.
int offeredTroopCount(int32_t stored) {
  if (stored >= 0 && stored <= 3) return stored + 3;
  if (stored >= 4 && stored <= 8) return 8;
  if (stored >= 9 && stored <= 13) return 10;
  return kMostOfferedTroops;
}

// Takes the largest offer among the levels, so 5 levels need max(3, 4, 5, 6, 8) = 8. The loop ends
// once the maximum is reached, at level 14, however many levels follow.
int requiredCatalogueSize(size_t levelCount) {
  int most = 0;
  for (size_t l = 0; l < levelCount && most < kMostOfferedTroops; ++l)
    most = std::max(most, offeredTroopCount(static_cast<int32_t>(l)));
  return most;
}

// An index outside the list gives false, so levelTitle names such a level as desert.
bool forestTheme(const LevelData& data, int32_t levelIndex) {
  return levelIndex >= 0 && static_cast<size_t>(levelIndex) < data.levels.size() &&
         data.levels[static_cast<size_t>(levelIndex)].scene == "Forest";
}

std::string levelTitle(const LevelData& data, int32_t levelIndex) {
  // Titles count from 1, so index 0 is shown as 1; the sum is made in 64 bits so that INT32_MAX +
  // 1 does not overflow.
  return "第 " + std::to_string(static_cast<int64_t>(levelIndex) + 1) + " 关 - " +
         (forestTheme(data, levelIndex) ? "森林" : "沙漠");
}

// Faults come in two grades. An error recorded in a FieldReader ends in nullptr, while a wrong
// cell count or an unknown name goes into `cellProblems` and leaves a usable record. Those lesser
// messages are reported at the very end, so a rejected file shows its fatal error without them.
std::shared_ptr<LevelData> parseLevelData(World& world, const std::string& file, const Json& data,
                                          std::vector<std::string>* problems) {
  FieldReader r(file, data);
  auto out = std::make_shared<LevelData>();
  LevelData& d = *out;
  d.armyToEdit = readInt32(r, "armyToEdit", 0, INT32_MAX, 0);
  d.customImages = r.boolean("customImages", false);
  if (const Json* images = r.child("customEnemyImages", Json::value_t::array, false))
    for (const Json& v : *images)
      if (v.is_string()) d.customEnemyImages.push_back(v.get<std::string>());
  d.spawnDelay = static_cast<float>(r.numberIn("spawnDelay", 0, kLongestSpawnDelay));
  d.grid = r.boolean("grid");
  d.buttonHighlight = readColor(r, "buttonHighlight");
  d.tileColor = readColor(r, "tileColor");
  d.invalidPosition = readColor(r, "invalidPosition");
  d.removeColor = readColor(r, "removeColor");
  d.eraseButtonColor = readColor(r, "eraseButtonColor");
  d.selectedPanelColor = readColor(r, "selectedPanelColor");
  d.borderColor = readColor(r, "borderColor");
  d.demoCharacterAlpha = static_cast<float>(r.numberIn("demoCharacterAlpha", 0, 1));
  d.buttonEffectTime = static_cast<float>(r.numberIn("buttonEffectTime", 0, 60));
  d.checkRange = static_cast<float>(r.numberIn("checkRange", 0.01, 100));
  if (r.ok() && !(d.checkRange > 0)) r.fail("checkRange", "must be greater than 0");
  d.rotationStep = readInt32(r, "rotationStep", 1, 360);
  d.placeRange = readInt32(r, "placeRange", 1, kWidestPlaceRange);
  d.gridSize = readInt32(r, "gridSize", 1, kMostGridCells);
  const std::string key = r.string("snappingKey");
  // The name is looked up only while no error is recorded, so that a missing or mistyped field is
  // not reported again as an unknown key.
  if (r.ok()) {
    if (auto k = keyFromName(key))
      d.snappingKey = *k;
    else
      r.fail("snappingKey", "unknown key \"" + key + "\"");
  }
  d.spreadUnits = r.boolean("spreadUnits");

  const Json* levels = r.child("levels", Json::value_t::array);
  // An empty list is a game without levels: every level scene goes on to the "End screen".
  std::vector<std::string> cellProblems;
  if (levels) {
    for (size_t l = 0; l < levels->size() && r.ok(); ++l) {
      const std::string at = "levels[" + std::to_string(l) + "]";
      FieldReader lr = r.nested(at, (*levels)[l]);
      EnemyArmyLevel level;
      level.gridSize = readInt32(lr, "gridSize", 0, kMostGridCells);
      level.playerCoins = readInt32(lr, "playerCoins", 1, kMostCoins);
      level.scene = lr.string("scene");
      const Json* units = lr.child("units", Json::value_t::array);
      if (!lr.ok()) {
        report(problems, lr.error().text());
        return nullptr;
      }
      // A gridSize of 0 gives 0 cells, a level without enemies; the largest, 32, gives 1024.
      const size_t cells =
          static_cast<size_t>(level.gridSize) * static_cast<size_t>(level.gridSize);
      if (units->size() != cells)
        cellProblems.push_back(file + ": field '" + at + ".units': holds " +
                               std::to_string(units->size()) + " entries, gridSize " +
                               std::to_string(level.gridSize) + " needs " + std::to_string(cells) +
                               (units->size() < cells ? "; the missing cells stay empty"
                                                      : "; the extra entries are ignored"));
      // Sized up front with default handles, which mean empty cells, so `units` holds exactly G x
      // G entries however long the list in the file is.
      level.units.resize(cells);
      for (size_t i = 0; i < cells && i < units->size(); ++i) {
        const Json& u = (*units)[i];
        if (u.is_null() || (u.is_string() && u.get<std::string>().empty())) continue;
        const std::string cell = at + ".units[" + std::to_string(i) + "]";
        if (!u.is_string()) {
          cellProblems.push_back(file + ": field '" + cell +
                                 "': expected a template name or null, found " + shortJson(u));
          continue;
        }
        const std::string name = u.get<std::string>();
        GameObject* t = world.findTemplate(name);
        // A name that matches nothing costs just its own cell, but a template of the wrong kind
        // rejects the whole file below.
        if (!t) {
          cellProblems.push_back(file + ": field '" + cell + "': no unit template named \"" + name +
                                 "\"" + unitChoices(world) + "; the cell stays empty");
        } else if (t->tag() != kEnemyUnitTag || !t->getComponent<Unit>()) {
          // A player's troop, a ragdoll, an arrow or an effect would fight for no side.
          lr.fail("units[" + std::to_string(i) + "]",
                  "\"" + name + "\" is not an enemy unit template (tagged \"" +
                      std::string(kEnemyUnitTag) + "\" with a unit)");
          report(problems, lr.error().text());
          return nullptr;
        } else {
          // With gridSize 3, entry 5 is row 1, column 2.
          level.units[i] = t->handle();
        }
      }
      d.levels.push_back(std::move(level));
    }
  }
  if (!r.ok()) {
    report(problems, r.error().text());
    return nullptr;
  }
  for (const std::string& p : cellProblems) report(problems, p);
  return out;
}

std::shared_ptr<LevelData> loadLevelData(World& world) {
  LevelDataCache& cache = world.serviceOrCreate<LevelDataCache>();
  if (cache.loaded) return cache.data;
  // Set before the attempt, so a failed load counts as done and later calls return null without
  // trying or logging again.
  cache.loaded = true;
  const Assets* assets = world.service<Assets>();
  if (!assets) {
    engineLog().error(std::string(kLevelDataName) + ": no assets to load it from");
    return nullptr;
  }
  auto asset = assets->load(kLevelDataName);
  if (!asset) return nullptr;  // the loader has logged the failure
  cache.data = parseLevelData(world, asset->file, asset->data);
  return cache.data;
}

bool levelDataLoaded(World& world) {
  const auto* cache = world.service<LevelDataCache>();
  return cache && cache->loaded;
}

void forgetLevelData(World& world) {
  if (auto* cache = world.service<LevelDataCache>()) *cache = LevelDataCache{};
}

// Passing null installs the missing state: loadLevelData then returns null and does not touch the
// assets.
void useLevelData(World& world, std::shared_ptr<LevelData> data) {
  LevelDataCache& cache = world.serviceOrCreate<LevelDataCache>();
  cache.data = std::move(data);
  cache.loaded = true;
}

}  // namespace bs
