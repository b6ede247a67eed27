// The GL renderer's shadows: the cascades' boxes, the casters drawn into the map, and the lookups
// into it.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/gl/frustum.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/renderer_state.h"
#include "platform/render/camera.h"
#include "platform/render/quality_settings.h"

namespace bs {

using namespace gl;

namespace {

// The 8 corners of the camera frustum between view depths n and f, in world space.
std::array<Vec3, 8> sliceCorners(const Camera& cam, float n, float f) {
  const Transform& t = cam.gameObject().transform();
  const Vec3 pos = t.position(), fwd = t.forward(), up = t.up(), right = t.right();
  std::array<Vec3, 8> out{};
  // The clamp keeps the half angle between 0.5 and 89.5 degrees, where the tangent is finite and
  // above zero.
  const float tanY = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const float tanX = tanY * cam.aspect();
  int k = 0;
  for (float d : {n, f}) {
    // An orthographic slice is equally wide at both depths; a perspective one widens in proportion
    // to d.
    const float hy = cam.orthographic ? cam.orthographicSize : d * tanY;
    const float hx = cam.orthographic ? cam.orthographicSize * cam.aspect() : d * tanX;
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sx = -1; sx <= 1; sx += 2)
        out[static_cast<size_t>(k++)] = pos + fwd * d + right * (hx * static_cast<float>(sx)) +
                                        up * (hy * static_cast<float>(sy));
  }
  return out;
}

}  // namespace

// Rounds the wanted size up to a power of two from 256 to 4096 (1500 gives 2048, 9000 gives 4096)
// and allocates anew only when that result changes. New storage holds no usable depth until
// renderShadows has filled it.
void GlRenderer::Impl::ensureShadowMap(int size) {
  int s = 256;
  while (s < size && s < 4096) s *= 2;
  if (s == shadowSize) return;
  shadowSize = s;
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, s, s, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
}

// Fits one orthographic light box round each depth slice of the view and returns the number of
// cascades. It reads receiverNearest and shadowSize, so gather and ensureShadowMap have to run
// first.
int GlRenderer::Impl::shadowMatrices(const Camera& cam, const Vec3& lightDir,
                                     const QualitySettings& q, Mat4& lightView,
                                     std::array<Mat4, 4>& lightProj, Vec4& splits,
                                     float& distance) {
  const int cascades = q.shadowCascades >= 4 ? 4 : q.shadowCascades >= 2 ? 2 : 1;
  distance = std::min(q.shadowDistance, cam.farClip);
  // Nothing nearer than the nearest lit thing in view needs a shadow.
  const float nearD = std::max({cam.nearClip, 0.05f, std::min(receiverNearest, distance * 0.9f)});
  std::array<float, 5> cuts{};
  cuts[0] = nearD;
  for (int i = 1; i <= cascades; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(cascades);
    const float logCut = nearD * std::pow(distance / nearD, s);
    const float linCut = nearD + (distance - nearD) * s;
    // The blend of logarithmic and even cuts gives near slices more detail without starving the
    // far ones. From 1 to 100 with two cascades, the middle cut is 0.6 * 10 + 0.4 * 50.5 = 26.2;
    // the last cut equals distance.
    cuts[static_cast<size_t>(i)] = 0.6f * logCut + 0.4f * linCut;
  }
  // Unused entries get 1e9, so a depth compared with them stays on the near side.
  splits = Vec4(cuts[1], cascades > 2 ? cuts[2] : 1e9f, cascades > 3 ? cuts[3] : 1e9f, 1e9f);
  if (cascades == 2) splits = Vec4(cuts[1], 1e9f, 1e9f, 1e9f);
  const int tiles = cascades == 1 ? 1 : 2;
  const float tileRes = static_cast<float>(shadowSize / tiles);
  // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
  // light takes the x axis.
  const Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  // The view looks along -lightDir, so larger z in light space means nearer to the light.
  lightView = glm::lookAt(Vec3(0), -lightDir, up);
  const Mat4& view = lightView;
  for (int c = 0; c < cascades; ++c) {
    const auto corners =
        sliceCorners(cam, cuts[static_cast<size_t>(c)], cuts[static_cast<size_t>(c + 1)]);
    Vec3 lo(1e30f), hi(-1e30f);
    if (q.shadowProjection == ShadowProjection::StableFit) {
      // A sphere round the slice: the same size whichever way the camera turns, moved in
      // whole texels, so shadow edges do not crawl.
      Vec3 center(0);
      for (const Vec3& p : corners) center += p;
      center /= 8.0f;
      float radius = 0;
      for (const Vec3& p : corners) radius = std::max(radius, glm::length(p - center));
      // Rounding up to sixteenths hides float noise that would change the texel size from frame to
      // frame: 10.03 becomes 10.0625.
      radius = std::ceil(radius * 16.0f) / 16.0f;
      Vec3 lc = Vec3(view * Vec4(center, 1.0f));
      const float texel = 2.0f * radius / tileRes;
      lc.x = std::floor(lc.x / texel) * texel;
      lc.y = std::floor(lc.y / texel) * texel;
      lo = lc - Vec3(radius);
      hi = lc + Vec3(radius);
    } else {
      for (const Vec3& p : corners) {
        const Vec3 l = Vec3(view * Vec4(p, 1.0f));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
      }
    }
    // Casters behind the slice (toward the light) still throw shadows into it.
    lightProj[static_cast<size_t>(c)] =
        glm::ortho(lo.x, hi.x, lo.y, hi.y, -hi.z - 80.0f, -lo.z + 5.0f);
  }
  return cascades;
}

