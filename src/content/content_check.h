#pragma once
// Checks the game's content against what the level scenes rely on.
#include <string>
#include <vector>

namespace bs {

class World;

/// Every problem of the shipped content, each naming the file, level and field: the level
/// data's lengths and templates, the catalogue's size against the largest offered count, the
/// troop templates and the level scenes. Each problem is also logged.
std::vector<std::string> validateContent(World& world);

}  // namespace bs
