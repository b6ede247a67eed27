#pragma once
// The sandbox: both armies set down freely on a chosen battlefield (a brush that fills a dragged
// rectangle with a formation, an area eraser, clear per side, an optional budget per side), the
// battle started, paused, slowed or sped up and reset to its set-up, and its results.
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "battle/army_file.h"
#include "battle/battle_setup.h"
#include "battle/level_data.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class BattleResults;
class Dropdown;
class Image;
class Text;
class World;

/// Name of the sandbox scene.
inline constexpr const char* kSandboxScene = "Sandbox";

/// The sandbox's state that outlives a reload of its scene (a world service): the battlefield to
/// build and the army to set down again.
struct SandboxSession {
  /// The battlefield and the armies (with the seed and the game data's hash).
  BattleSetup setup = [] {
    BattleSetup s;
    s.battlefield = "Forest";
    return s;
  }();
  /// Set down `setup.army` when the scene starts (a reset or a change of battlefield).
  bool restore = false;
  /// Per side: the budget (none: unlimited).
  std::array<std::optional<int32_t>, 2> budget;
};

/// Makes the next load of the sandbox scene open `setup`'s battlefield with its armies set down
/// and its seed, as a pasted code does.
void openInSandbox(World& world, const BattleSetup& setup);

/// One unit the sandbox set down.
struct SandboxUnit {
  Handle unit;
  int troop = 0;
  ArmySide side = ArmySide::Player;
  int32_t rotation = 0;
};

/// How a sandbox battle ended.
struct SandboxOutcome {
  /// The player's side won (the enemy's is gone and the player's is not).
  bool win = false;
  double seconds = 0;
  size_t knights = 0;
  size_t enemies = 0;
  uint64_t arrows = 0;
  /// Survivors per side and troop index.
  std::array<std::map<int, int>, 2> survivors;
};

/// The sandbox scene's controller: placing, the battle and its results.
class SandboxController : public BattlefieldArmies {
  BS_COMPONENT(SandboxController)
  BS_HANDLES(sideCaption, setupPanel, battlePanel, resultsPanel, resultsTitle, results, resultsText,
             countsText, followLabel, brushMarker, speedSetting, pauseCaption, modeCaption,
             troopButtons, hintText, playerTroops, enemyTroops, watchAgainButton)

 public:
  enum class Phase { SetUp, Battle, Over };
  enum class Tool { Brush, Eraser };

