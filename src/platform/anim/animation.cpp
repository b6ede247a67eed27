#include "platform/anim/animation.h"

#include "platform/anim/animator.h"
#include "platform/core/world.h"

namespace bs {

void Animation::animate(World& world) {
  const Time& t = world.time();
  for (Animator* a : world.findObjectsOfType<Animator>())
    if (a->enabled())
      a->step(static_cast<float>(a->unscaledTime ? t.unscaledDeltaTime : t.deltaTime));
}

}  // namespace bs
