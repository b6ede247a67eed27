#pragma once
// The troop catalogue's tuning as data (assets/troops.json): what each troop costs, how it
// fights and how it looks. Unit templates of both sides are built from it.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "units/unit_factory.h"

namespace bs {

class Assets;
class World;
struct Troop;

/// Body shapes: each has its own proportions and ragdoll template.
enum class BodyShape { Small, Medium, Large, Giant };

/// One troop type as the data file gives it; its UnitTuning goes to the unit as it is.
struct TroopSpec : UnitTuning {
  std::string name;
  bool ranged = false;
  int cost = 0;
  std::string image;
  BodyShape body = BodyShape::Medium;
  Vec4 color{1};
  std::string weapon;
  /// Ranged troops: the flying arrow's template.
  std::string arrow;
  /// Effect template left where its blows (a ranged troop's arrows) land; empty for none.
  std::string hitEffect;
  /// Effect template left where it falls; empty for none.
  std::string fallEffect;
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

/// The arrow templates that ranged troops may name.
bool isArrowTemplateName(std::string_view name);
/// The effect templates that troops may name for their hits and falls.
bool isEffectTemplateName(std::string_view name);

/// Parses and checks the troop data; nullopt (the first problem logged and appended to
/// `problems`) when a field is missing, has the wrong type or lies out of range, a name is
/// used twice, an arrow or effect template does not exist or fewer troops than levels offer are
/// given.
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
/// The catalogue for a level scene: one Troop per spec, its player-side template resolved (the
/// enemy side's with `enemySide`).
std::vector<Troop> troopCatalogue(World& world, bool enemySide = false);

}  // namespace bs
