/*
 * Leaves the current scene for scene 0, first unfreezing a stopped game unless an ad is holding
 * it.
 */
#include "menus/back_to_menu.h"

#include "menus/scene_flow.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"

namespace bs {

void BackToMenu::back() {
  if (world().timeScale() == 0 && !adHoldsTheGame(world())) world().setTimeScale(1);
  startRoutine(goBack());
}

Routine BackToMenu::goBack() {
  co_await fadeOut(transition);
  world().loadScene(0);
}

}  // namespace bs
