#pragma once
// The start scene's splash: a spinning loading indicator, then the menu.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace bs {

/// Waits three seconds of game time and loads the menu scene, spinning the indicator meanwhile.
/// At its set-up it also puts the game back to normal speed (see resumeNormalSpeed).
class SplashScreen : public Behaviour {
  BS_COMPONENT(SplashScreen)
  BS_HANDLES(loadingspinner)

 public:
  /// Game seconds the splash shows before the menu loads.
  static constexpr float kWaitSeconds = 3.0f;
  /// Degrees the indicator turns each frame about its local z axis.
  static constexpr float kSpinDegreesPerFrame = 5.0f;

  /// The loading indicator.
  Handle loadingspinner;

  /// Normal speed from the first frame on.
  void awake() override;
  /// Starts loadMenu.
  void start() override;
  /// Turns the indicator; sets normal speed once an ad that held the game at set-up let go.
  void update() override;
  /// Waits kWaitSeconds, then loads the menu scene.
  Routine loadMenu();

  void describe(nlohmann::json& out) const override;

 private:
  bool menuRequested_ = false;
  bool resumePending_ = false;
};

}  // namespace bs
