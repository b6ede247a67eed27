/*
 * Draws an overlay of the ad manager's placements and recent events, and offers buttons that reset
 * counters or raise test ads. A toggle builds the panel from the manager's table when there is
 * none or when the keys have changed, then fills it. While the panel is shown, update refreshes it
 * every kRefreshSeconds from debugState. Build and refresh share keys_ and the object names: rows
 * are found again by their key and their text by "Line". The buttons act on the manager directly,
 * and their effect appears at the next refresh.
 */
#include "ads/vyk_ad_debugger.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ads/vyk_ad_manager.h"
#include "ads/vyk_test_ads.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

constexpr float kRowHeight = 44;
// Leaves room for the title and the reset-all button, which start 20 below the top and are 50
// high, so they end at 70.
constexpr float kRowsTop = -120;
constexpr float kPanelWidth = 1880;
constexpr int kTouchesToToggle = 4;
const Vec4 kPanelColor{0.05f, 0.06f, 0.09f, 0.92f};
const Vec4 kButtonColor{0.22f, 0.42f, 0.70f, 1};
const Vec4 kTestColor{0.55f, 0.36f, 0.16f, 1};

// Anchors and pivot are the same point, so position is the offset between that point of the parent
// and the same point of the object. With anchor (0, 1) and position (20, -20), the top left corner
// sits 20 right of and 20 below the parent's.
RectTransform& place(GameObject& obj, Vec2 anchor, Vec2 size, Vec2 position) {
  auto& rt = obj.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
  rt.sizeDelta = size;
  rt.anchoredPosition = position;
  return rt;
}

Text& textIn(GameObject& obj, const std::string& textOrKey, int fontSize, TextAnchor alignment) {
  auto& t = obj.addComponent<Text>();
  showText(t, textOrKey);
  t.fontSize = fontSize;
  t.alignment = alignment;
  // Keeps the label from catching the clicks meant for the button beneath it.
  t.raycastTarget = false;
  return t;
}

// Returns the Button so that the caller can attach its listener. The caption goes through
// showText, so it can be a localization key.
Button& button(GameObject& parent, const char* name, const char* caption, Vec2 anchor, Vec2 size,
               Vec2 position, Vec4 color) {
  World& world = parent.world();
  GameObject& obj = world.createObject(name, &parent);
  place(obj, anchor, size, position);
  obj.addComponent<Image>().color = color;
  auto& b = obj.addComponent<Button>();
  GameObject& label = world.createObject("Text", &obj);
  label.addComponent<RectTransform>().stretchToParent();
  textIn(label, caption, 20, TextAnchor::MiddleCenter);
  return b;
}

// One decimal is kept, so 12.34 becomes "12.3s".
std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fs", s);
  return buf;
}

// One placement as a line: key, action, slot and every gate's state.
std::string placementLine(const std::string& key, const nlohmann::json& p) {
  // Relies on debugState writing every member read here: operator[] on a const JSON object must
  // not be given a missing key. Refusals are joined as "reason @12.0s, reason @15.5s", and the
  // whole part is dropped when there are none.
  std::string refused;
  for (const auto& r : p["refused"])
    refused += (refused.empty() ? "" : ", ") + r["reason"].get<std::string>() + " @" +
               seconds(r["time"].get<double>());
  const std::string line = key + "   " + p["action"].get<std::string>() + " (" +
                           p["entry"].get<std::string>() + ")   slot " +
                           std::to_string(p["slot"].get<int>()) + "   first " +
                           (p["firstLocked"].get<bool>() ? "locked" : "open") + "   skips " +
                           std::to_string(p["intervalSkipsLeft"].get<int>()) + "   cool-down " +
                           seconds(p["cooldownLeft"].get<double>()) + "   delay " +
                           seconds(p["delayLeft"].get<double>()) + "   banner " +
                           (p["bannerUp"].get<bool>() ? "up" : "-");
  return refused.empty() ? line : line + "   refused: " + refused;
}

}  // namespace

