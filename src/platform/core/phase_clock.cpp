/*
 * Adds up how long named phases run, with separate sums for each thread. A phase name becomes a
 * small index under the registry's lock, and that index picks the same slot in every thread's
 * arrays. A finished span adds its time to its own thread's slot, taking the lock only on that
 * thread's first recorded span. The report then merges the threads, splitting the time between the
 * thread that last called enable and the others.
 */
#include "platform/core/phase_clock.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace bs {

namespace {

constexpr int kMaxPhases = 64;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One thread's sums; only that thread writes them, the report reads them.
struct ThreadSums {
  std::thread::id thread;
  std::atomic<int64_t> ns[kMaxPhases] = {};
  std::atomic<int64_t> longest[kMaxPhases] = {};
  std::atomic<uint64_t> spans[kMaxPhases] = {};
};

struct Registry {
  std::mutex mutex;
  std::vector<const char*> names;
  // Kept to the end, so that a thread that ended still counts and nothing dangles.
  std::vector<std::unique_ptr<ThreadSums>> threads;
  std::thread::id main;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The lock is needed only on a thread's first call. The cached pointer stays good when the vector
// grows, because each ThreadSums is its own heap block.
ThreadSums& mySums() {
  thread_local ThreadSums* mine = nullptr;
  if (!mine) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.threads.push_back(std::make_unique<ThreadSums>());
    mine = r.threads.back().get();
    mine->thread = std::this_thread::get_id();
  }
  return *mine;
}

}  // namespace

std::atomic<bool> PhaseClock::on_{false};

// Names match by text, so two ids with equal names share one index. With 64 names stored (indexes
// 0 to 63), a further new name gets -1.
PhaseId::PhaseId(const char* name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto at = std::find_if(r.names.begin(), r.names.end(),
                               [&](const char* n) { return std::string_view(n) == name; });
  if (at != r.names.end()) {
    index_ = static_cast<int>(at - r.names.begin());
  } else if (r.names.size() < kMaxPhases) {
    index_ = static_cast<int>(r.names.size());
    r.names.push_back(name);
  } else {
    index_ = -1;  // beyond the table: not timed
  }
}

// The switch is read only here: a span begun while timing is on is still recorded if timing stops
// before it ends.
PhaseSpan::PhaseSpan(const PhaseId& id) : index_(PhaseClock::enabled() ? id.index() : -1) {
  if (index_ >= 0) began_ = nowNs();
}

PhaseSpan::~PhaseSpan() {
  if (index_ < 0) return;
  const int64_t took = nowNs() - began_;
  ThreadSums& s = mySums();
  const auto i = static_cast<size_t>(index_);
  // Separate load and store are enough for adding, since spans on other threads add to their own
  // sums.
  s.ns[i].store(s.ns[i].load(std::memory_order_relaxed) + took, std::memory_order_relaxed);
  if (took > s.longest[i].load(std::memory_order_relaxed))
    s.longest[i].store(took, std::memory_order_relaxed);
  s.spans[i].store(s.spans[i].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void PhaseClock::enable(bool on) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    r.main = std::this_thread::get_id();
    if (on)
      for (auto& t : r.threads)
        for (int i = 0; i < kMaxPhases; ++i) {
          t->ns[i].store(0, std::memory_order_relaxed);
          t->longest[i].store(0, std::memory_order_relaxed);
          t->spans[i].store(0, std::memory_order_relaxed);
        }
  }
  on_.store(on, std::memory_order_relaxed);
}

std::vector<PhaseTotal> PhaseClock::totals() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<PhaseTotal> out(r.names.size());
  for (size_t i = 0; i < r.names.size(); ++i) out[i].name = r.names[i];
  for (const auto& t : r.threads)
    for (size_t i = 0; i < r.names.size(); ++i) {
      // One span each of 2 ms on the main thread and 3 and 4 ms on two workers gives 0.002 main,
      // 0.007 worker and 0.004 longest.
      const double s = static_cast<double>(t->ns[i].load(std::memory_order_relaxed)) * 1e-9;
      (t->thread == r.main ? out[i].mainSeconds : out[i].workerSeconds) += s;
      out[i].longestSeconds =
          std::max(out[i].longestSeconds,
                   static_cast<double>(t->longest[i].load(std::memory_order_relaxed)) * 1e-9);
      out[i].spans += t->spans[i].load(std::memory_order_relaxed);
    }
  // Dropped only after the merge, which needs positions in `out` to equal phase indexes.
  std::erase_if(out, [](const PhaseTotal& p) { return p.spans == 0; });
  return out;
}

}  // namespace bs
