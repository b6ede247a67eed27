#pragma once
// Runs the built `battlesim` program as a player or a tool would, with its output captured.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bs::test {

/// The bytes of `path` (empty when it cannot be read).
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// Exit status (-1 when killed by a signal) and what the program printed.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

/// Runs `battlesim ARGS` with `input` on stdin. "--as-nobody ARGS" runs it without root's
/// rights (for permission tests).
inline ProgramRun runProgram(const std::string& args, const std::string& input = "") {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bs-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string in = (dir / "in").string(), out = (dir / "out").string(),
                    err = (dir / "err").string();
  std::ofstream(in, std::ios::binary) << input;
  std::string prefix, rest = args;
  if (rest.rfind("--as-nobody ", 0) == 0) {
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    rest = rest.substr(12);
  }
  const std::string cmd = prefix + BS_PROGRAM_LAUNCHER + std::string(BS_BINARY_DIR) +
                          "/src/app/battlesim " + rest + " <" + in + " >" + out + " 2>" + err;
  const int raw = std::system(cmd.c_str());
  ProgramRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
  fs::remove_all(dir);
  return r;
}

}  // namespace bs::test
