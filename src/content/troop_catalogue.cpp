/*
 * Turns the troop data file into checked TroopSpec records, keeps them as a service of the world,
 * and makes from them the troop lists that a player or an enemy side deploys. Data passes from
 * loadTroopSpecs to parseTroopSpecs, and the caller hands the result to setTroopSpecs.
 * troopCatalogue then reads the stored specs and looks up the unit templates by name, so specs and
 * templates must be in place before it is called.
 */
#include "content/troop_catalogue.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "battle/level_data.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

namespace {

/// The specs the world's unit templates were built from.
struct TroopSpecsService {
  std::vector<TroopSpec> specs;
};

// The parser compares a body name with these shapes only, so a new BodyShape can't be used in the
// data until it is added here.
constexpr BodyShape kShapes[] = {BodyShape::Small, BodyShape::Medium, BodyShape::Large,
                                 BodyShape::Giant};

// The tuning fields, each greater than 0 and below a bound past any sensible troop.
struct TuningField {
  const char* name;
  float UnitTuning::*member;
  double most;
};
// Each row ties a field name in the data to the member it fills and its upper bound, so a new
// tuning value needs only a new row.
constexpr TuningField kTuningFields[] = {
    {"lives", &UnitTuning::lives, 1e6},  {"damage", &UnitTuning::damage, 1e6},
    {"speed", &UnitTuning::speed, 100},  {"stoppingDistance", &UnitTuning::stoppingDistance, 100},
    {"radius", &UnitTuning::radius, 10}, {"attackCycle", &UnitTuning::attackCycle, 60},
};

}  // namespace

// These names serve twice: as the words accepted for "body" in the troop data and as the ending of
// the ragdoll template names. Changing one affects both.
std::string_view bodyShapeName(BodyShape shape) {
  switch (shape) {
    case BodyShape::Small:
      return "small";
    case BodyShape::Medium:
      return "medium";
    case BodyShape::Large:
      return "large";
    case BodyShape::Giant:
      return "giant";
  }
  return "medium";
}

float bodyHeight(BodyShape shape) {
  switch (shape) {
    case BodyShape::Small:
      return 1.4f;
    case BodyShape::Medium:
      return 1.8f;
    case BodyShape::Large:
      return 2.1f;
    case BodyShape::Giant:
      return 3.0f;
  }
  // Reached only by a value outside the enumerators, which is treated as medium, as in
  // bodyShapeName.
  return 1.8f;
}

// BodyShape::Giant gives "Ragdoll giant".
std::string ragdollTemplateName(BodyShape shape) {
  return "Ragdoll " + std::string(bodyShapeName(shape));
}

// The player's template has the troop's bare name, so this prefix keeps the two sides' templates
// apart.
std::string enemyTemplateName(const TroopSpec& troop) { return "Enemy " + troop.name; }

