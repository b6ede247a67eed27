#include "menus/splash_screen.h"

#include <nlohmann/json.hpp>

#include "menus/scene_flow.h"
#include "platform/core/world.h"

namespace bs {

void SplashScreen::awake() {
  // An interstitial raised on the way here holds the game; normal speed follows once it closed.
  resumePending_ = adHoldsTheGame(world());
  if (!resumePending_) resumeNormalSpeed(world());
}

void SplashScreen::start() { startRoutine(loadMenu()); }

void SplashScreen::update() {
  if (resumePending_ && !adHoldsTheGame(world())) {
    resumePending_ = false;
    resumeNormalSpeed(world());
  }
  if (GameObject* spinner = loadingspinner.get())
    spinner->transform().rotate({0, 0, kSpinDegreesPerFrame});
}

Routine SplashScreen::loadMenu() {
  co_await WaitSeconds{kWaitSeconds};
  menuRequested_ = true;
  world().loadScene(kMenuScene);
}

void SplashScreen::describe(nlohmann::json& out) const {
  out["SplashScreen"] = {{"menuRequested", menuRequested_}};
}

}  // namespace bs
