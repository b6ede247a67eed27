/*
 * Builds the UI of the start scene and the main menu in code, along with a back-to-menu button
 * that brings its own canvas. A scene builder creates objects in the world, wires button clicks to
 * behaviours such as Menu and Settings, and then hands those behaviours the handles and pointers
 * they work with. Templates must be registered before the menu scene is built, because the builder
 * looks them up by name and stores their handles in Menu.
 */
#include "content/menu_scenes.h"

#include <memory>
#include <string>
#include <vector>

#include "content/settings_ui.h"
#include "content/ui_builders.h"
#include "menus/back_to_menu.h"
#include "menus/menu.h"
#include "menus/settings.h"
#include "menus/splash_screen.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "services/google_play_center_wrapper.h"
#include "services/reklam_script.h"

namespace bs {

namespace {

// Used both to register the templates and to find them again in buildMenuScene, so each pair of
// calls has to share one name.
constexpr const char* kLevelPanelTemplate = "Level panel";
constexpr const char* kLevelButtonTemplate = "Level button";
constexpr const char* kGameTitle = "game.title";
constexpr const char* kQuitCaption = "common.quit";
constexpr Vec4 kBackground{0.07f, 0.09f, 0.14f, 1};
constexpr Vec4 kActiveLevel{0.95f, 0.76f, 0.32f, 1};
constexpr Vec4 kLockedLevel{0.42f, 0.44f, 0.50f, 1};
// Anchors are fractions of the parent, with y = 1 at the top edge. Elements hung from kTop
// therefore take negative y offsets, and those hung from kBottom take positive ones.
constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kBottom{0.5f, 0};
// Two rows of the template's three columns. With 150-unit cells and 40-unit gaps that is 3*150 +
// 2*40 = 530 wide and 2*150 + 40 = 340 high, which fits the 560 by 380 "Levels" area. Change the
// count, the cell size and that area together.
constexpr int kLevelsPerPage = 6;

constexpr const char* kHowToPlayText = "menu.howToPlayText";
constexpr const char* kCreditsText = "menu.creditsText";

void addCamera(World& world) {
  GameObject& cam = world.createObject("Main Camera");
  cam.setTag(std::string(Camera::kMainCameraTag));
  cam.addComponent<Camera>().backgroundColor = kBackground;
}

/// A full-screen panel with a title and a text body and a close button ("Close button").
GameObject& textPanel(World& world, GameObject& canvas, const std::string& name,
                      const std::string& heading, const std::string& body, Button*& close) {
  Image& panel = uiImage(world, canvas, name, kCenter, Vec2(0), Vec2(900, 600), ui_colors::kPanel);
  GameObject& o = panel.gameObject();
  uiText(world, o, "Title", heading, kTop, Vec2(0, -20), Vec2(600, 70), 44);
  uiText(world, o, "Text", body, kTop, Vec2(0, -100), Vec2(820, 400), 26, TextAnchor::UpperLeft)
      .lineSpacing = 1.3f;
  // Sets the caller's pointer before returning, so a caller may pass in a null one and use it
  // straight afterwards. No listener is attached here; each caller adds its own.
  close = &uiButton(world, o, "Close button", "common.back", kBottom, Vec2(0, 24), Vec2(220, 64));
  return o;
}

// Gives the level screen a short "pop": the trigger "effect" plays a clip that scales the child
// "Levels" from 0.9 to full size, then the state falls back to Idle. The clip finds its target by
// name, so the child must keep that name.
Animator& addPageEffect(GameObject& screen) {
  auto clip = std::make_shared<AnimationClip>("Effect");
  clip->localScale("Levels", {{0, Vec3(0.9f, 0.9f, 1)}, {1, Vec3(1)}});
  auto controller = std::make_shared<AnimatorController>("Level select");
  controller->addTrigger("effect");
  controller->addState("Idle", 1.0f);
  controller->addState("Effect", 0.25f, false, clip);
  // Lets a second trigger restart the effect while it is still playing, as when pages are flipped
  // quickly.
  controller->addAnyStateTransition("Effect").onTrigger("effect").canTransitionToSelf = true;
  controller->addTransition("Effect", "Idle").afterExitTime(1);
  auto& animator = screen.addComponent<Animator>(controller);
  // Keeps the effect running at normal speed even when the game's time scale is slowed or zero.
  animator.unscaledTime = true;
  return animator;
}

}  // namespace

// Registers the page grid and the level button as templates. Each callback builds its children in
// the root's own world and captures nothing, so it doesn't depend on the reference passed in here.
void registerMenuTemplates(World& world) {
  world.registerTemplate(kLevelPanelTemplate, [](GameObject& root) {
    root.addComponent<RectTransform>().stretchToParent();
    auto& grid = root.addComponent<GridLayoutGroup>();
    grid.cellSize = Vec2(150, 150);
    grid.spacing = Vec2(40, 40);
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 3;
    grid.childAlignment = TextAnchor::MiddleCenter;
  });
  world.registerTemplate(kLevelButtonTemplate, [](GameObject& root) {
    World& w = root.world();
    root.addComponent<RectTransform>().sizeDelta = Vec2(150);
    root.addComponent<Image>();
    root.addComponent<Shadow>().effectDistance = Vec2(3, -3);
    root.addComponent<Button>();
    auto& number = uiFill(w, root, "Text").addComponent<Text>();
    number.fontSize = 60;
    number.alignment = TextAnchor::MiddleCenter;
    number.color = ui_colors::kButtonText;
    // The label covers the whole button, so it must not take the pointer hits meant for the button
    // beneath it.
    number.raycastTarget = false;
    // Created after the number so that its 45% black dims both the button and the digits. Like the
    // label, it ignores raycasts.
    Image& lock = uiFill(w, root, "Lock").addComponent<Image>();
    lock.color = Vec4(0, 0, 0, 0.45f);
    lock.raycastTarget = false;
    uiText(w, lock.gameObject(), "Icon", "menu.locked", kBottom, Vec2(0, 10), Vec2(140, 36), 24);
  });
}

void buildStartScene(World& world) {
  addCamera(world);
  GameObject& canvas = makeCanvas(world, "Canvas");
  uiFill(world, canvas, "Background").addComponent<Image>().color = kBackground;
  uiText(world, canvas, "Title", kGameTitle, kCenter, Vec2(0, 80), Vec2(800, 120), 84);
  uiText(world, canvas, "Loading", "common.loading", kCenter, Vec2(0, -60), Vec2(400, 50), 30);
  Image& spinner =
      uiImage(world, canvas, "Spinner", kCenter, Vec2(0, -150), Vec2(56, 56), ui_colors::kButton);
  GameObject& splash = world.createObject("Splash");
  splash.addComponent<SplashScreen>().loadingspinner = spinner.handle();
  // The older ad script's single instance lives from here on, across scene loads.
  world.createObject("ReklamScript").addComponent<ReklamScript>();
  // The game-services wrapper starts with the game; its object receives the plugin's callbacks.
  addGameServicesObject(world);
}

// Creates the behaviours first, because the buttons bind to them as they are built, and fills
// Menu's fields last, once the panels they refer to exist.
void buildMenuScene(World& world) {
  addCamera(world);
  GameObject& canvas = makeCanvas(world, "Canvas");
  uiFill(world, canvas, "Background").addComponent<Image>().color = kBackground;

  GameObject& menuObject = world.createObject(kMenuObject);
  // The settings start first: a reset wipes the progress before the menu reads it.
  auto& settings = menuObject.addComponent<Settings>();
  auto& menu = menuObject.addComponent<Menu>();

  Image& start = uiImage(world, canvas, "Start panel", kCenter, Vec2(0, -20), Vec2(460, 570),
                         ui_colors::kPanel);
  GameObject& startPanel = start.gameObject();
  uiText(world, startPanel, "Title", kGameTitle, kTop, Vec2(0, -30), Vec2(420, 90), 60);
  // Rows run from top to bottom, and the row index picks the slot. A new row also means changing
  // the loop's bound, the index test for the credits button and the quit button's slot.
  const struct {
    const char* name;
    const char* caption;
    void (Menu::*handler)();
  } startButtons[] = {{"Campaign button", "menu.campaign", &Menu::openCampaign},
                      {"Sandbox button", "menu.sandbox", &Menu::openSandbox},
                      {"Options button", "menu.settings", &Menu::options},
                      {"How to play button", "menu.howToPlay", &Menu::howToPlayOpen},
                      {"Credits button", "menu.credits", &Menu::creditsOpen}};
  // Six buttons on a desktop (five and no quit on a phone) under the title.
  auto slot = [](int i) { return Vec2(0, -130.0f - 72.0f * static_cast<float>(i)); };
  for (int i = 0; i < 5; ++i) {
    Button& b = uiButton(world, startPanel, startButtons[i].name, startButtons[i].caption, kTop,
                         slot(i), Vec2(320, 62), 30);
    b.onClick.addListener(menu, startButtons[i].handler);
    // Index 4 is the credits row, which gets a second listener besides creditsOpen. Reordering the
    // table would move this extra call to another button.
    if (i == 4) b.onClick.addListener(menu, &Menu::showCredits);
  }
  // A phone leaves the game through the system; a desktop needs a way out of its own.
  const PlatformInfo* platform = world.service<PlatformInfo>();
  // Without a PlatformInfo service the game counts as a desktop and the quit button is added.
  if (!platform || !platform->android)
    uiButton(world, startPanel, "Quit button", kQuitCaption, kTop, slot(5), Vec2(320, 62), 30)
        .onClick.addListener(menu, &Menu::quitToDesktop);
  menu.startPanel = &addSlidingPanelAnimator(startPanel, "enabled");

  Image& select =
      uiImage(world, canvas, "Level select", kCenter, Vec2(0), Vec2(1120, 640), ui_colors::kPanel);
  GameObject& screen = select.gameObject();
  Text& title = uiText(world, screen, "Title", "", kTop, Vec2(0, -24), Vec2(600, 80), 52);
  GameObject& levels = uiRect(world, screen, "Levels", kCenter, Vec2(0, -20), Vec2(560, 380));
  Button& left =
      uiButton(world, screen, "Left button", "<", Vec2(0, 0.5f), Vec2(60, 0), Vec2(96, 96), 48);
  // changePage needs a direction, so a small lambda supplies it: -1 here and 1 for the right
  // button.
  left.onClick.addListener(menu, [](Menu& m) { m.changePage(-1); });
  Button& right =
      uiButton(world, screen, "Right button", ">", Vec2(1, 0.5f), Vec2(-60, 0), Vec2(96, 96), 48);
  right.onClick.addListener(menu, [](Menu& m) { m.changePage(1); });
  Button& back = uiButton(world, screen, "Back button", "common.back", Vec2(0, 1), Vec2(30, -30),
                          Vec2(170, 64));
  back.onClick.addListener(menu, &Menu::back);
  addPageEffect(screen);

  Button* closeHowTo = nullptr;
  GameObject& howTo =
      textPanel(world, canvas, "How to play", "menu.howToPlay", kHowToPlayText, closeHowTo);
  closeHowTo->onClick.addListener(menu, &Menu::closeHowToPlay);
  Button* closeCredits = nullptr;
  GameObject& creditsPanel =
      textPanel(world, canvas, "Credits", "menu.credits", kCreditsText, closeCredits);
  closeCredits->onClick.addListener(menu, &Menu::closeCredits);

  Button& closeSettings = buildSettingsMenu(world, canvas, settings);
  // Closing involves two behaviours: Settings closes its own menu and Menu is told that the
  // options are done. Both listeners are needed, and Settings is registered first.
  closeSettings.onClick.addListener(settings, &Settings::closeSettingsMenu);
  closeSettings.onClick.addListener(menu, &Menu::closeOptions);
  Animator& transition = addTransitionOverlay(world, canvas);

  menu.activeButtonColor = kActiveLevel;
  menu.disabledButtonColor = kLockedLevel;
  menu.levelPanelParent = levels.handle();
  // A template that isn't registered leaves the field at its default rather than stopping the
  // build.
  if (GameObject* t = world.findTemplate(kLevelPanelTemplate)) menu.levelPanel = t->handle();
  if (GameObject* t = world.findTemplate(kLevelButtonTemplate)) menu.levelButton = t->handle();
  // The title and the transition are kept as plain pointers to components, so those components
  // must live as long as Menu uses them.
  menu.title = &title;
  menu.maxLevelsPerPage = kLevelsPerPage;
  menu.leftButton = left.handle();
  menu.rightButton = right.handle();
  menu.howToPlay = howTo.handle();
  menu.credits = creditsPanel.handle();
  menu.transition = &transition;
}

// Needs nothing from the menu scene: it makes its own canvas, button and transition overlay, so a
// scene without a Menu can call it. The overlay is assigned before the click is wired, so back()
// finds it set.
void addBackToMenuButton(World& world) {
  GameObject& canvas = makeCanvas(world, "Navigation", 10);
  Button& button = uiButton(world, canvas, "Back button", "common.backToMenu", kBottom, Vec2(0, 60),
                            Vec2(260, 72), 30);
  auto& back = button.gameObject().addComponent<BackToMenu>();
  back.transition = &addTransitionOverlay(world, canvas);
  button.onClick.addListener(back, &BackToMenu::back);
}

}  // namespace bs
