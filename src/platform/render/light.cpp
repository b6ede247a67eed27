#include "platform/render/light.h"

#include "platform/core/world.h"

namespace bs {

RenderSettings& RenderSettings::of(World& world) {
  if (auto* s = world.service<RenderSettings>()) return *s;
  auto s = std::make_shared<RenderSettings>();
  world.provide(s);
  return *s;
}

}  // namespace bs
