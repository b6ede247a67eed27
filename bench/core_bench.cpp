// Engine core costs: per-frame cost of idle behaviours, tag lookups, template copies, and what
// the worker pool itself costs a step that shares its work.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/core/workers.h"
#include "platform/core/world.h"

namespace bs {
namespace {

class Idle : public Behaviour {
  BS_COMPONENT(Idle)
 public:
  void update() override {}
  void fixedUpdate() override {}
  void lateUpdate() override {}
};

World& freshWorld(std::unique_ptr<World>& holder) {
  holder = std::make_unique<World>();
  holder->addScene("Bench", [](World&) {});
  holder->start();
  return *holder;
}

// One frame (with one physics step) over N idle behaviours; reported per behaviour.
void BM_FrameIdleBehaviours(benchmark::State& state) {
  std::unique_ptr<World> holder;
  World& w = freshWorld(holder);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) w.createObject("Idle").addComponent<Idle>();
  w.frame(0.02);
  for (auto _ : state) w.frame(0.02);
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameIdleBehaviours)->Arg(10000);

// Finding the 100 tagged objects among `range(0)` others.
void BM_FindTagged(benchmark::State& state) {
  std::unique_ptr<World> holder;
  World& w = freshWorld(holder);
  const int others = static_cast<int>(state.range(0));
  for (int i = 0; i < others; ++i) w.createObject("Other");
  for (int i = 0; i < 100; ++i) w.createObject("Tagged").setTag("Enemy");
  for (auto _ : state) benchmark::DoNotOptimize(w.findObjectsWithTag("Enemy"));
}
BENCHMARK(BM_FindTagged)->Arg(1000)->Arg(100000);

// Copying a 20-object template and destroying the copy at the end of the frame.
void BM_CopyAndDestroyTemplate(benchmark::State& state) {
  std::unique_ptr<World> holder;
  World& w = freshWorld(holder);
  GameObject& root = w.createTemplate("Soldier");
  GameObject* parent = &root;
  for (int i = 1; i < 20; ++i) {
    GameObject& o = w.createObject("Part" + std::to_string(i), i % 4 == 0 ? &root : parent);
    o.addComponent<Idle>();
    parent = &o;
  }
  for (auto _ : state) {
    GameObject& copy = w.instantiate(root);
    w.destroy(copy);
    w.frame(0);
  }
}
BENCHMARK(BM_CopyAndDestroyTemplate)->Unit(benchmark::kMicrosecond);

// One parallelFor of 64 tiny tasks on a pool of N threads, one after another as a frame's steps
// call it: the pool's own cost per batch (handing out tasks, waking and waiting).
void BM_ParallelForBatch(benchmark::State& state) {
  WorkerPool pool(static_cast<int>(state.range(0)));
  std::atomic<uint64_t> sum{0};
  const std::function<void(size_t)> task = [&](size_t i) {
    sum.fetch_add(i, std::memory_order_relaxed);
  };
  for (auto _ : state) pool.parallelFor(64, task);
  benchmark::DoNotOptimize(sum.load());
}
BENCHMARK(BM_ParallelForBatch)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Seven jobs launched and waited for, as the crowd's phases share out their agents.
void BM_LaunchAndWait(benchmark::State& state) {
  WorkerPool pool(8);
  std::atomic<uint64_t> runs{0};
  std::vector<std::shared_ptr<BackgroundJob>> jobs;
  for (auto _ : state) {
    for (int j = 0; j < 7; ++j) jobs.push_back(pool.launch([&] { runs.fetch_add(1); }));
    for (auto& j : jobs) j->wait();
    jobs.clear();
  }
  benchmark::DoNotOptimize(runs.load());
}
BENCHMARK(BM_LaunchAndWait)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace bs

BENCHMARK_MAIN();
