#pragma once
// The battle controller of a level scene. This part holds the level's set-up at creation and
// the freezing and releasing of units; placing and the battle flow build on it.
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/level_data.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class Animator;
class Text;

/// One per level scene: loads the level, centres the player's grid opposite the enemy army,
/// and freezes and releases units.
class CharacterPlacement : public Behaviour {
  BS_COMPONENT(CharacterPlacement)
  BS_HANDLES(hintText, levelInfo, leftPanelAnimator, grid, placedUnits)

 public:
  /// Hint shown when the battle is started with no unit placed; hidden at creation.
  Handle hintText;
  /// The level title.
  Ref<Text> levelInfo;
  /// The troop panel's animation controller; bool "hide panel", true while it is hidden.
  Ref<Animator> leftPanelAnimator;
  /// The 2D grid panel's animation controller; bool "show", true while it is displayed.
  Ref<Animator> grid;
  /// The troop catalogue; a troop's position is its troop index.
  std::vector<Troop> troops;
  /// The player's placed units in placing order.
  std::vector<Handle> placedUnits;
  /// Coins left to spend.
  int32_t coins = 0;
  /// The battle is running.
  bool battleStarted = false;
  /// The loaded level data (shared with every other reader).
  std::shared_ptr<LevelData> levelData;
  /// Centre of the player's grid: the enemy army's position mirrored in x.
  Vec3 gridCenter{0};
  /// Cells per side of the player's grid: twice the level data's gridSize.
  int32_t gridSize = 0;

  /// Set-up at creation: level data, grid centre and size, then the level title, or the
  /// "End screen" when the stored level lies past the last level.
  void awake() override;

  /// Freezes a unit: agent, Unit, collider, Archer, "Health", effects and animators off.
  void disableUnit(GameObject& unit);
  /// Releases a frozen unit: everything freezing switched off comes back on, and it sounds.
  void enableUnit(GameObject& unit);

  /// Whether set-up stopped because the game is over (the "End screen" is loading).
  bool pastLastLevel() const { return pastLastLevel_; }

  void describe(nlohmann::json& out) const override;

 private:
  bool pastLastLevel_ = false;
};

}  // namespace bs