// Table order is kept because toggle compares this list with keys_ to decide on a rebuild; a
// changed order counts as a difference too.
std::vector<std::string> placementKeys(const VykAdManager& manager) {
  std::vector<std::string> keys;
  for (const VykShowAD& e : manager.showAdList)
    if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
  return keys;
}

void VykAdDebugger::start() {
  for (VykAdDebugger* other : world().findObjectsOfType<VykAdDebugger>()) {
    if (other != this) {
      // Returning here keeps a duplicate from reaching keepAcrossLoads.
      world().destroy(gameObject());
      return;
    }
  }
  world().keepAcrossLoads(gameObject());
}

void VykAdDebugger::update() {
  const Input& input = Input::of(world());
  const int touches = input.touchCount();
  // True only in the frame where the count crosses the threshold: going from 3 to 4 touches
  // toggles, while holding 4 or adding a fifth does not. For this, touchesBefore_ has to be stored
  // in each frame, also while the panel is hidden.
  const bool fourFingers = touches >= kTouchesToToggle && touchesBefore_ < kTouchesToToggle;
  touchesBefore_ = touches;
  if (input.getKeyDown(Key::F9) || fourFingers) toggle();
  if (!shown()) return;
  // Unscaled time keeps the overlay refreshing while an ad pause holds the time scale at 0.
  sinceRefresh_ += static_cast<float>(world().time().unscaledDeltaTime);
  if (sinceRefresh_ >= kRefreshSeconds) refresh();
}

bool VykAdDebugger::shown() const {
  const GameObject* p = panel.get();
  return p && p->activeSelf();
}

void VykAdDebugger::toggle() {
  VykAdManager* manager = world().findObjectOfType<VykAdManager>();
  if (!manager) return;
  const bool show = !shown();
  // A changed table needs new rows, since the rows and their listeners are bound to the keys they
  // were built with.
  if (show && (!panel.get() || placementKeys(*manager) != keys_)) build(*manager);
  if (GameObject* p = panel.get()) p->setActive(show);
  // Fills the lines at once, as build leaves them empty and the timed refresh could come up to a
  // quarter of a second later.
  if (show) refresh();
}

