#include "platform/core/workers.h"

#include <algorithm>

#include "platform/core/phase_clock.h"
#include "platform/core/world.h"

namespace bs {

namespace {
constexpr int kMaxDefaultThreads = 8;
// About 50 microseconds: the parts of one frame's steps come closer together than that, and a
// worker woken from sleep takes longer than that to start.
constexpr int kSpinsBeforeSleep = 4000;

const PhaseId kJobPhase("pool: background job");
const PhaseId kJobWaitPhase("pool: waiting for a job");
const PhaseId kTaskPhase("pool: task");
const PhaseId kTasksWaitPhase("pool: waiting for tasks");

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}
}  // namespace

WorkerPool::WorkerPool(int threads) {
  // The caller counts as a thread: 4 makes three workers, and 1 makes none, so work runs inline.
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void BackgroundJob::runIfQueued() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Queued) return;
    state_ = State::Running;
  }
  {
    PhaseSpan span(kJobPhase);
    fn_();
  }
  {
    std::lock_guard lock(mutex_);
    state_ = State::Done;
    fn_ = nullptr;
  }
  finished_.store(true, std::memory_order_seq_cst);
  done_.notify_all();
  if (signal_) signal_->notify();
}

void HelpSignal::notify() {
  // Pairs with the waiter's count: either it sees the change or this sees it waiting.
  if (waiting.load(std::memory_order_seq_cst) == 0) return;
  std::lock_guard lock(mutex);
  changed.notify_all();
}

void BackgroundJob::wait() {
  runIfQueued();
  std::unique_lock lock(mutex_);
  if (state_ == State::Done) return;
  PhaseSpan span(kJobWaitPhase);
  done_.wait(lock, [this] { return state_ == State::Done; });
}

std::shared_ptr<BackgroundJob> WorkerPool::launch(std::function<void()> fn) {
  std::vector<std::function<void()>> one;
  one.push_back(std::move(fn));
  return std::move(launchAll(std::move(one)).front());
}

std::vector<std::shared_ptr<BackgroundJob>> WorkerPool::launchAll(
    std::vector<std::function<void()>> fns) {
  std::vector<std::shared_ptr<BackgroundJob>> jobs;
  jobs.reserve(fns.size());
  for (auto& fn : fns) jobs.push_back(std::make_shared<BackgroundJob>(std::move(fn), helpSignal_));
  if (workers_.empty()) {
    for (auto& job : jobs) job->runIfQueued();
    return jobs;
  }
  if (jobs.empty()) return jobs;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    background_.insert(background_.end(), jobs.begin(), jobs.end());
    queued_.store(background_.size(), std::memory_order_seq_cst);
    wake = claimWakes(jobs.size());
  }
  if (wake) wake_.notify_one();
  helpSignal_->notify();
  return jobs;
}

void WorkerPool::waitHelping(BackgroundJob& job) {
  job.runIfQueued();
  HelpSignal& signal = *helpSignal_;
  for (;;) {
    if (job.done()) return;
    std::shared_ptr<BackgroundJob> other;
    {
      std::lock_guard lock(mutex_);
      if (!background_.empty()) {
        other = std::move(background_.front());
        background_.pop_front();
        queued_.store(background_.size(), std::memory_order_release);
      }
    }
    if (other) {
      other->runIfQueued();
      continue;
    }
    PhaseSpan span(kJobWaitPhase);
    std::unique_lock lock(signal.mutex);
    signal.waiting.fetch_add(1, std::memory_order_seq_cst);
    signal.changed.wait(lock,
                        [&] { return job.done() || queued_.load(std::memory_order_seq_cst) != 0; });
    signal.waiting.fetch_sub(1, std::memory_order_relaxed);
  }
}

int WorkerPool::defaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
  return std::clamp(cores, 1, kMaxDefaultThreads);
}

int WorkerPool::threadsOf(const World& world) {
  const WorkerPool* pool = world.service<WorkerPool>();
  return pool ? pool->threads() : 1;
}

void WorkerPool::parallelFor(size_t count, const std::function<void(size_t)>& fn) {
  if (count == 0) return;
  if (workers_.empty() || count == 1) {
    for (size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    job_ = &fn;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    ++generation_;
    published_.store(generation_, std::memory_order_release);
    wake = claimWakes(count - 1);  // the caller takes tasks too
  }
  if (wake) wake_.notify_one();
  runTasks();
  std::unique_lock lock(mutex_);
  if (finished_ != count_) {
    PhaseSpan span(kTasksWaitPhase);
    done_.wait(lock, [this] { return finished_ == count_; });
  }
  job_ = nullptr;
}

// Takes task indices until none is left; the lock is held only to take one and to report it.
void WorkerPool::runTasks() {
  std::unique_lock lock(mutex_);
  while (job_ && next_ < count_) {
    const size_t i = next_++;
    const auto* fn = job_;
    lock.unlock();
    {
      PhaseSpan span(kTaskPhase);
      (*fn)(i);
    }
    lock.lock();
    if (++finished_ == count_) {
      // Told after the lock is let go, so that the caller does not wake only to wait for it.
      lock.unlock();
      done_.notify_all();
      return;
    }
  }
}

bool WorkerPool::claimWakes(size_t wanted) {
  // Spinning workers see the published work by themselves; only sleepers need the call. The
  // caller wakes one (a wake-up costs it tens of microseconds here), which wakes the others.
  const size_t sleepers = static_cast<size_t>(sleeping_);
  if (sleepers == 0 || wanted == 0) return false;
  relayWakes_ = std::min(wanted, sleepers) - 1;
  return true;
}

bool WorkerPool::spinForWork(uint64_t seen) const {
  for (int i = 0; i < kSpinsBeforeSleep; ++i) {
    if (published_.load(std::memory_order_acquire) != seen ||
        queued_.load(std::memory_order_acquire) != 0)
      return true;
    cpuRelax();
  }
  return false;
}

void WorkerPool::work() {
  uint64_t seen = 0;
  for (;;) {
    spinForWork(seen);
    std::shared_ptr<BackgroundJob> job;
    size_t relay = 0;  // sleepers this worker wakes for the caller that woke it
    bool relayAll = false;
    {
      std::unique_lock lock(mutex_);
      auto ready = [&] {
        return stopping_ || !background_.empty() || (generation_ != seen && job_);
      };
      if (!ready()) {
        ++sleeping_;
        wake_.wait(lock, ready);
        --sleeping_;
        relay = std::min(relayWakes_, static_cast<size_t>(sleeping_));
        relayAll = relay > 0 && relay == static_cast<size_t>(sleeping_);
        relayWakes_ = 0;
      }
      // Jobs left queued at the end run on whoever waits for them.
      if (stopping_) return;
      if (!background_.empty()) {
        job = std::move(background_.front());
        background_.pop_front();
        queued_.store(background_.size(), std::memory_order_release);
      } else {
        seen = generation_;
      }
    }
    if (relayAll)
      wake_.notify_all();
    else
      for (; relay > 0; --relay) wake_.notify_one();
    if (job)
      job->runIfQueued();
    else
      runTasks();
  }
}

}  // namespace bs
