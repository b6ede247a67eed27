#pragma once
// View-frustum tests of the GL renderer (internal to it).
#include <array>

#include "platform/core/math.h"

namespace bs::gl {

/// The six planes of a view-projection matrix's frustum, normalised, pointing inward.
std::array<Vec4, 6> frustumPlanes(const Mat4& m);

/// Whether a sphere reaches inside the frustum of `planes`.
bool sphereVisible(const std::array<Vec4, 6>& planes, Vec3 c, float r);

/// The least view depth of the part of a box (local corners lo..hi placed by `model`) inside
/// the frustum of `planes`; 1e30 when no part is.
float nearestInside(const Mat4& model, Vec3 lo, Vec3 hi, const std::array<Vec4, 6>& planes,
                    Vec3 camPos, Vec3 camFwd);

/// The eight corners of the box from `lo` to `hi`.
std::array<Vec3, 8> boxCorners(const Vec3& lo, const Vec3& hi);

/// The view matrix of an eye at `eye` looking along `forward`, kept upright (its right axis
/// level); `right` and `up` receive the view's axes in the world.
Mat4 uprightView(const Vec3& eye, const Vec3& forward, Vec3& right, Vec3& up);

}  // namespace bs::gl
