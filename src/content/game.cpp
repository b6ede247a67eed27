/*
 * Assembles the game in a world: systems first, then UI properties, sprites and the click sound,
 * then scenes and templates, and last the start-up hooks. Registration only stores builders and
 * hooks; the content check and the ad set-up wait for start-up.
 */
#include "content/game.h"

#include "ads/vyk_global.h"
#include "content/content_check.h"
#include "content/models.h"
#include "content/scenes.h"
#include "content/ui_animation.h"
#include "content/unit_templates.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_system.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_system.h"
#include "units/unit_factory.h"

namespace bs {

void registerGame(World& world) {
  world.addSystem<Input>();
  configureBattlePhysics(world.addSystem<PhysicsWorld>());
  world.addSystem<Navigation>();
  world.addSystem<UiSystem>();
  world.addSystem<Animation>();
  world.addSystem<AudioSystem>();
  world.addSystem<RenderSystem>();
  registerUiAnimationProperties();
  registerUiSprites();
  // Every button clicks when pressed.
  Button::setClickFeedback([](Button& button) {
    // The callback is set on the Button class, not on one world, so it takes the world from the
    // pressed button and adds the clip there on the first click.
    World& w = button.world();
    AudioClips& clips = AudioClips::of(w);
    const AudioClipPtr click =
        clips.find("ui click") ? clips.find("ui click") : clips.add("ui click", 0.08f);
    AudioDevice::of(w).backend().play(*click, 0.7f, false);
  });
  registerScenes(world);
  registerAdTemplates(world);
  registerUnitTemplates(world);
  // Run as a hook because the check looks up templates and scenes, which the calls above must have
  // registered by then.
  world.addStartupHook([](World& w) { validateContent(w); });
  world.addStartupHook([](World& w) { VykInit::AdManageInit(w); });
}

}  // namespace bs
