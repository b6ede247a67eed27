/*
 * Reads or changes a preferences file from the command line: one verb per run, with results on
 * stdout and complaints on stderr. The file is the default one unless a leading --prefs names
 * another. The store is opened after a log sink is in place, and the single exit at the end
 * removes that sink. The exit status is 0 for success, 1 for a missing key or a change that was
 * not stored, and 2 for wrong usage or an unreadable number.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/tools.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace bs {

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: battlesim prefs [--prefs FILE] get KEY | set KEY int|float|string VALUE "
               "| list | clear\n");
  return 2;
}

// Depends on the order of the alternatives in PrefValue: int first, float second. Reordering them
// would mislabel the output of get and list.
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

// A change must reach the file: a store that runs in memory (the file is locked, read-only,
// ...) has already said why on stderr.
bool writable(const Prefs& prefs) { return prefs.problem().empty(); }

}  // namespace

int runPrefsTool(int argc, char** argv, int first) {
  std::string path = Prefs::defaultPath();
  int i = first;
  // --prefs is recognised only ahead of the verb, and only when a word follows it.
  if (i + 1 < argc && std::string_view(argv[i]) == "--prefs") {
    path = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return usage();
  // Added before the store is opened, so that messages logged while opening it reach stderr.
  const int sink = engineLog().addSink(
      [](LogLevel, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  Prefs prefs(path);
  const std::string_view verb = argv[i];
  // Counts the words after the verb; `set KEY int 5` gives 3. Each verb demands its exact count,
  // so surplus words lead to the usage text.
  const int rest = argc - i - 1;
  int status = 0;
  if (verb == "get" && rest == 1) {
    if (auto v = prefs.get(argv[i + 1])) {
      std::printf("%s %s\n", typeName(*v), formatPrefValue(*v).c_str());
    } else {
      std::fprintf(stderr, "no key %s\n", argv[i + 1]);
      status = 1;
    }
  } else if (verb == "set" && rest == 3) {
    const std::string_view type = argv[i + 2];
    const std::string_view value = argv[i + 3];
    const char* key = argv[i + 1];
    // Starts true so that a value that fails to parse keeps status 2 instead of having it replaced
    // by 1 below.
    bool stored = true;
    if (type == "int") {
      int32_t n = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), n);
      // The whole word must be used up: "12x" is refused, and so is 2147483648, one above the
      // largest int32_t.
      if (r.ec != std::errc() || r.ptr != value.data() + value.size()) {
        std::fprintf(stderr, "not a 32-bit integer: %s\n", argv[i + 3]);
        status = 2;
      } else {
        stored = writable(prefs) && prefs.setInt(key, n);
      }
    } else if (type == "float") {
      float f = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), f);
      // from_chars accepts "inf" and "nan", so finiteness needs its own test.
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(f)) {
        std::fprintf(stderr, "not a finite 32-bit float: %s\n", argv[i + 3]);
        status = 2;
      } else {
        stored = writable(prefs) && prefs.setFloat(key, f);
      }
    } else if (type == "string") {
      stored = writable(prefs) && prefs.setString(key, value);
    } else {
      status = usage();
    }
    if (!stored) status = 1;
  } else if (verb == "list" && rest == 0) {
    for (auto& [k, v] : prefs.all())
      std::printf("%s %s %s\n", k.c_str(), typeName(v), formatPrefValue(v).c_str());
  } else if (verb == "clear" && rest == 0) {
    // A store that can't write is caught first, and deleteAll is then not called.
    if (!writable(prefs) || !prefs.deleteAll()) status = 1;
  } else {
    status = usage();
  }
  engineLog().removeSink(sink);
  return status;
}

}  // namespace bs
