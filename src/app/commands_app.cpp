// Script commands about the app's life on the device.
//
//   app lose-context   drops the GL context and makes a new one, as a phone may while the app
//                      is in the background: every GPU resource is rebuilt for the next frame
//                      (needs the window; headless runs fail with an error)
#include "app/script_runner.h"

namespace bs {

void registerAppCommands(ScriptRunner& runner) {
  runner.addCommand("app", [&runner](const auto& args, const auto&) -> std::optional<std::string> {
    if (args.size() != 1) return "app needs one event: lose-context";
    if (args[0] == "lose-context") {
      const auto& lose = runner.session().loseContext();
      if (!lose) return "app lose-context needs the window: this run is headless (drop --headless)";
      return lose();
    }
    return "app knows lose-context, not " + args[0];
  });
}

}  // namespace bs