// Sorts the casters into cascades first, then draws the depth tiles. On false no GL state or map
// content has changed, so the map may still hold an earlier frame. On true shadowFbo and the last
// tile's viewport stay set, and the caller has to set its own.
bool GlRenderer::Impl::renderShadows(int cascades, const Mat4& lightView,
                                     const std::array<Mat4, 4>& lightProj) {
  const int tiles = cascades == 1 ? 1 : 2;
  const int size = shadowSize / tiles;
  bool any = false;
  for (int c = 0; c < cascades; ++c) {
    const Mat4 vp = lightProj[static_cast<size_t>(c)] * lightView;
    // Only what lies inside this cascade's box throws a shadow into it.
    const auto planes = frustumPlanes(vp);
    for (auto& [mesh, list] : casters) {
      auto& inside = cascadeCasters[static_cast<size_t>(c)][mesh];
      // Clearing keeps the vector's memory for the next frame and drops casters that have left the
      // box.
      inside.clear();
      for (const Caster& k : list)
        if (sphereVisible(planes, k.center, k.radius)) inside.push_back(k.instance);
      any = any || !inside.empty();
    }
  }
  if (!any) return false;
  inShadowPass = true;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  // glClear obeys the depth mask, so with writes off the old depths would remain.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(depthProgram);
  // The offset pushes stored depths away from the light, so that lit surfaces do not shadow
  // themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glDisable(GL_CULL_FACE);
  for (int c = 0; c < cascades; ++c) {
    // With two tiles a side, cascade 1 lies at (size, 0) and cascade 2 at (0, size); shadowLookup
    // must use the same layout.
    const int x = (c % tiles) * size, y = (c / tiles) * size;
    const Mat4 vp = lightProj[static_cast<size_t>(c)] * lightView;
    glViewport(x, y, size, size);
    glUniformMatrix4fv(gl::uniform(depthProgram, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
    beginCapture(shadowFbo, x, y, size, size, vp, true);
    for (auto& [mesh, list] : casters)
      drawInstanced(*mesh, cascadeCasters[static_cast<size_t>(c)][mesh]);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  // drawInstanced adds to the shadow triangle count while this flag is set.
  inShadowPass = false;
  return true;
}

// Boils each cascade's projection and tile placement down to a scale and an offset for light-view
// positions. That is enough because an orthographic box has no rotation or perspective, which
// leaves just the diagonal and the translation.
void GlRenderer::Impl::shadowLookup(const std::array<Mat4, 4>& lightProj, int cascades,
                                    std::array<Vec3, 4>& scale, std::array<Vec3, 4>& offset) {
  const int tiles = cascades <= 1 ? 1 : 2;
  const float s = 1.0f / static_cast<float>(tiles);
  for (int c = 0; c < std::max(cascades, 1); ++c) {
    const float ox = static_cast<float>(c % tiles) * s, oy = static_cast<float>(c / tiles) * s;
    Mat4 bias(1.0f);
    bias[0][0] = 0.5f * s;
    bias[1][1] = 0.5f * s;
    bias[2][2] = 0.5f;
    // Maps -1..1 onto the cascade's tile: for cascade 1 of 2, x becomes 0.25 * x + 0.75, which
    // runs from 0.5 to 1.
    bias[3] = Vec4(ox + 0.5f * s, oy + 0.5f * s, 0.5f, 1.0f);
    const Mat4 m = bias * lightProj[static_cast<size_t>(c)];
    scale[static_cast<size_t>(c)] = Vec3(m[0][0], m[1][1], m[2][2]);
    offset[static_cast<size_t>(c)] = Vec3(m[3]);
  }
}

}  // namespace bs
