/*
 * Assembles the pause menu as one canvas driven by two behaviours on a separate "Pause menu"
 * object. Buttons call PauseMenu, which holds handles to the dim layer, the panel and the quit
 * button, and a pointer to the Settings behaviour whose window is built on the same canvas. The
 * level UI has to exist first, because its pause button is looked up by path at the end.
 */
#include "content/pause_ui.h"

#include "battle/character_placement.h"
#include "content/settings_ui.h"
#include "content/ui_builders.h"
#include "menus/pause_menu.h"
#include "menus/settings.h"
#include "platform/core/world.h"
#include "platform/ui/controls.h"

namespace bs {

namespace {

// String-table keys of the pause menu's texts.
namespace text {
constexpr const char* kTitle = "pause.title";
constexpr const char* kResume = "pause.resume";
constexpr const char* kRestart = "pause.restart";
constexpr const char* kSettings = "pause.settings";
constexpr const char* kMenu = "common.backToMenu";
constexpr const char* kQuit = "common.quit";
}  // namespace text

constexpr int kCanvasOrder = 20;  // above the level's canvas and its fade
constexpr Vec4 kDim{0, 0, 0, 0.55f};

}  // namespace

void buildPauseMenu(World& world, CharacterPlacement& controller) {
  GameObject& canvas = makeCanvas(world, "Pause", kCanvasOrder);
  GameObject& menuObject = world.createObject("Pause menu");
  auto& pause = menuObject.addComponent<PauseMenu>();
  auto& settings = menuObject.addComponent<Settings>();
  settings.inLevel = true;
  pause.controller = &controller;
  pause.settings = &settings;

  // The dim layer under the panel and the settings takes every click, so that nothing under
  // it is placed or pressed.
  GameObject& dim = uiFill(world, canvas, "Dim");
  dim.addComponent<Image>().color = kDim;
  GameObject& panel =
      uiImage(world, canvas, "Pause panel", Vec2(0.5f), Vec2(0), Vec2(440, 560), ui_colors::kPanel)
          .gameObject();
  uiText(world, panel, "Title", text::kTitle, Vec2(0.5f, 1), Vec2(0, -24), Vec2(400, 70), 44);
  const struct {
    const char* name;
    const char* caption;
    void (PauseMenu::*handler)();
  } buttons[] = {{"Resume button", text::kResume, &PauseMenu::resume},
                 {"Restart button", text::kRestart, &PauseMenu::restart},
                 {"Settings button", text::kSettings, &PauseMenu::openSettings},
                 {"Menu button", text::kMenu, &PauseMenu::backToMenu},
                 {"Quit button", text::kQuit, &PauseMenu::quit}};
  // Five buttons 68 tall step down by 84, leaving gaps of 16: they sit at -120, -204, -288, -372
  // and -456 from the top of the 560-tall panel.
  float y = -120;
  for (const auto& b : buttons) {
    Button& button =
        uiButton(world, panel, b.name, b.caption, Vec2(0.5f, 1), Vec2(0, y), Vec2(320, 68), 30);
    button.onClick.addListener(pause, b.handler);
    y -= 84;
  }
  pause.dim = dim.handle();
  pause.panel = panel.handle();
  // The result of findChild is used unchecked, which holds only while the table above has an entry
  // named "Quit button".
  pause.quitButton = panel.findChild("Quit button")->handle();

  Button& close = buildSettingsMenu(world, canvas, settings);
  close.onClick.addListener(pause, &PauseMenu::closeSettings);

  // If the level UI has no such button, the menu is still built but no button is bound to
  // PauseMenu::pause.
  if (GameObject* b = world.find("Canvas/Game Panel/Pause button"))
    if (Button* button = b->getComponent<Button>())
      button->onClick.addListener(pause, &PauseMenu::pause);
}

}  // namespace bs
