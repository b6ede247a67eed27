/*
 * Drives the main menu: its panels, the pages of level buttons, and the ways into a level or the
 * sandbox. start loads the level data and has addLevels build the pages, after which paging works
 * on `levelPanels` and the index `page`. A level button carries its zero-based index as its object
 * name and the one-based number as its label; clicks and describe read the name, getSceneName the
 * label. Panels open and close around the start panel's "enabled" flag, and scenes are left
 * through routines that fade out before loading.
 */
#include "menus/menu.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "ads/vyk_global.h"
#include "battle/level_data.h"
#include "battle/sandbox.h"
#include "menus/scene_flow.h"
#include "menus/settings.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "services/reklam_script.h"

namespace bs {

namespace {

// The child of the level button template that shows the lock; a template without it works too.
constexpr const char* kLockChild = "Lock";
constexpr Vec2 kUnlockedShadow{3, -3};
constexpr Vec2 kLockedShadow{1, -1};

// Does nothing for a handle that is unset or whose object is gone, so callers need not check their
// panels.
void setActive(const Handle& h, bool on) {
  if (GameObject* o = h.get()) o->setActive(on);
}

/// The whole text as a decimal integer, or nullopt.
std::optional<int> parseInt(std::string_view text) {
  int v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed: "12a" parses as 12 but stops before the end, while an empty text or a
  // number too large for int sets the error code.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

void raise(const char* key) { VykGlobal::StartAds().CallAds(key); }

}  // namespace

void Menu::start() {
  // Back in the menu, the campaign's stored level governs again.
  if (auto* opened = world().service<OpenedLevel>()) opened->active = false;
  // Must come before addLevels, which reads it to make the buttons.
  levelData = loadLevelData(world());
  setActive(credits, false);
  setActive(howToPlay, false);
  addLevels();
  raise("flo");
  VykGlobal::StartAds().CallRefreshBanner("ban", true);
}

// Walks the levels in order and starts a new page when there is none, the page is full or the
// scene changes. With 10 to a page, 12 levels of one scene followed by 3 of another give pages of
// 10, 2 and 3.
void Menu::addLevels() {
  const int count = levelData ? static_cast<int>(levelData->levels.size()) : 0;
  if (!levelData) engineLog().error("Menu: no level data; no level can be chosen");
  const Prefs* prefs = world().service<Prefs>();
  const int32_t stored = storedLevel(world());
  GameObject* buttonTemplate = levelButton.get();
  bool pageChosen = false;
  for (int i = 0; i < count && buttonTemplate; ++i) {
    const std::string& s = levelData->levels[static_cast<size_t>(i)].scene;
    GameObject* current = currentLevelPanel.get();
    // Counts all children of the page, so the page template has to come without any: they would
    // take up places, and getSceneName expects a level button as the first child.
    const bool full =
        current && static_cast<int>(current->transform().childCount()) == maxLevelsPerPage;
    if (!current || full || s != lastScene) addLevelPanel();
    current = currentLevelPanel.get();
    // addLevelPanel clears the handle when it cannot make a page. Stopping here logs that once
    // instead of once per level.
    if (!current) break;
    lastScene = s;

    GameObject& button = world().instantiate(*buttonTemplate, current);
    // The search includes inactive objects, because a page is still hidden while it is being
    // filled.
    if (Text* text = button.getComponentInChildren<Text>(true)) text->text = std::to_string(i + 1);
    // The first level is open to everyone; the others need a stored 1 under their key. Without a
    // Prefs service only the first is open.
    const bool unlocked = i == 0 || (prefs && prefs->getInt(levelOpenKey(i)) == 1);
    Shadow* shadow = button.getComponent<Shadow>();
    Image* image = button.getComponent<Image>();
    Button* click = button.getComponent<Button>();
    if (unlocked) {
      if (shadow) shadow->effectDistance = kUnlockedShadow;
      if (image) image->color = activeButtonColor;
      if (GameObject* lock = button.findChild(kLockChild)) lock->setActive(false);
    } else {
      if (shadow) shadow->effectDistance = kLockedShadow;
      if (image) image->color = disabledButtonColor;
      // This is what locks the level: the click listener is added below all the same, and describe
      // tells open levels by this flag.
      if (click) click->setEnabled(false);
    }
    // Zero-based, unlike the label: the button that reads "3" is named "2".
    button.setName(std::to_string(i));
    if (click) {
      // The listener keeps a handle instead of a reference, so a click finds out whether the
      // button still exists. The index is read from the name at that moment.
      const Handle self = button.handle();
      click->onClick.addListener(*this, [self](Menu& menu) {
        if (GameObject* b = self.get()) {
          if (auto index = parseInt(b->name())) menu.openLevel(*index);
        }
      });
    }

    // Opens on the page holding the stored level, or on the first page when the stored number lies
    // past the end: with 15 levels, 12 picks the page of the thirteenth button and 15 the first
    // page. The button was just added to the newest page, hence the last index.
    if ((i == 0 && stored >= count) || i == stored) {
      current->setActive(true);
      page = static_cast<int>(levelPanels.size()) - 1;
      setTitleFrom(*current);
      pageChosen = true;
    }
  }
  // A stored level below 0 (a damaged store) names no page: the first page shows.
  if (!pageChosen && !levelPanels.empty()) {
    page = 0;
    setActive(levelPanels.front(), true);
    if (GameObject* first = levelPanels.front().get()) setTitleFrom(*first);
  }
  if (GameObject* screen = levelSelectScreen()) screen->setActive(false);
  checkLeftRightButtons();
}

void Menu::addLevelPanel() {
  GameObject* parent = levelPanelParent.get();
  GameObject* pageTemplate = levelPanel.get();
  if (!parent || !pageTemplate) {
    engineLog().error("Menu: the level pages need a page template and a parent");
    // An empty handle tells addLevels that no page could be made.
    currentLevelPanel = Handle();
    return;
  }
  GameObject& pagePanel = world().instantiate(*pageTemplate, parent);
  // Each page gets its own name, so that scripts and tests can tell them apart.
  pagePanel.setName("Page " + std::to_string(levelPanels.size() + 1));
  levelPanels.push_back(pagePanel.handle());
  // Pages start hidden, and addLevels then shows a single one.
  pagePanel.setActive(false);
  currentLevelPanel = pagePanel.handle();
}

void Menu::checkLeftRightButtons() {
  // Is -1 when there are no pages, which hides both arrows. With three pages, page 0 shows only
  // the right arrow and page 2 only the left.
  const int last = static_cast<int>(levelPanels.size()) - 1;
  setActive(leftButton, page != 0 && last >= 0);
  setActive(rightButton, page != last && last >= 0);
}

// Finds the page's scene through the label of its first button: "11" leads to the level at index
// 10. An empty page, a label that is not a number or a number out of range gives an empty name.
std::string Menu::getSceneName(const GameObject& levelPage) const {
  if (!levelData || levelPage.transform().childCount() == 0) return {};
  const GameObject& first = levelPage.transform().child(0)->gameObject();
  const Text* text = first.getComponentInChildren<Text>(true);
  const auto n = text ? parseInt(text->text) : std::nullopt;
  if (!n || *n < 1 || *n > static_cast<int>(levelData->levels.size())) return {};
  return levelData->levels[static_cast<size_t>(*n - 1)].scene;
}

// Any scene but "Forest" gets the desert title, and so does an empty name.
void Menu::setTitleFrom(const GameObject& levelPage) {
  if (Text* t = title.get())
    localize(*t, getSceneName(levelPage) == "Forest" ? "menu.forest" : "menu.desert");
}

void Menu::changePage(int direction) {
  const int next = page + direction;
  // A step past either end changes nothing, so the pages do not wrap around.
  if (next < 0 || next >= static_cast<int>(levelPanels.size())) return;
  // Hides the old page while `page` still points at it; only then does the index move on.
  setActive(levelPanels[static_cast<size_t>(page)], false);
  page = next;
  setActive(levelPanels[static_cast<size_t>(page)], true);
  if (GameObject* screen = levelSelectScreen())
    if (Animator* effect = screen->getComponent<Animator>()) effect->setTrigger("effect");
  checkLeftRightButtons();
  if (GameObject* shown = levelPanels[static_cast<size_t>(page)].get()) setTitleFrom(*shown);
}

// The screen is taken to be the direct parent of the object that holds the pages, so an extra
// level between them would make the menu toggle the wrong object.
GameObject* Menu::levelSelectScreen() const {
  GameObject* parent = levelPanelParent.get();
  return parent ? parent->parent() : nullptr;
}

void Menu::setStartPanel(bool enabled) {
  // The parameter name must match the bool in the panel's controller, such as the one given to
  // addSlidingPanelAnimator.
  if (Animator* panel = startPanel.get()) panel->setBool("enabled", enabled);
}

void Menu::openCampaign() {
  raise("nat");
  setStartPanel(false);
  if (GameObject* screen = levelSelectScreen()) screen->setActive(true);
}

void Menu::back() {
  if (GameObject* screen = levelSelectScreen()) screen->setActive(false);
  setStartPanel(true);
}

void Menu::options() {
  raise("nat");
  setStartPanel(false);
  startRoutine(openOptions());
}

Routine Menu::openOptions() {
  // Gives the start panel time to move away before the settings open.
  co_await WaitSeconds{kPanelDelaySeconds};
  if (Settings* settings = gameObject().getComponent<Settings>()) settings->openSettingsMenu();
}

void Menu::closeOptions() { setStartPanel(true); }

void Menu::howToPlayOpen() {
  raise("nat");
  setStartPanel(false);
  startRoutine(openHowToPlay());
}

Routine Menu::openHowToPlay() {
  co_await WaitSeconds{kPanelDelaySeconds};
  setActive(howToPlay, true);
}

void Menu::closeHowToPlay() {
  setStartPanel(true);
  setActive(howToPlay, false);
}

void Menu::creditsOpen() {}

void Menu::showCredits() {
  setStartPanel(false);
  setActive(credits, true);
}

void Menu::closeCredits() {
  setStartPanel(true);
  setActive(credits, false);
}

void Menu::quit() {}

void Menu::quitToDesktop() { quitGame(world()); }

void Menu::OnBtnClickMoreGame() {}

void Menu::openLevel(int index) {
  // Checked before the fade begins, because level() indexes the list without a check of its own.
  if (!levelData || index < 0 || index >= static_cast<int>(levelData->levels.size())) {
    engineLog().error("Menu: there is no level " + std::to_string(index) + " to open");
    return;
  }
  VykGlobal::StartAds().CallRefreshBanner("ban", false);
  ReklamScript::ShowAd();
  ReklamScript::BannerGizle();
  startRoutine(level(index));
}

void Menu::openSandbox() { startRoutine(sandbox()); }

Routine Menu::sandbox() {
  co_await fadeOut(transition);
  world().loadScene(kSandboxScene);
}

Routine Menu::level(int index) {
  co_await fadeOut(transition);
  // Stored before the scene loads, so that code starting in the new scene already finds the chosen
  // index. It is zero-based, as addLevels expects when it picks the opening page.
  if (Prefs* prefs = world().service<Prefs>()) prefs->setInt(kLevelKey, index);
  world().loadScene(levelData->levels[static_cast<size_t>(index)].scene);
}

void Menu::describe(nlohmann::json& out) const {
  const Text* t = title.get();
  // The levels whose buttons open them, in level order.
  nlohmann::json open = nlohmann::json::array();
  // Goes through hidden pages as well, so the list covers all levels and not just the page on
  // show. The indices are zero-based: with the first two levels open it reads [0, 1].
  for (const Handle& h : levelPanels) {
    const GameObject* pagePanel = h.get();
    if (!pagePanel) continue;
    for (const Transform* child : pagePanel->transform().children()) {
      const GameObject& button = child->gameObject();
      const Button* click = button.getComponent<Button>();
      // Children whose name is not a number are passed over, as are locked buttons.
      if (auto index = parseInt(button.name()); index && click && click->enabled())
        open.push_back(*index);
    }
  }
  out["Menu"] = {{"page", page},
                 {"pages", levelPanels.size()},
                 {"open", open},
                 {"title", t ? t->text : std::string()},
                 {"maxLevelsPerPage", maxLevelsPerPage}};
}

}  // namespace bs
