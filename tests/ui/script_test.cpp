// The UI and input script commands, run by a ScriptRunner on a headless game session.
#include <gtest/gtest.h>

#include <sstream>

#include "app/script_runner.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/input/input.h"
#include "ui_fixture.h"

namespace bs {
namespace {

// Drives a headless game session with text commands and checks the result three ways: the returned
// error text, the counters bumped by the scene's listeners, and the live input state. The fixture
// registers a small scene, starts the session and only then builds the runner on it, so each test
// begins with fresh controls and zeroed counters. A click command runs its own frames, whereas
// key, mouse, scroll and touch commands only queue events, which take effect when a later command
// runs a frame.
struct Counters {
  int ok = 0, locked = 0, under = 0, cover = 0;
  std::vector<int> speeds;
  std::vector<float> volumes;
};

// `pos` is the lower-left corner measured from the parent's lower-left corner, so a 100 x 50
// element at {0, 0} has its centre at (50, 25). The click tests rely on that arithmetic.
GameObject& element(World& w, GameObject& parent, const std::string& name, Vec2 pos, Vec2 size) {
  GameObject& o = test::uiRect(w, parent, name, pos, size);
  o.addComponent<Image>();
  return o;
}

Button& button(World& w, GameObject& parent, const std::string& name, Vec2 pos, int& count) {
  auto& b = element(w, parent, name, pos, {100, 50}).addComponent<Button>();
  // The listener keeps a reference to `count`, which must therefore outlive the button.
  b.onClick.addListener([&count] { ++count; });
  return b;
}

class ScriptUiTest : public ::testing::Test {
 protected:
  ScriptUiTest() {
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = ":memory:";
    o.scene = "UiTest";
    session = std::make_unique<GameSession>(o, nullptr);
    // Registered before start() and under the same name as o.scene, so the session has a builder
    // for the scene it is told to open.
    session->world().addScene("UiTest", [this](World& w) {
      GameObject& canvas = w.createObject("Canvas");
      canvas.addComponent<RectTransform>();
      canvas.addComponent<Canvas>();
      GameObject& panel = w.createObject("Main Panel", &canvas);
      panel.addComponent<RectTransform>().stretchToParent();
      button(w, panel, "OK", {0, 0}, n.ok);
      // A counter of its own lets a click that slips through to the locked button show up.
      button(w, panel, "Locked", {200, 0}, n.locked).interactable = false;
      button(w, panel, "Hidden", {400, 0}, n.ok).gameObject().setActive(false);
      button(w, panel, "Under", {600, 0}, n.under);
      // Cover spans x from 580 to 680 and is created after Under, which spans 600 to 700. Under's
      // centre, x = 650, is therefore hidden, although its right-hand 20 units stay visible.
      button(w, panel, "Cover", {580, 0}, n.cover);
      // Half on the 1280-wide screen, its centre beyond the edge.
      button(w, panel, "Beyond", {1240, 0}, n.ok);
      element(w, panel, "Title", {0, 300}, {300, 40}).addComponent<Text>().text = "Battle";
      auto& d = element(w, panel, "Speed", {0, 400}, {100, 30}).addComponent<Dropdown>();
      d.setOptions({"0x", "0.5x", "1x", "2x", "4x"});
      // Starts at index 2 without a notification, so `speeds` begins empty and choosing 0 later is
      // a real change.
      d.setValueWithoutNotify(2);
      d.onValueChanged.addListener([this](int v) { n.speeds.push_back(v); });
      auto& s = element(w, panel, "Volume", {0, 500}, {200, 20}).addComponent<Slider>();
      s.onValueChanged.addListener([this](float v) { n.volumes.push_back(v); });
    });
    session->start();
    runner = std::make_unique<ScriptRunner>(*session);
  }
  // A command that succeeds returns no value, which becomes "" here, so success and failure can
  // both be checked by comparing strings.
  std::string error(const std::string& line) { return runner->runLine(line).value_or(""); }

  // Declared first so that it is destroyed last: the runner goes before the session it was built
  // on, and the session before the counters its listeners write to.
  Counters n;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<ScriptRunner> runner;
};

TEST_F(ScriptUiTest, ClickPressesAndReleasesOverTheControlInTwoFrames) {
  const uint64_t before = session->world().frameCount();
  EXPECT_EQ(error("click Canvas/Main Panel/OK"), "");
  EXPECT_EQ(n.ok, 1);
  EXPECT_EQ(session->world().frameCount(), before + 2);
  EXPECT_EQ(Input::of(session->world()).mousePosition(), Vec2(50, 25));
  // Cover's centre, x = 630, also lies inside Under, so this shows that only the control in front
  // receives the click.
  EXPECT_EQ(error("click Canvas/Main Panel/Cover"), "");
  EXPECT_EQ(n.cover, 1);
  EXPECT_EQ(n.under, 0);
}

TEST_F(ScriptUiTest, ClickFailsOnWhatAPointerCouldNotClick) {
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"Canvas/Main Panel/Missing", "no object at Canvas/Main Panel/Missing"},
      {"Nowhere", "no object at Nowhere"},
      {"Canvas/Main Panel/Hidden", "Canvas/Main Panel/Hidden is inactive"},
      {"Canvas/Main Panel/Locked", "Canvas/Main Panel/Locked is not interactable"},
      {"Canvas/Main Panel/Title", "Canvas/Main Panel/Title is not clickable"},
      {"Canvas/Main Panel/Under", "Canvas/Main Panel/Under is covered at its centre by Canvas/Main Panel/Cover"},
      {"Canvas/Main Panel/Beyond", "Canvas/Main Panel/Beyond has its centre off the screen"},
      {"", "missing object path"},
  };
  // Every refusal must be decided before a frame runs, so the frame count may not move over the
  // whole table.
  const uint64_t before = session->world().frameCount();
  for (const auto& c : cases) EXPECT_EQ(error(std::string("click ") + c.path), c.error) << c.path;
  EXPECT_EQ(session->world().frameCount(), before);
  EXPECT_EQ(n.ok + n.locked + n.under + n.cover, 0);
}

