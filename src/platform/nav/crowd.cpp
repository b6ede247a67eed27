#include "platform/nav/internal/crowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/core/phase_clock.h"
#include "platform/core/workers.h"

namespace bs::nav {
namespace {

constexpr int kMaxPath = 256;
// A path that ends short of its target is searched again after this long, once its end is this
// few polygons ahead.
constexpr float kReplanDelay = 1.0f;
constexpr int kReplanLookahead = 10;
// Share of an overlap that one resolution pass pushes the pair apart (each takes half of it).
constexpr float kCollisionResolve = 0.7f;
constexpr int kCollisionPasses = 4;
// Agents a thread takes at a time.
constexpr size_t kChunk = 16;
// Agents per thread at least; fewer are not worth waking another thread for.
constexpr size_t kMinChunk = 32;

const PhaseId kStepPhase("crowd: whole step");
const PhaseId kGridPhase("crowd: grid");
const PhaseId kPrepareStepPhase("crowd: prepare");
const PhaseId kPlanPhase("crowd: plan");
const PhaseId kCollisionsPhase("crowd: collisions");
const PhaseId kMovePhase("crowd: move");
const PhaseId kHelperPhase("crowd: helper's share");

uint32_t cellHash(int cx, int cz) {
  return static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u;
}

// Steers towards the first corner, bending early towards the second.
void smoothSteer(const CrowdAgent& ag, float* dir) {
  const float* p0 = &ag.cornerVerts[0];
  const float* p1 = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
  float d0[3], d1[3];
  dtVsub(d0, p0, ag.npos);
  dtVsub(d1, p1, ag.npos);
  d0[1] = 0;
  d1[1] = 0;
  const float len0 = dtVlen(d0);
  const float len1 = dtVlen(d1);
  if (len1 > 0.001f) dtVscale(d1, d1, 1.0f / len1);
  dir[0] = d0[0] - d1[0] * len0 * 0.5f;
  dir[1] = 0;
  dir[2] = d0[2] - d1[2] * len0 * 0.5f;
  if (dtVlenSqr(dir) > 1e-12f) dtVnormalize(dir);
}

// Distance to the path's end when it is nearer than `range`, else `range`.
float distanceToGoal(const CrowdAgent& ag, float range) {
  if (ag.ncorners == 0) return range;
  if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
    return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), range);
  return range;
}

}  // namespace

QueryPtr makeQuery(const dtNavMesh* mesh) {
  QueryPtr q(dtAllocNavMeshQuery());
  if (!q || dtStatusFailed(q->init(mesh, kQueryNodes))) return nullptr;
  return q;
}

struct Crowd::Lane {
  QueryPtr query;
  AvoidancePtr avoid;
};

Crowd::Crowd() = default;
Crowd::~Crowd() = default;

bool Crowd::init(const dtNavMesh* mesh, int capacity) {
  mesh_ = mesh;
  agents_.clear();
  free_.clear();
  lanes_.clear();
  auto lane = std::make_unique<Lane>();
  lane->query = makeQuery(mesh);
  lane->avoid.reset(dtAllocObstacleAvoidanceQuery());
  if (!lane->query || !lane->avoid || !lane->avoid->init(kMaxNeighbours, kMaxWalls)) return false;
  lanes_.push_back(std::move(lane));
  reserve(capacity);
  return true;
}

void Crowd::reserve(int capacity) {
  while (static_cast<int>(agents_.size()) < capacity) {
    CrowdAgent& ag = agents_.emplace_back();
    ag.corridor.init(kMaxPath);
    for (auto& d : discs_) d.emplace_back();
    // At the front, as an insert there would put it; GCC 12 at -O3 reports a false null
    // dereference inside vector::insert of one int here.
    free_.push_back(static_cast<int>(agents_.size()) - 1);
    std::rotate(free_.begin(), free_.end() - 1, free_.end());
  }
}

void Crowd::setAvoidance(int type, const dtObstacleAvoidanceParams& params) {
  if (type >= 0 && type < kAvoidanceTypes) avoidance_[type] = params;
}

