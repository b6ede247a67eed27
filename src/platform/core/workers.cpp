#include "platform/core/workers.h"

#include <algorithm>

#include "platform/core/world.h"

namespace bs {

namespace {
constexpr int kMaxDefaultThreads = 8;
}

WorkerPool::WorkerPool(int threads) {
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

int WorkerPool::defaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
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
  {
    std::lock_guard lock(mutex_);
    job_ = &fn;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  runTasks();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return finished_ == count_; });
  job_ = nullptr;
}

// Takes task indices until none is left; the lock is held only to take one and to report it.
void WorkerPool::runTasks() {
  std::unique_lock lock(mutex_);
  while (job_ && next_ < count_) {
    const size_t i = next_++;
    const auto* fn = job_;
    lock.unlock();
    (*fn)(i);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void WorkerPool::work() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && job_); });
      if (stopping_) return;
      seen = generation_;
    }
    runTasks();
  }
}

}  // namespace bs
