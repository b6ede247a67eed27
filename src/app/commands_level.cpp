// The level scene's part of `print state`: the battle controller's coins, placements, sides and
// set-up modes, present while a level scene runs.
#include <nlohmann/json.hpp>

#include "app/script_runner.h"
#include "battle/character_placement.h"
#include "platform/ui/graphic.h"

namespace bs {

void registerLevelCommands(ScriptRunner& runner) {
  GameSession& session = runner.session();
  runner.addStateField([&session](Json& s) {
    World& world = session.world();
    CharacterPlacement* cp = world.findObjectOfType<CharacterPlacement>();
    if (!cp || !cp->isSetUp()) return;
    s["level"] = cp->levelIndex();
    s["coins"] = cp->coins;
    s["placed"] = cp->placedUnits.size();
    s["knights"] = world.countWithTag("Knight");
    s["enemies"] = world.countWithTag("Enemy");
    s["battleStarted"] = cp->battleStarted;
    const Image* bar = cp->battleIndicator.get();
    s["balance"] = bar ? bar->fillAmount() : 0.0f;
    s["erasing"] = cp->erasing;
    s["rotation"] = cp->rotation;
    s["selected"] = cp->selected;
  });
}

}  // namespace bs
