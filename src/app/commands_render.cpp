// Script commands about what the player sees.
//
//   screenshot FILE.png   writes the current frame as a PNG file (needs the window; headless
//                         runs fail with an error)
#include "app/script_runner.h"

namespace bs {

void registerRenderCommands(ScriptRunner& runner) {
  runner.addCommand(
      "screenshot",
      [&runner](const auto& args, const std::string& rest) -> std::optional<std::string> {
        if (args.empty()) return "screenshot needs a file name";
        const auto& shot = runner.session().screenshot();
        if (!shot) return "screenshot needs the window: this run is headless (drop --headless)";
        return shot(rest);
      });
}

}  // namespace bs
