#pragma once
// Sound through SDL2_mixer, with every clip's samples made by code from its name.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace bs {

class World;

/// The samples of a clip (16-bit mono at `rate` Hz), synthesised from the kind its name says:
/// "attack ..." a swing and a knock, "footsteps"/"run" soft steps, "arrow" a whistle, "hit" a
/// thump, "click" a short tick, anything else a soft tone. The same name gives the same sound.
std::vector<int16_t> synthesizeClip(std::string_view name, float seconds, int rate);

/// A backend playing through the sound card, or, when there is none (or SDL2_mixer cannot
/// open it), the null backend after one log line.
std::unique_ptr<AudioBackend> makeMixerBackend(World& world);

}  // namespace bs
