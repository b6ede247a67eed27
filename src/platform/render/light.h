#pragma once
// Lights and the world's ambient light.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

class World;

enum class LightType { Directional, Point };

/// A light on its object: directional lights shine along the object's forward axis.
class Light : public Component {
  BS_COMPONENT(Light)

 public:
  LightType type = LightType::Directional;
  Vec4 color{1.0f};
  float intensity = 1.0f;
  /// Reach of a point light in world units.
  float range = 10.0f;
  bool shadows = true;
};

/// Scene-wide lighting (a world service, made on first use).
struct RenderSettings {
  static RenderSettings& of(World& world);
  /// Ambient light colour, red, green, blue, alpha in 0..1.
  Vec4 ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
  float ambientIntensity = 1.0f;
  bool fog = false;
  Vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f};
};

}  // namespace bs
