#pragma once
// Cameras: projection, screen/world conversions and the main camera of a world.
#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bs {

class World;

/// A view into the world from its object's position along its forward (+Z) axis. Screen points
/// are in pixels of the PlatformInfo screen, origin bottom-left.
class Camera : public Component {
  BS_COMPONENT(Camera)

 public:
  /// Tag that marks the main camera's object.
  static constexpr std::string_view kMainCameraTag = "MainCamera";

  /// Vertical field of view in degrees (perspective cameras).
  float fieldOfView = 60.0f;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  bool orthographic = false;
  /// Half the view's height in world units (orthographic cameras).
  float orthographicSize = 5.0f;
  /// Clear colour, red, green, blue, alpha in 0..1.
  Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

  /// The enabled camera on the active object tagged "MainCamera", else the first enabled
  /// camera; nullptr when there is none.
  static Camera* main(World& world);

  /// Screen size in pixels (the world's PlatformInfo, else 1280x720).
  Vec2 screenSize() const;
  float aspect() const;
  /// The ray from the near plane through screen pixel `px`.
  Ray screenPointToRay(Vec2 px) const;
  /// Screen pixel x, y of a world point; z is its depth in world units in front of the camera
  /// (negative behind it).
  Vec3 worldToScreenPoint(const Vec3& world) const;
  /// The world point at screen pixel (x, y) and depth z, the inverse of worldToScreenPoint.
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  /// World to view space, right-handed GL style: the camera's forward becomes -Z.
  Mat4 viewMatrix() const;
  /// View to clip space, GL style (depth -1..1).
  Mat4 projectionMatrix() const;

  void describe(nlohmann::json& out) const override;
};

}  // namespace bs
