#pragma once
// The visible shooting of a ranged unit: the hand arrow while the bow is drawn and one flying
// arrow per attack cycle. Damage comes from the unit itself.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/kept_component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace bs {

class Animator;
class World;

/// A world service: how many flying arrows the archers of this world have shot.
struct ArrowCount {
  uint64_t shot = 0;
  /// The world's count (made on first use).
  static ArrowCount& of(World& world);
};

/// Sits beside a Unit on a ranged unit's object.
class Archer final : public Behaviour {
  BS_COMPONENT(Archer)
  BS_HANDLES(arrow, arrowSpawner, animationArrow, newArrow, animator)

 public:
  /// Object template of the flying arrow (with an Arrow, a Rigidbody and a trigger collider).
  Handle arrow;
  /// Where flying arrows are created (position and rotation).
  Handle arrowSpawner;
  /// The arrow held in the hand, shown while the bow is drawn.
  Handle animationArrow;
  /// True from a shot until 0.5 s later; blocks further shots.
  bool shooting = false;
  /// The last arrow created still awaits its launch force.
  bool addArrowForce = false;
  /// The last flying arrow created.
  Handle newArrow;
  /// Distance to the target used for the last launch.
  float shootingForce = 0;
  /// The unit's own animation controller (set-up).
  Ref<Animator> animator;

  /// The launch force in the archer's own axes for a target `distance` away and `heightDiff`
  /// above the archer.
  static Vec3 launchForce(float distance, float heightDiff);

  /// Set-up: takes the unit's animator.
  void start() override;
  /// Shoots at the end of an attack cycle and shows the hand arrow while the bow is drawn.
  void update() override;
  /// Launches the last arrow towards the unit's target.
  void lateUpdate() override;
  /// The shooting routine: creates a flying arrow and blocks shots for 0.5 s.
  Routine shoot();

  void describe(nlohmann::json& out) const override;

 private:
  // Read every frame.
  KeptComponent<Animator> animator_;
};

}  // namespace bs
