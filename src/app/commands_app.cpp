// Script commands that send the app's lifecycle events, as a phone's system sends them.
//
//   app background     the app goes to the background: game time and sound stop (the time
//                      scale is not written) and the settings are made durable; real-time
//                      clocks (ad cool-downs) keep running
//   app foreground     the app comes back and goes on where it was
//   app lowmemory      the platform is short of memory: rebuildable caches are dropped
//   app lose-context   drops the GL context and makes a new one, as a phone may while the app
//                      is in the background: every GPU resource is rebuilt for the next frame
//                      (needs the window; headless runs fail with an error)
#include "app/script_runner.h"

namespace bs {

void registerAppCommands(ScriptRunner& runner) {
  runner.addCommand("app", [&runner](const auto& args, const auto&) -> std::optional<std::string> {
    GameSession& session = runner.session();
    if (args.size() != 1)
      return "app needs one event: background, foreground, lowmemory or lose-context";
    if (args[0] == "background" || args[0] == "foreground") {
      session.setBackground(args[0] == "background");
      return std::nullopt;
    }
    if (args[0] == "lowmemory") {
      session.lowMemory();
      return std::nullopt;
    }
    if (args[0] == "lose-context") {
      const auto& lose = session.loseContext();
      if (!lose) return "app lose-context needs the window: this run is headless (drop --headless)";
      return lose();
    }
    return "app knows background, foreground, lowmemory and lose-context, not " + args[0];
  });
}

}  // namespace bs
