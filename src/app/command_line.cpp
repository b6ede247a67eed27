/*
 * Puts a small declaring interface over CLI11 and reads a command line in two steps. CLI11 first
 * splits the words, filling flags, plain texts and positional words directly and leaving checked
 * options as raw text. Then `readValues` passes each raw text to its reader, which checks it and
 * writes the caller's variable. Those variables are bound by reference, so they must outlive
 * `parse`. Verbs are nested objects over CLI11 subcommands, and the root walks them after its own
 * options.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>

#include "app/session.h"

namespace bs {

std::string toolList() {
  // Adjacent literals join into one string, which lets the preprocessor drop the bench lines from
  // the middle in player builds.
  return "Tools (each takes --help):\n"
         "  battlesim                 the game, in a window or headless with a script\n"
         "  battlesim prefs           reads and writes the stored settings\n"
         "  battlesim sim             plays one level headless and prints the outcome\n"
         "  battlesim code            prints the battle code of a replay's set-up\n"
         "  battlesim balance         every level's win rate, battle time and value ratio\n"
#ifndef BS_PLAYER_BUILD
         "  battlesim bench           times a battle of N against N\n"
         "  battlesim bench --render  times the drawing of a battle in a window\n"
#endif
         "  battlesim ads list        the ad placement table a channel's build would use\n";
}

/// An option whose text is read once the whole line is split.
struct CommandLine::Reader {
  // Its count after the split tells whether the option was given.
  CLI::Option* option = nullptr;
  std::string raw;
  ValueReader read;
};

CommandLine::CommandLine(const std::string& tool, const std::string& summary)
    : owned_(std::make_unique<CLI::App>(summary, tool)), app_(owned_.get()), tool_(tool) {
  app_->set_help_flag("-h,--help", "Prints this help and exits");
  app_->footer("\n" + toolList());
  // CLI11 copies these defaults into an option as it is added, so this must precede every
  // declaration. A repeated option then takes its last value instead of being an error.
  app_->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_->get_formatter()->column_width(28);
}

// For a verb: `owned_` stays empty because the parent's CLI11 app owns the subcommand.
CommandLine::CommandLine(CommandLine*, CLI::App* app, std::string tool)
    : app_(app), tool_(std::move(tool)) {}

// Defined here because the header only forward-declares `Reader` and `CLI::App`, and `unique_ptr`
// needs them complete to delete them.
CommandLine::~CommandLine() = default;

CommandLine& CommandLine::flag(const std::string& name, bool& on, const std::string& help) {
  last_ = app_->add_flag(name, on, help);
  return *this;
}

CommandLine& CommandLine::value(const std::string& name, const std::string& meta,
                                const std::string& help, ValueReader read) {
  // On the heap, since CLI11 keeps a reference to `raw`, which must not move when `readers_`
  // grows.
  auto reader = std::make_unique<Reader>();
  reader->read = std::move(read);
  last_ = reader->option = app_->add_option(name, reader->raw, help)->type_name(meta);
  readers_.push_back(std::move(reader));
  return *this;
}

CommandLine& CommandLine::text(const std::string& name, std::string& out, const std::string& meta,
                               const std::string& help) {
  last_ = app_->add_option(name, out, help)->type_name(meta);
  return *this;
}

CommandLine& CommandLine::folder(const std::string& name, std::string& out, const std::string& meta,
                                 const std::string& help) {
  return value(name, meta, help, [&out](std::string_view v) -> std::optional<std::string> {
    std::error_code ec;
    // With `ec` a file system error gives false instead of throwing, so it is refused like a
    // missing folder.
    if (!std::filesystem::is_directory(std::string(v), ec)) return "an existing folder";
    out = std::string(v);
    return std::nullopt;
  });
}

CommandLine& CommandLine::oneOf(const std::string& name, std::string& out,
                                std::vector<std::string> choices, const std::string& help) {
  std::string meta;
  // Choices "low" and "high" give "low|high", used both in the help and in the refusal.
  for (const std::string& c : choices) meta += (meta.empty() ? "" : "|") + c;
  return value(name, meta, help, [&out, choices, meta](std::string_view v) {
    if (std::find(choices.begin(), choices.end(), v) == choices.end())
      return std::optional<std::string>("one of " + meta);
    out = std::string(v);
    return std::optional<std::string>();
  });
}

CommandLine& CommandLine::real(const std::string& name, double& out, double min, double max,
                               const std::string& meta, const std::string& help) {
  return value(name, meta, help, [&out, min, max](std::string_view v) {
    const auto n = parseReal(v, min, max);
    if (!n)
      return std::optional<std::string>("a number from " + shortestDecimal(min) + " to " +
                                        shortestDecimal(max));
    out = *n;
    return std::optional<std::string>();
  });
}

std::string CommandLine::wholeRange(int64_t min, int64_t max) {
  return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

CommandLine& CommandLine::required() {
  // Does nothing if no option has been declared yet on this object; a verb tracks its own last
  // one.
  if (last_) last_->required();
  return *this;
}

CommandLine& CommandLine::verb(const std::string& name, const std::string& help) {
  CLI::App* sub = app_->add_subcommand(name, help);
  app_->require_subcommand(1);
  verbs_.push_back(std::unique_ptr<CommandLine>(new CommandLine(this, sub, tool_ + " " + name)));
  return *verbs_.back();
}

CommandLine& CommandLine::word(const std::string& meta, std::string& out, const std::string& help) {
  // A name without dashes makes CLI11 treat it as positional.
  last_ = app_->add_option(meta, out, help)->required();
  return *this;
}

bool CommandLine::given() const { return app_->parsed(); }

CommandLine& CommandLine::version(const std::string& line) {
  app_->set_version_flag("--version", line, "Prints the version and exits");
  return *this;
}

std::optional<std::string> CommandLine::readValues() {
  // Skips a verb that was not given; the root has no parent and is always read.
  if (!app_->parsed() && app_->get_parent()) return std::nullopt;
  for (const auto& r : readers_) {
    // An absent option leaves the caller's default untouched.
    if (r->option->count() == 0) continue;
    // The first refusal ends the reading, though earlier options have already been written. `--out
    // x` with no such folder gives "--out x: needs an existing folder".
    if (auto why = r->read(r->raw))
      return r->option->get_name() + " " + (r->raw.empty() ? "\"\"" : r->raw) + ": needs " + *why;
  }
  for (const auto& v : verbs_)
    if (auto why = v->readValues()) return why;
  return std::nullopt;
}

std::optional<int> CommandLine::parse(int argc, char** argv, int first, std::ostream& out,
                                      std::ostream& err) {
  // The specific exceptions derive from `ParseError`, so its handler has to come last.
  try {
    // CLI11 skips the word before the first (the program or the tool's name).
    app_->parse(argc - first + 1, argv + first - 1);
  } catch (const CLI::CallForHelp&) {
    out << help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return 0;
  } catch (const CLI::ExtrasError&) {
    // CLI11 lists the words left over last first: name the first one as it was typed.
    const std::vector<std::string> left = app_->remaining(true);
    // Walks argv in typed order, so the first match is the earliest unexpected word.
    for (int i = first; i < argc; ++i)
      if (std::find(left.begin(), left.end(), argv[i]) != left.end())
        return fail(std::string("unexpected ") + argv[i], err);
    return fail("unexpected words", err);
  } catch (const CLI::ParseError& e) {
    return fail(e.what(), err);
  }
  // Runs only after a successful split, so an unknown option is reported before a bad value.
  if (auto why = readValues()) return fail(*why, err);
  return std::nullopt;
}

int CommandLine::fail(std::string_view why, std::ostream& err) const {
  err << tool_ << ": " << why << " (" << tool_ << " --help lists the options)" << std::endl;
  return 2;
}

std::string CommandLine::help() const { return app_->help(); }

}  // namespace bs