  /// Spacings of the brush's formations, world units.
  static constexpr std::array<float, 5> kSpacings{1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
  /// Budgets a side may be given (index 0: none).
  static constexpr std::array<int32_t, 6> kBudgets{0, 500, 1000, 2000, 5000, 20000};
  /// Time scales of the speed box: paused, slow motion, then the campaign's speeds.
  static constexpr std::array<float, 6> kSpeeds{0, 0.25f, 0.5f, 1, 1.5f, 2};
  /// Index of normal speed in kSpeeds.
  static constexpr int kNormalSpeed = 3;
  /// Most units on the field, both sides together: as many as a battle's set-up holds.
  static constexpr size_t kMostUnits = kMostSetupUnits;

  // ---- scene references ----
  /// Caption of the side switch.
  Ref<Text> sideCaption;
  /// Set-up controls, the battle's controls and the results panel.
  Handle setupPanel, battlePanel, resultsPanel;
  /// The results' title (who won), the end panel's account (time, survivors per side, the
  /// player's coins left under a budget) and the lines below it: survivors per troop, arrows.
  Ref<Text> resultsTitle;
  Ref<BattleResults> results;
  Ref<Text> resultsText;
  /// The results panel's "watch again", shown once the run holds the battle's replay.
  Handle watchAgainButton;
  /// Units per side (and budgets) during the set-up.
  Ref<Text> countsText;
  /// The followed unit's troop, side and life.
  Ref<Text> followLabel;
  /// The flat marker of the brush's or the eraser's rectangle.
  Handle brushMarker;
  Ref<Dropdown> speedSetting;
  /// Caption of the pause button ("pause" or "resume").
  Ref<Text> pauseCaption;
  /// Caption of the tool switch (brush or eraser).
  Ref<Text> modeCaption;
  /// Container of the troop buttons, one per troop, named by troop index.
  Handle troopButtons;
  /// Short message line (a file saved, a refusal).
  Ref<Text> hintText;
  /// Each side's catalogue: the same troops, with the side's own templates.
  std::vector<Troop> playerTroops;
  std::vector<Troop> enemyTroops;
  /// Where a level's enemy army spawner stands on the battlefields: the enemy grid's anchor.
  Vec3 enemyAnchor{-16, 0, 0};

  // ---- state ----
  ArmySide side = ArmySide::Player;
  int selected = 0;
  Tool tool = Tool::Brush;
  float spacing = 1.5f;
  /// Per side: the turn given to new units (the player's face the enemy at -x, and back).
  std::array<int32_t, 2> rotation{-90, 90};
  /// Per side: the budget (none: unlimited) and the coins spent.
  std::array<std::optional<int32_t>, 2> budget;
  std::array<int32_t, 2> spent{0, 0};
  /// Every unit set down, both sides, in placing order.
  std::vector<SandboxUnit> units;
  Phase phase = Phase::SetUp;
  /// A replay plays: the set-up panel is hidden and the pointer places nothing.
  bool watching = false;
  /// The unit the camera follows, if any.
  Handle following;
  /// The time scale before the pause button stopped the game.
  float speedBeforePause = 1;

  void awake() override;
  void start() override;
  void update() override;

  // ---- set-up ----
  /// The catalogue of `s`.
  std::vector<Troop>& catalogue(ArmySide s) {
    return s == ArmySide::Enemy ? enemyTroops : playerTroops;
  }
  /// Switches the side that places and erases.
  void switchSide();
  void selectTroop(int index);
  /// Switches between the brush and the eraser.
  void switchTool();
  /// Chooses a spacing (index into kSpacings) for the brush.
  void setSpacing(int index);
  /// Gives the side placing a budget (index into kBudgets; 0: none).
  void setBudget(int index);
  /// Turns new units of the side placing by the level data's rotation step.
  void turn();
  /// Fills the rectangle between two ground points with the selected troop of the side placing,
  /// `spacing` apart, skipping points too close to a unit, off the walk area or without ground,
  /// and stopping at the budget; returns the units set down.
  int brush(Vec3 a, Vec3 b);
  /// Sets one unit down; false when the point is refused.
  bool placeOne(ArmySide s, int troop, Vec3 point, int32_t turn);
  /// Erases the side placing's units inside the rectangle between two ground points.
  int eraseArea(Vec3 a, Vec3 b);
  /// Erases every unit of a side.
  void clearSide(ArmySide s);
  void clearPlayer() { clearSide(ArmySide::Player); }
  void clearEnemy() { clearSide(ArmySide::Enemy); }
  /// The units set down, as placements.
  std::vector<ArmyPlacement> army() const;
  /// Sets `placements` down as they are (exact positions and turns); returns why one could not
  /// be, naming it, or empty when all stand. Budgets are not applied.
  std::string placeArmy(const std::vector<ArmyPlacement>& placements);
  /// The set-up as it stands: the battlefield, both armies, the seed and the data's hash.
  BattleSetup setup() const;

  // ---- the set-up's interface ----
  std::string battlefieldName() const override { return battlefield_; }
  std::string placeArmyUnit(const ArmyPlacement& unit) override;
  void clearArmies() override;
  std::vector<ArmyPlacement> placedArmies() const override { return army(); }
  /// Counts of a side's units.
  size_t count(ArmySide s) const;

  // ---- files ----
  /// Writes both armies as a placements file; returns an error text or empty.
  std::string saveArmy(const std::string& file) const;
  /// Replaces both armies with a placements file's; returns an error text or empty.
  std::string loadArmy(const std::string& file);
  /// Writes the enemy side as a level's enemy army (grid size, units by template name, the
  /// battlefield as scene); returns an error text or empty.
  std::string saveEnemyLevel(const std::string& file) const;
  /// Copies the set-up's battle code to the clipboard.
  void copyCode();
  /// Replaces the set-up with the clipboard's battle code (on the code's battlefield).
  void pasteCode();
  /// The same for a code's text; a bad code changes nothing and comes back as one line.
  std::string useCode(const std::string& code);
  /// Save and load through the buttons: the player's armies file.
  void saveButton();
  void loadButton();
  /// Writes the enemy side as a level's enemy army beside the armies file.
  void saveLevelButton();

  // ---- battle ----
  /// Releases both sides; needs a unit on each.
  void startBattle() override;
  /// "startBattle" (a replay's release at the start of a frame, where a click starts it).
  bool onMessage(std::string_view method, const std::string& arg) override;
  /// Stops the game or gives it back its speed.
  void togglePause();
  /// Sets the speed from the speed box.
  void setSpeed();
  /// Back to the set-up as it was at the start (the scene built again with the same army).
  void reset();
  /// Builds the scene again on another battlefield, keeping both armies.
  void setBattlefield(const std::string& name);
  void nextBattlefield();
  /// Back to the start scene.
  void menu();
  /// Plays the battle just decided again from its set-up.
  void watchBattleAgain();
  /// The unit nearest the screen point within a few pixels, if any.
  GameObject* unitAtScreen(Vec2 screen) const;
  /// Follows a unit with the camera until it falls (nothing: stop following).
  void follow(Handle unit);
  /// The battle's outcome, once it is over.
  const std::optional<SandboxOutcome>& outcome() const { return outcome_; }
  /// The battlefield being played.
  const std::string& battlefield() const { return battlefield_; }
  /// The troop, side and life of a unit set down, for the follow label.
  std::string describeUnit(const GameObject& unit) const;

  void describe(nlohmann::json& out) const override;

 private:
  void inputStep();
  void watchBattle();
  void showCounts();
  void showFollow();
  void showMarker(Vec3 a, Vec3 b, bool shown);
  void say(const std::string& textOrKey,
           std::vector<std::pair<std::string, std::string>> args = {});
  std::optional<Vec3> groundUnderPointer() const;
  const SandboxUnit* findUnit(const GameObject& unit) const;
  const std::string& troopName(int troop) const;

  std::shared_ptr<LevelData> levelData_;
  std::string battlefield_ = "Forest";
  std::optional<Vec3> dragStart_;
  Vec3 dragEnd_{0};
  Vec2 pressAt_{0};
  double began_ = 0;
  uint64_t arrowsBefore_ = 0;
  uint64_t seed_ = 1;
  std::optional<SandboxOutcome> outcome_;
  std::string shownCounts_;
};

/// Where the sandbox's save and load buttons keep the armies.
std::string sandboxArmyFile();
/// Where the sandbox's button writes the enemy side as a level's enemy army.
std::string sandboxLevelFile();

}  // namespace bs
