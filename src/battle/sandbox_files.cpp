// The sandbox's files and codes: armies saved and loaded, the enemy side as a level entry, and
// battle codes through the clipboard.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "battle/battle_code.h"
#include "battle/sandbox.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/clipboard.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"

namespace bs {

// The folder comes from the preferences path. If that path has no folder part, parent_path() is
// empty and the result is a bare file name, relative to the working directory.
std::string sandboxArmyFile() {
  return (std::filesystem::path(Prefs::defaultPath()).parent_path() / "sandbox-army.json").string();
}

std::string sandboxLevelFile() {
  return (std::filesystem::path(Prefs::defaultPath()).parent_path() / "sandbox-level.json")
      .string();
}

namespace {

// Returns an empty string on success and otherwise the message to show, the same convention as the
// load, save and code methods below.
std::string writeFile(const std::string& file, const std::string& text) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // A folder that cannot be made is not reported here: opening the file inside it then fails, and
  // the stream test below turns that into the message.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test because text may still sit in the stream's buffer, and a full disk can
  // show up only when that is flushed. A failed open is caught by the same test, since the fail
  // state stays set.
  out.close();
  if (!out) return "cannot write " + file;
  return {};
}

}  // namespace

std::string SandboxController::saveArmy(const std::string& file) const {
  return writeFile(file, armyJson(army()) + "\n");
}

// Replaces both sides, not just the one being edited. An empty result means success; a refusal
// from the checks leaves the field as it was, while a message from placeArmy comes after both
// sides were cleared.
std::string SandboxController::loadArmy(const std::string& file) {
  if (phase != Phase::SetUp) return "armies are loaded during the set-up";
  std::string error;
  const auto placements = bs::loadArmy(file, &error);
  if (!placements) return error;
  // Checked before anything is erased, so that a bad file loses nothing.
  for (size_t i = 0; i < placements->size(); ++i) {
    const ArmyPlacement& p = (*placements)[i];
    // The cast also covers a negative index: -1 becomes a huge size_t and fails the same
    // comparison, so it never reaches the catalogue as an index.
    if (static_cast<size_t>(p.troop) >= catalogue(p.side).size())
      return file + ": field '[" + std::to_string(i) + "].troop': no troop " +
             std::to_string(p.troop) + " (" + std::to_string(catalogue(p.side).size()) + " troops)";
  }
  // The limit applies to the file's whole list, player and enemy units together.
  if (placements->size() > kMostUnits)
    return file + ": " + std::to_string(placements->size()) + " units, at most " +
           std::to_string(kMostUnits);
  clearSide(ArmySide::Player);
  clearSide(ArmySide::Enemy);
  return placeArmy(*placements);
}

