// The one command-line parser: how it splits options, what it refuses, and that the README's
// usage block and every tool's --help list the same options.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/version.h"

namespace bs {
namespace {

// A tool with one option of each kind and two verbs.
struct Parsed {
  // Empty when parsing succeeded and the tool should go on; otherwise the exit status, 0 after
  // help and 2 after a refused line.
  std::optional<int> status;
  std::string out, err;
  bool quiet = false;
  std::string name;
  // The starting values below double as the defaults, and an option that is not given must leave
  // its field as it is.
  int count = 3;
  double ratio = 0.5;
  std::string mode = "fast";
  std::string key;
  bool got = false;
};

// Takes the words by value because argv needs writable characters and the tool's own name is
// inserted in front.
Parsed parseLine(std::vector<std::string> words) {
  Parsed p;
  CommandLine line("tool", "A tool for tests.");
  // Each option is bound to a field of p, so p must stay in place until parse has run. The
  // required() in the chain applies to --count, the option declared just before it.
  line.flag("--quiet", p.quiet, "Says less")
      .text("--name", p.name, "NAME", "A name")
      .whole("--count", p.count, 1, 10, "N", "A count")
      .required()
      .real("--ratio", p.ratio, 0, 1, "R", "A ratio")
      .oneOf("--mode", p.mode, {"fast", "slow"}, "The mode");
  // The reference is kept to ask afterwards whether this verb was chosen. It is used after another
  // verb has been declared, so it must stay valid while verbs are added.
  CommandLine& get = line.verb("get", "Gets KEY").word("KEY", p.key, "The key");
  line.verb("list", "Lists");
  words.insert(words.begin(), "tool");
  std::vector<char*> argv;
  // The pointers refer into the strings of words, so they are taken after the insert, which may
  // move those strings. No closing null pointer is added, so the count passed to parse is the one
  // bound of the list.
  for (auto& w : words) argv.push_back(w.data());
  std::ostringstream out, err;
  p.status = line.parse(static_cast<int>(argv.size()), argv.data(), 1, out, err);
  p.out = out.str();
  p.err = err.str();
  p.got = get.given();
  return p;
}

TEST(CommandLineTest, SplitsOptionsWithOrWithoutEqualsAndRefusesBadValues) {
  struct Case {
    std::vector<std::string> words;
    std::optional<int> status;
    std::string err;  // part of the one error line
  };
  // Accepted lines are checked here for being accepted; where their values land is the next test's
  // business. A lone - and -7 count as values for KEY rather than as options. Numbers are refused
  // for range (0 and 11), for not being whole (2.5), for trailing text (4x) and for being empty.
  const Case cases[] = {
      {{"--count", "4", "list"}, std::nullopt, ""},
      {{"--count=4", "list"}, std::nullopt, ""},
      {{"--count", "4", "--name=a=b", "--ratio=1", "--mode", "slow", "--quiet", "get", "k"},
       std::nullopt,
       ""},
      {{"--count", "2", "--count", "4", "list"}, std::nullopt, ""},  // the last one counts
      {{"--count", "4", "get", "-"}, std::nullopt, ""},
      {{"--count", "4", "get", "-7"}, std::nullopt, ""},
      {{"--help"}, 0, ""},
      {{"get", "--help"}, 0, ""},
      {{"--count", "0", "list"}, 2, "--count 0: needs a whole number from 1 to 10"},
      {{"--count", "11", "list"}, 2, "--count 11: needs a whole number from 1 to 10"},
      {{"--count", "2.5", "list"}, 2, "--count 2.5"},
      {{"--count", "4x", "list"}, 2, "--count 4x"},
      {{"--count", "", "list"}, 2, "--count \"\""},
      {{"--count", "4", "--ratio", "nan", "list"}, 2, "--ratio nan: needs a number from 0 to 1"},
      {{"--count", "4", "--ratio", "inf", "list"}, 2, "--ratio inf"},
      {{"--count", "4", "--ratio", "-0.1", "list"}, 2, "--ratio -0.1"},
      {{"--count", "4", "--mode", "medium", "list"}, 2, "--mode medium: needs one of fast|slow"},
      {{"--count", "4", "--mode"}, 2, "--mode"},
      {{"--count"}, 2, "--count"},
      {{"list"}, 2, "--count is required"},
      {{"--count", "4"}, 2, "subcommand"},
      {{"--count", "4", "get"}, 2, "KEY"},
      {{"--count", "4", "list", "extra"}, 2, "extra"},
      {{"--count", "4", "--colour", "red", "list"}, 2, "--colour"},
      {{"--count", "4", "--quiet=maybe", "list"}, 2, "--quiet"},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const auto& w : c.words) args += w + " ";
    SCOPED_TRACE(args);
    const Parsed p = parseLine(c.words);
    EXPECT_EQ(p.status, c.status) << p.err;
    // An empty optional equals no number, so accepted lines pass both comparisons and end in the
    // last branch.
    if (c.status == 2) {
      EXPECT_EQ(p.out, "");
      EXPECT_NE(p.err.find(c.err), std::string::npos) << p.err;
      // rfind with position 0 can match at the start alone, which makes this a prefix check.
      EXPECT_EQ(p.err.rfind("tool: ", 0), 0u) << p.err;
      // One newline means one line: a refusal must not bring the whole help text with it.
      EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    } else if (c.status == 0) {
      // Help that was asked for is normal output, so it goes to out and leaves err empty.
      EXPECT_NE(p.out.find("Usage: tool"), std::string::npos) << p.out;
      EXPECT_EQ(p.err, "");
    } else {
      EXPECT_EQ(p.err, "");
    }
  }
}

// Mixes both spellings, with a space and with an equals sign. The name "x y" arrives as one word,
// so its space must survive.
TEST(CommandLineTest, ValuesLandWhereTheyWereDeclared) {
  const Parsed p = parseLine(
      {"--quiet", "--name", "x y", "--count=7", "--ratio", "0.25", "--mode=slow", "get", "level"});
  // Stops here on a refused line, as the fields would then hold defaults and the checks below
  // would mislead.
  ASSERT_EQ(p.status, std::nullopt) << p.err;
  EXPECT_TRUE(p.quiet);
  EXPECT_EQ(p.name, "x y");
  EXPECT_EQ(p.count, 7);
  EXPECT_EQ(p.ratio, 0.25);
  EXPECT_EQ(p.mode, "slow");
  EXPECT_TRUE(p.got);
  EXPECT_EQ(p.key, "level");
  // Options not given keep their defaults.
  const Parsed d = parseLine({"--count", "1", "list"});
  EXPECT_FALSE(d.quiet);
  EXPECT_EQ(d.ratio, 0.5);
  EXPECT_EQ(d.mode, "fast");
  EXPECT_FALSE(d.got);
}

// ---- as a program ----

struct ToolRun {
  // Stays -1 when the program could not be started or was ended by a signal, a value no normal
  // exit status can equal.
  int status = -1;
  std::string out;
};

// The line goes through the shell, so args is split and expanded there. Standard error is merged
// into out, so a failing run shows its message in the test output.
ToolRun runProgram(const std::string& args) {
  const std::string cmd =
      BS_PROGRAM_LAUNCHER + std::string(BS_BINARY_DIR) + "/src/app/battlesim " + args + " 2>&1";
  ToolRun r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  // Reads until the program closes its end of the pipe. Closing earlier could end a program that
  // still has output to write.
  size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  // pclose waits for the program and returns a wait status, not the exit code, which has to be
  // extracted from it.
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Returns a set, so neither the order of the options nor how often one is mentioned matters to the
// comparison.
std::set<std::string> optionsIn(const std::string& text) {
  static const std::regex option("--[a-z][a-z0-9-]*");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  // Left out on both sides, so a usage block need not repeat --help for each tool.
  out.erase("--help");
  return out;
}

// The README's usage block: the tool each entry starts with ("battlesim sim", "battlesim bench
// --render", ...) and the options of its lines.
std::map<std::string, std::string> readmeUsage() {
  std::ifstream in(BS_SOURCE_DIR "/README.md");
  std::string line;
  // Skips to the heading, then to the opening fence, which must be a bare line of three backticks.
  // If either is absent the file is read to its end and the map comes back empty, which the test
  // reports as missing tools.
  while (std::getline(in, line) && line != "## The program") {
  }
  while (std::getline(in, line) && line != "```") {
  }
  std::map<std::string, std::string> usage;
  std::string tool;
  // Captures the lower-case words after the program name, plus --render. "battlesim ads list
  // --channel X" gives " ads list", and "battlesim --headless" gives an empty name, the game
  // itself. The leading space stays, so the name can be appended directly to a command.
  static const std::regex head(R"(battlesim((?: [a-z]+)*(?: --render)?)\b.*)");
  while (std::getline(in, line) && line != "```") {
    std::smatch m;
    if (std::regex_match(line, m, head)) tool = m[1].str();
    // A line that does not start with the program name leaves tool unchanged, so continuation
    // lines are added to the entry above them.
    usage[tool] += line + "\n";
  }
  return usage;
}

TEST(CommandLineTest, ReadmeUsageAndHelpListTheSameOptions) {
  const auto usage = readmeUsage();
  // Makes sure the known tools were found at all; with an empty map the loop below would compare
  // nothing and pass.
  for (const char* tool :
       {"", " prefs", " sim", " balance", " bench", " bench --render", " ads list"})
    EXPECT_TRUE(usage.count(tool)) << "no README usage line for battlesim" << tool;
  for (const auto& [tool, lines] : usage) {
    SCOPED_TRACE("battlesim" + tool);
    const ToolRun help = runProgram(tool + " --help");
    EXPECT_EQ(help.status, 0) << help.out;
    // Every help names the tools.
    EXPECT_NE(help.out.find("battlesim ads list"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("battlesim bench --render"), std::string::npos) << help.out;
    // The list of tools in the help names options of other tools, so the text is cut before it.
    // Without that heading find gives npos and the whole text is kept.
    const std::string options = help.out.substr(0, help.out.find("Tools ("));
    std::set<std::string> inHelp = optionsIn(options), inReadme = optionsIn(lines);
    // Comparing the sets for equality catches both an option missing from the README and one that
    // the program no longer has.
    EXPECT_EQ(inReadme, inHelp) << lines << "\n" << options;
  }
}

TEST(CommandLineTest, VersionNamesTheProjectVersionAndTheCommit) {
  std::ifstream cmake(BS_SOURCE_DIR "/CMakeLists.txt");
  std::stringstream text;
  text << cmake.rdbuf();
  std::smatch m;
  const std::string s = text.str();
  // CMakeLists.txt is the source of the expected version, so raising it there needs no change
  // here.
  ASSERT_TRUE(std::regex_search(s, m, std::regex(R"(project\(battlesim VERSION ([0-9.]+))")));
  // The dots are escaped so that they match literally: 1.2 becomes 1\.2 and would not accept 1x2.
  // The commit is 7 to 40 hexadecimal digits, or the word unknown.
  const std::regex line("battlesim " + std::regex_replace(m[1].str(), std::regex("\\."), "\\.") +
                        R"( \(([0-9a-f]{7,40}|unknown)\))");
  EXPECT_TRUE(std::regex_match(versionLine(), line)) << versionLine();
  const ToolRun run = runProgram("--version");
  EXPECT_EQ(run.status, 0);
  // The built program must print what the function linked into this test returns, plus one newline
  // and nothing on standard error, which runProgram would have merged in.
  EXPECT_EQ(run.out, versionLine() + "\n");
}

}  // namespace
}  // namespace bs
