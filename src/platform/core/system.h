#pragma once
// Engine systems: platform adapters (physics, navigation, input, ...) hook the frame here.

namespace bs {

class World;

/// A platform adapter's hooks into the frame, called in the order systems were added.
class System {
 public:
  virtual ~System() = default;
  /// First thing in a frame: read input, start work that runs beside the physics steps.
  virtual void beginFrame(World&) {}
  /// One physics step, after the behaviours' physics steps.
  virtual void fixedStep(World&, double /*dt*/) {}
  /// After the frame's physics steps, before the behaviours' per-frame steps: work started in
  /// beginFrame lands here (navigation agents move here).
  virtual void fixedStepsDone(World&) {}
  /// After the behaviours' per-frame steps.
  virtual void update(World&) {}
  /// The animation step, after timed routines.
  virtual void animate(World&) {}
  /// After the after-frame steps: draw.
  virtual void render(World&) {}
  /// Before the objects of the active scene are destroyed for a scene load.
  virtual void sceneUnloading(World&) {}
  /// After a new scene's objects were set up, before the scene-loaded notification.
  virtual void sceneBuilt(World&) {}
  /// The platform is short of memory: drop caches that can be rebuilt.
  virtual void lowMemory(World&) {}
};

}  // namespace bs
