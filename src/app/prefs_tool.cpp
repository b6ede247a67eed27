/*
 * Carries out one verb on a settings store: `get` and `list` print to standard output, `set` and
 * `clear` change the store. The store opens read-only for the first two, and what it logs goes to
 * stderr. A change counts as done only once reachedFile() has flushed it; otherwise the status is
 * 1, while a value that does not parse gives 2.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/session.h"
#include "app/tools.h"
#include "app/words.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace bs {

namespace {

// Picks the word by the position of the alternative the variant holds, so it depends on the order
// of types in PrefValue. The words are the ones `set` takes as TYPE.
const char* typeName(const PrefValue& v) {
  switch (v.index()) {
    case 0:
      return "int";
    case 1:
      return "float";
    default:
      return "string";
  }
}

// How long a change waits for a store that another program holds locked.
constexpr std::chrono::seconds kLockWait{2};

// A change must reach the file: a store that keeps its changes in memory (read-only file or
// folder, ...) has already said why on stderr.
bool reachedFile(Prefs& prefs, bool changed) {
  if (!changed || !prefs.problem().empty()) return false;
  if (prefs.flush(kLockWait)) return true;
  std::fprintf(stderr, "the change was not written: %s\n", prefs.lastError().c_str());
  // The user has just been told that the change is not in the file, so it must not stay pending in
  // the store.
  prefs.discardPending();
  return false;
}

}  // namespace

int runPrefsTool(int argc, char** argv, int first) {
  std::string path = defaultSettingsPath();
  std::string key, type, value;
  CommandLine line("battlesim prefs", "Reads and writes the stored settings.");
  line.text("--prefs", path, "FILE", "The settings file (default: " + path + ")");
  CommandLine& get = line.verb("get", "Prints TYPE VALUE of KEY (exit 1 when it is missing)")
                         .word("KEY", key, "The key");
  CommandLine& set = line.verb("set", "Stores VALUE under KEY")
                         .word("KEY", key, "The key")
                         .word("TYPE", type, "int, float or string")
                         .word("VALUE", value, "The value");
  CommandLine& list = line.verb("list", "Prints every key as KEY TYPE VALUE, in key order");
  CommandLine& clear = line.verb("clear", "Deletes every key");
  if (auto status = line.parse(argc, argv, first)) return *status;
  // Checked before the store is opened, so a mistyped TYPE touches no file.
  if (set.given() && type != "int" && type != "float" && type != "string")
    return line.fail("set: TYPE is int, float or string, not " + type);
  // Added before the store is built, so that what it logs while opening is printed too.
  const int sink = engineLog().addSink(
      [](LogLevel, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  // Reading never creates, converts, renames or writes a file.
  const bool reads = get.given() || list.given();
  Prefs prefs(path, reads ? PrefsAccess::ReadOnly : PrefsAccess::ReadWrite);
  int status = 0;
  if (reads && !prefs.problem().empty()) {
    std::fprintf(stderr, "error: stored settings %s cannot be read: %s\n", path.c_str(),
                 prefs.problem().c_str());
    status = 1;
  } else if (get.given()) {
    if (auto v = prefs.get(key)) {
      std::printf("%s %s\n", typeName(*v), formatPrefValue(*v).c_str());
    } else {
      std::fprintf(stderr, "no key %s\n", key.c_str());
      status = 1;
    }
  } else if (set.given()) {
    bool stored = true;
    if (type == "int") {
      int32_t n = 0;
      if (!parseNumber(value, n)) {
        std::fprintf(stderr, "not a 32-bit integer: %s\n", value.c_str());
        status = 2;
      } else {
        stored = reachedFile(prefs, prefs.setInt(key, n));
      }
    } else if (type == "float") {
      float f = 0;
      // The second test turns away infinities and NaN, should the parser let them through.
      if (!parseNumber(value, f) || !std::isfinite(f)) {
        std::fprintf(stderr, "not a finite 32-bit float: %s\n", value.c_str());
        status = 2;
      } else {
        stored = reachedFile(prefs, prefs.setFloat(key, f));
      }
    } else {
      stored = reachedFile(prefs, prefs.setString(key, value));
    }
    // A value that did not parse leaves `stored` true, so its status 2 is not overwritten with 1
    // here.
    if (!stored) status = 1;
  } else if (list.given()) {
    for (auto& [k, v] : prefs.all())
      std::printf("%s %s %s\n", k.c_str(), typeName(v), formatPrefValue(v).c_str());
  } else if (clear.given()) {
    if (!reachedFile(prefs, prefs.deleteAll())) status = 1;
  }
  engineLog().removeSink(sink);
  return status;
}

}  // namespace bs
