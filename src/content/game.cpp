#include "content/game.h"

#include "content/scenes.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace bs {

void registerGame(World& world) {
  world.addSystem<Input>();
  world.addSystem<UiSystem>();
  registerScenes(world);
}

}  // namespace bs
