/*
 * Looks the lighting settings up as a service of the given world.
 */
#include "platform/render/light.h"

#include "platform/core/world.h"

namespace bs {

RenderSettings& RenderSettings::of(World& world) { return world.serviceOrCreate<RenderSettings>(); }

}  // namespace bs
