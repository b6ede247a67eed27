#pragma once
// The battle controller of a level scene: the level's set-up at creation, the placement grid,
// placing, turning and erasing troops against the coin budget, the troop panel, and the battle
// from its start to victory or defeat.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace bs {

class Animator;
class BattleResults;
class Dropdown;
class GridLayoutGroup;
class Image;
class Text;

/// Base of the touch camera joystick: a scene holding one runs in mobile mode.
class TouchJoystickBase : public Behaviour {
 public:
  TouchJoystickBase() = default;
  TouchJoystickBase(const TouchJoystickBase&) = default;
};

/// Why a placement is refused, in the order the rule checks it.
enum class PlacementRefusal {
  None,
  TooClose,      // a unit stands closer than checkRange
  TooExpensive,  // the selected troop costs more than the coins left
  OffGrid,       // outside the placement grid (grid mode)
  OverUi,        // the pointer is over a UI element (pointer placements)
  OutOfRange,    // farther than placeRange from the main camera (pointer placements)
};

/// One per level scene: loads the level, builds the grid and the troop panel, turns the
/// player's input into placements, and runs the battle.
class CharacterPlacement : public Behaviour {
  BS_COMPONENT(CharacterPlacement)
  BS_HANDLES(hintText, leftPanelAnimator, endPanel, buttonsAnimator, gamePanel, grid, transition,
             cameraAnimator, characterPanel, button, indicator, characterStatsPanel,
             topDownMapPanel, gridCell, gridButton, eraseButton, statsButton, topDownButton,
             battleIndicator, statsName, statsDamage, statsHealth, statsRange, statsSpeed,
             coinsText, levelInfo, gridButtonText, speedSetting, gridPanel, gridArrow, troops,
             currentDemoCharacter, placedUnits, border, results)

 public:
  /// Name of the demo character, the semi-transparent troop that follows the pointer.
  static constexpr const char* kDemoName = "demo";
  /// Name of the 3D grid border object.
  static constexpr const char* kBorderName = "3D grid Border";
  /// Shader of the demo character, the indicator tiles and the border.
  static constexpr const char* kFadeShader = "Unlit/UnlitAlphaWithFade";
  /// The grid button's captions: the view that the button leads to.
  static constexpr const char* kGridCaption = "Grid Layout";
  static constexpr const char* kViewCaption = "3D视角";
  /// The two captions' keys in the string tables.
  static constexpr const char* kGridCaptionKey = "level.gridLayout";
  static constexpr const char* kViewCaptionKey = "level.view3d";

  // ---- scene references (set by the scene) ----
  /// Hint shown when the battle is started with no unit placed; hidden at creation.
  Handle hintText;
  /// Left panel with the troop buttons; bool "hide panel".
  Ref<Animator> leftPanelAnimator;
  /// End-of-battle panel; triggers "victory" and "defeat".
  Ref<Animator> endPanel;
  /// Set-up buttons; bool "hide".
  Ref<Animator> buttonsAnimator;
  /// In-battle panel; bool "show".
  Ref<Animator> gamePanel;
  /// 2D grid panel; bool "show" while it is displayed.
  Ref<Animator> grid;
  /// Scene-transition overlay; trigger "fade".
  Ref<Animator> transition;
  /// Camera; trigger "shake".
  Ref<Animator> cameraAnimator;
  /// Container of the troop buttons.
  Handle characterPanel;
  /// Troop button template.
  Handle button;
  /// Indicator tile template (placement and eraser marker).
  Handle indicator;
  /// Stats panel of the selected troop.
  Handle characterStatsPanel;
  /// Top-down map panel.
  Handle topDownMapPanel;
  /// 2D grid cell template: a button whose first child is the cell picture.
  Handle gridCell;
  /// Button that switches between the 2D grid panel and the 3D view.
  Handle gridButton;
  /// Image of the erase button.
  Ref<Image> eraseButton;
  /// Images of the stats tab and the map tab.
  Ref<Image> statsButton;
  Ref<Image> topDownButton;
  /// Balance bar of the two sides (fill amount).
  Ref<Image> battleIndicator;
  /// Lines of the stats panel.
  Ref<Text> statsName, statsDamage, statsHealth, statsRange, statsSpeed;
  /// Remaining coins.
  Ref<Text> coinsText;
  /// The level title.
  Ref<Text> levelInfo;
  /// Caption of the grid button.
  Ref<Text> gridButtonText;
  /// Game speed.
  Ref<Dropdown> speedSetting;
  /// Parent of the 2D grid cells.
  Ref<GridLayoutGroup> gridPanel;
  /// Element of the grid panel kept after the last cell.
  Handle gridArrow;
  /// The end panel's account of the battle: its time, the survivors, the coins left.
  Ref<BattleResults> results;
  /// The troop catalogue; a troop's position is its troop index.
  std::vector<Troop> troops;

