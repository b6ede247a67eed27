/*
 * Feeds the audio backend the frame's unscaled delta, not scaled game time.
 */
#include "platform/audio/audio_system.h"

#include "platform/audio/audio_backend.h"
#include "platform/core/world.h"

namespace bs {

void AudioSystem::update(World& world) {
  AudioDevice::of(world).backend().update(world.time().unscaledDeltaTime);
}

}  // namespace bs
