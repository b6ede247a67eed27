#pragma once
// A fixed pool of worker threads for the engine's own steps (physics, navigation). Game code
// never sees it: work handed to the pool runs side by side and the call returns when all of it
// is done, so a step stays one ordinary call on the main thread. One engine step may also run
// in the background beside the main thread's work until it is waited for.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bs {

class World;

/// Tells threads that wait while helping (WorkerPool::waitHelping) that a job was queued or ended.
struct HelpSignal {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<int> waiting{0};
  /// Wakes the helping waiters, if any; call after the change is visible.
  void notify();
};

/// Work started beside the caller's own (WorkerPool::launch). It runs once: on a worker that
/// takes it, or on the thread that waits for it first. Outlives the pool safely.
class BackgroundJob {
 public:
  explicit BackgroundJob(std::function<void()> fn, std::shared_ptr<HelpSignal> signal = nullptr)
      : fn_(std::move(fn)), signal_(std::move(signal)) {}
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  /// Returns once the work has run (running it here when nobody has taken it yet).
  void wait();
  /// Runs the work unless another thread has taken it.
  void runIfQueued();
  /// Whether the work has run.
  bool done() const { return finished_.load(std::memory_order_acquire); }

 private:
  enum class State { Queued, Running, Done };
  std::mutex mutex_;
  std::condition_variable done_;
  std::function<void()> fn_;
  std::shared_ptr<HelpSignal> signal_;
  State state_ = State::Queued;
  std::atomic<bool> finished_{false};
};

/// Threads that run the parts of one step side by side; a world service.
class WorkerPool {
 public:
  /// `threads` counts the calling thread: 1 (or less) runs everything on the caller.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Threads that share the work, the caller included.
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  /// Runs fn(i) for every i in [0, count), on the workers and the caller, and returns once every
  /// call has returned. The calls must not touch each other's data. Not reentrant.
  void parallelFor(size_t count, const std::function<void(size_t)>& fn);
  /// Starts `fn` on a worker beside the caller's own work (parallelFor included) and returns at
  /// once; without workers it runs here before launch returns. Wait on the job for its end.
  std::shared_ptr<BackgroundJob> launch(std::function<void()> fn);
  /// launch for each of `fns` at once: the caller wakes at most one sleeping worker, which
  /// wakes the others wanted, instead of paying one wake-up per job.
  std::vector<std::shared_ptr<BackgroundJob>> launchAll(std::vector<std::function<void()>> fns);
  /// Returns once `job` has run, running queued jobs of the pool meanwhile: a caller with
  /// nothing else to do shares the work that the job is waiting for.
  void waitHelping(BackgroundJob& job);

  /// The machine's cores, at most 8 (at least 1).
  static int defaultThreads();
  /// Threads of the world's pool, 1 without one.
  static int threadsOf(const World& world);

 private:
  void work();
  void runTasks();
  /// Spins a short while for new work before a worker sleeps; true when some came.
  bool spinForWork(uint64_t seen) const;
  /// After new work was published (the lock held): whether the caller must wake a sleeping
  /// worker, which then wakes up to `wanted` - 1 others in its place.
  bool claimWakes(size_t wanted);

  std::vector<std::thread> workers_;
  std::deque<std::shared_ptr<BackgroundJob>> background_;
  std::shared_ptr<HelpSignal> helpSignal_ = std::make_shared<HelpSignal>();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t)>* job_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;
  size_t finished_ = 0;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  int sleeping_ = 0;       // workers waiting on wake_
  size_t relayWakes_ = 0;  // sleepers the next worker woken wakes in turn
  // Copies of generation_ and of the background queue's length, read by spinning workers.
  std::atomic<uint64_t> published_{0};
  std::atomic<size_t> queued_{0};
};

}  // namespace bs
