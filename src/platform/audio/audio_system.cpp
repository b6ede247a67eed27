/*
 * Moves the listener to the tagged object, or leaves it where it was when there is none, then
 * passes the unscaled frame time to the backend.
 */
#include "platform/audio/audio_system.h"

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"

namespace bs {

void AudioSystem::update(World& world) {
  if (GameObject* ears = world.findWithTag(AudioListener::kHearingTag))
    AudioListener::of(world).setPosition(ears->transform().position());
  AudioDevice::of(world).backend().update(world.time().unscaledDeltaTime);
}

}  // namespace bs
