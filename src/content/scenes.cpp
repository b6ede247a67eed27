/*
 * Fills the world's scene list in a fixed order. The start scene is added before all others
 * because its place in the list is its build index.
 */
#include "content/scenes.h"

#include "content/ad_test_scene.h"
#include "content/level_scenes.h"
#include "content/menu_scenes.h"
#include "content/sandbox_scene.h"
#include "content/troop_gallery.h"
#include "menus/scene_flow.h"
#include "platform/core/world.h"

namespace bs {

void registerScenes(World& world) {
  world.addScene(kStartScene, buildStartScene);
  world.addScene(kMenuScene, buildMenuScene);
  registerMenuTemplates(world);
  registerLevelScenes(world);
  registerAdTestScene(world);
  registerTroopGallery(world);
  registerSandboxScene(world);
}

}  // namespace bs