  // ---- state ----
  /// Index of the selected troop.
  int32_t selected = 0;
  /// The demo character, the eraser tile while erasing, or nothing.
  Handle currentDemoCharacter;
  /// Rotation about the vertical axis of the demo character and of new units, degrees.
  int32_t rotation = -90;
  /// The player's placed units in placing order.
  std::vector<Handle> placedUnits;
  /// Erasing mode is on.
  bool erasing = false;
  /// Colour of the erase button before the first frame.
  Vec4 eraseStartColor{1};
  /// Coins left to spend.
  int32_t coins = 0;
  /// The battle is running.
  bool battleStarted = false;
  /// Erasing mode was entered by holding the key "x".
  bool erasingUsingKey = false;
  /// The loaded level data (shared with every other reader).
  std::shared_ptr<LevelData> levelData;
  /// The stats tab is the active tab.
  bool characterStats = false;
  /// Centre of the player's grid: the enemy army's position mirrored in x.
  Vec3 gridCenter{0};
  /// The 3D grid border, until the battle starts.
  Handle border;
  /// Mobile mode: the scene holds a touch joystick; grid mode is forced on.
  bool mobile = false;
  /// A replay plays: the set-up takes no input and its panels stay hidden.
  bool watching = false;
  /// Cells per side of the player's grid: twice the level data's gridSize.
  int32_t gridSize = 0;

  // ---- engine steps ----
  /// Set-up at creation: level data, mobile mode, grid centre and size, border and grid panel,
  /// then the level title, or the "End screen" when the stored level lies past the last level.
  void awake() override;
  /// Before the first frame: troop buttons, coins, tabs and stats.
  void start() override;
  /// Every frame: the speed box set to the speed in effect, the battle watch, then the pointer
  /// input.
  void update() override;

  // ---- placement grid ----
  /// The ground point of cell `index` (zero when no ground lies under it).
  Vec3 gridIndexToPosition(int index);
  /// The cell index of a position (no range check).
  int positionToGridIndex(const Vec3& position) const;
  /// Whether a position lies on the grid (always outside grid mode).
  bool withinGrid(const Vec3& position) const;
  /// Builds the 2D grid panel.
  void initializeGrid();
  /// Builds the 3D grid border.
  void createBorder();

  // ---- placement ----
  /// The battle-ground point under the pointer, snapped when required; zero when there is none.
  Vec3 getPosition();
  /// A point snapped to the 2-unit lattice: odd x and z (halves to even), y unchanged.
  static Vec3 snapToLattice(const Vec3& q);
  /// Whether the tile under the demo character shows a position as valid: on the player's side
  /// (x not negative), clear of units, affordable, within placeRange of the camera and the grid.
  bool validTilePosition(const Vec3& p);
  /// Replaces the demo character with one of the selected troop.
  void changeDemo();
  /// A new indicator tile of `color` (an eraser tile, without its first child, while erasing).
  GameObject& newTile(const Vec4& color);
  /// Turns a unit to `rotation`.
  void updateRotation(GameObject& unit);
  /// Places one unit of the selected troop at `position` if the rule allows.
  void placeUnit(const Vec3& position, bool placingGridCell);
  /// The placement rule.
  bool canPlace(const Vec3& position, bool placingGridCell);
  /// The first rule `position` breaks, in the rule's order.
  PlacementRefusal placementRefusal(const Vec3& position, bool placingGridCell);
  /// The first unit closer than checkRange to `position` (not the demo character).
  GameObject* unitsInRange(const Vec3& position);
  /// Erases the player's unit at `position`, refunding its price.
  void eraseUnit(const Vec3& position, bool clearing, bool erasingGridCell);
  /// The troop of a placed unit, by its name; 0 when none matches.
  int unitIndex(const GameObject& unit) const;
  /// Switches erasing mode (the erase button and the key "x").
  void erasingMode();
  /// A click on 2D grid cell `clickedIndex`: erases there when its picture shows, else places.
  void gridClick(int clickedIndex, GameObject& cell);

  // ---- troop panel ----
  /// Builds the troop buttons one after another, then makes the demo character.
  Routine addCharacterButtons();
  /// Selects a troop: outline, demo character, erase button colour and stats.
  void selectTroop(int index);
  /// Shows the stats of troop `index`'s template.
  void setStats(int index);
  /// Switches between the stats tab (true) and the map tab (false).
  void switchPanelContent(bool statsButtonActive);
  /// Hides or shows the left panel (and in mobile mode the 2D grid panel with it).
  void showHideLeftPanel();
  /// Switches between the 2D grid panel and the 3D view (mobile: the left panel).
  void showGrid();

