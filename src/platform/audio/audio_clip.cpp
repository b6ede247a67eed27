/*
 * Keeps a world's clips by name; replacing one leaves the old clip alive for those still holding
 * its pointer.
 */
#include "platform/audio/audio_clip.h"

#include "platform/core/world.h"

namespace bs {

AudioClips& AudioClips::of(World& world) { return world.serviceOrCreate<AudioClips>(); }

AudioClipPtr AudioClips::add(std::string name, float lengthSeconds, std::string file) {
  // `name` is copied here because the next line moves it into the key.
  auto clip = std::make_shared<const AudioClip>(AudioClip{name, lengthSeconds, std::move(file)});
  byName_[std::move(name)] = clip;
  return clip;
}

AudioClipPtr AudioClips::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

}  // namespace bs
