#include "platform/core/world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/phase_clock.h"
#include "platform/core/world_internal.h"

namespace bs {

namespace {
// The innermost WorldScope's world on this thread.
thread_local World* tScopedWorld = nullptr;

// Every constructed, not yet destroyed world, oldest first, with the thread that made it.
struct LiveWorld {
  const World* world;
  std::thread::id thread;
  // Lets std::find and std::erase look for a plain World pointer in the list.
  bool operator==(const World* w) const { return world == w; }
};
// Held by each caller of liveWorlds() for as long as it uses the list.
std::mutex gLiveMutex;
// A function-local static is built on first use, so a world constructed during static
// initialisation finds the list ready.
std::vector<LiveWorld>& liveWorlds() {
  static std::vector<LiveWorld> live;
  return live;
}
}  // namespace

// ---- the running world ----

WorldScope::WorldScope(World& world) : previous_(tScopedWorld) { tScopedWorld = &world; }

// Each scope puts back the world it found, so nested scopes must end in the reverse order of their
// start.
WorldScope::~WorldScope() { tScopedWorld = previous_; }

// Compares addresses and never follows the pointer, so it may be asked about a world that is
// already destroyed.
bool World::isLive(const World* world) {
  if (!world) return false;
  std::lock_guard lock(gLiveMutex);
  const auto& live = liveWorlds();
  return std::find(live.begin(), live.end(), world) != live.end();
}

World* World::current() {
  if (tScopedWorld) {
    BS_ASSERT(isLive(tScopedWorld), "a world scope outlived its world", nullptr);
    return tScopedWorld;
  }
  // Locked only after the scope check above, because isLive takes the same mutex and std::mutex
  // cannot be locked twice by one thread.
  std::lock_guard lock(gLiveMutex);
  const auto& live = liveWorlds();
  // Tools run a world on each of several threads: a thread's own newest world comes first.
  const std::thread::id here = std::this_thread::get_id();
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (it->thread == here) return const_cast<World*>(it->world);
  // A thread that made no world of its own, such as a helper thread, falls back to the newest
  // world of any thread.
  return live.empty() ? nullptr : const_cast<World*>(live.back().world);
}

// ---- handles ----

Handle::Handle(const GameObject* obj) {
  if (obj) *this = obj->handle();
}

// The atomic counter gives each caller a different number, starting at 0, even when several
// threads ask at once.
size_t detail::newServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

// ---- world ----

World::World(uint64_t seed) : random_(seed) {
  slots_.emplace_back();  // slot 0 stays empty so that a zero id never resolves
  std::lock_guard lock(gLiveMutex);
  liveWorlds().push_back({this, std::this_thread::get_id()});
}

World::~World() {
  {
    // Destroy everything while the world is still whole: behaviours may look around.
    WorldScope scope(*this);
    // The roots are gathered first because destroyNow changes the slots. Going by slots rather
    // than rootsList_ also catches templates, and children go with their parent.
    std::vector<GameObject*> all;
    for (auto& s : slots_)
      if (s.obj && !s.obj->transform().parent()) all.push_back(s.obj.get());
    for (GameObject* o : all) destroyNow(*o);
    // Finished entries have an empty root, so only frames that are still suspended are destroyed
    // here.
    for (auto& e : routines_)
      if (e->root) e->root.destroy();
    routines_.clear();
    // Systems go after objects and routines, so onDestroy hooks and the destructors of routine
    // locals still run with the systems in place.
    systems_.clear();
  }
  // The world leaves the live list last: during the teardown above, current() still checks that
  // the scoped world is live.
  std::lock_guard lock(gLiveMutex);
  std::erase(liveWorlds(), this);
}

// ---- messages ----

bool World::sendMessage(std::string_view objectName, std::string_view method,
                        const std::string& arg) {
  // The result says only that an active object was found, not that anything on it handled the
  // message.
  GameObject* o = find(objectName);
  if (!o) return false;
  o->sendMessage(method, arg);
  return true;
}

bool World::postMessage(std::string objectName, std::string method, std::string arg) {
  std::lock_guard lock(messageMutex_);
  // A sender that outpaces the frames (a flooding SDK) must not grow the queue without end.
  if (messageQueue_.size() >= kMaxQueuedMessages) {
    ++droppedMessages_;
    return false;
  }
  messageQueue_.push_back({std::move(objectName), std::move(method), std::move(arg)});
  return true;
}

void World::deliverQueuedMessages() {
  std::vector<QueuedMessage> batch;
  size_t dropped = 0;
  {
    std::lock_guard lock(messageMutex_);
    batch.swap(messageQueue_);
    dropped = std::exchange(droppedMessages_, 0);
  }
  // Logged here, on the main thread, so that the line reaches the game's own log.
  if (dropped > 0)
    engineLog().warning(std::to_string(dropped) + " messages from other threads dropped: at most " +
                        std::to_string(kMaxQueuedMessages) + " wait for a frame");
  for (auto& m : batch) {
    if (!sendMessage(m.object, m.method, m.arg))
      engineLog().warning("message " + m.method + " to missing object " + m.object);
  }
}

// ---- time ----

void World::setTimeScale(float scale) {
  // Written as a negation because comparisons with NaN are false; infinity also ends up as 0.
  if (!(scale >= 0) || !std::isfinite(scale)) scale = 0;  // NaN or negative: stand still
  if (scale == time_.timeScale) return;
  time_.timeScale = scale;
  auto listeners = timeScaleListeners_;
  for (auto& [id, fn] : listeners) fn(scale);
}

int World::onTimeScaleChanged(std::function<void(float)> fn) {
  timeScaleListeners_.emplace_back(nextListener_, std::move(fn));
  return nextListener_++;
}

void World::removeTimeScaleListener(int id) {
  std::erase_if(timeScaleListeners_, [id](auto& p) { return p.first == id; });
}

// ---- the frame ----

namespace {
const PhaseId kBeginPhase("frame: systems begin");
const PhaseId kFixedUpdatePhase("frame: fixed behaviours");
const PhaseId kFixedSystemsPhase("frame: fixed systems");
const PhaseId kStepsDonePhase("frame: systems steps done");
const PhaseId kUpdatePhase("frame: behaviours");
const PhaseId kSystemsUpdatePhase("frame: systems update");
const PhaseId kAnimatePhase("frame: systems animate");
const PhaseId kLateUpdatePhase("frame: late behaviours");
const PhaseId kDestroyPhase("frame: destroys");
}  // namespace

void World::runFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
    if (steps == time_.maxFixedStepsPerFrame) {
      fixedAccumulator_ = 0;  // too far behind: drop the rest rather than spiral
      break;
    }
    fixedAccumulator_ -= time_.fixedDeltaTime;
    ++steps;
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = true;
    flushStarts();
    {
      PhaseSpan span(kFixedUpdatePhase);
      runStep(Behaviour::kFixedStep, &Behaviour::fixedUpdate);
    }
    PhaseSpan span(kFixedSystemsPhase);
    for (auto& s : systems_) s->fixedStep(*this, time_.fixedDeltaTime);
    time_.inFixedStep = false;
  }
}

