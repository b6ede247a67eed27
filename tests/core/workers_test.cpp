// The worker pool: every task runs once, on however many threads, and the call waits for all.
#include "platform/core/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/world.h"

namespace bs {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceAndWaitsForAll) {
  for (int threads : {1, 2, 5}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(500)}) {
      // Twenty calls on one pool, so that a task left over from one call would have a chance to
      // show in the next.
      for (int round = 0; round < 20; ++round) {
        // Each task writes only its own element, so no lock is needed, and a count rather than a
        // flag exposes a task run twice.
        std::vector<int> runs(count, 0);
        pool.parallelFor(count, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < count; ++i)
          ASSERT_EQ(runs[i], 1) << "threads " << threads << " task " << i << " of " << count;
      }
    }
  }
}

TEST(WorkerPool, SharesWorkBetweenThreads) {
  // Right away (the workers spinning) and after a pause (all of them asleep: the caller wakes
  // one, which wakes the others).
  for (int pauseMs : {0, 20}) {
    WorkerPool pool(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    std::mutex m;
    std::set<std::thread::id> seen;
    std::atomic<int> waiting{0};
    // Each task holds its thread until all four have started: only four threads finish them.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pool.parallelFor(4, [&](size_t) {
      ++waiting;
      while (waiting.load() < 4 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
      std::lock_guard lock(m);
      seen.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(seen.size(), 4u) << "after " << pauseMs << " ms";
  }
}

TEST(WorkerPool, JobsLaunchedTogetherRunOnceEachOnTheWorkers) {
  for (int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the workers asleep
    std::atomic<int> started{0};
    std::vector<int> runs(3, 0);
    std::vector<std::function<void()>> fns;
    for (size_t j = 0; j < runs.size(); ++j)
      fns.emplace_back([&, j] {
        ++runs[j];
        // With workers, each job waits for the others to start: they run side by side.
        ++started;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (threads == 4 && started.load() < 3 && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::yield();
      });
    auto jobs = pool.launchAll(std::move(fns));
    ASSERT_EQ(jobs.size(), runs.size());
    for (auto& job : jobs) job->wait();
    EXPECT_EQ(runs, std::vector<int>(3, 1)) << threads << " threads";
    EXPECT_EQ(started.load(), 3);
  }
}

TEST(WorkerPool, ALaunchedJobRunsOnceBesideTheCallersWork) {
  for (int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    for (int round = 0; round < 50; ++round) {
      std::atomic<int> runs{0};
      auto job = pool.launch([&] { ++runs; });
      if (threads == 1) {
        EXPECT_EQ(runs.load(), 1) << "one thread runs it at once";
      }
      std::vector<int> tasks(64, 0);
      pool.parallelFor(tasks.size(), [&](size_t i) { ++tasks[i]; });
      job->wait();
      // A second wait on a finished job must return without running it again.
      job->wait();
      EXPECT_EQ(runs.load(), 1) << threads << " threads";
      for (int t : tasks) ASSERT_EQ(t, 1);
    }
  }
}

TEST(WorkerPool, AJobRunsOnAWorkerWhileTheCallerWorks) {
  WorkerPool pool(2);
  std::atomic<bool> started{false};
  std::thread::id ranOn;
  // ranOn needs no lock: it is written before the atomic flag is set, and read only after wait()
  // has returned.
  auto job = pool.launch([&] {
    ranOn = std::this_thread::get_id();
    started = true;
  });
  // wait() may itself run a job that no worker has taken, which would put it on this thread, so
  // the test first gives a worker time to start it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!started && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  job->wait();
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(WorkerPool, AHelpingWaiterRunsTheJobsTheAwaitedJobWaitsFor) {
  // The only worker runs a job that queues helpers and waits for them: a plain waiter would
  // leave them queued until the job gave up; a helping one runs them here.
  for (int helpers : {0, 1, 3}) {
    WorkerPool pool(2);
    std::atomic<bool> started{false};
    std::atomic<int> helped{0};
    std::atomic<bool> gaveUp{false};
    std::vector<std::thread::id> ranOn(static_cast<size_t>(helpers));
    auto job = pool.launch([&] {
      started = true;
      std::vector<std::shared_ptr<BackgroundJob>> queued;
      for (int h = 0; h < helpers; ++h)
        queued.push_back(pool.launch([&, h] {
          ranOn[static_cast<size_t>(h)] = std::this_thread::get_id();
          ++helped;
        }));
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (helped.load() < helpers && !(gaveUp = std::chrono::steady_clock::now() > giveUp))
        std::this_thread::yield();
      // Some time with nothing queued: the waiter must still see the end.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    pool.waitHelping(*job);
    EXPECT_TRUE(job->done());
    EXPECT_FALSE(gaveUp.load()) << helpers << " helpers";
    EXPECT_EQ(helped.load(), helpers);
    for (const auto& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(WorkerPool, AJobOutlivesItsPool) {
  std::shared_ptr<BackgroundJob> job;
  // Declared outside the pool's scope because the job may still write to it once the pool is gone.
  int runs = 0;
  {
    WorkerPool pool(3);
    job = pool.launch([&] { ++runs; });
  }
  job->wait();  // run here if no worker took it before the pool went
  EXPECT_EQ(runs, 1);
}

TEST(WorkerPool, WorldWithoutAPoolRunsOnOneThread) {
  World world;
  EXPECT_EQ(WorkerPool::threadsOf(world), 1);
  world.provide(std::make_shared<WorkerPool>(3));
  EXPECT_EQ(WorkerPool::threadsOf(world), 3);
  // The default may differ between machines, so only its bounds are checked.
  EXPECT_GE(WorkerPool::defaultThreads(), 1);
  EXPECT_LE(WorkerPool::defaultThreads(), 8);
}

}  // namespace
}  // namespace bs
