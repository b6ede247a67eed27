// Fuzzes the scripted-session parser: each input is a script, run line by line against one
// headless game session (kept across inputs, as a long QA session would be). A command may
// fail with an error text; it must never crash, throw or hang.
//
//   fuzz_script_parser -max_total_time=60 -timeout=10 fuzz/corpus/script_parser
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/script_runner.h"
#include "app/words.h"
#include "platform/core/log.h"

namespace {

using namespace bs;

struct Harness {
  Harness() : session(options(), nullptr), runner(session) { session.start(); }
  static LaunchOptions options() {
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = ":memory:";
    o.frameMs = 1000;  // the longest frame: waits of many seconds take few frames
    return o;
  }
  GameSession session;
  ScriptRunner runner;
};

// Lines asking for more than 100 frames or seconds are left out: they are bounded (the unit
// tests hold the limits), just slow for a fuzzer (a day of `wait` is 86400 frames here).
bool slow(const std::string& line) {
  const auto words = splitWords(line);
  if (words.empty() || (words[0] != "frames" && words[0] != "wait" && words[0] != "until"))
    return false;
  if (words[0] == "until" && words.size() < 3) return true;  // the default limit: 600 frames
  for (const std::string& w : words)
    if (const auto v = parseReal(w, -1e300, 1e300); v && *v > 100) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  static const int quiet = engineLog().addSink([](LogLevel, const std::string&) {});
  (void)quiet;
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int lines = 0;
  while (start <= script.size() && lines++ < 32) {
    size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string line(script.substr(start, end - start));
    if (!slow(line)) h.runner.runLine(line);
    start = end + 1;
  }
  // One frame per input, so that queued input and loads take effect.
  h.session.frame();
  return 0;
}
