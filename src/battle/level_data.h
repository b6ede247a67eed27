#pragma once
// The level records, the troop type and the stored progress that every level scene reads.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/input/input.h"

namespace bs {

class FieldReader;
class Prefs;
class World;

/// One level: its enemy army on a G x G grid, the player's budget and the scene that plays it.
struct EnemyArmyLevel {
  /// Cells per side of the enemy grid (G).
  int32_t gridSize = 0;
  /// G x G unit templates; entry x * G + z stands in enemy row x, column z; empty for none.
  std::vector<Handle> units;
  /// Coins the player starts the level with.
  int32_t playerCoins = 0;
  /// Name of the scene that plays the level; "Forest" also marks it forest-themed.
  std::string scene;
};

/// The "Level data" resource: the levels in play order and the set-up phase's tuning.
struct LevelData {
  std::vector<EnemyArmyLevel> levels;
  /// Authoring aids, not read by the game.
  int32_t armyToEdit = 0;
  std::vector<std::string> customEnemyImages;
  bool customImages = false;
  /// Game seconds the spawner waits after each enemy unit it places.
  float spawnDelay = 0;
  /// Grid mode: place on the grid only (forced on in mobile mode, in the loaded copy only).
  bool grid = true;
  Vec4 buttonHighlight{1};
  Vec4 tileColor{1};
  Vec4 invalidPosition{1};
  Vec4 removeColor{1};
  Vec4 eraseButtonColor{1};
  Vec4 selectedPanelColor{1};
  Vec4 borderColor{1};
  float demoCharacterAlpha = 1;
  float buttonEffectTime = 0;
  /// Clearance between placed units and the eraser's reach, world units.
  float checkRange = 1;
  int32_t rotationStep = 45;
  int32_t placeRange = 100;
  /// Half the number of cells per side of the player's grid.
  int32_t gridSize = 4;
  Key snappingKey = Key::LeftShift;
  /// Copied into every unit's `spread` flag when it is frozen.
  bool spreadUnits = false;
};

/// One troop type the player can buy.
struct Troop {
  /// The template copied into the scene when a unit of this troop is placed.
  Handle deployableTroops;
  /// Price in coins.
  int32_t troopCosts = 0;
  /// Sprite shown on the troop's button and on grid cells holding one of its units.
  std::string buttonImage;
  /// The troop's button in the troop panel, once the panel is built.
  Handle button;
};

/// A troop list's handle fields for copies and `print object`, as two lists: the templates
/// (`NAME.deployableTroops`) and the buttons (`NAME.button`).
inline void visitHandleField(HandleVisitor& v, std::string_view name, std::vector<Troop>& troops,
                             int) {
  const auto visit = [&](std::string_view field, Handle Troop::*member) {
    const std::string list = std::string(name) + "." + std::string(field);
    v.list(list, troops.size());
    for (size_t i = 0; i < troops.size(); ++i)
      v.field(list, troops[i].*member, static_cast<int>(i));
  };
  visit("deployableTroops", &Troop::deployableTroops);
  visit("button", &Troop::button);
}

/// Name of the level-data resource.
inline constexpr std::string_view kLevelDataName = "Level data";
/// Scene loaded when the stored level lies past the last level.
inline constexpr std::string_view kEndScreenScene = "End screen";
/// Stored setting holding the current level index.
inline constexpr std::string_view kLevelKey = "level";
/// Stored setting holding the player's sound volume (0..1, 0 when muted), written by the
/// settings menu.
inline constexpr std::string_view kVolumeKey = "volume";
/// The largest number of troops any level offers.
inline constexpr int kMostOfferedTroops = 13;

/// The stored key that marks level `levelIndex` as open: "level" then the decimal index.
std::string levelOpenKey(int levelIndex);
/// The stored "level" value as stored (0 when never written); see storedLevel(World&).
int32_t storedLevel(const Prefs& prefs);
/// A level opened from the command line instead of the chosen one (a world service): while
/// `active`, the level scenes play `index` and a win moves it on, without it becoming the stored
/// "level". The menu ends it: from there the campaign's stored level governs again.
struct OpenedLevel {
  int32_t index = 0;
  bool active = true;
};

/// The level the world plays: the opened level while there is one, else the stored "level" of
/// the world's settings (0 without a settings service), read as a level index from 0 to the
/// number of levels (the end of the game): a value outside reads as the nearer end, with one
/// log line a run.
int32_t storedLevel(World& world);
/// Records a victory on the stored level L (as storedLevel reads it): marks level L + 1 open
/// and stores L + 1 as "level". A win on the last level so reaches the end of the game, and no
/// stored value makes it go further. A win on an opened level moves the opened level on and
/// never lowers the stored "level".
void recordWin(World& world);
/// The level record index a stored value plays: negative values play level 0.
int32_t playedLevelIndex(int32_t stored);
/// Whether a stored level lies at or past the last level (the game is over).
bool pastLastLevel(const LevelData& data, int32_t stored);
/// Number of troops offered, looked up by the stored "level" value.
int offeredTroopCount(int32_t stored);
/// The catalogue size needed by the first `levelCount` levels.
int requiredCatalogueSize(size_t levelCount);
/// Whether level `levelIndex` plays in the forest (its scene is exactly "Forest").
bool forestTheme(const LevelData& data, int32_t levelIndex);
/// The Chinese title: "第 N 关 - " followed by "森林" for a "Forest" scene and "沙漠" otherwise.
std::string levelTitle(const LevelData& data, int32_t levelIndex);

/// Reads a colour field: a list of four numbers (red, green, blue, alpha), each from 0 to 1.
/// White after recording an error in `r`.
Vec4 readColor(FieldReader& r, std::string_view field);

/// The unit templates a level's cells are meant to name (the enemy troops), offered to a
/// designer who misspelt one; the content provides it where it registers those templates.
struct LevelUnitChoices {
  std::vector<std::string> names;
};

/// Reads the "Level data" resource: parsed, checked and its templates resolved in `world`.
/// Malformed data (not JSON, wrong types, missing fields) makes it count as missing: one error
/// line names the file and field and nullptr comes back. Wrong lengths and unknown templates
/// are each logged naming the level and field and then made safe: missing cells and unknown
/// templates are empty cells, extra entries are ignored.
std::shared_ptr<LevelData> parseLevelData(World& world, const std::string& file,
                                          const nlohmann::json& data,
                                          std::vector<std::string>* problems = nullptr);
/// The world's loaded level data (loaded from the world's assets on first use and shared by
/// every reader afterwards); nullptr when the resource is missing or malformed.
std::shared_ptr<LevelData> loadLevelData(World& world);
/// Whether the world's level data was loaded (or installed) already, missing or not.
bool levelDataLoaded(World& world);
/// Makes `data` the world's loaded level data (tools and tests that build levels in code).
void useLevelData(World& world, std::shared_ptr<LevelData> data);
/// Forgets the loaded level data: the next loadLevelData reads the resource again (a saved
/// file reloads while the game runs). Readers keep the record they hold.
void forgetLevelData(World& world);

}  // namespace bs
