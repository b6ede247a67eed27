#pragma once
// A battle's set-up: where it is fought, both armies to the bit, the seed and the game data it
// was made with. Replays and battle codes carry it; the sandbox starts and resets through it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class Assets;
class CharacterPlacement;
class World;

/// The two sides of a battle: the player's ("Knight", blue) and the enemy's ("Enemy", red).
enum class ArmySide : uint8_t { Player, Enemy };

/// One unit set down: troop index (into the troop catalogue; the enemy side fields the troop's
/// enemy template), ground position and turn about the vertical in degrees, side.
struct ArmyPlacement {
  int troop = 0;
  float x = 0;
  float z = 0;
  float rotation = -90;
  ArmySide side = ArmySide::Player;
  bool operator==(const ArmyPlacement&) const = default;
};

/// Everything a battle's outcome depends on before its first frame.
struct BattleSetup {
  /// A campaign level's index, or kNoLevel for a battlefield.
  static constexpr int32_t kNoLevel = -1;
  int32_t level = kNoLevel;
  /// The battlefield scene (a sandbox battle); empty for a campaign level.
  std::string battlefield;
  /// Both armies, each side's units in placing order. A level's enemies are its own army.
  std::vector<ArmyPlacement> units;
  /// The world's random seed at the release.
  uint64_t seed = 1;
  /// gameDataHash() of the data the battle was set up with.
  uint32_t dataHash = 0;

  bool campaign() const { return level >= 0; }
  /// The units of one side, in placing order.
  std::vector<ArmyPlacement> side(ArmySide side) const;
  bool operator==(const BattleSetup&) const = default;
};

/// The most units a set-up holds.
inline constexpr size_t kMostSetupUnits = 4000;

/// The tag a side's units carry ("Knight", "Enemy").
const char* armySideTag(ArmySide side);

/// A short hash of the data a battle depends on: the troop catalogue and the level data (as
/// parsed, so that a file's layout does not count). 0 when either cannot be read.
uint32_t gameDataHash(const Assets& assets);
/// The same for the world's assets.
uint32_t gameDataHash(World& world);

/// A battlefield scene's army controller (the sandbox): sets units of either side down, tells
/// what stands and starts the battle (also on the message "startBattle", which a replay sends
/// where a click would start it). Its startBattle calls releasingArmies() before the first unit
/// moves.
class BattlefieldArmies : public Behaviour {
 public:
  BattlefieldArmies() = default;
  BattlefieldArmies(const BattlefieldArmies&) = default;
  /// The scene's battlefield name, as a set-up names it.
  virtual std::string battlefieldName() const = 0;
  /// Sets one unit down; returns why it was refused, empty when it stands.
  virtual std::string placeArmyUnit(const ArmyPlacement& unit) = 0;
  /// Removes every placed unit of both sides.
  virtual void clearArmies() = 0;
  /// Every placed unit of both sides, each side in placing order.
  virtual std::vector<ArmyPlacement> placedArmies() const = 0;
  /// Releases both armies.
  virtual void startBattle() = 0;
};

/// A world service: told when a battle scene releases its armies, before the first unit moves
/// (a replay takes the set-up then).
struct BattleReleaseWatch {
  std::function<void()> released;
};

/// Tells the world's BattleReleaseWatch, if any, that the battle scene releases its armies;
/// the world's random numbers start over from its seed first, so that a battle does not depend
/// on what drew from them before.
void releasingArmies(World& world);

/// The set-up of the battle scene running in `world` as it stands (a level scene: its level,
/// the player's placed units, the enemy army spawned so far; a battlefield: its armies), with
/// the world's seed and the data hash. nullopt outside a battle scene.
std::optional<BattleSetup> captureSetup(World& world);

/// What is wrong with a set-up for the world's data, before anything is placed: a level or
/// troop out of range, a number that is not finite, too many units, another game data hash.
/// Empty when it can be placed.
std::string setupProblem(World& world, const BattleSetup& setup);

/// Places a set-up's armies in the battle scene running in `world` (a level scene once its
/// enemy army stands ready: the player's units through the controller's own operations, the
/// enemies checked against the level's army). Returns why it cannot, empty when every unit
/// stands; on a refusal the units placed so far are taken away again.
std::string placeSetup(World& world, const BattleSetup& setup);

/// Places one player's unit on a level through the controller's own operations (a click on
/// the grid cell in grid mode, placeUnit at the ground point otherwise); returns why it was
/// refused, empty when the unit stands.
std::string placeLevelUnit(World& world, CharacterPlacement& controller, const ArmyPlacement& p);

}  // namespace bs