TEST_F(ScriptUiTest, DropdownAndSliderCommandsNotifyLikeThePlayer) {
  EXPECT_EQ(error("dropdown Canvas/Main Panel/Speed 0"), "");
  // Choosing the option already selected succeeds but notifies nobody, which is why `speeds` holds
  // a single 0.
  EXPECT_EQ(error("dropdown Canvas/Main Panel/Speed 0"), "");
  EXPECT_EQ(n.speeds, std::vector<int>{0});
  EXPECT_EQ(error("dropdown Canvas/Main Panel/Speed 5"), "Canvas/Main Panel/Speed has options 0 to 4");
  EXPECT_EQ(error("dropdown Canvas/Main Panel/OK 1"), "Canvas/Main Panel/OK has no dropdown");
  EXPECT_EQ(error("dropdown Canvas/Main Panel/Speed x"), "usage: dropdown PATH I");
  EXPECT_EQ(error("slider Canvas/Main Panel/Volume 0.25"), "");
  EXPECT_EQ(error("slider Canvas/Main Panel/Volume 7"), "");
  // The request for 7 is not an error: it is clamped to 1, and the listener hears the clamped
  // value.
  EXPECT_EQ(n.volumes, (std::vector<float>{0.25f, 1}));
  // NaN needs its own refusal, because it compares false with both limits and a clamp made of
  // comparisons could let it through.
  EXPECT_EQ(error("slider Canvas/Main Panel/Volume nan"), "usage: slider PATH V");
}

TEST_F(ScriptUiTest, PrintObjectShowsATextsColourAndTheChildrenActiveOrNot) {
  session->world().find("Canvas/Main Panel/Title")->getComponent<Text>()->color =
      Vec4(1, 0.5f, 0, 1);
  EXPECT_EQ(error("print object Canvas/Main Panel/Title"), "");
  // The JSON starts after a seven-character prefix on the newest output line, so this must be read
  // before anything else is printed.
  const auto title = nlohmann::json::parse(session->output().recent().back().substr(7));
  EXPECT_EQ(title["textColor"], nlohmann::json::parse("[1.0, 0.5, 0.0, 1.0]"));
  EXPECT_EQ(error("print object Canvas/Main Panel"), "");
  const auto panel = nlohmann::json::parse(session->output().recent().back().substr(7));
  ASSERT_TRUE(panel["children"].is_array());
  // Children are listed in creation order, with inactive ones included: OK, Locked, Hidden. The
  // whole object is compared, so an extra key would fail too.
  EXPECT_EQ(panel["children"][2], nlohmann::json::parse(R"({"name": "Hidden", "active": false})"));
  EXPECT_EQ(panel["children"][0], nlohmann::json::parse(R"({"name": "OK", "active": true})"));
}

TEST_F(ScriptUiTest, InputCommandsReachTheGameInTheNextFrame) {
  const Input& in = Input::of(session->world());
  EXPECT_EQ(error("key down left shift"), "");
  EXPECT_EQ(error("mouse move 640 360"), "");
  EXPECT_EQ(error("mouse down middle"), "");
  EXPECT_EQ(error("mouse delta 10 -5"), "");
  EXPECT_EQ(error("scroll -0.2"), "");
  EXPECT_EQ(error("touch 1 down 700 200"), "");
  // Nothing queued above has been applied yet; the frame run next delivers all of it together.
  EXPECT_FALSE(in.getKey(Key::LeftShift));
  EXPECT_EQ(error("frames 1"), "");
  EXPECT_TRUE(in.getKeyDown("left shift"));
  EXPECT_TRUE(in.getMouseButtonDown(2));
  // The move to y = 360 and the delta of -5 fall in the same frame and add up to 355 pixels of
  // travel.
  EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), (360 - 5) * Input::kMouseAxisPerPixel);
  EXPECT_FLOAT_EQ(in.getAxis("Mouse ScrollWheel"), -0.2f);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.getTouch(0).position, Vec2(700, 200));

  const struct {
    const char* line;
    const char* error;
  } bad[] = {
      {"key down nokey", "unknown key \"nokey\""},
      {"key press x", "usage: key down|up NAME"},
      {"mouse down side", "mouse button must be left, right or middle, not side"},
      {"mouse move 1", "usage: mouse move X Y"},
      {"scroll", "usage: scroll D"},
      {"touch 1 down 1 1", "finger 1 is already down"},
      {"touch 2 move 1 1", "finger 2 is not down"},
      {"touch 2 up", "finger 2 is not down"},
      {"touch -1 down 1 1", "usage: touch I down X Y | touch I move X Y | touch I up"},
  };
  // These lines depend on the state left above: finger 1 is still down and finger 2 has never
  // touched.
  for (const auto& b : bad) EXPECT_EQ(error(b.line), b.error) << b.line;
  EXPECT_EQ(error("click Canvas/Main Panel/OK"), "click: a finger is down; lift it first (touch I up)");
  EXPECT_EQ(error("touch 1 up"), "");
  // The lift is only queued as well, so frames must pass before a click is accepted. Left shift
  // and the middle button are still held and do not prevent it.
  EXPECT_EQ(error("frames 2"), "");
  EXPECT_EQ(error("click Canvas/Main Panel/OK"), "");
  EXPECT_EQ(n.ok, 1);
}

}  // namespace
}  // namespace bs
