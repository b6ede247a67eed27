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
  /// A posed part, its transform as last looked up, and the angle about its X axis (the body's
  /// height) last written to it.
  struct Part {
    Handle handle;
    Transform* transform = nullptr;
    float written = std::numeric_limits<float>::quiet_NaN();
  };
  /// Poses this figure; touches nothing outside it.
  void poseNow();
  /// Looks the parts' transforms up through their handles.
  void keepParts();
  /// Where `p` is to be written, or nullptr once it is gone.
  Transform* partTransform(const Part& p) const;
  /// Memory of the figure, asked for a few figures before posing it: the pose itself, then what
  /// it reads and writes (its animator, agent and parts).
  void fetchPose() const;
  void fetchParts() const;
  /// Calls `fn` with every part of `self` that poseNow writes to.
  template <class Self, class Fn>
  static void forEachPosedPart(Self& self, Fn&& fn);

  Part armL_, armR_, legL_, legR_, horseLegs_[4], body_;
  bool started_ = false;
  Impostor* impostor_ = nullptr;  // on this figure's own root, set at start
  Ref<Animator> animator_;
  Ref<NavMeshAgent> agent_;
  KeptComponent<Animator> keptAnimator_;
  KeptComponent<NavMeshAgent> keptAgent_;
  // The parts lie below the figure's object: their addresses hold while no object has left a
  // tree (World::treeCuts).
  LookupStamp partsKept_;
  bool partsLoose_ = false;  // some part lies outside the figure: read through the handles
  float phase_ = 0;
  const char* pose_ = "idle";
};

}  // namespace bs