  // ---- battle flow ----
  /// Releases both sides and switches to the battle screen; only with a unit on the field.
  void startBattle();
  /// "startBattle" (a replay's release at the start of a frame, where a click starts it).
  bool onMessage(std::string_view method, const std::string& arg) override;
  /// Hides the set-up panels and shows the in-battle panel.
  Routine battleUI();
  /// The player's share of all units; nullopt when there are none.
  std::optional<float> BattleStatus();
  /// Ends the battle (victory or defeat).
  void endGame();
  /// Sets the game speed from the speed dropdown: silent at speed 0, else at the volume the
  /// player stored in the settings (0 when muted).
  void setSpeed();
  /// Runs the game at `scale` again (after a pause), with the sound as setSpeed leaves it.
  void runAt(float scale);
  /// Erases every placed unit with refunds and shakes the camera.
  void clear();
  /// Loads this level's scene again.
  void reloadScene();
  /// Fades out and opens the level stored as current.
  void nextLevel();
  /// The fade and the load of nextLevel.
  Routine openLevel();
  /// Back to the start scene.
  void menu();
  /// Plays the battle just decided once more from its scene's load (the end panel's button).
  void watchBattleAgain();
  /// Name of the end panel's "watch again" button, shown when the run holds a replay.
  static constexpr const char* kWatchAgainName = "Watch again";

  // ---- freezing ----
  /// Freezes a unit: agent, Unit, collider, Archer, "Health", effects and animators off.
  void disableUnit(GameObject& unit);
  /// Releases a frozen unit: everything freezing switched off comes back on, and it sounds.
  void enableUnit(GameObject& unit);

  /// Whether set-up stopped because the game is over (the "End screen" is loading).
  bool pastLastLevel() const { return pastLastLevel_; }
  /// Whether the level was set up (level data loaded and a level to play).
  bool isSetUp() const { return setUp_; }
  /// The stored level the scene plays.
  int32_t levelIndex() const { return level_; }
  /// Troops offered on this level (bounded by the catalogue).
  int offeredTroops() const;
  /// Whether the troop-button routine has built every button.
  bool buttonsDone() const { return buttonsDone_; }
  /// The cell picture of grid cell `index`, or nullptr.
  GameObject* cellPicture(int index) const;

  void describe(nlohmann::json& out) const override;

 private:
  float playerVolume() const;
  void battleWatch();
  void showSpeedInEffect();
  void showResults(bool won);
  void inputStep();
  void showCoins();
  void destroyDemo();
  void setTileColor(const Vec4& color);
  const Troop* selectedTroop() const;
  bool pointerOverUi() const;

  bool pastLastLevel_ = false;
  bool setUp_ = false;
  bool battleOver_ = false;  // endGame ran: this scene's battle is decided
  bool buttonsDone_ = false;
  int32_t level_ = 0;
  double battleStartedAt_ = 0;  // game seconds since the scene loaded
};

/// A troop button's behaviour: its click selects the troop named by the button's own name.
class CharacterSelector : public Behaviour {
  BS_COMPONENT(CharacterSelector)
  BS_HANDLES(characterPlacer)

 public:
  /// The scene's battle controller, found before the button's first frame.
  Ref<CharacterPlacement> characterPlacer;
  void start() override;
  /// Bound to the button's click.
  void Select();
};

/// A hint text that hides itself one second after each time it is shown.
class HideHintText : public Behaviour {
  BS_COMPONENT(HideHintText)

 public:
  void onEnable() override;
  /// Deactivates the hint's own object.
  void Hide();

 private:
  Routine hideLater();
};

/// Freezes a unit: agent, Unit (its `spread` set first when given), collider, Archer, "Health",
/// effects and animators off.
void freezeUnit(GameObject& unit, std::optional<bool> spread);
/// Releases a frozen unit: everything freezing switched off comes back on, and it sounds.
void releaseUnit(GameObject& unit);
/// Starts a placed unit's animators over in the state they play, so that its battle does not
/// depend on how long it stood before the start (a replay or a code sets it down only then).
void restartAnimators(GameObject& unit);

/// The time scale of each speed dropdown index (index 2 is normal speed).
std::optional<float> speedForIndex(int index);
/// A stats number: general decimal form, at most 7 significant digits, no trailing zeros.
std::string statsNumber(float value);

}  // namespace bs
