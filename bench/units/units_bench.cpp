// Target search: the shared per-step index against the plain scan, at several army sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "units/battle_index.h"
#include "units/unit.h"

namespace bs {
namespace {

// Two armies of n units in square blocks, one unit per 2 x 2 cell, 30 apart.
struct Armies {
  explicit Armies(int n, bool spread) {
    world.addScene("Bench", [](World&) {});
    world.start();
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(n))));
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < n; ++i) {
        GameObject& o = world.createObject(side == 0 ? "Knight" : "Enemy");
        o.setTag(side == 0 ? "Knight" : "Enemy");
        const float x = (15.0f + 2.0f * float(i / columns)) * (side == 0 ? 1.0f : -1.0f);
        o.transform().setPosition(Vec3(x, 0, 2.0f * float(i % columns)));
        Unit& u = o.addComponent<Unit>();
        u.attackTag = side == 0 ? "Enemy" : "Knight";
        u.spread = spread && side == 0;
        if (side == 0) knights.push_back(&u);
      }
    }
  }
  // Makes the following queries share one physics step, as the units' own searches do.
  void beginStep() {
    Time& t = world.mutableTime();
    t.inFixedStep = true;
    t.fixedTime += t.fixedDeltaTime;
  }
  World world;
  std::vector<Unit*> knights;
};

// Every knight searches once in one step and takes its target: the battle's first step.
void searchWholeArmy(benchmark::State& state, bool indexed) {
  const int n = static_cast<int>(state.range(0));
  Armies a(n, state.range(1) != 0);
  BattleIndex& index = BattleIndex::of(a.world);
  index.setEnabled(indexed);
  for (auto _ : state) {
    a.beginStep();
    for (Unit* u : a.knights) {
      u->currentTarget = u->findCurrentTarget();
      index.targetTaken("Knight", u->currentTarget, false);
    }
    state.PauseTiming();
    for (Unit* u : a.knights) {
      u->currentTarget.reset();
      u->maxAlliesPerEnemy = 1;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_WholeArmySearch_Index(benchmark::State& s) { searchWholeArmy(s, true); }
void BM_WholeArmySearch_Scan(benchmark::State& s) { searchWholeArmy(s, false); }

// One unit searching in a step whose snapshot other units already built.
void singleSearch(benchmark::State& state, bool indexed) {
  const int n = static_cast<int>(state.range(0));
  Armies a(n, false);
  BattleIndex::of(a.world).setEnabled(indexed);
  a.beginStep();
  size_t i = 0;
  for (auto _ : state) {
    Unit* u = a.knights[i++ % a.knights.size()];
    benchmark::DoNotOptimize(u->findCurrentTarget());
  }
}

void BM_SingleSearch_Index(benchmark::State& s) { singleSearch(s, true); }
void BM_SingleSearch_Scan(benchmark::State& s) { singleSearch(s, false); }

// Args: units per side, spread (0/1). The scan's spread search grows with the cube of the army
// and is only run at the smaller sizes.
BENCHMARK(BM_WholeArmySearch_Index)
    ->ArgsProduct({{50, 250, 1000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeArmySearch_Scan)
    ->ArgsProduct({{50, 250, 1000}, {0}})
    ->Args({50, 1})
    ->Args({250, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleSearch_Index)->Arg(50)->Arg(250)->Arg(1000)->Arg(4000);
BENCHMARK(BM_SingleSearch_Scan)->Arg(50)->Arg(250)->Arg(1000)->Arg(4000);

}  // namespace
}  // namespace bs

BENCHMARK_MAIN();
