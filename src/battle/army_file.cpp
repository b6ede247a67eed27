/*
 * Converts army placements between memory and JSON text. Loading goes from disk through the asset
 * loader into the reader, which checks the list entry by entry and gives up at the first bad one,
 * so a caller gets a whole army or none. Writing builds the text by hand, leaving out the side for
 * player units, which the reader fills in again.
 */
#include "battle/army_file.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/assets/assets.h"

namespace bs {

namespace {

// The shortest text that reads back as the same float.
std::string number(float v) {
  // The shortest form of a float takes well under 32 characters, so the conversion cannot run out
  // of room.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string_view armySideName(ArmySide side) {
  return side == ArmySide::Enemy ? "enemy" : "player";
}

std::optional<std::vector<ArmyPlacement>> readArmy(const std::string& file,
                                                   const nlohmann::json& data, std::string* error) {
  if (!data.is_array()) {
    if (error) *error = file + ": expected a list of placements";
    return std::nullopt;
  }
  std::vector<ArmyPlacement> out;
  for (size_t i = 0; i < data.size(); ++i) {
    // Appended rather than "[" + ...: GCC 12 at -O3 reports a false -Wrestrict there (GCC bug
    // 105329).
    std::string where = "[";
    where += std::to_string(i);
    where += ']';
    // The index goes into the reader so that an error can point at the entry, such as [3] for the
    // fourth.
    FieldReader r(file, data[i], where);
    ArmyPlacement p;
    // Indices past the catalogue and points off the field are refused by the placement rules.
    p.troop = static_cast<int>(r.integerIn("troop", 0, 1000));
    p.x = static_cast<float>(r.numberIn("x", -1e4, 1e4));
    p.z = static_cast<float>(r.numberIn("z", -1e4, 1e4));
    p.rotation = static_cast<float>(r.numberIn("rotation", -3600, 3600, -90.0));
    const std::string side = r.string("side", std::string(armySideName(ArmySide::Player)));
    // The side is judged only while the fields before it have read well, so an earlier error is
    // the one reported.
    if (r.ok() && side == armySideName(ArmySide::Enemy))
      p.side = ArmySide::Enemy;
    else if (r.ok() && side != armySideName(ArmySide::Player))
      r.fail("side", "\"" + side + "\" is no side; valid: \"player\", \"enemy\"");
    if (!r.ok()) {
      if (error) *error = r.error().text();
      return std::nullopt;
    }
    out.push_back(p);
  }
  return out;
}

std::optional<std::vector<ArmyPlacement>> loadArmy(const std::string& file, std::string* error) {
  AssetError failure;
  auto asset = Assets::loadFile(file, &failure);
  if (!asset) {
    if (error) *error = failure.text();
    return std::nullopt;
  }
  return readArmy(file, asset->data, error);
}

std::string armyJson(const std::vector<ArmyPlacement>& placements, const std::string& between) {
  std::string out = "[";
  for (size_t i = 0; i < placements.size(); ++i) {
    const ArmyPlacement& p = placements[i];
    // The separator goes before every entry but the first, so an empty army gives "[]" and nothing
    // trails the last entry.
    out += (i ? between : std::string()) + "{\"troop\": " + std::to_string(p.troop) +
           ", \"x\": " + number(p.x) + ", \"z\": " + number(p.z) +
           ", \"rotation\": " + number(p.rotation);
    if (p.side == ArmySide::Enemy) out += ", \"side\": \"enemy\"";
    out += "}";
  }
  return out + "]";
}

}  // namespace bs
