/*
 * Runs a text script against a game session, one command a line, until the first error or a quit.
 * run() reads the lines, runLine() finds the command in `commands_`, and the command returns
 * nothing or an error text. The built-in commands that let the game advance do so through step(),
 * which also notes the game's own quit in `quit_`. The constructor makes these commands, then lets
 * registerScriptCommands() add more.
 */
#include "app/script_runner.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include "app/words.h"
#include "menus/scene_flow.h"

namespace bs {

namespace {

// Limits of what a script may ask for: beyond them a run would overflow or never end.
constexpr double kMaxFrames = 10'000'000;  // about 46 hours of 60 frames a second
constexpr double kMaxSeconds = 86'400;     // a day of real time
constexpr double kMaxTimeScale = 100;

// The frames that `seconds` of real time take, or an error when that is beyond the limit.
std::optional<std::string> framesFor(const GameSession& session, const char* command,
                                     double seconds, uint64_t& frames) {
  const double n = std::ceil(seconds / session.frameSeconds());
  // Written as a negated <= so that NaN is refused as well as a count that is too large.
  if (!(n <= kMaxFrames))
    return std::string(command) + ": " + shortestDecimal(seconds) + " s would take " +
           shortestDecimal(n) + " frames, more than " + shortestDecimal(kMaxFrames);
  // One spare frame: the count is a stop for a clock that does not get there, and the time should
  // end a wait first.
  frames = static_cast<uint64_t>(n) + 1;
  return std::nullopt;
}

// A string as JSON can hold it: bytes that are not UTF-8 become "\xNN" text.
std::string utf8Safe(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xc3 starts 2 bytes, 0xe2 starts 3, 0xf0
    // starts 4. A lone continuation byte such as 0x80 gives 0.
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xe  ? 3
                 : (c >> 3) == 0x1e ? 4
                                    : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 0x2;
    if (ok && len > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
      uint32_t cp = c & (0x7fu >> len);
      for (size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
      // Smallest code point that needs each length: c0 af decodes to 0x2f, below 0x80, and is
      // refused as overlong.
      static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
    }
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
      // Only the one byte is skipped; the next is tried as the start of a character, so good text
      // after it survives.
      ++i;
    }
  }
  return out;
}

// One output line of JSON; text that is still not UTF-8 is replaced rather than thrown on.
std::string dumpLine(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A float is widened to double, so a stored 0.1 prints as 0.10000000149011612.
Json prefValueJson(const PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return static_cast<double>(*f);
  return utf8Safe(std::get<std::string>(v));
}

// The handle fields a component declares, as the names of the objects they point at (null
// for an empty or destroyed one).
class RefsJson final : public HandleVisitor {
 public:
  explicit RefsJson(Json& out) : out_(out) {}
  void list(std::string_view name, size_t) override { out_[std::string(name)] = Json::array(); }
  // A negative index marks a single field. Entries of a list are appended in the order of the
  // visits, whatever their index.
  void field(std::string_view name, Handle& handle, int index) override {
    const GameObject* o = handle.get();
    Json value = o ? Json(o->name()) : Json();
    if (index < 0)
      out_[std::string(name)] = std::move(value);
    else
      out_[std::string(name)].push_back(std::move(value));
  }

 private:
  Json& out_;
};

}  // namespace

// The commands capture `this`, so the runner must stay where it was built.
// registerScriptCommands() runs last, and its commands replace built-in ones of the same name.
ScriptRunner::ScriptRunner(GameSession& session) : session_(session) {
  addCommand("frames", [this](const auto& a, const auto&) -> std::optional<std::string> {
    const auto n = a.size() == 1 ? parseReal(a[0], 0, kMaxFrames) : std::nullopt;
    if (!n || *n != std::floor(*n))
      return "frames needs a whole number of frames from 0 to " + shortestDecimal(kMaxFrames);
    frames(static_cast<int>(*n));
    return std::nullopt;
  });
  addCommand("wait", [this](const auto& a, const auto&) -> std::optional<std::string> {
    const auto s = a.size() == 1 ? parseReal(a[0], 0, kMaxSeconds) : std::nullopt;
    if (!s) return "wait needs seconds from 0 to " + shortestDecimal(kMaxSeconds);
    uint64_t most = 0;
    if (auto err = framesFor(session_, "wait", *s, most)) return err;
    waitReal(*s, most);
    return std::nullopt;
  });
  addCommand("until", [this](const auto& a, const std::string& rest) -> std::optional<std::string> {
    if (a.empty()) return "until needs a text";
    std::string text = rest;
    double limit = 600;
    // A trailing number is the time limit, unless it is the whole text.
    if (a.size() >= 2) {
      // Parsed twice: the open range only tells whether the last word is a number. So `until done
      // 100000` is refused for its limit, over 86400, instead of searching for "done 100000".
      if (parseReal(a.back(), -HUGE_VAL, HUGE_VAL)) {
        const auto s = parseReal(a.back(), 0, kMaxSeconds);
        if (!s) return "until: the time limit must be 0 to " + shortestDecimal(kMaxSeconds) + " s";
        limit = *s;
        // Cuts at the last occurrence, so `until wave 3 3` looks for "wave 3" with a limit of 3 s.
        text = std::string(trimBlanks(rest.substr(0, rest.rfind(a.back()))));
      }
    }
    uint64_t most = 0;
    if (auto err = framesFor(session_, "until", limit, most)) return err;
    // Only lines written after this point count; one that an earlier command brought out does not
    // end the wait.
    const uint64_t since = session_.output().count();
    const double start = session_.world().time().realtimeSinceStartup;
    for (uint64_t n = 0; !session_.output().containsSince(since, text); ++n) {
      if (n >= most || session_.world().time().realtimeSinceStartup - start >= limit)
        return "until: no line containing \"" + text + "\" within " + shortestDecimal(limit) + " s";
      // A quit during the wait is no error: the command succeeds and run() ends by `quit_`.
      if (!step()) break;
    }
    return std::nullopt;
  });
  addCommand("timescale", [this](const auto& a, const auto&) -> std::optional<std::string> {
    const auto s = a.size() == 1 ? parseReal(a[0], 0, kMaxTimeScale) : std::nullopt;
    if (!s) return "timescale needs a number from 0 to " + shortestDecimal(kMaxTimeScale);
    session_.world().setTimeScale(static_cast<float>(*s));
    return std::nullopt;
  });
  addCommand("scene", [this](const auto& a, const std::string& rest) -> std::optional<std::string> {
    if (a.empty()) return "scene needs a name";
    if (!session_.world().hasScene(rest)) return "no scene named \"" + rest + "\"";
    session_.world().loadScene(rest);
    return std::nullopt;
  });
  addCommand("echo", [this](const auto&, const std::string& rest) -> std::optional<std::string> {
    session_.output().line("echo " + rest);
    return std::nullopt;
  });
  addCommand("quit", [this](const auto&, const auto&) -> std::optional<std::string> {
    saveSettings(session_.world());
    quit_ = true;
    return std::nullopt;
  });
  addCommand("print", [this](const auto& a, const std::string& rest) -> std::optional<std::string> {
    if (a.empty()) return "print needs what: state, prefs or object PATH";
    if (a[0] == "state") {
      session_.output().line("state " + dumpLine(state()));
      return std::nullopt;
    }
    if (a[0] == "prefs") {
      Json p = Json::object();
      for (auto& [k, v] : session_.prefs().all()) p[utf8Safe(k)] = prefValueJson(v);
      session_.output().line("prefs " + dumpLine(p));
      return std::nullopt;
    }
    if (a[0] == "object") {
      if (a.size() < 2) return "print object needs a path";
      const std::string path = restAfter(rest, 1);
      GameObject* o = session_.world().find(path);
      if (!o) return "no active object at " + path;
      Json j;
      j["name"] = utf8Safe(o->name());
      j["tag"] = utf8Safe(o->tag());
      j["active"] = o->activeInHierarchy();
      const Vec3 p = o->transform().position();
      j["position"] = {p.x, p.y, p.z};
      const Vec3 r = o->transform().eulerAngles();
      j["rotation"] = {r.x, r.y, r.z};
      Json children = Json::array();
      for (size_t k = 0; k < o->transform().childCount(); ++k) {
        const GameObject& child = o->transform().child(k)->gameObject();
        children.push_back({{"name", utf8Safe(child.name())}, {"active", child.activeSelf()}});
      }
      j["children"] = std::move(children);
      for (auto& c : o->components()) {
        if (!c) continue;
        c->describe(j);
        Json refs = Json::object();
        RefsJson visitor(refs);
        c->visitHandles(visitor);
        if (!refs.empty()) j["refs"][c->className()] = std::move(refs);
      }
      session_.output().line("object " + dumpLine(j));
      return std::nullopt;
    }
    // runLine() looks up single words, so a command registered as "print NAME" is reached only
    // here. It gets the words and the text after NAME.
    auto it = commands_.find("print " + a[0]);
    if (it != commands_.end()) {
      std::vector<std::string> sub(a.begin() + 1, a.end());
      return it->second(sub, restAfter(rest, 1));
    }
    return "print knows state, prefs and object, not " + a[0];
  });
  registerScriptCommands(*this);
}

void ScriptRunner::addCommand(std::string name, Command fn) {
  commands_[std::move(name)] = std::move(fn);
}

void ScriptRunner::addStateField(StateField fn) { stateFields_.push_back(std::move(fn)); }

// Runs one frame and tells whether the script may go on. The frame in which the game quits is
// still run in full.
bool ScriptRunner::step() {
  session_.frame();
  // The game's own quit (a quit button) ends the script as the quit command does.
  if (gameQuitRequested(session_.world())) quit_ = true;
  return !quit_;
}

void ScriptRunner::frames(int n) {
  for (int i = 0; i < n && !quit_; ++i) step();
}

// Stops at whichever comes first: the end time, the frame count or a quit. The slack in numbers:
// with frames of 0.01666666 s, 60 of them make 0.9999996 s, which passes for 1 second instead of
// costing a 61st frame.
void ScriptRunner::waitReal(double seconds, uint64_t mostFrames) {
  World& w = session_.world();
  const double end = w.time().realtimeSinceStartup + seconds;
  // Half a microsecond of slack so that N frames of a rounded frame length count as N.
  for (uint64_t n = 0; n < mostFrames && w.time().realtimeSinceStartup + 5e-7 < end && step();
       ++n) {
  }
}

Json ScriptRunner::state() {
  World& w = session_.world();
  Json s;
  s["scene"] = w.activeScene();
  s["frame"] = w.frameCount();
  s["time"] = w.time().timeSinceLevelLoad;
  s["timescale"] = w.timeScale();
  // The added fields run in the order they came, after the standard ones, which they can read or
  // replace.
  for (auto& f : stateFields_) f(s);
  return s;
}

std::optional<std::string> ScriptRunner::runLine(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto words = splitWords(line);
  if (words.empty() || words[0][0] == '#') return std::nullopt;
  auto it = commands_.find(words[0]);
  if (it == commands_.end()) return "unknown command " + words[0];
  std::vector<std::string> args(words.begin() + 1, words.end());
  return it->second(args, restAfter(line, 1));
}

// Status 1 at the first failing command, 0 at the end of the input or a quit. Blank and comment
// lines are counted, so the number printed is the line's in the script.
int ScriptRunner::run(std::istream& in) {
  std::string line;
  int number = 0;
  while (!quit_ && std::getline(in, line)) {
    ++number;
    if (auto err = runLine(line)) {
      std::cerr << "error " << number << ": " << *err << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace bs
