#pragma once
// The pause menu of a level: resume, restart, settings, back to the menu and (on a desktop)
// quit. The game stands still while it shows and comes back at the speed it had.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class CharacterPlacement;
class Settings;

/// Opened by the game panel's pause button and, off Android, by Escape.
class PauseMenu : public Behaviour {
  BS_COMPONENT(PauseMenu)
  BS_HANDLES(dim, panel, quitButton, controller, settings)

 public:
  /// The layer that dims the level (and takes its clicks) while the game is paused.
  Handle dim;
  /// The pause panel.
  Handle panel;
  /// The quit button; hidden on Android, where the system's back key leaves the game.
  Handle quitButton;
  /// The level's battle controller: restart and the way back to the menu.
  Ref<CharacterPlacement> controller;
  /// The settings menu opened from the panel (its level form: no reset, nothing applied at
  /// start).
  Ref<Settings> settings;

  /// Hides the dim layer and the panel (and the quit button on Android).
  void start() override;
  /// Escape (off Android): closes the settings, resumes, or pauses. While paused, a speed set
  /// by someone else (an interstitial ad that let the game go) becomes the speed to come back
  /// to, and the game stays stopped.
  void update() override;

  /// Whether the game is paused by this menu (the panel or the settings opened from it show).
  bool paused() const { return paused_; }
  /// Stops the game and shows the panel.
  void pause();
  /// Hides the panel; the game runs at the speed it had.
  void resume();
  /// Plays the level again from its set-up, at the speed it had.
  void restart();
  /// The settings menu in place of the panel; the game stays stopped.
  void openSettings();
  /// Back from the settings to the panel, the game still stopped.
  void closeSettings();
  /// Back to the menu (through the start scene).
  void backToMenu();
  /// Ends the game, the settings made durable first.
  void quit();

  void describe(nlohmann::json& out) const override;

 private:
  bool settingsShown() const;
  void showPanel(bool on);
  /// Hides the menu and gives the game its speed back.
  void leave();
  bool paused_ = false;
  float speedBefore_ = 1;
};

}  // namespace bs