int Crowd::addAgent(dtPolyRef ref, const float* pos, const CrowdAgentParams& params) {
  if (free_.empty()) reserve(std::max(16, capacity() * 2));
  const int index = free_.back();
  free_.pop_back();
  CrowdAgent& ag = agents_[static_cast<size_t>(index)];
  ag.active = true;
  ag.params = params;
  ag.corridor.reset(ref, pos);
  ag.boundary.reset();
  dtVcopy(ag.npos, pos);
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.dvel, 0, 0, 0);
  dtVset(ag.nvel, 0, 0, 0);
  ag.desiredSpeed = 0;
  ag.targetState = TargetState::None;
  ag.targetRef = 0;
  ag.replanTime = 0;
  ag.slide = false;
  ag.nneis = 0;
  ag.ncorners = 0;
  ag.cornersStale = true;
  return index;
}

void Crowd::removeAgent(int index) {
  CrowdAgent* ag = agent(index);
  if (!ag) return;
  ag->active = false;
  // Kept in descending order: the lowest free place is taken first.
  free_.insert(std::upper_bound(free_.begin(), free_.end(), index, std::greater<>()), index);
}

void Crowd::setParams(int index, const CrowdAgentParams& params) {
  if (CrowdAgent* ag = agent(index)) ag->params = params;
}

void Crowd::requestMoveTarget(int index, dtPolyRef ref, const float* pos) {
  CrowdAgent* ag = agent(index);
  if (!ag || !ref) return;
  ag->targetRef = ref;
  dtVcopy(ag->targetPos, pos);
  ag->targetState = TargetState::Requesting;
  ag->slide = false;
}

void Crowd::slideTarget(int index, const float* pos) {
  CrowdAgent* ag = agent(index);
  if (!ag) return;
  ag->slide = true;
  dtVcopy(ag->slideTo, pos);
}