// Reads the whole list or nothing: the first bad field ends the parse with nullopt, and troops
// already read are dropped. The error is logged and, when `problems` isn't null, added to it.
std::optional<std::vector<TroopSpec>> parseTroopSpecs(const std::string& file, const Json& data,
                                                      std::vector<std::string>* problems) {
  const auto fail = [problems](const AssetError& e) -> std::optional<std::vector<TroopSpec>> {
    engineLog().error(e.text());
    if (problems) problems->push_back(e.text());
    return std::nullopt;
  };
  FieldReader r(file, data);
  const Json* list = r.child("troops", Json::value_t::array);
  std::vector<TroopSpec> out;
  if (list && list->size() < static_cast<size_t>(kMostOfferedTroops))
    r.fail("troops", "holds " + std::to_string(list->size()) + " troops, levels offer up to " +
                         std::to_string(kMostOfferedTroops));
  // The loop is skipped when the list is missing or too short, and the check of r after it then
  // reports the error.
  for (size_t i = 0; list && r.ok() && i < list->size(); ++i) {
    // Each troop has its own reader, labelled for example "troops[2]", so an error names the entry
    // it came from.
    FieldReader t = r.nested("troops[" + std::to_string(i) + "]", (*list)[i]);
    TroopSpec s;
    s.name = t.string("name");
    // The checks test t.ok() first, so a field that could not be read isn't judged by its leftover
    // value and the first error stands.
    if (t.ok() && s.name.empty()) t.fail("name", "must not be empty");
    for (const TroopSpec& earlier : out)
      if (t.ok() && earlier.name == s.name) t.fail("name", "\"" + s.name + "\" is used twice");
    const std::string role = t.string("role");
    if (t.ok() && role != "melee" && role != "ranged")
      t.fail("role", "expected \"melee\" or \"ranged\", found \"" + role + "\"");
    s.ranged = role == "ranged";
    s.cost = static_cast<int>(t.integerIn("cost", 1, 1000000));
    s.image = t.string("image");
    for (const TuningField& f : kTuningFields) {
      // Checked as the float the game uses: 1e-300 is greater than 0 only as a double.
      const auto v = static_cast<float>(t.numberIn(f.name, 0, f.most));
      // The form !(v > 0) also rejects a NaN, which v <= 0 would let through.
      if (t.ok() && !(v > 0)) t.fail(f.name, "must be greater than 0");
      s.*f.member = v;
    }
    const std::string body = t.string("body");
    bool known = false;
    for (BodyShape shape : kShapes) {
      // The match is exact, so "Small" is refused where "small" is accepted.
      if (body != bodyShapeName(shape)) continue;
      s.body = shape;
      known = true;
    }
    if (t.ok() && !known) t.fail("body", "unknown body shape \"" + body + "\"");
    s.color = readColor(t, "color");
    s.weapon = t.string("weapon", "");
    s.arrow = t.string("arrow", "");
    // Arrow and role must agree: a ranged troop needs an arrow whose template exists, and a melee
    // troop must leave it empty.
    if (t.ok() && s.ranged && s.arrow.empty()) t.fail("arrow", "a ranged troop needs an arrow");
    if (t.ok() && !s.ranged && !s.arrow.empty()) t.fail("arrow", "only ranged troops shoot");
    if (t.ok() && s.ranged && !isArrowTemplateName(s.arrow))
      t.fail("arrow", "no arrow template named \"" + s.arrow + "\"");
    // Both effects are optional. An empty name means none, and any other name must be that of an
    // effect template.
    for (auto [field, member] : {std::pair{"hitEffect", &TroopSpec::hitEffect},
                                 std::pair{"fallEffect", &TroopSpec::fallEffect}}) {
      s.*member = t.string(field, "");
      if (t.ok() && !(s.*member).empty() && !isEffectTemplateName(s.*member))
        t.fail(field, "no effect template named \"" + s.*member + "\"");
    }
    // Must come before the push, so that a half-read troop never gets into the result.
    if (!t.ok()) return fail(t.error());
    out.push_back(std::move(s));
  }
  if (!r.ok()) return fail(r.error());
  return out;
}

// A failed load is reported through `problems` only, while errors in the content are handled by
// parseTroopSpecs.
std::optional<std::vector<TroopSpec>> loadTroopSpecs(const Assets& assets,
                                                     std::vector<std::string>* problems) {
  AssetError error;
  auto asset = assets.load(kTroopsAsset, &error);
  if (!asset) {
    if (problems) problems->push_back(error.text());
    return std::nullopt;
  }
  return parseTroopSpecs(asset->file, asset->data, problems);
}

// Before setTroopSpecs has been called this gives a shared empty list. Otherwise the reference
// points into the service, so don't hold it across a call to setTroopSpecs.
const std::vector<TroopSpec>& troopSpecs(World& world) {
  if (auto* s = world.service<TroopSpecsService>()) return s->specs;
  static const std::vector<TroopSpec> none;
  return none;
}

void setTroopSpecs(World& world, std::vector<TroopSpec> specs) {
  auto service = std::make_shared<TroopSpecsService>();
  service->specs = std::move(specs);
  world.provide(service);
}

// Makes one Troop per spec in the specs' order. A troop whose template isn't found stays in the
// list without its template handle set, so the indices still match the specs and the other side's
// list.
std::vector<Troop> troopCatalogue(World& world, bool enemySide) {
  std::vector<Troop> out;
  for (const TroopSpec& s : troopSpecs(world)) {
    Troop t;
    if (GameObject* tpl = world.findTemplate(enemySide ? enemyTemplateName(s) : s.name))
      t.deployableTroops = tpl->handle();
    t.troopCosts = s.cost;
    t.buttonImage = s.image;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace bs
