#pragma once
// The navigation system: bakes the level's navigation mesh and moves every agent as one crowd.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/math.h"
#include "platform/core/system.h"

namespace bs {

class NavMeshAgent;

/// Mesh build and crowd parameters (lengths in metres, angles in degrees).
struct NavSettings {
  float cellSize = 0.3f;
  float cellHeight = 0.1f;
  /// Clearance kept from walls and obstacles; agents wider than this may brush edges.
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.6f;
  float agentMaxSlope = 45;
  /// Tile edge in cells; large fields are built as a grid of tiles.
  int tileSize = 128;
  float regionMinSize = 8;
  float regionMergeSize = 20;
  float edgeMaxLength = 12;
  float edgeMaxError = 1.3f;
  float detailSampleDistance = 6;
  float detailSampleMaxError = 1;
  /// Longest crowd step; longer frames are clamped so agents never tunnel.
  float maxStep = 0.1f;
  /// Velocity-sampling effort of the local avoidance, 0 (cheapest) to 3.
  int avoidanceQuality = 1;
  /// How far an agent looks for neighbours to avoid, in its radii.
  float queryRange = 6;
  /// From this many agents in the crowd on, avoidance runs at the cheapest quality and looks
  /// for neighbours this far (in radii): in a dense crowd the nearest few stand close anyway.
  int largeCrowd = 400;
  float largeCrowdQueryRange = 4;
};

/// Counters for diagnostics, tests and benchmarks.
struct NavStats {
  uint64_t bakes = 0;          // meshes actually built
  uint64_t bakeReuses = 0;     // bakes skipped because the geometry was unchanged
  uint64_t pathRequests = 0;   // full path searches requested from the crowd
  uint64_t targetAdjusts = 0;  // cheap in-place moves of an existing path's end
  uint64_t crowdGrowths = 0;   // crowd made room for more agents
  int tiles = 0;
  int polygons = 0;
};

/// Owns the navigation mesh and the crowd; install with world.addSystem<Navigation>().
///
/// The crowd steps once per frame: beginFrame hands the agents' goals and positions to the
/// crowd and runs its step (shared among the threads of the world's WorkerPool, if any), and
/// fixedStepsDone writes the moves to the objects. Until then agents answer from the state at
/// the step's start, and calls that change the crowd wait in a queue that runs in call order
/// right after the moves are written.
class Navigation : public System {
 public:
  explicit Navigation(NavSettings settings = {});
  ~Navigation() override;
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  void beginFrame(World& world) override;
  void fixedStepsDone(World& world) override;
  void sceneUnloading(World& world) override;
  void sceneBuilt(World& world) override;
  /// Drops the bake cache: the last mesh when no scene uses it (it is rebuilt on demand).
  void lowMemory(World& world) override;

  /// Builds the mesh from the active NavSurface/NavObstacle objects (the last mesh is reused
  /// when the geometry is unchanged). Returns whether a mesh exists afterwards.
  bool bake(World& world);
  /// Drops the mesh; agents stay registered and stand still.
  void clear();
  bool hasMesh() const;
  /// The nearest mesh point within `maxDistance` (horizontally; a little more vertically).
  std::optional<Vec3> samplePosition(const Vec3& point, float maxDistance = 2) const;
  /// Length of the shortest walkable path, or nullopt when there is none.
  std::optional<float> pathLength(const Vec3& from, const Vec3& to) const;
  /// Hash of the geometry of the last bake (0 before any).
  uint64_t geometryHash() const;
  const NavSettings& settings() const;
  const NavStats& stats() const;
  /// Agents in the crowd (registered, enabled and standing on the mesh).
  int activeAgents() const;
  /// Number of agents the crowd can hold before it is rebuilt larger.
  int crowdCapacity() const;

  /// Runs one whole crowd step of `dt` game seconds at once, on the calling thread.
  void step(float dt);

  struct Impl;
  /// The inside (defined in internal/nav_impl.h; used by the benchmark).
  Impl& internals() { return *impl_; }

 private:
  friend class NavMeshAgent;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bs