void Crowd::resetMoveTarget(int index) {
  CrowdAgent* ag = agent(index);
  if (!ag) return;
  ag->targetRef = 0;
  dtVset(ag->targetPos, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  ag->targetState = TargetState::None;
  ag->ncorners = 0;
  ag->slide = false;
}

// ---- the step ----

void Crowd::buildGrid() {
  // Cells as wide as the usual query range: a few wide agents look through more cells instead
  // of everyone looking through cells crowded for the widest.
  ranges_.clear();
  for (int i : active_)
    ranges_.push_back(agents_[static_cast<size_t>(i)].params.collisionQueryRange);
  const auto mid = ranges_.begin() + static_cast<std::ptrdiff_t>(ranges_.size() / 2);
  std::nth_element(ranges_.begin(), mid, ranges_.end());
  const float widest = *std::max_element(ranges_.begin(), ranges_.end());
  cellSize_ = std::max({*mid, widest / 4, 0.1f});
  uint32_t buckets = 16;
  while (buckets < active_.size() * 2) buckets *= 2;
  gridMask_ = buckets - 1;
  cellStart_.assign(buckets + 1, 0);
  grid_.resize(active_.size());
  const float inv = 1.0f / cellSize_;
  // Counting sort by bucket: agents of a bucket stay in index order.
  for (int i : active_) {
    const float* p = agents_[static_cast<size_t>(i)].npos;
    const int cx = static_cast<int>(std::floor(p[0] * inv)),
              cz = static_cast<int>(std::floor(p[2] * inv));
    ++cellStart_[(cellHash(cx, cz) & gridMask_) + 1];
  }
  for (uint32_t b = 0; b < buckets; ++b) cellStart_[b + 1] += cellStart_[b];
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (int i : active_) {
    const float* p = agents_[static_cast<size_t>(i)].npos;
    const int cx = static_cast<int>(std::floor(p[0] * inv)),
              cz = static_cast<int>(std::floor(p[2] * inv));
    grid_[fill[cellHash(cx, cz) & gridMask_]++] = {i, cx, cz, {p[0], p[1], p[2]}};
  }
}

void Crowd::findNeighbours(CrowdAgent& ag, int self) const {
  const float range = ag.params.collisionQueryRange;
  const float inv = 1.0f / cellSize_;
  const int x0 = static_cast<int>(std::floor((ag.npos[0] - range) * inv));
  const int x1 = static_cast<int>(std::floor((ag.npos[0] + range) * inv));
  const int z0 = static_cast<int>(std::floor((ag.npos[2] - range) * inv));
  const int z1 = static_cast<int>(std::floor((ag.npos[2] + range) * inv));
  float dist[kMaxNeighbours];
  int n = 0;
  for (int cz = z0; cz <= z1; ++cz)
    for (int cx = x0; cx <= x1; ++cx) {
      const uint32_t b = cellHash(cx, cz) & gridMask_;
      for (uint32_t e = cellStart_[b]; e < cellStart_[b + 1]; ++e) {
        const GridEntry& g = grid_[e];
        if (g.cx != cx || g.cz != cz || g.agent == self) continue;
        const float dy = ag.npos[1] - g.pos[1];
        if (dy >= ag.params.height || dy <= -ag.params.height) continue;
        const float d = dtSqr(ag.npos[0] - g.pos[0]) + dtSqr(ag.npos[2] - g.pos[2]);
        if (d > range * range) continue;
        // Nearest first, equal distances by index, so the list never depends on visiting order.
        int at = n;
        while (at > 0 && (dist[at - 1] > d || (dist[at - 1] == d && ag.neis[at - 1] > g.agent)))
          --at;
        if (at >= kMaxNeighbours) continue;
        const int last = std::min(n, kMaxNeighbours - 1);
        for (int k = last; k > at; --k) {
          dist[k] = dist[k - 1];
          ag.neis[k] = ag.neis[k - 1];
        }
        dist[at] = d;
        ag.neis[at] = g.agent;
        n = std::min(n + 1, kMaxNeighbours);
      }
    }
  ag.nneis = n;
}

// Neighbours, walls, path, corners and the wanted velocity: reads the others' positions only.
void Crowd::prepareStep(CrowdAgent& ag, int self, Lane& lane, float dt) {
  dtNavMeshQuery& q = *lane.query;
  findNeighbours(ag, self);

  if (ag.slide) {
    ag.slide = false;
    if (ag.targetState == TargetState::Valid &&
        ag.corridor.moveTargetPosition(ag.slideTo, &q, &filter_)) {
      dtVcopy(ag.targetPos, ag.corridor.getTarget());
      ag.targetRef = ag.corridor.getLastPoly();
      ag.cornersStale = true;
    }
  }

  if (ag.targetState != TargetState::None) ag.replanTime += dt;
  if (ag.targetState == TargetState::Valid && ag.replanTime > kReplanDelay &&
      ag.corridor.getPathCount() < kReplanLookahead && ag.corridor.getLastPoly() != ag.targetRef)
    ag.targetState = TargetState::Requesting;
  if (ag.targetState == TargetState::Requesting) {
    const dtPolyRef start = ag.corridor.getFirstPoly();
    dtPolyRef path[kMaxPath];
    int n = 0;
    const dtStatus st =
        q.findPath(start, ag.targetRef, ag.npos, ag.targetPos, &filter_, path, &n, kMaxPath);
    if (dtStatusFailed(st) || n == 0 || path[0] != start) {
      ag.targetState = TargetState::Failed;
      ag.corridor.reset(start, ag.npos);
    } else {
      // A target out of reach: the path ends where it comes nearest.
      float reach[3];
      dtVcopy(reach, ag.targetPos);
      if (path[n - 1] != ag.targetRef)
        q.closestPointOnPoly(path[n - 1], ag.targetPos, reach, nullptr);
      ag.corridor.setCorridor(reach, path, n);
      ag.targetState = TargetState::Valid;
    }
    ag.replanTime = 0;
    ag.cornersStale = true;
  }

  const bool moving = ag.params.maxSpeed > 0;
  if (ag.params.avoidance) {
    const float thr = ag.params.collisionQueryRange * 0.25f;
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > thr * thr)
      ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, &q,
                         &filter_);
  }

  if (ag.targetState != TargetState::Valid) {
    ag.ncorners = 0;
    ag.desiredSpeed = 0;
    dtVset(ag.dvel, 0, 0, 0);
    return;
  }
  // A standing agent whose path has not changed keeps the corners it has.
  if (moving || ag.cornersStale) {
    ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                                          kMaxCorners, &q, &filter_);
    ag.cornersStale = false;
    // Where the corner after next is in plain sight, the path is cut short towards it (the
    // corners found stand for the rest of the step; a moving agent looks again next step).
    if (ag.ncorners > 0) {
      const float* next = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
      ag.corridor.optimizePathVisibility(next, ag.params.pathOptimizationRange, &q, &filter_);
    }
  }

  float dvel[3] = {0, 0, 0};
  if (ag.ncorners > 0) {
    smoothSteer(ag, dvel);
    // Slows down over the last two radii of the path.
    const float slowDown = ag.params.radius * 2;
    dtVscale(dvel, dvel, ag.params.maxSpeed * distanceToGoal(ag, slowDown) / slowDown);
  }
  ag.desiredSpeed = ag.params.maxSpeed;

  if (ag.params.separation && ag.nneis > 0) {
    const float sepDist = ag.params.collisionQueryRange;
    float disp[3] = {0, 0, 0};
    float w = 0;
    for (int j = 0; j < ag.nneis; ++j) {
      const CrowdAgent& nb = agents_[static_cast<size_t>(ag.neis[j])];
      float diff[3];
      dtVsub(diff, ag.npos, nb.npos);
      diff[1] = 0;
      const float d2 = dtVlenSqr(diff);
      if (d2 < 1e-5f || d2 > sepDist * sepDist) continue;
      const float d = std::sqrt(d2);
      const float weight = ag.params.separationWeight * (1.0f - dtSqr(d / sepDist));
      dtVmad(disp, disp, diff, weight / d);
      w += 1;
    }
    if (w > 0) {
      dtVmad(dvel, dvel, disp, 1.0f / w);
      const float s2 = dtVlenSqr(dvel), want2 = dtSqr(ag.desiredSpeed);
      if (s2 > want2) dtVscale(dvel, dvel, want2 / s2);
    }
  }
  dtVcopy(ag.dvel, dvel);
}

