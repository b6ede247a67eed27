// Engine core costs: per-frame cost of idle behaviours, tag lookups, template copies.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace bs

BENCHMARK_MAIN();
