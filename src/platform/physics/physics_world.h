#pragma once
// The physics system: steps rigid bodies on the engine's fixed steps, reports trigger contacts
// and answers ray casts against the colliders of the running scene.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"

namespace bs {

class Collider;
class GameObject;
class Rigidbody;
class Joint;

/// Every layer: the default mask of ray casts.
inline constexpr uint32_t kAllLayers = 0xffffffffu;
/// Stands for "no length limit" in ray casts.
inline constexpr float kUnlimitedDistance = std::numeric_limits<float>::infinity();
/// World height that downward ground probes start from.
inline constexpr float kGroundProbeHeight = 100.0f;

/// Whether a ray cast reports trigger colliders.
enum class TriggerHits { Include, Ignore };

/// One collider that a ray met.
struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  /// The body the collider belongs to, or nullptr for a static collider.
  Rigidbody* rigidbody = nullptr;
};

/// Counts for diagnostics and benchmarks.
struct PhysicsStats {
  size_t colliders = 0;
  size_t bodies = 0;
  size_t awakeBodies = 0;
  size_t joints = 0;
};

/// Bullet-backed physics: add once with world.addSystem<PhysicsWorld>().
class PhysicsWorld final : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// One simulation step of `dt` seconds, then pose write-back and trigger notifications.
  void fixedStep(World& world, double dt) override;
  /// Takes in the colliders, bodies and joints that were enabled before this system was added.
  void sceneBuilt(World& world) override;

  Vec3 gravity() const;
  void setGravity(const Vec3& g);
  /// Constraint solver passes per step: more holds long joint chains stiffer, at a cost.
  int solverIterations() const;
  void setSolverIterations(int iterations);
  /// Bodies whose colliders all lie on `layer` are simulated in worlds of their own, shared out
  /// by object tree, which step side by side on the world's WorkerPool. Such bodies meet static
  /// colliders only, never a body of another tree or layer; joints stay within one tree. Named
  /// once, before the scene fills.
  void setSeparateLayer(int layer);

  /// The nearest collider along `ray` within `maxDistance`, or nothing.
  std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = kUnlimitedDistance,
                                    uint32_t layerMask = kAllLayers,
                                    TriggerHits triggers = TriggerHits::Include) const;
  /// Every collider along `ray` within `maxDistance`, nearest first, one hit per collider.
  std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = kUnlimitedDistance,
                                     uint32_t layerMask = kAllLayers,
                                     TriggerHits triggers = TriggerHits::Include) const;

  PhysicsStats stats() const;

  struct Impl;
  /// Internal state shared with the physics components.
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

/// Ray cast through the world's physics system; nothing when the world has none.
std::optional<RaycastHit> raycast(World& world, const Ray& ray,
                                  float maxDistance = kUnlimitedDistance,
                                  uint32_t layerMask = kAllLayers,
                                  TriggerHits triggers = TriggerHits::Include);

/// The first point hit by a ray straight down from `origin` (any collider, no length limit), or
/// the zero vector when the ray hits nothing.
Vec3 pointBelow(World& world, const Vec3& origin, float maxDistance = kUnlimitedDistance);

/// The ground point under (x, z), probed straight down from world height `fromHeight`; the zero
/// vector when there is no ground below.
Vec3 groundPoint(World& world, float x, float z, float fromHeight = kGroundProbeHeight);

}  // namespace bs