// Avoidance and integration: reads the others' positions and velocities, which stay as they
// were; the new velocity and position go to scratch.
void Crowd::planVelocity(CrowdAgent& ag, int self, Lane& lane, float dt) {
  if (ag.params.avoidance) {
    dtObstacleAvoidanceQuery& avoid = *lane.avoid;
    avoid.reset();
    for (int j = 0; j < ag.nneis; ++j) {
      const CrowdAgent& nb = agents_[static_cast<size_t>(ag.neis[j])];
      avoid.addCircle(nb.npos, nb.params.radius, nb.vel, nb.dvel);
    }
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
      const float* s = ag.boundary.getSegment(j);
      if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;  // behind the wall
      avoid.addSegment(s, s + 3);
    }
    const int type = std::clamp(ag.params.avoidanceType, 0, kAvoidanceTypes - 1);
    avoid.sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel,
                                 ag.nvel, &avoidance_[type], nullptr);
  } else {
    dtVcopy(ag.nvel, ag.dvel);
  }
  // Velocity follows the plan within the acceleration limit.
  float dv[3];
  dtVsub(dv, ag.nvel, ag.vel);
  const float ds = dtVlen(dv);
  const float maxDelta = ag.params.maxAcceleration * dt;
  if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
  Disc& disc = discs_[0][static_cast<size_t>(self)];
  disc.radius = ag.params.radius;
  float* pos = disc.pos;
  dtVcopy(pos, ag.npos);
  float* vel = ag.newVel;
  dtVadd(vel, ag.vel, dv);
  if (dtVlen(vel) > 0.0001f)
    dtVmad(pos, pos, vel, dt);
  else
    dtVset(vel, 0, 0, 0);
}

// One pass of overlap resolution over all agents, from the positions in discs_[from] to the
// other set. Cheap enough per agent that sharing it among threads would cost more than it saves.
void Crowd::resolveCollisions(int from) {
  const std::vector<Disc>& in = discs_[from];
  std::vector<Disc>& out = discs_[1 - from];
  for (int self : active_) {
    const CrowdAgent& ag = agents_[static_cast<size_t>(self)];
    const Disc& me = in[static_cast<size_t>(self)];
    float disp[3] = {0, 0, 0};
    float w = 0;
    for (int j = 0; j < ag.nneis; ++j) {
      const Disc& nb = in[static_cast<size_t>(ag.neis[j])];
      float diff[3];
      dtVsub(diff, me.pos, nb.pos);
      diff[1] = 0;
      const float reach = me.radius + nb.radius;
      const float d2 = dtVlenSqr(diff);
      if (d2 > reach * reach) continue;
      const float d = std::sqrt(d2);
      float pen;
      if (d < 0.0001f) {
        // On top of each other: the two part to opposite sides of the way they want to go.
        if (self > ag.neis[j])
          dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
        else
          dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
        pen = 0.01f;
      } else {
        pen = (1.0f / d) * ((reach - d) * 0.5f) * kCollisionResolve;
      }
      dtVmad(disp, disp, diff, pen);
      w += 1;
    }
    if (w > 0) dtVscale(disp, disp, 1.0f / w);
    Disc& next = out[static_cast<size_t>(self)];
    dtVadd(next.pos, me.pos, disp);
    next.radius = me.radius;
  }
}