void VykAdDebugger::build(VykAdManager& manager) {
  World& w = world();
  // Only the panel is replaced; the canvas is found by name below and used again.
  if (GameObject* old = panel.get()) w.destroy(*old);
  keys_ = placementKeys(manager);

  GameObject* canvasObject = gameObject().findChild("Canvas");
  if (!canvasObject) {
    canvasObject = &w.createObject("Canvas", &gameObject());
    canvasObject->addComponent<Canvas>().sortingOrder =
        2000;  // over every scene's UI and the SDK's toasts
    auto& scaler = canvasObject->addComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = Vec2(1920, 1080);
    scaler.matchWidthOrHeight = 0.5f;
    canvasObject->addComponent<RectTransform>();
  }
  GameObject& root = w.createObject("Panel", canvasObject);
  root.addComponent<RectTransform>().stretchToParent();
  root.addComponent<Image>().color = kPanelColor;
  panel = root.handle();

  GameObject& title = w.createObject("Title", &root);
  place(title, Vec2(0, 1), Vec2(900, 50), Vec2(20, -20));
  Text& heading = textIn(title, "adDebug.title", 30, TextAnchor::MiddleLeft);
  heading.text += "  (" + VykType::nameOf(manager.channel) + ")";

  // The listeners hold a Ref and check it on each click, because the manager may be gone while the
  // overlay lives on across scene loads.
  Ref<VykAdManager> ads(&manager);
  button(root, "Reset all", "adDebug.resetAll", Vec2(0, 1), Vec2(200, 50), Vec2(940, -20),
         kButtonColor)
      .onClick.addListener([ads] {
        if (VykAdManager* m = ads.get()) m->resetCounters();
      });

  GameObject& list = w.createObject("Rows", &root);
  place(list, Vec2(0, 1), Vec2(kPanelWidth, kRowHeight * static_cast<float>(keys_.size())),
        Vec2(20, kRowsTop));
  rows = list.handle();
  // Copied so that the listeners need not capture the debugger. Setting makeHarness later does not
  // affect rows that are already built.
  auto harnessMaker = makeHarness;
  for (size_t i = 0; i < keys_.size(); ++i) {
    const std::string key = keys_[i];
    // The object carries the key as its name, which is how refresh finds the row again.
    GameObject& row = w.createObject(key, &list);
    place(row, Vec2(0, 1), Vec2(kPanelWidth, kRowHeight),
          Vec2(0, -kRowHeight * static_cast<float>(i)));
    GameObject& line = w.createObject("Line", &row);
    // The 290 left free on the right holds the buttons: Test takes the last 140, and Reset covers
    // 150 to 270 from the right edge, which leaves a gap of 20.
    place(line, Vec2(0, 0.5f), Vec2(kPanelWidth - 290, kRowHeight), Vec2(0, 0));
    textIn(line, "", 19, TextAnchor::MiddleLeft);
    button(row, "Reset", "adDebug.reset", Vec2(1, 0.5f), Vec2(120, kRowHeight - 6), Vec2(-150, 0),
           kButtonColor)
        .onClick.addListener([ads, key] {
          if (VykAdManager* m = ads.get()) m->resetCounters(key);
        });
    button(row, "Test", "adDebug.test", Vec2(1, 0.5f), Vec2(140, kRowHeight - 6), Vec2(0, 0),
           kTestColor)
        .onClick.addListener([ads, key, harnessMaker] {
          VykAdManager* m = ads.get();
          if (!m) return;
          World& world = m->world();
          const auto* platform = world.service<PlatformInfo>();
          const bool android = platform && platform->android;
          // Off Android forceTestAd needs a harness to show anything, so one is made before the
          // call.
          if (!android && !world.findObjectOfType<VykTestAds>() && harnessMaker)
            harnessMaker(world);
          m->forceTestAd(key);
        });
  }

  GameObject& events = w.createObject("Events", &root);
  // The events start 20 below the last row and end 20 above the bottom of the 1080 reference
  // height. With 3 rows the top is -120 - 132 - 20 = -272 and the height is 1080 - 272 - 20 = 788.
  const float eventsTop = kRowsTop - kRowHeight * static_cast<float>(keys_.size()) - 20;
  place(events, Vec2(0, 1), Vec2(kPanelWidth, 1080 + eventsTop - 20), Vec2(20, eventsTop));
  textIn(events, "", 20, TextAnchor::UpperLeft);
  eventsText = events.handle();
}

void VykAdDebugger::refresh() {
  sinceRefresh_ = 0;
  VykAdManager* manager = world().findObjectOfType<VykAdManager>();
  if (!manager) return;
  const nlohmann::json state = manager->debugState();
  if (GameObject* list = rows.get())
    for (const std::string& key : keys_) {
      GameObject* row = list->findChild(key);
      GameObject* line = row ? row->findChild("Line") : nullptr;
      Text* t = line ? line->getComponent<Text>() : nullptr;
      // The contains check comes first because the key may have left the table since the rows were
      // built.
      if (t && state["placements"].contains(key))
        t->text = placementLine(key, state["placements"][key]);
    }
  // Newest first.
  std::string events;
  const auto& list = state["events"];
  // The test runs before the decrement, so 3 events are visited as 2, 1, 0 and an empty list is
  // skipped without the unsigned index wrapping.
  for (size_t k = list.size(); k-- > 0;)
    events +=
        seconds(list[k]["time"].get<double>()) + "  " + list[k]["event"].get<std::string>() + "\n";
  if (GameObject* o = eventsText.get())
    if (Text* t = o->getComponent<Text>()) t->text = events;
}

void VykAdDebugger::describe(nlohmann::json& out) const {
  // The placements are those of the last build, so the list is empty until the overlay is first
  // opened.
  out["VykAdDebugger"] = {{"shown", shown()}, {"placements", keys_}};
}

}  // namespace bs
