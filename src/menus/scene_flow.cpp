/*
 * Holds the fade and the time-scale rules that scene changes share; an ad counts as holding the
 * game while the VykAdManager found in the world has isPause set.
 */
#include "menus/scene_flow.h"

#include "ads/vyk_ad_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"

namespace bs {

Routine fadeOut(Ref<Animator> transition) {
  if (Animator* overlay = transition.get()) overlay->setTrigger("fade");
  co_await WaitSeconds{kFadeSeconds};
}

bool adHoldsTheGame(World& world) {
  const VykAdManager* manager = world.findObjectOfType<VykAdManager>();
  return manager && manager->isPause;
}

void resumeNormalSpeed(World& world) {
  if (world.timeScale() != 1 && !adHoldsTheGame(world)) world.setTimeScale(1);
}

}  // namespace bs
