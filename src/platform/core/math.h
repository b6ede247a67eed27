#pragma once
// Engine math types. Axes: +X right, +Y up, +Z forward; rotations are degrees at the API.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bs {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// Rotation from Euler angles in degrees, applied Z, then X, then Y.
Quat quatFromEuler(const Vec3& degrees);
/// Euler angles in degrees (each in 0..360) of a rotation, the inverse of quatFromEuler.
Vec3 eulerFromQuat(const Quat& q);
/// Rotation whose forward (+Z) points along `forward`, keeping `up` as near as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
/// Angle in degrees wrapped into 0..360.
float wrapDegrees(float degrees);

/// A half-line from `origin` along the unit vector `direction`.
struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
  Vec3 at(float distance) const { return origin + direction * distance; }
};

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

}  // namespace bs
