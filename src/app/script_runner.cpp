#include "app/script_runner.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

namespace bs {

namespace {

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream ss(line);
  std::string w;
  while (ss >> w) out.push_back(w);
  return out;
}

// Everything after the first `skip` words, leading spaces removed.
std::string restAfter(const std::string& line, size_t skip) {
  size_t pos = 0;
  for (size_t k = 0; k < skip; ++k) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return {};
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return {};
  }
  pos = line.find_first_not_of(" \t", pos);
  return pos == std::string::npos ? std::string() : line.substr(pos);
}

bool parseDouble(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

Json prefValueJson(const PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return static_cast<double>(*f);
  return std::get<std::string>(v);
}

// The handle fields a component declares, as the names of the objects they point at (null
// for an empty or destroyed one).
class RefsJson final : public HandleVisitor {
 public:
  explicit RefsJson(Json& out) : out_(out) {}
  void list(std::string_view name, size_t) override { out_[std::string(name)] = Json::array(); }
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

ScriptRunner::ScriptRunner(GameSession& session) : session_(session) {
  addCommand("frames", [this](const auto& a, const auto&) -> std::optional<std::string> {
    double n = 0;
    if (a.size() != 1 || !parseDouble(a[0], n) || n < 0 || n != std::floor(n))
      return "frames needs a whole number of frames";
    frames(static_cast<int>(n));
    return std::nullopt;
  });
  addCommand("wait", [this](const auto& a, const auto&) -> std::optional<std::string> {
    double s = 0;
    if (a.size() != 1 || !parseDouble(a[0], s) || s < 0) return "wait needs seconds";
    waitReal(s);
    return std::nullopt;
  });
  addCommand("until", [this](const auto& a, const std::string& rest) -> std::optional<std::string> {
    if (a.empty()) return "until needs a text";
    std::string text = rest;
    double limit = 600;
    // A trailing number is the time limit, unless it is the whole text.
    if (a.size() >= 2) {
      double s = 0;
      if (parseDouble(a.back(), s)) {
        limit = s;
        text = rest.substr(0, rest.rfind(a.back()));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      }
    }
    const uint64_t since = session_.output().count();
    const double start = session_.world().time().realtimeSinceStartup;
    while (!session_.output().containsSince(since, text)) {
      if (session_.world().time().realtimeSinceStartup - start >= limit)
        return "until: no line containing \"" + text + "\" within " + shortestDecimal(limit) + " s";
      session_.frame();
    }
    return std::nullopt;
  });
  addCommand("timescale", [this](const auto& a, const auto&) -> std::optional<std::string> {
    double s = 0;
    if (a.size() != 1 || !parseDouble(a[0], s) || s < 0) return "timescale needs a number >= 0";
    session_.world().setTimeScale(static_cast<float>(s));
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
    quit_ = true;
    return std::nullopt;
  });
  addCommand("print", [this](const auto& a, const std::string& rest) -> std::optional<std::string> {
    if (a.empty()) return "print needs what: state, prefs or object PATH";
    if (a[0] == "state") {
      session_.output().line("state " + state().dump());
      return std::nullopt;
    }
    if (a[0] == "prefs") {
      Json p = Json::object();
      for (auto& [k, v] : session_.prefs().all()) p[k] = prefValueJson(v);
      session_.output().line("prefs " + p.dump());
      return std::nullopt;
    }
    if (a[0] == "object") {
      if (a.size() < 2) return "print object needs a path";
      const std::string path = restAfter(rest, 1);
      GameObject* o = session_.world().find(path);
      if (!o) return "no active object at " + path;
      Json j;
      j["name"] = o->name();
      j["tag"] = o->tag();
      j["active"] = o->activeInHierarchy();
      const Vec3 p = o->transform().position();
      j["position"] = {p.x, p.y, p.z};
      for (auto& c : o->components()) {
        if (!c) continue;
        c->describe(j);
        Json refs = Json::object();
        RefsJson visitor(refs);
        c->visitHandles(visitor);
        if (!refs.empty()) j["refs"][c->className()] = std::move(refs);
      }
      session_.output().line("object " + j.dump());
      return std::nullopt;
    }
    auto it = commands_.find("print " + a[0]);
    if (it != commands_.end()) {
      std::vector<std::string> sub(a.begin() + 1, a.end());
      return it->second(sub, restAfter(rest, 1));
    }
    return "print knows state, prefs and object, not " + a[0];
  });
  registerScriptCommands(*this);
}

void ScriptRunner::addCommand(std::string name, Command fn) { commands_[std::move(name)] = std::move(fn); }

void ScriptRunner::addStateField(StateField fn) { stateFields_.push_back(std::move(fn)); }

void ScriptRunner::frames(int n) {
  for (int i = 0; i < n && !quit_; ++i) session_.frame();
}

void ScriptRunner::waitReal(double seconds) {
  World& w = session_.world();
  const double end = w.time().realtimeSinceStartup + seconds;
  // Half a microsecond of slack so that N frames of a rounded frame length count as N.
  while (w.time().realtimeSinceStartup + 5e-7 < end) session_.frame();
}

Json ScriptRunner::state() {
  World& w = session_.world();
  Json s;
  s["scene"] = w.activeScene();
  s["frame"] = w.frameCount();
  s["time"] = w.time().timeSinceLevelLoad;
  s["timescale"] = w.timeScale();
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
