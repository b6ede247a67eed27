// Animation and effect costs per frame: animators posing a unit's limbs, particle effects.
#include <benchmark/benchmark.h>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/render/particle_system.h"

namespace bs {
namespace {

// The caller's holder owns the world, so the returned reference lasts only as long as that pointer
// keeps it.
World& freshWorld(std::unique_ptr<World>& holder) {
  holder = std::make_unique<World>();
  holder->addScene("Bench", [](World&) {});
  holder->start();
  holder->addSystem<Animation>();
  return *holder;
}

ControllerPtr unitController() {
  auto run = std::make_shared<AnimationClip>("Run");
  // The limb paths have to match the objects BM_FrameUnitAnimators creates: arms under Body, legs
  // directly under the unit.
  for (const char* limb : {"Body/LeftArm", "Body/RightArm", "LeftLeg", "RightLeg"})
    run->localEulerAngles(limb,
                          {{0, Vec3(-30, 0, 0)}, {0.5f, Vec3(30, 0, 0)}, {1, Vec3(-30, 0, 0)}});
  auto c = std::make_shared<AnimatorController>("Unit");
  c->addBool("Attacking").addBool("Start");
  // Both states share one clip, so an animator has the same four limbs to pose whichever state it
  // is in.
  c->addState("Run", 0.8f, true, run).addState("Attack", 1.2f, true, run);
  c->addTransition("Run", "Attack").whenTrue("Attacking");
  c->addTransition("Attack", "Run").whenFalse("Attacking");
  return c;
}

// One frame with N unit animators, each posing four limbs; reported per animator.
void BM_FrameUnitAnimators(benchmark::State& state) {
  std::unique_ptr<World> holder;
  World& w = freshWorld(holder);
  const ControllerPtr controller = unitController();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject& unit = w.createObject("Unit");
    GameObject& body = w.createObject("Body", &unit);
    for (const char* arm : {"LeftArm", "RightArm"}) w.createObject(arm, &body);
    for (const char* leg : {"LeftLeg", "RightLeg"}) w.createObject(leg, &unit);
    // Even-numbered units get the flag, so half of the 200 move on to Attack while the others stay
    // in Run.
    unit.addComponent<Animator>(controller).setBool("Attacking", i % 2 == 0);
  }
  // The first frame runs untimed, which keeps one-off work out of the measurement.
  w.frame(1.0 / 60);
  for (auto _ : state) w.frame(1.0 / 60);
  // An inverted rate is elapsed time divided by the count: 1000 frames of 200 animators in 2 s
  // give 2 / 200000 s, or 10 us each.
  state.counters["ns_per_animator"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameUnitAnimators)->Arg(200);

// One frame with N dust effects at their steady particle count; reported per effect.
void BM_FrameParticleEffects(benchmark::State& state) {
  std::unique_ptr<World> holder;
  World& w = freshWorld(holder);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& p = w.createObject("dust").addComponent<ParticleSystem>();
    // 30 particles a second living 1 s each settle at about 30 live particles per effect.
    p.emissionRate = 30;
    p.startLifetime = 1;
  }
  // 120 frames of 1/60 s are 2 s, twice the particle lifetime, so expiry balances emission before
  // timing starts.
  for (int i = 0; i < 120; ++i) w.frame(1.0 / 60);
  for (auto _ : state) w.frame(1.0 / 60);
  state.counters["ns_per_effect"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameParticleEffects)->Arg(200);

}  // namespace
}  // namespace bs

BENCHMARK_MAIN();