void World::runStep(int k, void (Behaviour::*step)()) {
  StepList& list = steps_[k];
  // Walked by index up to this count, as a step may append behaviours and move the vector's
  // storage.
  const size_t n = list.items.size();  // behaviours made during the pass step next time
  // One bit per step; step 2 has mask 4.
  const uint8_t idle = static_cast<uint8_t>(1u << k);
  for (size_t i = 0; i < n; ++i) {
    // Behaviours and their objects lie all over the heap: fetch a few entries ahead.
    if (i + 8 < n && list.items[i + 8]) __builtin_prefetch(list.items[i + 8]);
    // Reading the owner touches the behaviour itself, which was fetched four entries earlier.
    if (i + 4 < n && list.items[i + 4]) __builtin_prefetch(list.items[i + 4]->owner_);
    Behaviour* b = list.items[i];
    if (!b) continue;
    // The step's base ran last time: this class has none, so the behaviour leaves the list.
    if (b->idleSteps_ & idle) {
      list.items[i] = nullptr;
      // Counted so that processDestroys knows when the list is worth squeezing.
      ++list.holes;
      continue;
    }
    // Being listed does not mean being active, so this is checked at each turn; an earlier
    // behaviour in the same pass may have switched this one off.
    if (b->started_ && b->enabled_ && b->owner_->activeInHierarchy_) (b->*step)();
  }
}

void World::runUpdates() {
  // Behaviours made during the fixed steps get their start before their first update.
  flushStarts();
  runStep(Behaviour::kUpdateStep, &Behaviour::update);
}

// Starts are not flushed here, so a behaviour made during update gets its first lateUpdate in the
// next frame.
void World::runLateUpdates() { runStep(Behaviour::kLateStep, &Behaviour::lateUpdate); }

void World::frame(double realSeconds) {
  WorldScope scope(*this);
  if (!started_) start();
  if (!(realSeconds >= 0)) realSeconds = 0;
  time_.realtimeSinceStartup += realSeconds;
  if (suspended_) {
    suspendedSeconds_ += realSeconds;
    return;
  }
  ++frame_;
  time_.unscaledDeltaTime = realSeconds + suspendedSeconds_;
  suspendedSeconds_ = 0;
  time_.deltaTime = std::min(realSeconds, time_.maximumDeltaTime) * time_.timeScale;
  // A frame that needs more physics steps than one frame may run advances the game clock only
  // by what those steps cover: movement and animation (per frame) and damage (per step) then
  // see the same game time, whatever the frame length and speed.
  const double stepsCover = time_.maxFixedStepsPerFrame * time_.fixedDeltaTime;
  if (fixedAccumulator_ + time_.deltaTime + 1e-9 >= stepsCover + time_.fixedDeltaTime)
    time_.deltaTime = std::max(0.0, stepsCover - fixedAccumulator_);
  time_.time += time_.deltaTime;
  time_.timeSinceLevelLoad += time_.deltaTime;

  {
    PhaseSpan span(kBeginPhase);
    for (auto& s : systems_) s->beginFrame(*this);
  }
  deliverQueuedMessages();
  runFixedSteps();
  {
    PhaseSpan span(kStepsDonePhase);
    for (auto& s : systems_) s->fixedStepsDone(*this);
  }
  {
    PhaseSpan span(kUpdatePhase);
    runUpdates();
  }
  {
    PhaseSpan span(kSystemsUpdatePhase);
    for (auto& s : systems_) s->update(*this);
  }
  runRoutines(false);
  {
    PhaseSpan span(kAnimatePhase);
    for (auto& s : systems_) s->animate(*this);
  }
  {
    PhaseSpan span(kLateUpdatePhase);
    runLateUpdates();
  }
  for (auto& s : systems_) s->render(*this);
  runRoutines(true);
  {
    PhaseSpan span(kDestroyPhase);
    processDestroys();
  }
  if (sceneRequested_) {
    sceneRequested_ = false;
    performSceneLoad(requestedScene_);
  }
}

void World::lowMemory() {
  WorldScope scope(*this);
  for (auto& s : systems_) s->lowMemory(*this);
}

}  // namespace bs
