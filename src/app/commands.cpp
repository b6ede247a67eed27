// The one place that wires each subsystem's script commands into the runner.
#include "app/script_runner.h"

namespace bs {

void registerInputCommands(ScriptRunner& runner);
void registerUiCommands(ScriptRunner& runner);
void registerAdsCommands(ScriptRunner& runner);
void registerRenderCommands(ScriptRunner& runner);
void registerLevelCommands(ScriptRunner& runner);
void registerAppCommands(ScriptRunner& runner);
void registerSandboxCommands(ScriptRunner& runner);

void registerScriptCommands(ScriptRunner& runner) {
  registerInputCommands(runner);
  registerUiCommands(runner);
  registerAdsCommands(runner);
  registerRenderCommands(runner);
  registerLevelCommands(runner);
  registerAppCommands(runner);
  registerSandboxCommands(runner);
}

}  // namespace bs
