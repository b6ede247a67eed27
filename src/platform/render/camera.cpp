#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

namespace {

// The camera found during a physics step, kept for the rest of that step: every hurt unit asks
// for the main camera on every step, and the lookup walks the tag and class indices.
struct MainCameraCache {
  uint64_t frame = 0;
  double fixedTime = -1;
  Ref<Camera> camera;
};

Camera* findMainCamera(World& world) {
  for (GameObject* o : world.findObjectsWithTag(Camera::kMainCameraTag))
    for (Camera* c : o->getComponents<Camera>())
      if (c->enabled()) return c;
  for (Camera* c : world.findObjectsOfType<Camera>())
    if (c->enabled()) return c;
  return nullptr;
}

}  // namespace

Camera* Camera::main(World& world) {
  if (!world.time().inFixedStep) return findMainCamera(world);
  auto& cache = world.serviceOrCreate<MainCameraCache>();
  const uint64_t frame = world.frameCount();
  const double fixedTime = world.time().fixedTime;
  if (cache.frame == frame && cache.fixedTime == fixedTime)
    if (Camera* c = cache.camera.get(); c && c->isActiveAndEnabled()) return c;
  Camera* c = findMainCamera(world);
  cache = {frame, fixedTime, Ref<Camera>(c)};
  return c;
}

Vec2 Camera::screenSize() const {
  if (const auto* p = world().service<PlatformInfo>();
      p && p->screenWidth > 0 && p->screenHeight > 0)
    return {static_cast<float>(p->screenWidth), static_cast<float>(p->screenHeight)};
  return {1280.0f, 720.0f};
}

float Camera::aspect() const {
  const Vec2 s = screenSize();
  return s.x / s.y;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = gameObject().transform();
  const Mat4 placement = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // The engine looks along +Z; GL view space looks along -Z, so the view flips Z.
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(placement);
}

Mat4 Camera::projectionMatrix() const {
  // Degenerate settings (zero field of view, far before near) would make the matrix singular
  // and every conversion NaN; keep them just inside the valid range instead.
  const float nearPlane = orthographic ? nearClip : std::max(nearClip, 1e-4f);
  const float farPlane = std::max(farClip, nearPlane + 1e-3f);
  if (orthographic) {
    const float h = std::max(orthographicSize, 1e-4f);
    const float w = h * aspect();
    return glm::ortho(-w, w, -h, h, nearPlane, farPlane);
  }
  const float fov = std::clamp(fieldOfView, 1e-2f, 179.0f);
  return glm::perspective(glm::radians(fov), aspect(), nearPlane, farPlane);
}

Ray Camera::screenPointToRay(Vec2 px) const {
  const float nearPlane = orthographic ? nearClip : std::max(nearClip, 1e-4f);
  const Vec3 nearPoint = screenToWorldPoint(Vec3(px, nearPlane));
  const Vec3 farPoint = screenToWorldPoint(Vec3(px, std::max(farClip, nearPlane + 1e-3f)));
  const Vec3 dir = farPoint - nearPoint;
  const float len = glm::length(dir);
  return Ray{nearPoint, len > 0 ? dir / len : gameObject().transform().forward()};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  const Vec4 view = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix() * view;
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  const Vec2 ndc(clip.x / w, clip.y / w);
  const Vec2 s = screenSize();
  return {(ndc.x + 1.0f) * 0.5f * s.x, (ndc.y + 1.0f) * 0.5f * s.y, -view.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
  const Vec2 s = screenSize();
  const Vec2 ndc(2.0f * screen.x / s.x - 1.0f, 2.0f * screen.y / s.y - 1.0f);
  // Reverse the projection at the given depth in view space, then leave view space.
  const Mat4 invProj = glm::inverse(projectionMatrix());
  Vec4 onNear = invProj * Vec4(ndc, -1.0f, 1.0f);
  Vec4 onFar = invProj * Vec4(ndc, 1.0f, 1.0f);
  const Vec3 a = Vec3(onNear) / onNear.w;
  const Vec3 b = Vec3(onFar) / onFar.w;
  // a and b lie on the line through the pixel; pick the point at view depth -screen.z.
  const float span = b.z - a.z;
  const float k = std::abs(span) > 1e-12f ? (-screen.z - a.z) / span : 0.0f;
  const Vec3 view = a + (b - a) * k;
  return Vec3(glm::inverse(viewMatrix()) * Vec4(view, 1.0f));
}

void Camera::describe(nlohmann::json& out) const {
  out["fieldOfView"] = fieldOfView;
  out["orthographic"] = orthographic;
  if (orthographic) out["orthographicSize"] = orthographicSize;
}

}  // namespace bs
