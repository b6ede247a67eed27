// Script commands that stand in for the player's keyboard, mouse and fingers. Each queues device
// events that the Input system applies at the start of the next frame.
//
//   key down NAME / key up NAME       NAME as game code names keys: "x", "escape", "left shift"
//   mouse move X Y                    pointer to screen pixel (X, Y), origin bottom-left
//   mouse down B / mouse up B         B: left, right or middle
//   mouse delta DX DY                 DX, DY pixels of movement for the next frame, pointer kept
//                                     ("Mouse X" = DX * 0.1, "Mouse Y" = DY * 0.1)
//   scroll D                          "Mouse ScrollWheel" reads D in the next frame
//   touch I down X Y / move X Y / up  finger I (0, 1, ...)
//   aim X Z                           pointer onto the ground point above (X, Z), seen through the
//                                     main camera
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "app/script_runner.h"
#include "app/words.h"
#include "platform/input/clipboard.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace bs {

namespace {

// Screen pixels, world metres and wheel notches: far beyond any screen or field, and still
// well inside a float.
constexpr double kMaxCoordinate = 1e6;

bool parseNumber(const std::string& s, float& out) {
  const auto v = parseReal(s, -kMaxCoordinate, kMaxCoordinate);
  if (v) out = static_cast<float>(*v);
  return v.has_value();
}

bool parsePoint(const std::vector<std::string>& a, size_t at, Vec2& out) {
  return a.size() == at + 2 && parseNumber(a[at], out.x) && parseNumber(a[at + 1], out.y);
}

constexpr std::string_view kGroundTag = "Battle ground";

// The ground point under (x, z): the nearest hit tagged as ground, else the nearest hit at all.
std::optional<Vec3> groundUnder(World& world, float x, float z) {
  const PhysicsWorld* physics = world.system<PhysicsWorld>();
  if (!physics) return std::nullopt;
  const auto hits = physics->raycastAll(Ray{{x, kGroundProbeHeight, z}, {0, -1, 0}});
  for (const auto& h : hits)
    if (h.gameObject && h.gameObject->compareTag(kGroundTag)) return h.point;
  if (!hits.empty()) return hits.front().point;
  return std::nullopt;
}

}  // namespace

void registerInputCommands(ScriptRunner& runner) {
  GameSession& session = runner.session();
  auto input = [&session]() { return session.world().system<Input>(); };
  static constexpr const char* kNoInput = "no input system is installed";

  runner.addCommand(
      "key", [input](const auto& a, const std::string& rest) -> std::optional<std::string> {
        if (a.size() < 2 || (a[0] != "down" && a[0] != "up")) return "usage: key down|up NAME";
        const std::string name(trimBlanks(restAfter(rest, 1)));
        auto key = keyFromName(name);
        if (!key) return "unknown key \"" + name + "\"";
        Input* in = input();
        if (!in) return kNoInput;
        in->post(a[0] == "down" ? InputEvent::keyDown(*key) : InputEvent::keyUp(*key));
        return std::nullopt;
      });

  runner.addCommand(
      "clipboard",
      [&session](const auto& a, const std::string& rest) -> std::optional<std::string> {
        Clipboard& clipboard = Clipboard::of(session.world());
        if (a.size() == 1 && a[0] == "print") {
          session.output().line("clipboard " + clipboard.text());
          return std::nullopt;
        }
        if (a.empty() || a[0] != "set") return "usage: clipboard set TEXT | clipboard print";
        clipboard.setText(std::string(trimBlanks(restAfter(rest, 1))));
        return std::nullopt;
      });

  runner.addCommand("mouse", [input](const auto& a, const auto&) -> std::optional<std::string> {
    Input* in = input();
    if (!in) return kNoInput;
    if (!a.empty() && (a[0] == "move" || a[0] == "delta")) {
      Vec2 p;
      if (!parsePoint(a, 1, p))
        return "usage: mouse " + a[0] + (a[0] == "move" ? " X Y" : " DX DY");
      in->post(a[0] == "move" ? InputEvent::mouseMove(p) : InputEvent::mouseDelta(p));
      return std::nullopt;
    }
    if (a.size() == 2 && (a[0] == "down" || a[0] == "up")) {
      auto b = mouseButtonFromName(a[1]);
      if (!b) return "mouse button must be left, right or middle, not " + a[1];
      const int n = static_cast<int>(*b);
      in->post(a[0] == "down" ? InputEvent::mouseDown(n) : InputEvent::mouseUp(n));
      return std::nullopt;
    }
    return "usage: mouse move X Y | mouse down|up left|right|middle | mouse delta DX DY";
  });

  runner.addCommand("scroll", [input](const auto& a, const auto&) -> std::optional<std::string> {
    float d = 0;
    if (a.size() != 1 || !parseNumber(a[0], d)) return "usage: scroll D";
    Input* in = input();
    if (!in) return kNoInput;
    in->post(InputEvent::scroll(d));
    return std::nullopt;
  });

  runner.addCommand(
      "aim", [&session, input](const auto& a, const auto&) -> std::optional<std::string> {
        Vec2 xz;
        if (!parsePoint(a, 0, xz)) return "usage: aim X Z";
        World& world = session.world();
        Input* in = input();
        if (!in) return kNoInput;
        Camera* camera = Camera::main(world);
        if (!camera) return "aim: no main camera";
        auto ground = groundUnder(world, xz.x, xz.y);
        if (!ground) return "aim: no ground under " + a[0] + " " + a[1];
        const Vec3 screen = camera->worldToScreenPoint(*ground);
        const Vec2 size = camera->screenSize();
        if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x > size.x || screen.y > size.y)
          return "aim: " + a[0] + " " + a[1] + " is not on the screen";
        in->post(InputEvent::mouseMove({screen.x, screen.y}));
        return std::nullopt;
      });

  // The fingers this script has put down, so that a stray move or lift is reported.
  auto fingers = std::make_shared<std::set<int>>();
  runner.addCommand(
      "touch", [input, fingers](const auto& a, const auto&) -> std::optional<std::string> {
        constexpr const char* kUsage = "usage: touch I down X Y | touch I move X Y | touch I up";
        float f = 0;
        if (a.size() < 2 || !parseNumber(a[0], f) || f < 0 || f != std::floor(f) || f > 1000)
          return kUsage;
        const int finger = static_cast<int>(f);
        Input* in = input();
        if (!in) return kNoInput;
        const bool down = fingers->count(finger) > 0;
        const std::string id = "finger " + a[0];
        Vec2 p;
        if (a[1] == "down") {
          if (!parsePoint(a, 2, p)) return kUsage;
          if (down) return id + " is already down";
          fingers->insert(finger);
          in->post(InputEvent::touchDown(finger, p));
        } else if (a[1] == "move") {
          if (!parsePoint(a, 2, p)) return kUsage;
          if (!down) return id + " is not down";
          in->post(InputEvent::touchMove(finger, p));
        } else if (a[1] == "up" && a.size() == 2) {
          if (!down) return id + " is not down";
          fingers->erase(finger);
          in->post(InputEvent::touchUp(finger));
        } else {
          return kUsage;
        }
        return std::nullopt;
      });
}

}  // namespace bs
