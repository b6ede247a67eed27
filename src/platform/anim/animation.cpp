#include "platform/anim/animation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/phase_clock.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"

namespace bs {

namespace {
// An animator without clips advances in some nanoseconds: a task must hold thousands to be
// worth a worker's wake-up.
constexpr size_t kAnimatorsPerTask = 4096;
const PhaseId kAnimatorsPhase("animators");
}  // namespace

void Animation::animate(World& world) {
  PhaseSpan span(kAnimatorsPhase);
  const Time& t = world.time();
  auto dtOf = [&t](const Animator& a) {
    return static_cast<float>(a.unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
  };
  const std::vector<Animator*> animators = world.findObjectsOfType<Animator>();
  WorkerPool* pool = world.service<WorkerPool>();
  const size_t tasks = (animators.size() + kAnimatorsPerTask - 1) / kAnimatorsPerTask;
  if (!pool || pool->threads() <= 1 || tasks <= 1) {
    for (Animator* a : animators)
      if (a->enabled()) a->step(dtOf(*a));
    return;
  }
  // An animator without clips changes nothing but itself (the units' are all of this kind),
  // so those advance side by side; the ones that pose objects follow in order.
  std::vector<uint8_t> poses(animators.size(), 0);
  pool->parallelFor(tasks, [&](size_t task) {
    const size_t end = std::min(animators.size(), (task + 1) * kAnimatorsPerTask);
    for (size_t i = task * kAnimatorsPerTask; i < end; ++i) {
      Animator* a = animators[i];
      if (!a->enabled()) continue;
      if (a->posesObjects())
        poses[i] = 1;
      else
        a->advance(dtOf(*a));
    }
  });
  for (size_t i = 0; i < animators.size(); ++i)
    if (poses[i]) animators[i]->step(dtOf(*animators[i]));
}

}  // namespace bs
