#pragma once
// The one parser of the program's command lines. Every tool declares its options here and so
// takes `--name value` and `--name=value` alike, answers `--help` on stdout (exit 0) and refuses
// a bad argument with one line on stderr (exit 2). Values are read by the functions of
// `app/words.h`, as script lines are.
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/words.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace bs {

/// Reads one option's value; returns what was wrong with it ("a whole number from 1 to 64").
using ValueReader = std::function<std::optional<std::string>(std::string_view value)>;

/// The program's tools as `--help` names them, one a line.
std::string toolList();

/// The options and verbs of one tool (or of one verb of a tool).
class CommandLine {
 public:
  /// `tool` as typed ("battlesim sim"); `summary` says in a sentence what it does.
  CommandLine(const std::string& tool, const std::string& summary);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  /// A switch without a value.
  CommandLine& flag(const std::string& name, bool& on, const std::string& help);
  /// An option whose value `read` takes in (after the whole line was split, in declared order).
  CommandLine& value(const std::string& name, const std::string& meta, const std::string& help,
                     ValueReader read);
  /// Any text.
  CommandLine& text(const std::string& name, std::string& out, const std::string& meta,
                    const std::string& help);
  /// The path of a folder that exists.
  CommandLine& folder(const std::string& name, std::string& out, const std::string& meta,
                      const std::string& help);
  /// One of `choices`.
  CommandLine& oneOf(const std::string& name, std::string& out, std::vector<std::string> choices,
                     const std::string& help);
  /// A decimal number within [min, max].
  CommandLine& real(const std::string& name, double& out, double min, double max,
                    const std::string& meta, const std::string& help);
  /// A whole number within [min, max].
  template <class T>
  CommandLine& whole(const std::string& name, T& out, int64_t min, int64_t max,
                     const std::string& meta, const std::string& help) {
    return value(name, meta, help, [&out, min, max](std::string_view v) {
      const auto n = parseWhole(v, min, max);
      if (!n) return std::optional<std::string>(wholeRange(min, max));
      out = static_cast<T>(*n);
      return std::optional<std::string>();
    });
  }
  /// The option declared last must be given.
  CommandLine& required();

  /// A verb with words of its own (`prefs get KEY`); exactly one verb is given when any exist.
  CommandLine& verb(const std::string& name, const std::string& help);
  /// The next word of this verb, in order.
  CommandLine& word(const std::string& meta, std::string& out, const std::string& help);
  /// Whether this verb was the one given.
  bool given() const;

  /// Adds `--version`, which prints `line`.
  CommandLine& version(const std::string& line);

  /// Splits argv[first..argc) (first >= 1). Empty when the tool goes on; else the exit status: 0
  /// after
  /// --help or --version (printed on `out`), 2 after a bad argument (one line on `err`).
  std::optional<int> parse(int argc, char** argv, int first, std::ostream& out = std::cout,
                           std::ostream& err = std::cerr);
  /// Refuses the command line for a reason found after parsing: one line on stderr; returns 2.
  int fail(std::string_view why, std::ostream& err = std::cerr) const;
  /// The text `--help` prints.
  std::string help() const;

 private:
  struct Reader;
  CommandLine(CommandLine* parent, CLI::App* app, std::string tool);
  static std::string wholeRange(int64_t min, int64_t max);
  std::optional<std::string> readValues();

  std::unique_ptr<CLI::App> owned_;
  CLI::App* app_;
  std::string tool_;
  CLI::Option* last_ = nullptr;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::vector<std::unique_ptr<CommandLine>> verbs_;
};

}  // namespace bs
