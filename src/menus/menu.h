#pragma once
// The level-select menu: the start panel, pages of level buttons locked by the stored progress,
// and the ways into the options, how-to-play and credits panels.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace bs {

class Animator;
class Text;
struct LevelData;

/// Drives the menu scene. The settings menu (Settings) sits on the same object.
class Menu : public Behaviour {
  BS_COMPONENT(Menu)
  BS_HANDLES(startPanel, levelPanelParent, levelPanel, levelButton, title, leftButton, rightButton,
             howToPlay, credits, transition, currentLevelPanel, levelPanels)

 public:
  /// Game seconds between leaving the start panel and showing the options or how-to-play.
  static constexpr float kPanelDelaySeconds = 0.7f;

  /// The start panel's controller: bool "enabled" shows it, false hides it.
  Ref<Animator> startPanel;
  /// Image colour of an unlocked level button.
  Vec4 activeButtonColor{1};
  /// Image colour of a locked level button.
  Vec4 disabledButtonColor{0.5f, 0.5f, 0.5f, 1};
  /// Receives the page panels; its parent is the level-select screen (trigger "effect").
  Handle levelPanelParent;
  /// Template of one page panel (no children of its own).
  Handle levelPanel;
  /// Template of one level button: button, image, drop shadow, a text and a "Lock" child.
  Handle levelButton;
  /// The page title.
  Ref<Text> title;
  /// The most buttons on one page.
  int maxLevelsPerPage = 6;
  /// The page buttons.
  Handle leftButton;
  Handle rightButton;
  /// The how-to-play and credits panels.
  Handle howToPlay;
  Handle credits;
  /// The full-screen transition overlay (trigger "fade").
  Ref<Animator> transition;

  /// The level data, loaded before the first frame.
  std::shared_ptr<LevelData> levelData;
  /// The page being filled while the pages are built; afterwards the last page built.
  Handle currentLevelPanel;
  /// Scene of the previous level while the pages are built.
  std::string lastScene;
  /// The page panels in order.
  std::vector<Handle> levelPanels;
  /// Index into levelPanels of the page shown.
  int page = 0;

  /// Loads the level data, hides the side panels, builds the pages and raises the menu's ads.
  void start() override;

  /// The campaign button: the level-select screen replaces the start panel.
  void openCampaign();
  /// Back from the level-select screen to the start panel.
  void back();
  /// Moves `direction` pages (-1 left, +1 right); a move past either end does nothing.
  void changePage(int direction);
  /// The options button: the settings menu opens after kPanelDelaySeconds.
  void options();
  /// The return from the options: the start panel shows again.
  void closeOptions();
  /// The how-to-play button: its panel shows after kPanelDelaySeconds.
  void howToPlayOpen();
  void closeHowToPlay();
  /// Bound to the credits button; it does nothing (showCredits opens the panel).
  void creditsOpen();
  /// Opens the credits panel in place of the start panel.
  void showCredits();
  void closeCredits();
  /// Nothing: there is no quitting from the menu on a phone.
  void quit();
  /// The desktop's quit button: the settings made durable, then the game ends.
  void quitToDesktop();
  /// Nothing.
  void OnBtnClickMoreGame();
  /// Opens level `index`: banner off, the fade, "level" stored, then the level's scene.
  void openLevel(int index);
  /// The sandbox button: the fade, then the sandbox scene.
  void openSandbox();

  /// Builds every page from the level data.
  void addLevels();
  /// Starts a new (hidden) page and makes it currentLevelPanel.
  void addLevelPanel();
  /// Shows the left page button except on the first page, the right one except on the last.
  void checkLeftRightButtons();
  /// The scene name of the first level on a page.
  std::string getSceneName(const GameObject& levelPage) const;

  void describe(nlohmann::json& out) const override;

 private:
  Routine openOptions();
  Routine openHowToPlay();
  Routine level(int index);
  Routine sandbox();
  void setTitleFrom(const GameObject& levelPage);
  void setStartPanel(bool enabled);
  GameObject* levelSelectScreen() const;
};

}  // namespace bs
