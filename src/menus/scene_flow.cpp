#include "menus/scene_flow.h"

#include "ads/vyk_ad_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"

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

namespace {

/// Set by quitGame; the window and the script runner look at it after every frame.
struct QuitRequest {
  bool requested = false;
};

}  // namespace

void saveSettings(World& world) {
  // A failure is logged by the store itself; the game still ends.
  if (Prefs* prefs = world.service<Prefs>()) prefs->save();
}

void quitGame(World& world) {
  engineLog().info("Quit");
  saveSettings(world);
  world.serviceOrCreate<QuitRequest>().requested = true;
}

bool gameQuitRequested(const World& world) {
  const QuitRequest* q = world.service<QuitRequest>();
  return q && q->requested;
}

}  // namespace bs
