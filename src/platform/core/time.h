#pragma once
// Frame clocks: game time (scaled) and real time.

namespace bs {

/// The world's clocks. Game time is real time capped at maximumDeltaTime, then scaled, and no
/// more than the physics steps one frame may run (maxFixedStepsPerFrame) cover.
struct Time {
  float timeScale = 1.0f;
  double deltaTime = 0;           // game seconds of this frame
  double unscaledDeltaTime = 0;   // real seconds of this frame
  double time = 0;                // game seconds since the world started
  double timeSinceLevelLoad = 0;  // game seconds since the active scene loaded
  double realtimeSinceStartup = 0;
  double fixedDeltaTime = 0.02;  // game seconds of one physics step
  double fixedTime = 0;          // game time at the current physics step
  double maximumDeltaTime = 1.0 / 3.0;
  int maxFixedStepsPerFrame = 8;
  bool inFixedStep = false;
};

}  // namespace bs
