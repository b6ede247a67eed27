#include "platform/nav/navigation.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/phase_clock.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/nav/internal/nav_impl.h"
#include "platform/nav/nav_mesh_agent.h"

namespace bs {
namespace {

const PhaseId kPreparePhase("nav: hand-over");
const PhaseId kCrowdWaitPhase("nav: waiting for the crowd");
const PhaseId kFinishPhase("nav: write-back");
const PhaseId kPendingPhase("nav: deferred changes");

// A goal that moved less than this (or than this share of the distance still to go) keeps its
// path: the path's end is slid along the mesh instead of searching again.
constexpr float kRepathMinMove = 0.5f;
constexpr float kRepathShare = 0.1f;
// Smaller goal moves than this are ignored altogether.
constexpr float kAdjustMinMove = 0.02f;
// Reach used when the stopping distance is (nearly) zero: the crowd slows down towards the goal
// and would only approach it asymptotically.
constexpr float kArriveTolerance = 0.05f;
constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
constexpr float kTargetExtents[3] = {5.0f, 5.0f, 5.0f};
constexpr int kMinCapacity = 64;
// Outside moves of an agent's object up to this far keep its path.
constexpr float kNudgeMax = 1.0f;
// Headway: coming this much nearer the goal; an agent without it for kStuckAfter seconds is stuck.
constexpr float kHeadway = 0.25f;
constexpr float kStuckAfter = 1.0f;
constexpr int kMaxBoosted = 64;

Vec3 toVec(const float* p) { return Vec3(p[0], p[1], p[2]); }

float distance2D(const Vec3& a, const float* b) {
  const float dx = a.x - b[0], dz = a.z - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// ---- the system ----

Navigation::Navigation(NavSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = settings;
}

Navigation::~Navigation() {
  impl_->settle();
  for (AgentSlot& s : impl_->slots) {
    s.agent->nav_ = nullptr;
    s.agent->slot_ = -1;
  }
}

void Navigation::beginFrame(World& world) {
  impl_->begin(static_cast<float>(world.time().deltaTime), world.service<WorkerPool>());
}

void Navigation::fixedStepsDone(World&) { impl_->land(); }

void Navigation::step(float dt) {
  impl_->begin(dt, nullptr);
  impl_->land();
}

void Navigation::sceneUnloading(World&) { impl_->deactivate(); }

void Navigation::sceneBuilt(World& world) { bake(world); }

bool Navigation::bake(World& world) {
  Impl& im = *impl_;
  im.settle();
  // Agents enabled before this system was installed join now.
  for (NavMeshAgent* a : world.findObjectsOfType<NavMeshAgent>())
    if (!a->nav_ && a->isActiveAndEnabled()) im.registerAgent(*this, *a);

  nav::BakeInput input = nav::gatherGeometry(world);
  if (input.triangles.empty()) {
    im.deactivate();
    return false;
  }
  const uint64_t hash = input.hash(im.settings);
  if (im.mesh && hash == im.meshHash) {
    ++im.stats.bakeReuses;
    if (!im.meshActive) im.activate();
    return true;
  }
  im.deactivate();
  im.query.reset();
  im.mesh = nav::buildNavMesh(input, im.settings, &im.stats.tiles, &im.stats.polygons);
  im.meshHash = hash;
  ++im.stats.bakes;
  if (!im.mesh) {
    engineLog().warning("nav: the scene's surfaces hold no walkable area");
    return false;
  }
  im.activate();
  return true;
}

void Navigation::clear() {
  impl_->settle();
  impl_->deactivate();
  impl_->query.reset();
  impl_->mesh.reset();
  impl_->meshHash = 0;
}

void Navigation::lowMemory(World&) {
  if (impl_->meshActive) return;
  impl_->mesh.reset();
  impl_->meshHash = 0;
}

bool Navigation::hasMesh() const { return impl_->meshActive; }

std::optional<Vec3> Navigation::samplePosition(const Vec3& point, float maxDistance) const {
  if (!impl_->meshActive || !(maxDistance > 0)) return std::nullopt;
  const float ext[3] = {maxDistance, std::max(maxDistance, impl_->settings.agentHeight),
                        maxDistance};
  dtPolyRef ref = 0;
  float out[3];
  if (!impl_->nearestPoint(point, ext, &ref, out)) return std::nullopt;
  if (distance2D(point, out) > maxDistance) return std::nullopt;
  return toVec(out);
}

std::optional<float> Navigation::pathLength(const Vec3& from, const Vec3& to) const {
  const Impl& im = *impl_;
  if (!im.meshActive) return std::nullopt;
  dtPolyRef a = 0, b = 0;
  float pa[3], pb[3];
  if (!im.nearestPoint(from, kPlaceExtents, &a, pa) || !im.nearestPoint(to, kPlaceExtents, &b, pb))
    return std::nullopt;
  constexpr int kMaxPath = 512;
  dtPolyRef path[kMaxPath];
  int n = 0;
  dtQueryFilter filter;
  if (dtStatusFailed(im.query->findPath(a, b, pa, pb, &filter, path, &n, kMaxPath)) || n == 0 ||
      path[n - 1] != b)
    return std::nullopt;
  float straight[kMaxPath * 3];
  int ns = 0;
  if (dtStatusFailed(
          im.query->findStraightPath(pa, pb, path, n, straight, nullptr, nullptr, &ns, kMaxPath)))
    return std::nullopt;
  float len = 0;
  for (int i = 1; i < ns; ++i) len += dtVdist(&straight[(i - 1) * 3], &straight[i * 3]);
  return len;
}

uint64_t Navigation::geometryHash() const { return impl_->meshHash; }
const NavSettings& Navigation::settings() const { return impl_->settings; }
const NavStats& Navigation::stats() const { return impl_->stats; }
int Navigation::activeAgents() const { return impl_->inCrowd; }
int Navigation::crowdCapacity() const { return impl_->crowd ? impl_->crowd->capacity() : 0; }

// ---- mesh and crowd life ----

Navigation::Impl::~Impl() {
  jobPool = nullptr;  // the world's pool may be gone already
  settle();
}

void Navigation::Impl::activate() {
  if (!mesh) return;
  if (!query) {
    query = nav::makeQuery(mesh.get());
    if (!query) {
      engineLog().error("nav: could not set up mesh queries");
      return;
    }
  }
  meshActive = true;
  int want = kMinCapacity;
  while (want < static_cast<int>(slots.size() + slots.size() / 4)) want *= 2;
  createCrowd(want);
}

void Navigation::Impl::deactivate() {
  settle();
  ++crowdGeneration;
  for (AgentSlot& s : slots) {
    s.crowdIndex = -1;
    s.targetSet = false;
    s.halted = false;
    s.placeFailed = false;
  }
  inCrowd = 0;
  crowd.reset();
  meshActive = false;
}

void Navigation::Impl::createCrowd(int capacity) {
  ++crowdGeneration;
  inCrowd = 0;
  crowd = std::make_unique<nav::Crowd>();
  if (!crowd->init(mesh.get(), capacity)) {
    engineLog().error("nav: could not set up the crowd");
    crowd.reset();
    return;
  }
  crowd->setAvoidance(nav::kAvoidNormal, nav::avoidanceParams(settings.avoidanceQuality));
  crowd->setAvoidance(nav::kAvoidLargeCrowd, nav::avoidanceParams(0));
  crowd->setAvoidance(nav::kAvoidStuck, nav::avoidanceParams(3));
  // Agents that were waiting for a mesh (or never made it onto the last one) try this one.
  for (AgentSlot& s : slots)
    if (s.crowdIndex < 0) place(s, s.transform->position());
}

void Navigation::Impl::ensureRoom() {
  if (inCrowd < crowd->capacity()) return;
  int want = std::max(crowd->capacity(), kMinCapacity);
  while (want <= inCrowd) want *= 2;
  crowd->reserve(want);
  ++stats.crowdGrowths;
}

// ---- agents ----

void Navigation::Impl::registerAgent(Navigation& owner, NavMeshAgent& agent) {
  if (agent.nav_) return;
  agent.nav_ = &owner;
  agent.slot_ = static_cast<int>(slots.size());
  AgentSlot s;
  s.agent = &agent;
  s.transform = &agent.gameObject().transform();
  slots.push_back(s);
  if (crowd && !defer({PendingChange::Kind::Place, &agent}))
    place(slots.back(), s.transform->position());
}

void Navigation::Impl::unregisterAgent(NavMeshAgent& agent) {
  if (agent.slot_ < 0) return;  // never registered
  BS_ASSERT(agent.slot_ < static_cast<int>(slots.size()) &&
                slots[static_cast<size_t>(agent.slot_)].agent == &agent,
            "removing a navigation agent whose slot holds another");
  const size_t i = static_cast<size_t>(agent.slot_);
  if (stepping) {
    // The crowd place is freed once the step has landed; nothing queued for the agent stays.
    std::erase_if(pending, [&](const PendingChange& c) { return c.agent == &agent; });
    AgentSlot& s = slots[i];
    if (s.crowdIndex >= 0)
      pending.push_back(
          {PendingChange::Kind::Remove, nullptr, Vec3(0), s.crowdIndex, crowdGeneration});
    s.crowdIndex = -1;
    s.targetSet = false;
    s.halted = false;
  } else {
    removeFromCrowd(slots[i]);
  }
  if (i + 1 != slots.size()) {
    slots[i] = slots.back();
    slots[i].agent->slot_ = static_cast<int>(i);
  }
  slots.pop_back();
  agent.nav_ = nullptr;
  agent.slot_ = -1;
}

bool Navigation::Impl::nearestPoint(const Vec3& p, const float* extents, dtPolyRef* ref,
                                    float* out) const {
  if (!query) return false;
  const float pos[3] = {p.x, p.y, p.z};
  dtQueryFilter filter;
  *ref = 0;
  return dtStatusSucceed(query->findNearestPoly(pos, extents, &filter, ref, out)) && *ref != 0;
}

nav::CrowdAgent* Navigation::Impl::crowdAgent(const AgentSlot& slot) const {
  if (!crowd || slot.crowdIndex < 0) return nullptr;
  return crowd->agent(slot.crowdIndex);
}

bool Navigation::Impl::place(AgentSlot& slot, const Vec3& position) {
  if (!crowd) return false;
  NavMeshAgent& a = *slot.agent;
  ensureRoom();
  dtPolyRef ref = 0;
  float pt[3];
  const Vec3 feet = position - Vec3(0, a.baseOffset_, 0);
  const int idx =
      nearestPoint(feet, kPlaceExtents, &ref, pt) ? crowd->addAgent(ref, pt, paramsOf(slot)) : -1;
  const nav::CrowdAgent* ag = idx < 0 ? nullptr : crowd->agent(idx);
  if (!ag) {
    slot.placeFailed = true;
    slot.failedAt = position;
    return false;
  }
  slot.crowdIndex = idx;
  slot.placeFailed = false;
  slot.targetSet = false;
  slot.halted = false;
  ++inCrowd;
  a.paramsDirty_ = false;
  slot.written = toVec(ag->npos) + Vec3(0, a.baseOffset_, 0);
  slot.transform->setPosition(slot.written);
  slot.writtenVersion = slot.transform->version();
  if (a.stopped_ || !a.hasDestination_) halt(slot);
  return true;
}

void Navigation::Impl::removeFromCrowd(AgentSlot& slot) {
  if (crowd && slot.crowdIndex >= 0) {
    crowd->removeAgent(slot.crowdIndex);
    --inCrowd;
  }
  slot.crowdIndex = -1;
  slot.targetSet = false;
  slot.halted = false;
}

void Navigation::Impl::applyParams(AgentSlot& slot) {
  slot.agent->paramsDirty_ = false;
  nav::CrowdAgentParams p = paramsOf(slot);
  if (slot.halted) {
    p.maxSpeed = 0;
    p.avoidance = false;
    p.separation = false;
  } else if (slot.nearGoal) {
    // Separation would hold agents off goals that others crowd around; avoidance and contact
    // still keep them apart there.
    p.separation = false;
  }
  crowd->setParams(slot.crowdIndex, p);
}

nav::CrowdAgentParams Navigation::Impl::paramsOf(const AgentSlot& slot) const {
  const NavMeshAgent& a = *slot.agent;
  return nav::agentParams(a.radius_, a.height_, a.speed_, a.acceleration_,
                          slot.stuck ? nav::kAvoidStuck : avoidanceType(),
                          largeCrowd ? settings.largeCrowdQueryRange : settings.queryRange);
}

void Navigation::Impl::trackHeadway(AgentSlot& slot, const nav::CrowdAgent& ag, float dt) {
  // Cheap avoidance can pin an agent behind others standing on its line; one that stops
  // getting nearer steers with the best avoidance until it gets going again.
  const float d = dtVdist2D(ag.npos, ag.corridor.getTarget());
  if (d < slot.closest - kHeadway) {
    slot.closest = d;
    slot.noHeadway = 0;
    if (slot.stuck) {
      slot.stuck = false;
      applyParams(slot);
    }
    return;
  }
  slot.noHeadway += dt;
  // Capped, so a large crowd jammed around its targets does not pay for the best avoidance.
  if (!slot.stuck && slot.noHeadway > kStuckAfter && boosted < kMaxBoosted) {
    slot.stuck = true;
    applyParams(slot);
  }
  boosted += slot.stuck;
}

void Navigation::Impl::halt(AgentSlot& slot) {
  nav::CrowdAgent* ag = crowdAgent(slot);
  if (!ag) return;
  // Held by a zero top speed rather than by dropping the goal, so the path survives for when
  // the goal moves out of reach again; avoidance is off so nothing nudges it into motion.
  slot.halted = true;
  slot.stuck = false;
  slot.closest = INFINITY;
  slot.noHeadway = 0;
  ag->params.maxSpeed = 0;
  ag->params.avoidance = false;
  ag->params.separation = false;
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  ag->desiredSpeed = 0;
}

void Navigation::Impl::release(AgentSlot& slot) {
  slot.halted = false;
  applyParams(slot);
}

void Navigation::Impl::requestTarget(AgentSlot& slot, const Vec3& target) {
  slot.planned = target;
  slot.adjusted = target;
  dtPolyRef ref = 0;
  float pt[3];
  if (!nearestPoint(target, kTargetExtents, &ref, pt)) {
    // No mesh near the goal: the agent waits until the goal moves somewhere walkable.
    slot.targetSet = false;
    slot.targetMissing = true;
    return;
  }
  slot.targetMissing = false;
  crowd->requestMoveTarget(slot.crowdIndex, ref, pt);
  ++stats.pathRequests;
  slot.targetSet = true;
  slot.closest = INFINITY;
  slot.noHeadway = 0;
}

bool Navigation::Impl::adjustTarget(AgentSlot& slot, const Vec3& target) {
  nav::CrowdAgent* ag = crowdAgent(slot);
  if (!ag || ag->targetState != nav::TargetState::Valid) return false;
  // Slid by the step itself, on its threads.
  const float pos[3] = {target.x, target.y, target.z};
  crowd->slideTarget(slot.crowdIndex, pos);
  slot.adjusted = target;
  ++stats.targetAdjusts;
  return true;
}

float Navigation::Impl::repathDistance(const AgentSlot& slot, const float* pos) const {
  const Vec3 d = slot.agent->destination_;
  const float remaining = glm::length(d - toVec(pos));
  return std::max(kRepathMinMove, kRepathShare * remaining);
}

bool Navigation::Impl::withinReach(const AgentSlot& slot, const nav::CrowdAgent& ag) const {
  const NavMeshAgent& a = *slot.agent;
  const Vec3 at = toVec(ag.npos) + Vec3(0, a.baseOffset_, 0);
  const float reach = std::max(a.stoppingDistance_, kArriveTolerance);
  if (glm::dot(at - a.destination_, at - a.destination_) <= reach * reach) return true;
  // A goal off the walkable area: the end of the path is as near as the agent gets.
  if (!slot.targetSet || ag.targetState != nav::TargetState::Valid) return false;
  if (dtVdist2D(ag.npos, ag.corridor.getTarget()) > kArriveTolerance) return false;
  return glm::length(a.destination_ - slot.planned) <= repathDistance(slot, ag.npos);
}

void Navigation::Impl::prepare(AgentSlot& slot) {
  NavMeshAgent& a = *slot.agent;
  if (slot.crowdIndex < 0) {
    const Vec3 p = slot.transform->position();
    if (slot.placeFailed && glm::dot(p - slot.failedAt, p - slot.failedAt) < 1e-6f) return;
    if (!place(slot, p)) return;
  } else if (slot.transform->version() != slot.writtenVersion) {
    // Something else moved the object (a turn alone leaves the position): follow it. A nudge
    // slides the agent along the mesh and keeps its path; a jump places it anew.
    const Vec3 p = slot.transform->position();
    const float moved = glm::length(p - slot.written);
    if (moved > kNudgeMax) {
      removeFromCrowd(slot);
      if (!place(slot, p)) return;
    } else if (moved > 1e-3f) {
      nav::CrowdAgent* ag = crowdAgent(slot);
      const Vec3 feet = p - Vec3(0, a.baseOffset_, 0);
      const float to[3] = {feet.x, feet.y, feet.z};
      if (ag->corridor.movePosition(to, query.get(), &crowd->filter())) {
        dtVcopy(ag->npos, ag->corridor.getPos());
        ag->cornersStale = true;
      }
      slot.written = p;
    }
    slot.writtenVersion = slot.transform->version();
  }
  if (a.paramsDirty_) applyParams(slot);
  nav::CrowdAgent* ag = crowdAgent(slot);
  if (!ag) return;
  if (!a.hasDestination_ || a.stopped_ || withinReach(slot, *ag)) {
    if (!slot.halted) halt(slot);
    return;
  }
  if (slot.targetMissing && glm::length(a.destination_ - slot.planned) <= kRepathMinMove) return;
  const Vec3& d = a.destination_;
  const float toGoal = glm::length(toVec(ag->npos) - d);
  const bool nearGoal = toGoal < a.stoppingDistance_ + 3 * a.radius_;
  if (slot.halted || nearGoal != slot.nearGoal) {
    slot.nearGoal = nearGoal;
    release(slot);
  }
  if (!slot.targetSet ||
      glm::length(d - slot.planned) > std::max(kRepathMinMove, kRepathShare * toGoal))
    requestTarget(slot, d);
  else if (glm::length(d - slot.adjusted) > kAdjustMinMove)
    adjustTarget(slot, d);
}

void Navigation::Impl::finish(AgentSlot& slot, float dt) {
  nav::CrowdAgent* ag = crowdAgent(slot);
  if (!ag) return;
  NavMeshAgent& a = *slot.agent;
  if (!slot.halted && a.hasDestination_ && withinReach(slot, *ag)) halt(slot);
  if (!slot.halted) trackHeadway(slot, *ag, dt);
  Transform& t = *slot.transform;
  // Other code moved the object while the crowd stepped: that move stands, and the next step's
  // hand-over follows it as any outside move.
  if (t.version() != slot.writtenVersion && t.position() != slot.written) return;
  const Vec3 p = toVec(ag->npos) + Vec3(0, a.baseOffset_, 0);
  std::optional<Quat> turned;
  const float speed2 = ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2];
  if (a.updateRotation_ && a.angularSpeed_ > 0 && speed2 > 0.01f) {
    const Vec3 f = t.forward();
    const float current = std::atan2(f.x, f.z);
    const float wanted = std::atan2(ag->vel[0], ag->vel[2]);
    float delta = std::remainder(wanted - current, 2.0f * glm::pi<float>());
    const float maxTurn = glm::radians(a.angularSpeed_) * dt;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    if (std::abs(delta) > 1e-5f) turned = glm::angleAxis(current + delta, kUp);
  }
  // One change for both, so that the unit's parts are told once.
  if (p != slot.written && turned)
    t.setPositionAndRotation(p, *turned);
  else if (p != slot.written)
    t.setPosition(p);
  else if (turned)
    t.setRotation(*turned);
  slot.written = p;
  slot.writtenVersion = t.version();
}

void Navigation::Impl::fetchAhead(size_t i) const {
  // The passes over all agents wait mostly on memory: the agents, their objects and their crowd
  // state lie apart on the heap.
  constexpr size_t kAhead = 6;
  if (i + kAhead >= slots.size()) return;
  const AgentSlot& s = slots[i + kAhead];
  __builtin_prefetch(s.agent);
  __builtin_prefetch(reinterpret_cast<const char*>(s.agent) + 64);
  __builtin_prefetch(s.transform);
  if (crowd) crowd->fetch(s.crowdIndex);
}

void Navigation::Impl::begin(float dt, WorkerPool* pool) {
  land();  // a frame left unfinished (its game code threw) lands first
  if (!crowd || slots.empty()) return;
  dt = std::min(dt, settings.maxStep);
  if (!(dt > 0)) return;  // paused: nothing moves
  // Large crowds switch to the cheap avoidance (and back, with some slack against flicker).
  const bool large =
      largeCrowd ? inCrowd * 4 >= settings.largeCrowd * 3 : inCrowd >= settings.largeCrowd;
  if (large != largeCrowd) {
    largeCrowd = large;
    for (AgentSlot& s : slots)
      if (s.crowdIndex >= 0) applyParams(s);
  }
  PhaseSpan span(kPreparePhase);
  for (size_t i = 0; i < slots.size(); ++i) {
    fetchAhead(i);
    prepare(slots[i]);
  }
  if (!crowd) return;
  for (AgentSlot& s : slots) s.seen = liveView(s);
  stepping = true;
  stepDt = dt;
  // The step runs beside the fixed steps, its phases shared with helpers on the pool's other
  // workers; the outcome is the same for every thread count, only where it runs differs.
  if (pool && pool->threads() > 1) {
    job = pool->launch([c = crowd.get(), dt, pool] { c->update(dt, pool); });
    jobPool = pool;
  } else
    crowd->update(dt, nullptr);
}

void Navigation::Impl::settle() {
  if (!job) return;
  PhaseSpan span(kCrowdWaitPhase);
  // The crowd's phases queue helpers on the pool: this thread takes the ones no worker took.
  if (jobPool)
    jobPool->waitHelping(*job);
  else
    job->wait();
  job.reset();
  jobPool = nullptr;
}

void Navigation::Impl::land() {
  if (!stepping) return;
  settle();
  stepping = false;
  boosted = 0;
  std::optional<PhaseSpan> span(std::in_place, kFinishPhase);
  if (crowd)
    for (size_t i = 0; i < slots.size(); ++i) {
      fetchAhead(i);
      finish(slots[i], stepDt);
    }
  span.emplace(kPendingPhase);
  std::vector<PendingChange> changes;
  changes.swap(pending);
  for (const PendingChange& c : changes) runPending(c);
}

bool Navigation::Impl::defer(PendingChange change) {
  if (!stepping) return false;
  pending.push_back(change);
  return true;
}

void Navigation::Impl::runPending(const PendingChange& c) {
  using Kind = PendingChange::Kind;
  if (c.kind == Kind::Remove) {
    if (crowd && c.crowdGeneration == crowdGeneration) {
      crowd->removeAgent(c.crowdIndex);
      --inCrowd;
    }
    return;
  }
  NavMeshAgent& a = *c.agent;
  switch (c.kind) {
    case Kind::Halt:
      stopAgent(a);
      break;
    case Kind::ResetPath:
      resetPath(a);
      break;
    case Kind::Warp:
      warp(a, c.at);
      break;
    case Kind::Place:
      if (AgentSlot& s = slotOf(a); s.crowdIndex < 0) place(s, s.transform->position());
      break;
    case Kind::Remove:
      break;
  }
}

AgentView Navigation::Impl::liveView(const AgentSlot& slot) const {
  AgentView v;
  const nav::CrowdAgent* ag = crowdAgent(slot);
  if (!ag) return v;
  v.velocity = toVec(ag->vel);
  v.targetState = ag->targetState;
  if (slot.targetSet && ag->targetState == nav::TargetState::Valid && ag->ncorners > 0) {
    float len = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      len += dtVdist(prev, &ag->cornerVerts[i * 3]);
      prev = &ag->cornerVerts[i * 3];
    }
    // Corners look a few turns ahead only; the rest is counted straight.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
      len += dtVdist(prev, ag->corridor.getTarget());
    v.pathLeft = len;
  }
  return v;
}

AgentView Navigation::Impl::view(const AgentSlot& slot) const {
  if (slot.crowdIndex < 0) return AgentView{};
  return stepping ? slot.seen : liveView(slot);
}

void Navigation::Impl::stopAgent(NavMeshAgent& agent) {
  if (!defer({PendingChange::Kind::Halt, &agent})) halt(slotOf(agent));
}

void Navigation::Impl::resetPath(NavMeshAgent& agent) {
  if (defer({PendingChange::Kind::ResetPath, &agent})) return;
  AgentSlot& s = slotOf(agent);
  if (s.crowdIndex >= 0) crowd->resetMoveTarget(s.crowdIndex);
  s.targetSet = false;
  halt(s);
}

bool Navigation::Impl::warp(NavMeshAgent& agent, const Vec3& position) {
  if (!crowd) return false;
  if (stepping) {
    // The mesh alone answers (the step reads it too, never writes it); the move waits.
    dtPolyRef ref = 0;
    float pt[3];
    if (!nearestPoint(position - Vec3(0, agent.baseOffset_, 0), kPlaceExtents, &ref, pt))
      return false;
    pending.push_back({PendingChange::Kind::Warp, &agent, position});
    return true;
  }
  AgentSlot& s = slotOf(agent);
  const int before = s.crowdIndex;
  removeFromCrowd(s);
  if (place(s, position)) return true;
  // Not near the mesh: stay where the agent was.
  if (before >= 0) place(s, s.written);
  return false;
}

}  // namespace bs