void Crowd::moveOnSurface(CrowdAgent& ag, int self, Lane& lane) {
  dtVcopy(ag.vel, ag.newVel);
  const float* want = discs_[kCollisionPasses % 2][static_cast<size_t>(self)].pos;
  if (want[0] == ag.npos[0] && want[1] == ag.npos[1] && want[2] == ag.npos[2]) return;
  ag.corridor.movePosition(want, lane.query.get(), &filter_);
  dtVcopy(ag.npos, ag.corridor.getPos());
  if (ag.targetState != TargetState::Valid) ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
  ag.cornersStale = true;
}

void Crowd::runPhase(WorkerPool* pool, const std::function<void(CrowdAgent&, int, Lane&)>& fn) {
  const size_t n = active_.size();
  const size_t threads = pool ? static_cast<size_t>(pool->threads()) : 1;
  const size_t lanes = std::clamp(n / kMinChunk, size_t{1}, threads);
  while (lanes_.size() < lanes) {
    auto lane = std::make_unique<Lane>();
    lane->query = makeQuery(mesh_);
    lane->avoid.reset(dtAllocObstacleAvoidanceQuery());
    if (!lane->query || !lane->avoid || !lane->avoid->init(kMaxNeighbours, kMaxWalls)) break;
    lanes_.push_back(std::move(lane));
  }
  const size_t count = std::min(lanes, lanes_.size());
  if (count == 1) {
    for (int i : active_) fn(agents_[static_cast<size_t>(i)], i, *lanes_[0]);
    return;
  }
  // Helpers on the pool's workers and this thread take small runs of agents until none is
  // left, so a helper that starts late (its worker busy with other steps) or is held up leaves
  // its share to the others; a helper nobody took runs here when waited for, finding no work.
  std::atomic<size_t> next{0};
  auto work = [&](size_t t) {
    PhaseSpan span(kHelperPhase);
    Lane& lane = *lanes_[t];
    for (;;) {
      const size_t from = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (from >= n) return;
      for (size_t k = from, end = std::min(from + kChunk, n); k < end; ++k) {
        const int i = active_[k];
        fn(agents_[static_cast<size_t>(i)], i, lane);
      }
    }
  };
  std::vector<std::function<void()>> shares;
  shares.reserve(count - 1);
  for (size_t t = 1; t < count; ++t) shares.emplace_back([&work, t] { work(t); });
  const auto helpers = pool->launchAll(std::move(shares));
  work(0);
  for (auto& h : helpers) h->wait();
}

void Crowd::update(float dt, WorkerPool* pool) {
  active_.clear();
  for (size_t i = 0; i < agents_.size(); ++i)
    if (agents_[i].active) active_.push_back(static_cast<int>(i));
  if (active_.empty()) return;
  PhaseSpan whole(kStepPhase);
  std::optional<PhaseSpan> span(std::in_place, kGridPhase);
  buildGrid();
  span.emplace(kPrepareStepPhase);
  runPhase(pool, [&](CrowdAgent& ag, int i, Lane& lane) { prepareStep(ag, i, lane, dt); });
  span.emplace(kPlanPhase);
  runPhase(pool, [&](CrowdAgent& ag, int i, Lane& lane) { planVelocity(ag, i, lane, dt); });
  span.emplace(kCollisionsPhase);
  for (int pass = 0; pass < kCollisionPasses; ++pass) resolveCollisions(pass % 2);
  span.emplace(kMovePhase);
  runPhase(pool, [&](CrowdAgent& ag, int i, Lane& lane) { moveOnSurface(ag, i, lane); });
}

}  // namespace bs::nav
