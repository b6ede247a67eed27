#pragma once
// Armies as placements files: a JSON list of {"troop", "x", "z", "rotation", "side"} objects,
// read by `sim --placements` and saved and loaded by the sandbox.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_setup.h"

namespace bs {

/// The side's word in placements files: "player" or "enemy".
std::string_view armySideName(ArmySide side);

/// Reads placements from JSON loaded from `file`; `side` is optional and the player's when
/// absent. nullopt with one line naming the file and field in `error` when malformed.
std::optional<std::vector<ArmyPlacement>> readArmy(const std::string& file,
                                                   const nlohmann::json& data, std::string* error);
/// Reads a placements file from disk.
std::optional<std::vector<ArmyPlacement>> loadArmy(const std::string& file, std::string* error);
/// `placements` in the placements file format: a JSON list, its entries joined by `between`.
/// The side is written for enemy units only, so that a player's army reads as before.
std::string armyJson(const std::vector<ArmyPlacement>& placements,
                     const std::string& between = ",\n ");

}  // namespace bs
