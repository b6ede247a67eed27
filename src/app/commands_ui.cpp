// Script commands that operate UI controls as the player would.
//
//   click PATH       pointer to the centre of the control's rectangle, pressed for one frame and
//                    released in the next (two frames run); fails when the object is missing,
//                    inactive, not clickable or covered by another element at that point
//   dropdown PATH I  chooses option I (its change notification fires when the value changes)
//   slider PATH V    moves the slider to V (clamped to its range; notifies when it moved)
//
// PATH is object names joined by "/", starting at a root object.
#include <charconv>
#include <cmath>

#include "app/script_runner.h"
#include "app/words.h"
#include "platform/core/platform_info.h"
#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace bs {

namespace {

// The object at PATH, active or not; an active match wins over an inactive root of that name.
GameObject* objectAt(World& world, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  GameObject* fallback = nullptr;
  for (GameObject* root : world.roots()) {
    if (root->name() != rootName) continue;
    GameObject* o = slash == std::string::npos ? root : root->findPath(path.substr(slash + 1));
    if (o && o->activeInHierarchy()) return o;
    if (o && !fallback) fallback = o;
  }
  return fallback;
}

std::string pathOf(const GameObject& obj) {
  std::string out = obj.name();
  for (const GameObject* p = obj.parent(); p; p = p->parent()) out = p->name() + "/" + out;
  return out;
}

// The active object at PATH, or an error text.
std::optional<std::string> activeObject(World& world, const std::string& path, GameObject*& out) {
  if (path.empty()) return "missing object path";
  out = objectAt(world, path);
  if (!out) return "no object at " + path;
  if (!out->activeInHierarchy()) return path + " is inactive";
  return std::nullopt;
}

template <class T>
std::optional<std::string> control(World& world, const std::string& path, const char* what,
                                   T*& out) {
  GameObject* obj = nullptr;
  if (auto err = activeObject(world, path, obj)) return err;
  out = obj->getComponent<T>();
  if (!out) return path + " has no " + what;
  if (!out->isInteractable()) return path + " is not interactable";
  return std::nullopt;
}

// Splits "PATH VALUE" at the last blank; the path may itself hold blanks.
bool splitLast(const std::string& rest, std::string& path, std::string& value) {
  const std::string_view line = trimBlanks(rest);
  const size_t gap = line.find_last_of(kBlanks);
  if (gap == std::string_view::npos) return false;
  value = std::string(line.substr(gap + 1));
  path = std::string(trimBlanks(line.substr(0, gap)));
  return !path.empty() && !value.empty();
}

bool parseFloat(const std::string& s, double& out) {
  // Slider values are floats: a finite double beyond a float's range would become infinite.
  const auto v = parseReal(s, -1e30, 1e30);
  if (v) out = *v;
  return v.has_value();
}

}  // namespace

void registerUiCommands(ScriptRunner& runner) {
  GameSession& session = runner.session();

  runner.addCommand("click", [&runner, &session](const auto&, const std::string& path)
                                 -> std::optional<std::string> {
    World& world = session.world();
    Input* input = world.system<Input>();
    if (!input || !world.system<UiSystem>()) return "no input and UI systems are installed";
    // While a finger is down the touches are the pointers and the mouse is ignored.
    if (input->touchCount() > 0) return "click: a finger is down; lift it first (touch I up)";
    GameObject* obj = nullptr;
    if (auto err = activeObject(world, path, obj)) return err;
    auto* rt = obj->getComponent<RectTransform>();
    const Rect r = rt ? rt->screenRect() : Rect{};
    if (!rt || r.width() <= 0 || r.height() <= 0) return path + " has no rectangle on the screen";
    bool handles = false;
    for (const auto& c : obj->components()) {
      if (!c->isActiveAndEnabled() || !dynamic_cast<PointerHandler*>(c.get())) continue;
      handles = true;
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && !s->interactable)
        return path + " is not interactable";
    }
    if (!handles) return path + " is not clickable";
    const Vec2 centre = r.center();
    // A player can only press what is on the screen (a panel sliding in or out may not be).
    const PlatformInfo* screen = world.service<PlatformInfo>();
    if (screen && (centre.x < 0 || centre.y < 0 ||
                   centre.x >= static_cast<float>(screen->screenWidth) ||
                   centre.y >= static_cast<float>(screen->screenHeight)))
      return path + " has its centre off the screen";
    GameObject* target = pressTargetAt(world, centre);
    if (target != obj)
      return path + " is covered at its centre by " + (target ? pathOf(*target) : "nothing clickable");
    input->post(InputEvent::mouseMove(centre));
    input->post(InputEvent::mouseDown(0));
    runner.frames(1);
    input->post(InputEvent::mouseUp(0));
    runner.frames(1);
    return std::nullopt;
  });

  runner.addCommand("dropdown", [&session](const auto&, const std::string& rest) -> std::optional<std::string> {
    std::string path, word;
    double i = 0;
    if (!splitLast(rest, path, word) || !parseFloat(word, i) || i != std::floor(i))
      return "usage: dropdown PATH I";
    Dropdown* d = nullptr;
    if (auto err = control(session.world(), path, "dropdown", d)) return err;
    if (d->options.empty()) return path + " has no options";
    if (i < 0 || i >= static_cast<double>(d->options.size()))
      return path + " has options 0 to " + std::to_string(d->options.size() - 1);
    d->setValue(static_cast<int>(i));
    return std::nullopt;
  });

  runner.addCommand("slider", [&session](const auto&, const std::string& rest) -> std::optional<std::string> {
    std::string path, word;
    double v = 0;
    if (!splitLast(rest, path, word) || !parseFloat(word, v)) return "usage: slider PATH V";
    Slider* s = nullptr;
    if (auto err = control(session.world(), path, "slider", s)) return err;
    s->setValue(static_cast<float>(v));
    return std::nullopt;
  });
}

}  // namespace bs