// Works in two passes: collect position and troop name of the living enemy units, then try grids
// from 1 x 1 upwards and write the first one that fits. The units themselves are not moved, so the
// file holds positions rounded to cells.
std::string SandboxController::saveEnemyLevel(const std::string& file) const {
  std::vector<std::pair<Vec3, std::string>> enemies;
  for (const SandboxUnit& u : units) {
    const GameObject* o = u.unit.get();
    if (!o || u.side != ArmySide::Enemy) continue;
    const GameObject* t = enemyTroops[static_cast<size_t>(u.troop)].deployableTroops.get();
    enemies.emplace_back(o->transform().position(), t ? t->name() : std::string());
  }
  if (enemies.empty()) return "the enemy side has no units";
  // Enemy cell (x, z) of a G x G grid stands at (P.x + G - 2x, P.z + G - 2z): each unit goes to
  // its nearest cell, on the smallest grid that holds every unit on a cell of its own.
  const Vec3 p = enemyAnchor;
  constexpr int kLargestGrid = 64;
  for (int g = 1; g <= kLargestGrid; ++g) {
    std::vector<std::string> cells(static_cast<size_t>(g * g));
    bool fits = true;
    for (const auto& [at, name] : enemies) {
      // Inverts the cell formula above. With P.x = 0 and g = 4 the cells stand at 4, 2, 0 and -2;
      // a unit at 1.2 gives 1.4, so cell 1 at 2, while one at 5.2 gives -0.6, rounds to -1 and
      // rejects this grid.
      const long x = std::lround((p.x + static_cast<float>(g) - at.x) / 2);
      const long z = std::lround((p.z + static_cast<float>(g) - at.z) / 2);
      if (x < 0 || z < 0 || x >= g || z >= g) {
        fits = false;
        break;
      }
      // Column by column, x first: on a grid of 4, cell (1, 2) is entry 6. The range test above
      // must come first, as it keeps this index inside the g * g entries.
      std::string& cell = cells[static_cast<size_t>(x * g + z)];
      if (!cell.empty()) {
        fits = false;
        break;
      }
      cell = name;
    }
    if (!fits) continue;
    nlohmann::json level;
    level["gridSize"] = g;
    // Without a budget for the player's side, the level grants the coins that side has spent.
    const auto& playerBudget = budget[0];
    level["playerCoins"] = playerBudget ? *playerBudget : spent[0];
    level["scene"] = battlefield_;
    level["units"] = nlohmann::json::array();
    // An entry's place in the list is its cell, so empty cells are written as null instead of
    // being left out.
    for (const std::string& c : cells)
      level["units"].push_back(c.empty() ? nlohmann::json() : nlohmann::json(c));
    return writeFile(file, level.dump(2) + "\n");
  }
  return "the enemy side does not fit a level's enemy grid (at most " +
         std::to_string(kLargestGrid) + " x " + std::to_string(kLargestGrid) +
         " cells 2 apart around " + std::to_string(static_cast<int>(p.x)) + ", " +
         std::to_string(static_cast<int>(p.z)) + ", one unit a cell): spread it out or move it";
}

void SandboxController::copyCode() {
  Clipboard::of(world()).setText(battleCode(setup()));
  say("sandbox.codeCopied");
}

// The refusals come before the first change, so a rejected text leaves the current sandbox as it
// stands. Campaign codes are turned away before setupProblem looks at the armies.
std::string SandboxController::useCode(const std::string& text) {
  if (phase != Phase::SetUp) return "a code is pasted during the set-up";
  std::string error;
  const auto code = readBattleCode(text, &error);
  if (!code) return error;
  if (code->campaign())
    return "the code is of campaign level " + std::to_string(code->level) +
           ", not of a battlefield (battlesim sim --code plays it)";
  if (std::string problem = setupProblem(world(), *code); !problem.empty()) return problem;
  // Another battlefield is another scene: it is built and the code's armies set down on it.
  openInSandbox(world(), *code);
  world().loadScene(kSandboxScene);
  return {};
}

void SandboxController::pasteCode() {
  const std::string error = useCode(Clipboard::of(world()).text());
  if (!error.empty()) {
    say(error);
    engineLog().error("paste code: " + error);
  }
}

void SandboxController::saveButton() {
  const std::string file = sandboxArmyFile();
  const std::string error = saveArmy(file);
  if (error.empty())
    say("sandbox.saved", {{"file", file}});
  else
    say(error);
}

void SandboxController::loadButton() {
  const std::string file = sandboxArmyFile();
  const std::string error = loadArmy(file);
  if (error.empty())
    say("sandbox.loaded", {{"file", file}});
  else
    say(error);
  if (!error.empty()) engineLog().error(error);
}

void SandboxController::saveLevelButton() {
  const std::string file = sandboxLevelFile();
  const std::string error = saveEnemyLevel(file);
  if (error.empty())
    say("sandbox.levelSaved", {{"file", file}});
  else
    say(error);
}

void SandboxController::describe(nlohmann::json& out) const {
  // Indexed by the phase's number: the names must stay in the order of the Phase enumerators, and
  // a new phase needs its name here.
  const char* phases[] = {"setup", "battle", "over"};
  out["SandboxController"] = {{"battlefield", battlefield_},
                              {"phase", phases[static_cast<int>(phase)]},
                              {"side", armySideName(side)},
                              {"selected", selected},
                              {"tool", tool == Tool::Brush ? "brush" : "eraser"},
                              {"spacing", spacing},
                              {"rotation", {rotation[0], rotation[1]}},
                              {"player", count(ArmySide::Player)},
                              {"enemy", count(ArmySide::Enemy)},
                              {"following", following.get() ? following.get()->name() : ""},
                              {"seed", seed_}};
}

}  // namespace bs
