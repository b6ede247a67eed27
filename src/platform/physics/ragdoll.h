#pragma once
// A humanoid ragdoll made of capsule limbs joined by cone-twist and hinge joints.
#include <string>

#include "platform/core/math.h"

namespace bs {

class GameObject;
class World;

/// Body proportions of a ragdoll; lengths in metres at scale 1.
struct RagdollProportions {
  float height = 1.8f;         // feet to crown
  float mass = 70.0f;          // total, shared out over the limbs
  float shoulderWidth = 0.44f;
  float hipWidth = 0.26f;
  float thickness = 1.0f;      // multiplies every limb radius
};

/// Limb object names, children of the ragdoll root.
namespace ragdoll_parts {
inline constexpr const char* kPelvis = "Pelvis";
inline constexpr const char* kSpine = "Spine";
inline constexpr const char* kHead = "Head";
inline constexpr const char* kLeftUpperArm = "LeftUpperArm";
inline constexpr const char* kLeftLowerArm = "LeftLowerArm";
inline constexpr const char* kRightUpperArm = "RightUpperArm";
inline constexpr const char* kRightLowerArm = "RightLowerArm";
inline constexpr const char* kLeftUpperLeg = "LeftUpperLeg";
inline constexpr const char* kLeftLowerLeg = "LeftLowerLeg";
inline constexpr const char* kRightUpperLeg = "RightUpperLeg";
inline constexpr const char* kRightLowerLeg = "RightLowerLeg";
}  // namespace ragdoll_parts

/// Builds the limbs under `root` (its origin between the feet, facing +Z): eleven children with a
/// Rigidbody, a CapsuleCollider and, except the pelvis, a joint to their parent limb.
void buildRagdoll(GameObject& root, const RagdollProportions& proportions = {});

/// Registers a template named `name` built with buildRagdoll, for world.instantiate.
void registerRagdollTemplate(World& world, std::string name,
                             const RagdollProportions& proportions = {});

}  // namespace bs
