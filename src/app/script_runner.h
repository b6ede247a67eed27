#pragma once
// The scripted headless runner: one command per line, driving a game session.
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"

namespace bs {

/// Runs script commands against a session. Commands are extensible: subsystems add their own
/// (input, ads, ...) with addCommand, and state fields with addStateField.
class ScriptRunner {
 public:
  /// A command's words after its name; returns an error text on failure.
  using Command = std::function<std::optional<std::string>(const std::vector<std::string>& args,
                                                           const std::string& rest)>;
  using StateField = std::function<void(Json& state)>;

  explicit ScriptRunner(GameSession& session);

  void addCommand(std::string name, Command fn);
  void addStateField(StateField fn);

  /// Runs every line of `in`; returns the exit status (0 done or quit, 1 a command failed).
  int run(std::istream& in);
  /// Runs one line; returns an error text on failure.
  std::optional<std::string> runLine(const std::string& line);
  bool quitRequested() const { return quit_; }

  /// Runs `n` frames.
  void frames(int n);
  /// Runs frames until `seconds` of real time have passed, at most `mostFrames` of them.
  void waitReal(double seconds, uint64_t mostFrames = UINT64_MAX);
  /// The `state` object that `print state` prints.
  Json state();
  GameSession& session() { return session_; }

 private:
  GameSession& session_;
  std::map<std::string, Command, std::less<>> commands_;
  std::vector<StateField> stateFields_;
  /// One frame; false once the run is to end (the quit command or the game's own quit).
  bool step();
  bool quit_ = false;
};

/// Registers every subsystem's script commands and state fields.
void registerScriptCommands(ScriptRunner& runner);

}  // namespace bs
