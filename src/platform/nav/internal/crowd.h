#pragma once
// The crowd: moves agents over the navigation mesh, keeping them apart and out of each other's
// way. One step runs as a few phases over all agents; in each phase an agent writes only its own
// state and reads the others' as the previous phase left them, so the phases run in batches on
// any number of threads with the same outcome. Not for game code: it pulls in the navigation
// library's headers.
#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace bs {

class WorkerPool;

namespace nav {

struct QueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct AvoidanceDeleter {
  void operator()(dtObstacleAvoidanceQuery* q) const { dtFreeObstacleAvoidanceQuery(q); }
};
using QueryPtr = std::unique_ptr<dtNavMeshQuery, QueryDeleter>;
using AvoidancePtr = std::unique_ptr<dtObstacleAvoidanceQuery, AvoidanceDeleter>;

/// Nodes of every mesh query's search pool.
inline constexpr int kQueryNodes = 4096;
/// A new mesh query on `mesh`, or nullptr when it cannot be set up.
QueryPtr makeQuery(const dtNavMesh* mesh);

/// How an agent moves: its size, motion limits and what it does about others.
struct CrowdAgentParams {
  float radius = 0.5f;
  float height = 2;
  float maxSpeed = 3.5f;
  float maxAcceleration = 8;
  /// Neighbours and walls this near are avoided (metres).
  float collisionQueryRange = 3;
  /// How far ahead the path is straightened where the way is clear (metres).
  float pathOptimizationRange = 15;
  /// Strength of the push away from neighbours in range.
  float separationWeight = 2;
  bool avoidance = true;
  bool separation = true;
  /// Avoidance settings slot (see Crowd::setAvoidance).
  int avoidanceType = 0;
};

/// Where an agent's move target stands.
enum class TargetState : unsigned char { None, Failed, Valid, Requesting };

inline constexpr int kMaxNeighbours = 6;
inline constexpr int kMaxCorners = 4;
inline constexpr int kAvoidanceTypes = 4;
/// Wall segments a local boundary holds at most.
inline constexpr int kMaxWalls = 8;

/// One agent's crowd state; positions are on the mesh surface, velocities in metres/second.
struct CrowdAgent {
  bool active = false;
  CrowdAgentParams params;
  dtPathCorridor corridor;
  dtLocalBoundary boundary;
  float npos[3] = {0, 0, 0};  // where it stands
  float vel[3] = {0, 0, 0};   // its velocity
  float dvel[3] = {0, 0, 0};  // the velocity it wants: towards its path, away from neighbours
  float nvel[3] = {0, 0, 0};  // the wanted velocity after avoidance
  float desiredSpeed = 0;
  TargetState targetState = TargetState::None;
  dtPolyRef targetRef = 0;
  float targetPos[3] = {0, 0, 0};
  float replanTime = 0;  // seconds since the last path search
  bool slide = false;    // the path's end moves to slideTo in the next step
  float slideTo[3] = {0, 0, 0};
  int neis[kMaxNeighbours] = {};
  int nneis = 0;
  float cornerVerts[kMaxCorners * 3] = {};
  unsigned char cornerFlags[kMaxCorners] = {};
  dtPolyRef cornerPolys[kMaxCorners] = {};
  int ncorners = 0;
  // Corners are searched again only when the agent or its path changed.
  bool cornersStale = true;
  // The step's new velocity, taken on once every agent has planned with the old ones.
  float newVel[3] = {0, 0, 0};
};

/// The agents and their step. Indices stay put while an agent is in the crowd.
class Crowd {
 public:
  Crowd();
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  /// Sets up the crowd on `mesh` (which must outlive it); false when queries cannot be made.
  bool init(const dtNavMesh* mesh, int capacity);
  /// Number of agent places; grows as agents are added.
  int capacity() const { return static_cast<int>(agents_.size()); }
  void reserve(int capacity);
  void setAvoidance(int type, const dtObstacleAvoidanceParams& params);

  /// Adds an agent standing at `pos` on polygon `ref`; returns its index.
  int addAgent(dtPolyRef ref, const float* pos, const CrowdAgentParams& params);
  void removeAgent(int index);
  /// The active agent at `index`, or nullptr. Inline: the per-agent passes ask for every agent.
  CrowdAgent* agent(int index) {
    if (index < 0 || index >= capacity()) return nullptr;
    CrowdAgent& ag = agents_[static_cast<size_t>(index)];
    return ag.active ? &ag : nullptr;
  }
  const CrowdAgent* agent(int index) const { return const_cast<Crowd*>(this)->agent(index); }
  /// Asks for an agent's memory ahead of a pass that reads it, without waiting for it.
  void fetch(int index) const {
    if (index < 0 || index >= capacity()) return;
    const CrowdAgent& ag = agents_[static_cast<size_t>(index)];
    __builtin_prefetch(&ag);
    __builtin_prefetch(&ag.npos);
  }
  void setParams(int index, const CrowdAgentParams& params);
  /// Asks for a path to `pos` on polygon `ref`, searched in the next step.
  void requestMoveTarget(int index, dtPolyRef ref, const float* pos);
  /// Drops the agent's target; it stops steering.
  void resetMoveTarget(int index);
  /// Moves the end of the agent's path to `pos` along the mesh in the next step.
  void slideTarget(int index, const float* pos);
  const dtQueryFilter& filter() const { return filter_; }

  /// Moves every agent by `dt` seconds; with a pool, helpers on its workers share the phases.
  /// May run on a worker itself.
  void update(float dt, WorkerPool* pool);

 private:
  struct Lane;  // what one batch of agents works with
  void buildGrid();
  void findNeighbours(CrowdAgent& ag, int self) const;
  void prepareStep(CrowdAgent& ag, int self, Lane& lane, float dt);
  void planVelocity(CrowdAgent& ag, int self, Lane& lane, float dt);
  void resolveCollisions(int from);
  void moveOnSurface(CrowdAgent& ag, int self, Lane& lane);
  void runPhase(WorkerPool* pool, const std::function<void(CrowdAgent&, int, Lane&)>& fn);

  const dtNavMesh* mesh_ = nullptr;
  dtQueryFilter filter_;
  std::deque<CrowdAgent> agents_;
  std::vector<int> free_;    // removed places, reused lowest first
  std::vector<int> active_;  // indices of active agents, ascending, for the step
  dtObstacleAvoidanceParams avoidance_[kAvoidanceTypes] = {};
  std::vector<std::unique_ptr<Lane>> lanes_;
  // Neighbour grid: agents sorted by cell (hashed), rebuilt every step.
  struct GridEntry {
    int agent;
    int cx, cz;
    float pos[3];  // a copy: the search reads no agent it does not keep
  };
  // Where agents stand while overlaps are resolved, by agent index; the passes ping-pong
  // between the two.
  struct Disc {
    float pos[3];
    float radius;
  };
  std::vector<Disc> discs_[2];
  float cellSize_ = 1;
  std::vector<float> ranges_;  // scratch for choosing the cell size
  uint32_t gridMask_ = 0;
  std::vector<uint32_t> cellStart_;
  std::vector<GridEntry> grid_;
};

}  // namespace nav
}  // namespace bs
