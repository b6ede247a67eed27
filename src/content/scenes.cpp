#include "content/scenes.h"

#include "content/level_scenes.h"
#include "platform/core/world.h"

namespace bs {

namespace {

// The start scene until the splash screen exists: a camera and a light, nothing else.
void buildStart(World& world) {
  world.createObject("Main Camera").transform().setPosition({0, 10, -10});
  world.createObject("Directional Light");
}

}  // namespace

void registerScenes(World& world) {
  world.addScene("Start", buildStart);
  registerLevelScenes(world);
}

}  // namespace bs
