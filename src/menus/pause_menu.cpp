/*
 * Stops a level and sets it going again through the world's time scale. pause keeps the running
 * speed in speedBefore_ before it writes 0; resume, restart and backToMenu all go through leave,
 * which gives that speed back. update keeps the stop in force and turns Escape into one step back
 * or a pause. Handles that resolve to no object are skipped, so a scene may lack some of them.
 */
#include "menus/pause_menu.h"

#include <nlohmann/json.hpp>

#include "battle/character_placement.h"
#include "menus/scene_flow.h"
#include "menus/settings.h"
#include "platform/audio/audio_source.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace bs {

namespace {

bool onAndroid(const World& world) {
  const PlatformInfo* info = world.service<PlatformInfo>();
  return info && info->android;
}

void setActive(const Handle& h, bool on) {
  if (GameObject* o = h.get()) o->setActive(on);
}

}  // namespace

void PauseMenu::start() {
  showPanel(false);
  setActive(dim, false);
  if (onAndroid(world())) setActive(quitButton, false);
}

void PauseMenu::update() {
  World& w = world();
  if (paused_ && w.timeScale() != 0 && !adHoldsTheGame(w)) {
    speedBefore_ = w.timeScale();
    w.setTimeScale(0);
  }
  if (onAndroid(w) || !Input::of(w).getKeyDown(Key::Escape)) return;
  // The settings are asked first: paused_ stays true while they show, so the other order would
  // resume the level from inside them.
  if (settingsShown())
    closeSettings();
  else if (paused_)
    resume();
  else
    pause();
}

void PauseMenu::pause() {
  // A second call must stop here, or it would record the stopped speed, 0, as the one to come back
  // to.
  if (paused_) return;
  World& w = world();
  paused_ = true;
  speedBefore_ = w.timeScale();
  w.setTimeScale(0);
  AudioListener::of(w).setVolume(0);
  setActive(dim, true);
  showPanel(true);
}

void PauseMenu::resume() {
  if (!paused_) return;
  leave();
}

void PauseMenu::restart() {
  leave();
  if (CharacterPlacement* c = controller.get()) c->reloadScene();
}

void PauseMenu::openSettings() {
  Settings* s = settings.get();
  if (!paused_ || !s) return;
  showPanel(false);
  s->openSettingsMenu();
}

void PauseMenu::closeSettings() {
  // closeSettingsMenu would set the time scale to 1, and update would then take 1 for the speed to
  // come back to, even in a level that ran at 2.
  if (Settings* s = settings.get()) s->hideSettingsMenu();
  if (paused_) showPanel(true);
}

void PauseMenu::backToMenu() {
  leave();
  if (CharacterPlacement* c = controller.get()) c->menu();
}

void PauseMenu::quit() { quitGame(world()); }

bool PauseMenu::settingsShown() const {
  const Settings* s = settings.get();
  const GameObject* menu = s ? s->settingsMenu.get() : nullptr;
  return menu && menu->activeSelf();
}

void PauseMenu::showPanel(bool on) { setActive(panel, on); }

void PauseMenu::leave() {
  if (Settings* s = settings.get()) s->hideSettingsMenu();
  showPanel(false);
  setActive(dim, false);
  if (!paused_) return;
  paused_ = false;
  // An interstitial that holds the game gives it its speed back itself when it closes.
  if (adHoldsTheGame(world())) return;
  if (CharacterPlacement* c = controller.get())
    c->runAt(speedBefore_);
  else
    world().setTimeScale(speedBefore_);
}

void PauseMenu::describe(nlohmann::json& out) const {
  out["PauseMenu"] = {
      {"paused", paused_}, {"speedBefore", speedBefore_}, {"settingsShown", settingsShown()}};
}

}  // namespace bs
