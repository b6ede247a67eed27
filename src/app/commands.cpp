// The one place that wires each subsystem's script commands into the runner.
#include "app/script_runner.h"

namespace bs {

void registerScriptCommands(ScriptRunner& runner) {
  (void)runner;
}

}  // namespace bs
