#pragma once
// Inside of the navigation system, shared by its sources and its benchmark. Not for game code:
// it pulls in the navigation library's headers.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/nav/internal/crowd.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation.h"

namespace bs {

class World;
class Transform;
class WorkerPool;
class BackgroundJob;

namespace nav {

struct NavMeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

/// A static obstacle in world space: a convex footprint (or circle) and a height range.
struct ObstacleShape {
  bool cylinder = false;
  std::vector<float> footprint;  // x,z pairs, convex, counter-clockwise
  Vec3 base{0};                  // cylinder: centre of the bottom face
  float radius = 0;
  float minY = 0;
  float maxY = 0;
};

/// Everything a bake reads: world-space triangles and obstacles.
struct BakeInput {
  std::vector<float> vertices;  // x,y,z triples
  std::vector<int> triangles;   // index triples
  std::vector<ObstacleShape> obstacles;
  /// Order-sensitive hash of the geometry and the build settings.
  uint64_t hash(const NavSettings& settings) const;
};

/// Collects the active surfaces and obstacles of the world (bad shapes are logged and skipped).
BakeInput gatherGeometry(World& world);
/// Builds a tiled mesh; nullptr when the input has no walkable area.
NavMeshPtr buildNavMesh(const BakeInput& input, const NavSettings& settings, int* tiles,
                        int* polygons);

/// Obstacle avoidance parameters for a quality level 0..3.
dtObstacleAvoidanceParams avoidanceParams(int quality);
/// Crowd parameters of an agent with the given dimensions, motion limits, avoidance slot and
/// neighbour search range (in radii).
CrowdAgentParams agentParams(float radius, float height, float speed, float acceleration,
                             int avoidanceType, float queryRange = 6);
/// Avoidance slots set up in every crowd: the configured quality, and the large-crowd one.
inline constexpr int kAvoidNormal = 0;
inline constexpr int kAvoidLargeCrowd = 1;
inline constexpr int kAvoidStuck = 2;  // best quality, for agents that stopped making headway

}  // namespace nav

/// What game code reads of an agent's crowd state.
struct AgentView {
  Vec3 velocity{0};
  nav::TargetState targetState = nav::TargetState::None;
  float pathLeft = -1;  // along the path's corners to its end; negative without a valid path
};

/// A change of the crowd asked for while the crowd steps; run once the step has landed.
struct PendingChange {
  enum class Kind { Halt, ResetPath, Warp, Place, Remove };
  Kind kind;
  NavMeshAgent* agent = nullptr;  // dropped from the queue when the agent leaves
  Vec3 at{0};                     // Warp: where to
  int crowdIndex = -1;            // Remove: the crowd place to free...
  uint64_t crowdGeneration = 0;   // ...in this crowd (a rebuilt crowd has none of it)
};

/// One registered agent: kept densely so the per-frame passes walk a flat array.
struct AgentSlot {
  NavMeshAgent* agent = nullptr;  // unregisters itself before it goes (onDisable, destructor)
  Transform* transform = nullptr;
  int crowdIndex = -1;
  uint64_t writtenVersion = 0;  // transform version right after our last write
  Vec3 written{0};              // object position we last wrote
  Vec3 planned{0};              // goal of the last full path request
  Vec3 adjusted{0};             // goal the crowd currently steers to
  Vec3 failedAt{0};             // where placing on the mesh last failed
  bool placeFailed = false;
  bool targetSet = false;      // the crowd holds a move target for this agent
  bool targetMissing = false;  // the goal had no mesh near it
  bool halted = false;         // held in place: stopped, no goal, or within stopping distance
  bool nearGoal = false;       // close enough to the goal to steer without separation
  bool stuck = false;          // no headway for a while: steering with the best avoidance
  float closest = std::numeric_limits<float>::infinity();  // nearest it came to the goal
  float noHeadway = 0;  // seconds since it last came noticeably nearer
  AgentView seen;       // the crowd state when the step in flight began
};

struct Navigation::Impl {
  NavSettings settings;
  NavStats stats;
  nav::NavMeshPtr mesh;  // last baked mesh, kept while inactive as the bake cache
  uint64_t meshHash = 0;
  bool meshActive = false;
  nav::QueryPtr query;  // for the main thread's own searches (the step has its own)
  std::unique_ptr<nav::Crowd> crowd;
  int inCrowd = 0;
  bool largeCrowd = false;  // avoidance runs at the cheapest quality
  int boosted = 0;          // agents steering with the best avoidance, counted per step
  std::vector<AgentSlot> slots;
  // The step in flight: from begin() until land(), the crowd belongs to it and game code sees
  // the state of its start.
  bool stepping = false;
  float stepDt = 0;
  std::shared_ptr<BackgroundJob> job;
  WorkerPool* jobPool = nullptr;  // the pool the step runs on, helped while it is waited for
  std::vector<PendingChange> pending;
  uint64_t crowdGeneration = 0;  // counts crowds made and dropped

  Impl() = default;
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void activate();
  void deactivate();
  void createCrowd(int capacity);
  void ensureRoom();
  void registerAgent(Navigation& owner, NavMeshAgent& agent);
  void unregisterAgent(NavMeshAgent& agent);
  bool nearestPoint(const Vec3& p, const float* extents, dtPolyRef* ref, float* out) const;
  nav::CrowdAgent* crowdAgent(const AgentSlot& slot) const;
  bool place(AgentSlot& slot, const Vec3& position);
  void removeFromCrowd(AgentSlot& slot);
  void applyParams(AgentSlot& slot);
  void halt(AgentSlot& slot);
  void release(AgentSlot& slot);
  void requestTarget(AgentSlot& slot, const Vec3& target);
  bool adjustTarget(AgentSlot& slot, const Vec3& target);
  float repathDistance(const AgentSlot& slot, const float* pos) const;
  bool withinReach(const AgentSlot& slot, const nav::CrowdAgent& ag) const;
  void prepare(AgentSlot& slot);
  /// Asks the memory for what the pass at slot i will need a few slots later.
  void fetchAhead(size_t i) const;
  void finish(AgentSlot& slot, float dt);
  /// Hands goals and positions to the crowd and starts its step (in the background on `pool`
  /// when it has workers, else at once).
  void begin(float dt, WorkerPool* pool);
  /// Waits for the step, writes its moves to the objects and runs the queued changes.
  void land();
  /// Waits for the step in flight, if any; the crowd may be touched afterwards.
  void settle();
  /// Queues a change while the crowd steps; false when it may be made now.
  bool defer(PendingChange change);
  void runPending(const PendingChange& change);
  AgentSlot& slotOf(const NavMeshAgent& agent) { return slots[static_cast<size_t>(agent.slot_)]; }
  const AgentSlot& slotOf(const NavMeshAgent& agent) const {
    return slots[static_cast<size_t>(agent.slot_)];
  }
  /// The agent's crowd state: as the step in flight began, else as it is now.
  AgentView view(const AgentSlot& slot) const;
  AgentView liveView(const AgentSlot& slot) const;
  void stopAgent(NavMeshAgent& agent);
  void resetPath(NavMeshAgent& agent);
  bool warp(NavMeshAgent& agent, const Vec3& position);
  int avoidanceType() const { return largeCrowd ? nav::kAvoidLargeCrowd : nav::kAvoidNormal; }
  nav::CrowdAgentParams paramsOf(const AgentSlot& slot) const;
  void trackHeadway(AgentSlot& slot, const nav::CrowdAgent& ag, float dt);
};

}  // namespace bs
