/*
 * Turns Euler degrees into quaternions and back, and builds rotations from a forward direction.
 * Both Euler functions rely on the same Y * X * Z product, so the matrix entries read in one must
 * change with the order in the other.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace bs {

namespace {
constexpr float kPi = 3.14159265358979323846f;
float rad(float deg) { return deg * kPi / 180.0f; }
float deg(float rad) { return rad * 180.0f / kPi; }
}  // namespace

float wrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative such as -1e-8 rounds to exactly 360 after the addition, so it is brought back
  // to 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

Quat quatFromEuler(const Vec3& degrees) {
  const Quat qx = glm::angleAxis(rad(degrees.x), kRight);
  const Quat qy = glm::angleAxis(rad(degrees.y), kUp);
  const Quat qz = glm::angleAxis(rad(degrees.z), kForward);
  return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(const Quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row].
  auto at = [&](int r, int c) { return m[c][r]; };
  // This entry is -sin(x); rounding can push it just past 1, where asin would give NaN.
  const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0;
  float z = 0;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: the Y and Z turns are the same turn; keep it all in Y.
    y = std::atan2(-at(2, 0), at(0, 0));
  }
  return {wrapDegrees(deg(x)), wrapDegrees(deg(y)), wrapDegrees(deg(z))};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  // With `up` parallel to `forward` the cross product vanishes; looking straight up then takes
  // kForward, giving r = -X.
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1) == f ? kRight : kForward, f);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace bs
