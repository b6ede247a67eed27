/*
 * Geometry for culling and for placing views, as free functions without shared state.
 * frustumPlanes turns a matrix into six planes, which sphereVisible and nearestInside then take as
 * input. The planes must be in the same space as the tested points.
 */
#include "platform/gl/frustum.h"

#include <algorithm>

namespace bs::gl {

std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
  // Rows of the view-projection matrix (glm is column-major).
  auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  // Clip space keeps -w <= x, y, z <= w, so each plane is the w row plus or minus another row,
  // positive inside.
  std::array<Vec4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                           row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // Unit normals make the plane equation a true distance, which sphereVisible compares with a
  // radius.
  for (Vec4& v : p) v /= std::max(glm::length(Vec3(v)), 1e-12f);
  return p;
}

// Rejects only a sphere wholly behind one plane, so one just outside a frustum corner may still
// pass.
bool sphereVisible(const std::array<Vec4, 6>& planes, Vec3 c, float r) {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

float nearestInside(const Mat4& model, Vec3 lo, Vec3 hi, const std::array<Vec4, 6>& planes,
                    Vec3 camPos, Vec3 camFwd) {
  std::array<Vec3, 8> c{};
  for (int k = 0; k < 8; ++k)
    c[static_cast<size_t>(k)] = Vec3(
        model * Vec4((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z, 1.0f));
  constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                               {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  float best = 1e30f;
  // Each face clipped by each plane in turn: a quad gains at most one corner per plane.
  std::array<Vec3, 12> poly{}, next{};
  for (const auto& f : faces) {
    size_t n = 4;
    for (size_t i = 0; i < 4; ++i) poly[i] = c[static_cast<size_t>(f[i])];
    for (const Vec4& pl : planes) {
      size_t m = 0;
      for (size_t i = 0; i < n; ++i) {
        const Vec3 a = poly[i], b = poly[(i + 1) % n];
        const float da = glm::dot(Vec3(pl), a) + pl.w, db = glm::dot(Vec3(pl), b) + pl.w;
        if (da >= 0) next[m++] = a;
        // The edge crosses the plane where the distance reaches zero: da = 3 and db = -1 put the
        // new corner 3/4 of the way to b.
        if ((da >= 0) != (db >= 0)) next[m++] = a + (b - a) * (da / (da - db));
      }
      n = m;
      poly = next;
      if (n == 0) break;
    }
    for (size_t i = 0; i < n; ++i) best = std::min(best, glm::dot(poly[i] - camPos, camFwd));
  }
  return best;
}

std::array<Vec3, 8> boxCorners(const Vec3& lo, const Vec3& hi) {
  std::array<Vec3, 8> c;
  for (size_t k = 0; k < 8; ++k)
    c[k] = Vec3((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
  return c;
}

Mat4 uprightView(const Vec3& eye, const Vec3& forward, Vec3& right, Vec3& up) {
  const Vec3 f = glm::normalize(forward);
  // `forward` must be neither zero nor vertical, or a normalisation here divides by zero.
  right = glm::normalize(glm::cross(Vec3(0, 1, 0), f));
  up = glm::cross(f, right);
  Mat4 placement(1.0f);
  placement[0] = Vec4(right, 0);
  placement[1] = Vec4(up, 0);
  placement[2] = Vec4(f, 0);
  placement[3] = Vec4(eye, 1);
  // The inverse puts points ahead at positive z; the flip makes that negative, as GL expects.
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(placement);
}

}  // namespace bs::gl
