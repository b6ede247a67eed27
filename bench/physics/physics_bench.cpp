// Physics costs: a step with many settled ragdolls against an empty field, and ground probes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/ragdoll.h"

namespace bs {
namespace {

// Seconds per physics step, used both for settling through whole frames and for the timed direct
// steps.
constexpr double kStep = 0.02;

// A started world with physics and a ground box. The world owns the physics system, so the raw
// pointer is valid only while this Field lives.
struct Field {
  std::unique_ptr<World> world = std::make_unique<World>();
  PhysicsWorld* physics = nullptr;
  Field() {
    world->addScene("Bench", [](World&) {});
    world->start();
    physics = &world->addSystem<PhysicsWorld>();
    GameObject& ground = world->createObject("Battle ground");
    ground.transform().setPosition(Vec3(0, -0.5f, 0));
    ground.addComponent<BoxCollider>(Vec3(200, 1, 200));
  }
};

// `count` ragdolls in a grid 3 m apart, each turned differently, run until all sleep.
void dropRagdolls(Field& f, int count) {
  // Registration has to come first, because the lookup on the next line is dereferenced unchecked.
  registerRagdollTemplate(*f.world, "Ragdoll");
  const GameObject& tpl = *f.world->findTemplate("Ragdoll");
  // The smallest square grid that holds them all: 500 ragdolls give side 23, so x runs from -11 *
  // 3 = -33 to 33.
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % side - side / 2) * 3.0f;
    const float z = static_cast<float>(i / side - side / 2) * 3.0f;
    // The heading advances 37 degrees per ragdoll, modulo 360: number 10 gets 370 % 360 = 10. As
    // 37 and 360 share no factor, headings repeat only after 360 ragdolls.
    f.world->instantiate(tpl, Vec3(x, 0.3f, z), quatFromEuler(Vec3(0, static_cast<float>(i * 37 % 360), 0)));
  }
  // The cap of 3000 frames, 60 simulated seconds, ends the wait even if some body never sleeps;
  // the benchmarks' "awake" counter shows what was left.
  for (int i = 0; i < 3000 && f.physics->stats().awakeBodies > 0; ++i) f.world->frame(kStep);
}

// Times only fixedStep, not the rest of the frame, and returns the mean over the steps, which must
// be above zero.
double secondsPerStep(Field& f, int steps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) f.physics->fixedStep(*f.world, kStep);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / steps;
}

void BM_StepEmptyField(benchmark::State& state) {
  Field f;
  for (auto _ : state) f.physics->fixedStep(*f.world, kStep);
}
BENCHMARK(BM_StepEmptyField);

void BM_StepSettledRagdolls(benchmark::State& state) {
  Field f;
  dropRagdolls(f, static_cast<int>(state.range(0)));
  for (auto _ : state) f.physics->fixedStep(*f.world, kStep);
  // Read after the timed loop, so the counters describe the field as the last step left it.
  const PhysicsStats s = f.physics->stats();
  state.counters["bodies"] = static_cast<double>(s.bodies);
  state.counters["awake"] = static_cast<double>(s.awakeBodies);
}
BENCHMARK(BM_StepSettledRagdolls)->Arg(500)->Unit(benchmark::kMicrosecond);

// Both fields side by side, interleaved, so the ratio is not skewed by machine drift.
void BM_SettledRagdollStepRatio(benchmark::State& state) {
  // The fields have separate worlds, so stepping one leaves the other's bodies alone.
  Field empty, full;
  dropRagdolls(full, static_cast<int>(state.range(0)));
  double emptyTime = 0, fullTime = 0;
  for (auto _ : state) {
    emptyTime += secondsPerStep(empty, 200);
    fullTime += secondsPerStep(full, 200);
  }
  // Both sums add up means over 200 steps, so their quotient is the ratio of total step times.
  state.counters["ratio"] = fullTime / emptyTime;
  state.counters["awake"] = static_cast<double>(full.physics->stats().awakeBodies);
}
// 50 iterations of 200 steps make 10000 steps per field; the reported time covers both fields, so
// the counter is the figure to read.
BENCHMARK(BM_SettledRagdollStepRatio)->Arg(500)->Iterations(50)->Unit(benchmark::kMillisecond);

// A 257 x 257 terrain with 0.5 m cells and gentle hills.
void addTerrain(Field& f) {
  auto d = std::make_shared<HeightfieldData>();
  d->columns = d->rows = 257;
  d->spacing = Vec2(0.5f, 0.5f);
  // Heights are stored row by row, sample (i, j) at index j * 257 + i. 257 samples span 256 cells,
  // or 128 m at 0.5 m spacing, hence the -64 offset below.
  for (int j = 0; j < d->rows; ++j)
    for (int i = 0; i < d->columns; ++i)
      d->heights.push_back(2 * std::sin(static_cast<float>(i) * 0.05f) * std::cos(static_cast<float>(j) * 0.07f));
  GameObject& t = f.world->createObject("Terrain");
  t.transform().setPosition(Vec3(-64, 0, -64));
  t.addComponent<HeightfieldCollider>(d);
}

void BM_GroundProbes10k(benchmark::State& state) {
  Field f;
  addTerrain(f);
  int misses = 0;
  for (auto _ : state) {
    for (int k = 0; k < 10000; ++k) {
      // 100 x 100 probes from -63 to 99 * 1.27 - 63 = 62.73, which stays inside the terrain's 64 m
      // half-width.
      const float x = static_cast<float>(k % 100) * 1.27f - 63.0f;
      const float z = static_cast<float>(k / 100) * 1.27f - 63.0f;
      const Vec3 p = groundPoint(*f.world, x, z);
      // A zero vector counts as a miss. No probe is aimed at x = 0, as 63 / 1.27 is not whole, so
      // a hit at the probe's own x cannot be mistaken for one. The count adds up over all
      // iterations.
      misses += p == Vec3(0);
      benchmark::DoNotOptimize(p);
    }
  }
  state.counters["misses"] = misses;
}
BENCHMARK(BM_GroundProbes10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bs

BENCHMARK_MAIN();
