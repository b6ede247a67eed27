#pragma once
// The troops' low-poly bodies, made of simple shapes: a figure per troop that reads at a glance
// (size, silhouette, weapon, shield, bow), in the troop's colours with its side's colour on the
// helmet, shoulders and tabard; its ragdoll in the same look, limb for limb; and the pose
// behaviour that animates the figure from the unit's animation controller and movement.
#include <limits>
#include <nlohmann/json_fwd.hpp>

#include "content/troop_catalogue.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/kept_component.h"

namespace bs {

class Impostor;

class Animator;
class GameObject;
class NavMeshAgent;
class World;

/// Adds the figure of troop `t` under `root` (a "Model" child) and a UnitPose on `root`.
void addTroopModel(GameObject& root, const TroopSpec& t, Vec4 sideColor);

/// Builds a ragdoll of `t`'s body shape under `root`, each limb drawn in the troop's look.
void buildTroopRagdoll(GameObject& root, const TroopSpec& t, Vec4 sideColor);

/// Poses a troop figure every frame: idle breathing, running legs and arms, the weapon arm's
/// swing through each attack cycle, the bow drawn by archers. Reads the object's Animator
/// ("Start", the "Attack" state and its normalised time) and its navigation agent's speed.
class UnitPose : public Behaviour {
  BS_COMPONENT(UnitPose)

 public:
  /// Archers raise the bow and draw the string while attacking.
  bool archer = false;
  /// A rider on a horse: the horse's legs gallop, the rider's legs stay put.
  bool mounted = false;
  /// Strides per second at 1 unit per second of speed.
  float strideRate = 0.9f;

  void start() override;
  /// The first pose to update in a frame poses every figure, side by side on the world's
  /// workers: each writes only its own figure's parts.
  void update() override;
  void describe(nlohmann::json& out) const override;
  /// What the figure does now: "idle", "run", "attack" or "draw".
  const char* pose() const { return pose_; }

 private:
  /// A posed part and the angle about its X axis last written to it.
  struct Part {
    Handle handle;
    float written = std::numeric_limits<float>::quiet_NaN();
  };
  /// Poses this figure; touches nothing outside it.
  void poseNow();
  /// Memory of the figure, asked for a few figures before posing it: the pose itself, where
  /// its parts' handles lead, then the parts.
  void fetchPose() const;
  void fetchSlots(const World& w) const;
  void fetchParts() const;
  /// Calls `fn` with the handle of every object poseNow writes to.
  template <class Fn>
  void forEachPosedHandle(Fn&& fn) const;

  Part armL_, armR_, legL_, legR_, horseLegs_[4];
  bool started_ = false;
  Impostor* impostor_ = nullptr;  // on this figure's own root, set at start
  Ref<Animator> animator_;
  Ref<NavMeshAgent> agent_;
  KeptComponent<Animator> keptAnimator_;
  KeptComponent<NavMeshAgent> keptAgent_;
  Handle body_;
  float bodyBob_ = std::numeric_limits<float>::quiet_NaN();
  float phase_ = 0;
  const char* pose_ = "idle";
};

}  // namespace bs
