/*
 * Runs coroutines for a world, each tracked by an entry in routines_ from its start until it
 * finishes or is stopped. Starting and the per-frame pass both go through resumeEntry, which
 * points the thread-local wait and leaf slots at the entry, so that whatever the coroutine awaits
 * is recorded there. runRoutines later compares that record with the frame and clocks to decide
 * who is due. Ending an entry only marks it dead and frees its coroutine; the entry itself leaves
 * the list when a pass ends.
 */
#include <algorithm>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/core/world_internal.h"

namespace bs {

namespace {
thread_local WaitState* tCurrentWait = nullptr;
thread_local std::coroutine_handle<>* tCurrentLeaf = nullptr;
// The world whose routine is being resumed: waits read that world's clocks.
thread_local const World* tRoutineWorld = nullptr;
// Fallback targets, so that a wait made while no entry is being resumed still has somewhere to
// write.
thread_local WaitState gScratchWait;
thread_local std::coroutine_handle<> gScratchLeaf;
}  // namespace

namespace detail {
// Returns a reference to the pointer itself, because resumeEntry redirects it and later puts the
// old value back.
WaitState*& currentWait() {
  if (!tCurrentWait) tCurrentWait = &gScratchWait;
  return tCurrentWait;
}
std::coroutine_handle<>*& currentLeaf() {
  if (!tCurrentLeaf) tCurrentLeaf = &gScratchLeaf;
  return tCurrentLeaf;
}
double gameClock() { return tRoutineWorld ? tRoutineWorld->time().time : 0.0; }
double realClock() { return tRoutineWorld ? tRoutineWorld->time().realtimeSinceStartup : 0.0; }
uint64_t frameCount() { return tRoutineWorld ? tRoutineWorld->frameCount() : 0; }
}  // namespace detail

// ---- routines ----

RoutineId World::startRoutine(Behaviour& owner, Routine routine, bool survivesDeactivation) {
  // Like the engine it mirrors, an inactive object cannot start routines.
  if (!routine.valid() || !owner.gameObject().activeInHierarchy()) return {};
  auto e = std::make_unique<RoutineEntry>();
  e->id = RoutineId{nextRoutine_++};
  e->owner = &owner;
  e->ownerObject = owner.handle();
  e->root = routine.release();
  e->leaf = e->root;
  e->isInvoke = survivesDeactivation;
  // Refers to the heap object, not the vector slot, so it stays good when the routine starts
  // others and routines_ grows.
  RoutineEntry& ref = *e;
  routines_.push_back(std::move(e));
  const RoutineId id = ref.id;
  // Like any call, a routine runs at once up to its first wait.
  resumeEntry(ref);
  return id;
}

bool World::resumeEntry(RoutineEntry& e) {
  // Resuming can nest: a routine that starts another re-enters here, and the outer one must find
  // its own slots again afterwards.
  WaitState* savedWait = detail::currentWait();
  std::coroutine_handle<>* savedLeaf = detail::currentLeaf();
  const World* savedRoutineWorld = tRoutineWorld;
  {
    WorldScope scope(*this);
    tRoutineWorld = this;
    detail::currentWait() = &e.wait;
    detail::currentLeaf() = &e.leaf;
    // Cleared first, so that a kind other than None afterwards means this run recorded a wait.
    e.wait = {};
    e.running = true;
    // Exceptions stay inside the coroutine (its promise keeps them), so this always returns.
    e.leaf.resume();
    e.running = false;
  }
  detail::currentWait() = savedWait;
  detail::currentLeaf() = savedLeaf;
  tRoutineWorld = savedRoutineWorld;
  // A stop asked for during the run takes effect here, once the coroutine has suspended and its
  // frame may be destroyed.
  if (e.root.done() || e.stopRequested) {
    finishEntry(e);
    return false;
  }
  // A suspension that recorded no wait counts as waiting for the next frame.
  if (e.wait.kind == WaitState::Kind::None) e.wait = {WaitState::Kind::NextFrame, 0, frame_, {}};
  return true;
}

void World::finishEntry(RoutineEntry& e) {
  if (e.dead) return;
  // Set before the frame is destroyed, so that a stop reached from destructors in it returns at
  // once.
  e.dead = true;
  if (e.root) {
    auto h = std::coroutine_handle<Routine::promise_type>::from_address(e.root.address());
    if (h.done() && h.promise().error) {
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& ex) {
        engineLog().error(std::string("routine failed: ") + ex.what());
      } catch (...) {
        engineLog().error("routine failed");
      }
    }
    e.root.destroy();
    e.root = {};
    e.leaf = {};
  }
}

void World::stopRoutine(RoutineId id) {
  for (auto& e : routines_) {
    if (e->id != id || e->dead) continue;
    // A coroutine cannot be destroyed while it executes, so a running one is only flagged and
    // resumeEntry finishes it.
    if (e->running)
      e->stopRequested = true;
    else
      finishEntry(*e);
  }
}

void World::stopRoutines(Behaviour& owner, bool invokes) {
  for (auto& e : routines_) {
    if (e->owner != &owner || e->dead || e->isInvoke != invokes) continue;
    if (e->running)
      e->stopRequested = true;
    else
      finishEntry(*e);
  }
}

void World::stopRoutinesUnder(GameObject& root) {
  for (auto& e : routines_) {
    // Entries started with survivesDeactivation are passed over here.
    if (e->dead || e->isInvoke) continue;
    GameObject* o = e->ownerObject.get();
    if (!o || !o->transform().isChildOf(root.transform())) continue;
    if (e->running)
      e->stopRequested = true;
    else
      finishEntry(*e);
  }
}

bool World::routineRunning(RoutineId id) const {
  for (auto& e : routines_)
    if (e->id == id) return !e->dead;
  return false;
}

size_t World::routineCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](auto& e) { return !e->dead; }));
}

void World::runRoutines(bool endOfFrame) {
  using K = WaitState::Kind;
  const size_t n = routines_.size();  // routines started during this pass wait for the next
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.dead) continue;
    bool due = false;
    switch (e.wait.kind) {
      case K::EndOfFrame:
        due = endOfFrame;
        break;
      case K::NextFrame:
      case K::None:
        // A wait recorded in frame 10 is first due in frame 11, so no routine resumes twice in a
        // frame this way.
        due = !endOfFrame && e.wait.frame < frame_;
        break;
      case K::GameSeconds:
        // The small tolerance absorbs rounding in the summed clock: a wait until 2.5 is due at
        // 2.4999999995.
        due = !endOfFrame && e.wait.frame < frame_ && time_.time + 1e-9 >= e.wait.until;
        break;
      case K::RealSeconds:
        due = !endOfFrame && e.wait.frame < frame_ &&
              time_.realtimeSinceStartup + 1e-9 >= e.wait.until;
        break;
      case K::Until:
        due = !endOfFrame && e.wait.frame < frame_ && e.wait.predicate && e.wait.predicate();
        break;
    }
    if (due) resumeEntry(e);
  }
  // Dead entries are erased only after the loop, since erasing earlier would shift the indices it
  // walks.
  compactRoutines();
}

void World::compactRoutines() {
  std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->dead; });
}

}  // namespace bs
