// The sandbox's script commands (its armies to and from files) and its part of `print state`.
#include <nlohmann/json.hpp>

#include "app/script_runner.h"
#include "battle/sandbox.h"
#include "platform/core/world.h"

namespace bs {

void registerSandboxCommands(ScriptRunner& runner) {
  GameSession& session = runner.session();
  runner.addCommand(
      "sandbox", [&session](const auto& a, const std::string&) -> std::optional<std::string> {
        // Looked up at each call, since the controller belongs to a scene: a pointer kept from
        // registration would not follow a scene change.
        SandboxController* box = session.world().findObjectOfType<SandboxController>();
        if (!box) return "no sandbox in this scene";
        if (a.size() != 2) return "usage: sandbox save|load|save-level FILE";
        std::string error;
        if (a[0] == "save")
          error = box->saveArmy(a[1]);
        else if (a[0] == "load")
          error = box->loadArmy(a[1]);
        else if (a[0] == "save-level")
          error = box->saveEnemyLevel(a[1]);
        else
          return "usage: sandbox save|load|save-level FILE";
        // The controller's operations report failure as text and success as an empty string, which
        // becomes nullopt, a command's sign of success.
        if (!error.empty()) return error;
        return std::nullopt;
      });
  runner.addStateField([&session](Json& s) {
    World& world = session.world();
    const SandboxController* box = world.findObjectOfType<SandboxController>();
    if (!box) return;
    // Indexed by the value of `phase`, so the names must keep the enum's order and a new phase
    // needs its name here; without one the read would run past the array.
    const char* phases[] = {"setup", "battle", "over"};
    s["battlefield"] = box->battlefield();
    s["phase"] = phases[static_cast<int>(box->phase)];
    s["side"] = armySideName(box->side);
    s["selected"] = box->selected;
    s["player"] = box->count(ArmySide::Player);
    s["enemy"] = box->count(ArmySide::Enemy);
    s["knights"] = world.countWithTag("Knight");
    s["enemies"] = world.countWithTag("Enemy");
    // With no unit followed the field is still written, as an empty text.
    const GameObject* followed = box->following.get();
    s["following"] = followed ? box->describeUnit(*followed) : "";
  });
}

}  // namespace bs
