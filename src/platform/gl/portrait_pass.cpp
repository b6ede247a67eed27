// The GL renderer's pictures for the UI: template portraits and the overhead map.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/gl/frustum.h"
#include "platform/gl/renderer_state.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"

namespace bs {

using namespace gl;

// Leaves without adding a sprite when the template is unknown or has no opaque part to draw.
// Otherwise it measures the figure, renders it offscreen, reads the pixels back and composes the
// tile on the CPU.
void GlRenderer::Impl::drawPortrait(World& world, const Portraits::Request& req) {
  constexpr int kSize = 192;
  if (TextureImage::find(req.sprite)) return;  // drawn by an earlier world of this program
  GameObject* root = world.findTemplate(req.templateName);
  if (!root) return;
  std::vector<std::pair<const GpuMesh*, Instance>> parts;
  // Inverted bounds, so the first corner replaces both.
  Vec3 lo(1e30f), hi(-1e30f);
  for (MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>(true)) {
    if (!r->mesh || r->mesh->indices.empty()) continue;
    const Mat4& model = r->gameObject().transform().localToWorld();
    const GpuMesh* gm = gpuMesh(r->mesh);
    const MaterialPtr mat = r->sharedMaterial();
    // Blending is off in this pass, so see-through parts are left out, and they do not widen the
    // framing either.
    if (mat && (mat->shader().transparent || mat->color.a < 0.999f)) continue;
    parts.push_back({gm, {model, mat ? mat->color : Vec4(1)}});
    const auto [blo, bhi] = r->mesh->bounds();
    // Every corner is transformed, because under a rotation the box's two extreme corners alone no
    // longer bound it.
    for (const Vec3& c : boxCorners(blo, bhi)) {
      const Vec3 p = Vec3(model * Vec4(c, 1.0f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  if (parts.empty()) return;
  const Vec3 target = (lo + hi) * 0.5f;
  const float radius = std::max(0.3f, glm::length(hi - lo) * 0.5f);
  const float fov = 28.0f;
  // A sphere fits the view cone exactly at radius / sin(half the angle); 0.95 moves in a little
  // closer. A radius of 1 gives about 4.13 * 0.95 = 3.93.
  const float dist = radius / std::sin(glm::radians(fov) * 0.5f) * 0.95f;
  const Vec3 eye = target + glm::normalize(Vec3(0.45f, 0.35f, 1.0f)) * dist;
  const Vec3 f = glm::normalize(target - eye);
  Vec3 r, u;
  const Mat4 view = uprightView(eye, f, r, u);
  const Mat4 viewProj = glm::perspective(glm::radians(fov), 1.0f, 0.05f, dist * 3) * view;

  GLuint fbo = 0, color = 0, depth = 0;
  fbo = makeTarget(kSize, kSize, 0, color, depth);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, kSize, kSize);
  // Alpha 0 marks the pixels no part covers, which the blend below fills with the tile's shading.
  glClearColor(0, 0, 0, 0);
  // glClear leaves depth untouched while depth writes are masked off, so the mask is opened first.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // The fields not given keep MeshView's defaults: no cascades and a fog alpha of 0, hence neither
  // shadows nor fog.
  setView({viewProj, eye, f, glm::normalize(Vec3(-0.4f, 0.8f, 0.6f)), Vec3(0.85f), Vec3(0.55f)});
  std::vector<Instance> one(1);
  for (const auto& [mesh, inst] : parts) {
    // No texture is passed, so parts show their material colour alone.
    one[0] = inst;
    drawLit(*mesh, nullptr, false, 0, one);
  }
  TextureImage img;
  img.name = req.sprite;
  img.width = img.height = kSize;
  img.rgba.resize(static_cast<size_t>(kSize * kSize * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Has to come before the framebuffer is unbound and deleted.
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  // The figure over the tile; outside the tile's rounded corners stays clear.
  const float corner = kSize * 0.14f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      uint8_t* px = &img.rgba[static_cast<size_t>((y * kSize + x) * 4)];
      const float t = static_cast<float>(y) / (kSize - 1);  // rows run bottom to top
      const Vec4 bg = glm::mix(req.bottom, req.top, t);
      const float a = px[3] / 255.0f;
      for (int k = 0; k < 3; ++k)
        px[k] =
            static_cast<uint8_t>(std::clamp(px[k] * a + bg[k] * 255.0f * (1 - a), 0.0f, 255.0f));
      // The nearest point of the tile's inner rectangle, inset by the corner radius of 26.88
      // pixels; the distance to it rounds the corners and leaves the sides straight.
      const float cx = std::clamp(static_cast<float>(x), corner, kSize - 1 - corner);
      const float cy = std::clamp(static_cast<float>(y), corner, kSize - 1 - corner);
      const float out = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) - corner;
      // Replaces the figure's alpha with the tile's, fading over one pixel. At (0, 0) `out` is
      // about 11.1, giving 0; halfway up the left edge it is 0, giving 127; further in it is 255.
      px[3] = static_cast<uint8_t>(255.0f * std::clamp(0.5f - out, 0.0f, 1.0f));
    }
  TextureImage::add(std::move(img));
}

bool GlRenderer::Impl::shown(World& world, const std::string& sprite) {
  for (const Image* img : world.findObjectsOfType<Image>())
    if (img->enabled() && img->sprite == sprite) return true;
  return false;
}

void GlRenderer::Impl::drawMap(World& world, const Portraits::Map& map, Vec4 background) {
  const int width = 256;
  // Keeps the map's proportions: 100 x 50 units give a height of 128. Beyond the limits of 16 and
  // 512 the picture is stretched, and the inner max avoids dividing by zero.
  const int height = std::clamp(
      static_cast<int>(std::lround(256.0f * map.size.y / std::max(map.size.x, 1.0f))), 16, 512);
  const Vec3 eye = map.center + Vec3(0, 200, 0);
  // The camera's axes in world space: +X to the right, +Z up the picture, and forward straight
  // down.
  Mat4 placement(1.0f);
  placement[0] = Vec4(1, 0, 0, 0);
  placement[1] = Vec4(0, 0, 1, 0);
  placement[2] = Vec4(0, -1, 0, 0);
  placement[3] = Vec4(eye, 1);
  // The placement looks along its +Z while glm::ortho expects -Z, hence the flip. The map's
  // centre, 200 below the eye, lands at -200, inside the 1 to 400 range.
  const Mat4 view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(placement);
  const Mat4 viewProj =
      glm::ortho(-map.size.x / 2, map.size.x / 2, -map.size.y / 2, map.size.y / 2, 1.0f, 400.0f) *
      view;
  // Fills the same `groups` the main view uses, so this must not run between that view's gathering
  // and its draws.
  gather(world, eye, Vec3(0, -1, 0), viewProj, false);
  GLuint color = 0, depth = 0;
  const GLuint fbo = makeTarget(width, height, 0, color, depth);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glClearColor(background.r, background.g, background.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  setView({viewProj, eye, Vec3(0, -1, 0), glm::normalize(Vec3(-0.3f, 1.0f, 0.2f)), Vec3(0.7f),
           Vec3(0.5f)});
  for (const Group& g : groups) drawLit(*g.mesh, g.texture, g.unlit, g.nearest, g.instances);
  TextureImage img;
  img.name = map.sprite;
  img.width = width;
  img.height = height;
  img.rgba.resize(static_cast<size_t>(width * height * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // Makes the map opaque, whatever alpha the draws left behind.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  TextureImage::add(std::move(img));
}

}  // namespace bs
