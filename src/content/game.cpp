#include "content/game.h"

#include "content/scenes.h"
#include "platform/core/world.h"

namespace bs {

void registerGame(World& world) {
  registerScenes(world);
}

}  // namespace bs
