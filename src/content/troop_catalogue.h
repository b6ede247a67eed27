#pragma once
// The troop catalogue's tuning as data (assets/troops.json): what each troop costs, how it
// fights and how it looks. Unit templates of both sides are built from it.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace bs {

class Assets;
class World;
struct Troop;

/// Body shapes: each has its own proportions and ragdoll template.
enum class BodyShape { Small, Medium, Large, Giant };

/// One troop type as the data file gives it.
struct TroopSpec {
  std::string name;
  bool ranged = false;
  int cost = 0;
  std::string image;
  float lives = 0;
  float damage = 0;
  float speed = 0;
  float stoppingDistance = 0;
  float radius = 0.4f;
  BodyShape body = BodyShape::Medium;
  float attackCycle = 1;
  Vec4 color{1};
  std::string weapon;
  /// Ranged troops: the flying arrow's template.
  std::string arrow;
};

/// Name of the troop data asset.
inline constexpr std::string_view kTroopsAsset = "troops";

/// The body shape's name in the data ("small", "medium", "large", "giant").
std::string_view bodyShapeName(BodyShape shape);
/// Height in world units of a body shape at scale 1.
float bodyHeight(BodyShape shape);
/// The ragdoll template of a body shape.
std::string ragdollTemplateName(BodyShape shape);
/// The enemy side's template of a troop.
std::string enemyTemplateName(const TroopSpec& troop);

/// Parses and checks the troop data; nullopt (the first problem logged and appended to
/// `problems`) when a field is missing, has the wrong type or lies out of range.
std::optional<std::vector<TroopSpec>> parseTroopSpecs(const std::string& file,
                                                      const nlohmann::json& data,
                                                      std::vector<std::string>* problems = nullptr);
/// Loads assets/troops.json through `assets`.
std::optional<std::vector<TroopSpec>> loadTroopSpecs(const Assets& assets,
                                                     std::vector<std::string>* problems = nullptr);
/// Records the specs the world's unit templates are built from.
void setTroopSpecs(World& world, std::vector<TroopSpec> specs);
/// The troop specs the world's templates were built from (empty before registerUnitTemplates).
const std::vector<TroopSpec>& troopSpecs(World& world);
/// The catalogue for a level scene: one Troop per spec, its player-side template resolved.
std::vector<Troop> troopCatalogue(World& world);

}  // namespace bs
