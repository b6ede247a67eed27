// The GL renderer's far figures: each look drawn once per pose and direction into a layer of an
// atlas, then every far figure as one quad showing its picture, all in one draw.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/world.h"
#include "platform/gl/frustum.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/renderer_state.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"

namespace bs {

using namespace gl;

namespace {

// Texels along a side of one picture, and the atlas layer's sides.
constexpr int kCell = 40;
constexpr int kLayerWidth = kCell * Impostor::kAngles;
constexpr int kLayerHeight = kCell * Impostor::kPoses;
// Mipmap levels below the pictures' own: down to 5 texels, before neighbours blur together.
constexpr int kMipLevels = 3;
// The pictures are taken from this far above the horizon (degrees): about where a battle
// camera looks down from.
constexpr float kElevation = 35.0f;
// A little room around a figure's box, so that filtering never reaches the next picture.
constexpr float kMargin = 1.06f;

// The figure's heading: the angle (radians) of its forward axis about Y from +Z toward +X.
float headingOf(const Mat4& model) { return std::atan2(model[2][0], model[2][2]); }

// The local matrix of `node` in picture `pose` of `figure`.
Mat4 localIn(const Impostor& figure, const GameObject& node, int pose) {
  if (figure.poseOf)
    if (auto m = figure.poseOf(figure.gameObject(), node, pose)) return *m;
  const Transform& t = node.transform();
  return glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(Mat4(1), t.localScale());
}

// How picture `angle` of `look` is taken: from that direction around the figure and kElevation
// above it, looking at the middle of its box, orthographic over the box.
Mat4 pictureViewProj(const FigureLook& look, int angle, Vec3& toEye, Vec3& right, Vec3& up) {
  const float e = glm::radians(kElevation);
  const float around = 6.2831853f * static_cast<float>(angle) / Impostor::kAngles;
  toEye = Vec3(std::sin(around) * std::cos(e), std::sin(e), std::cos(around) * std::cos(e));
  const float reach = std::max(look.box.x, look.box.y) * 4 + 1;
  const Vec3 eye = Vec3(0, look.box.z, 0) + toEye * reach;
  const Mat4 view = uprightView(eye, -toEye, right, up);
  return glm::ortho(-look.box.x, look.box.x, -look.box.y, look.box.y, 0.01f, 2 * reach) * view;
}

// The corners of a far figure's quad, facing the camera, pushed toward it by the figure's
// radius along the same line of sight (so that the ground it stands on never hides its feet),
// with the atlas coordinates of its picture; in triangle strip order.
std::array<FarVertex, 4> farCorners(const FarFigure& fig, const Vec3& camPos) {
  const float s = fig.look.z;
  const Vec3 centre = Vec3(fig.posYaw) + Vec3(0, fig.box.z * s, 0);
  const Vec3 f = glm::normalize(centre - camPos);
  const Vec3 r = glm::normalize(glm::cross(Vec3(0, 1, 0), f));
  const Vec3 u = glm::cross(f, r);
  std::array<FarVertex, 4> c;
  for (int k = 0; k < 4; ++k) {
    const float x = (k & 1) ? fig.rect.z : fig.rect.x, y = (k & 2) ? fig.rect.w : fig.rect.y;
    const Vec3 p = centre + (r * x * fig.box.x + u * y * fig.box.y) * s;
    const Vec3 ray = p - camPos;
    c[static_cast<size_t>(k)] = {
        camPos + ray * std::max(1.0f - fig.box.x * s / std::max(glm::length(ray), 1e-3f), 0.05f),
        Vec3((fig.look.w + 0.5f + 0.5f * x) / Impostor::kAngles,
             (fig.look.y + 0.5f + 0.5f * y) / Impostor::kPoses, fig.look.x)};
  }
  return c;
}

}  // namespace

bool GlRenderer::Impl::examineFigure(Impostor& figure) {
  bool pictured = !figure.look.empty();
  const auto parts = figure.gameObject().getComponentsInChildren<MeshRenderer>();
  for (MeshRenderer* r : parts) {
    r->figurePart = true;
    const auto& mats = r->sharedMaterials();
    const Material* mat = mats.empty() ? nullptr : mats.front().get();
    if (r->ownsMaterial(0) || (mat && (mat->shader().transparent || mat->color.a < 0.999f)))
      pictured = false;
  }
  return pictured && !parts.empty();
}

FigureLook& GlRenderer::Impl::lookOf(const Impostor& figure) {
  auto [it, fresh] = looks.try_emplace(figure.look);
  FigureLook& look = it->second;
  if (!fresh) return look;
  look.layer = static_cast<int>(looks.size()) - 1;
  const GameObject& root = figure.gameObject();
  Vec3 lo(1e30f), hi(-1e30f);
  float reach = 0;
  look.poses.resize(Impostor::kPoses);
  for (int pose = 0; pose < Impostor::kPoses; ++pose) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>()) {
      if (!r->figurePart || !r->enabled() || !r->mesh || r->mesh->indices.empty()) continue;
      // From the root down to the part, each object as it stands in the pose.
      Mat4 model(1);
      std::vector<const GameObject*> chain;
      for (const Transform* t = &r->gameObject().transform(); t && &t->gameObject() != &root;
           t = t->parent())
        chain.push_back(&t->gameObject());
      for (auto c = chain.rbegin(); c != chain.rend(); ++c) model *= localIn(figure, **c, pose);
      const auto& mats = r->sharedMaterials();
      const Material* mat = mats.empty() ? nullptr : mats.front().get();
      const bool unlit = mat && mat->shader().unlit;
      const Vec4 color = mat ? mat->color : Vec4(1);
      look.poses[static_cast<size_t>(pose)].push_back(
          {r->mesh, model, Vec4(Vec3(color), unlit ? 0.0f : 1.0f), mat ? mat->texture : ""});
      const auto [blo, bhi] = r->mesh->bounds();
      for (const Vec3& c : boxCorners(blo, bhi)) {
        const Vec3 p = Vec3(model * Vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        reach = std::max(reach, std::hypot(p.x, p.z));
      }
    }
  }
  // The box a picture frames, whichever way the figure is seen from: as wide as the figure
  // reaches around its root, as high as it stands seen from the pictures' elevation.
  const float e = glm::radians(kElevation);
  const float halfHeight = 0.5f * (hi.y - lo.y) * std::cos(e) + reach * std::sin(e);
  look.box = Vec4(reach * kMargin, halfHeight * kMargin, 0.5f * (lo.y + hi.y), 0);
  // Each picture's quad covers only where the figure is (and a texel around it).
  const float texel = 2.0f / kCell;
  look.rects.assign(static_cast<size_t>(Impostor::kPoses * Impostor::kAngles), Vec4(-1, -1, 1, 1));
  for (int angle = 0; angle < Impostor::kAngles; ++angle) {
    Vec3 toEye, right, up;
    const Mat4 viewProj = pictureViewProj(look, angle, toEye, right, up);
    for (int pose = 0; pose < Impostor::kPoses; ++pose) {
      Vec2 rlo(1e30f), rhi(-1e30f);
      for (const FigureLook::Part& part : look.poses[static_cast<size_t>(pose)]) {
        const auto [blo, bhi] = part.mesh->bounds();
        for (const Vec3& c : boxCorners(blo, bhi)) {
          const Vec4 p = viewProj * (part.model * Vec4(c, 1.0f));
          rlo = glm::min(rlo, Vec2(p) / p.w);
          rhi = glm::max(rhi, Vec2(p) / p.w);
        }
      }
      if (rlo.x > rhi.x) continue;
      look.rects[static_cast<size_t>(pose * Impostor::kAngles + angle)] =
          glm::clamp(Vec4(rlo - texel, rhi + texel), Vec4(-1), Vec4(1));
    }
  }
  return look;
}

bool GlRenderer::Impl::gatherFar(const Impostor& figure, const std::array<Vec4, 6>& planes,
                                 const Vec3& camPos) {
  const Mat4& model = figure.gameObject().transform().localToWorld();
  const Vec3 at(model[3]);
  const float scale = glm::length(Vec3(model[1]));
  const float distance = glm::length(at - camPos);
  if (distance <= farDistance * std::max(scale, 0.25f)) return false;
  const FigureLook& look = lookOf(figure);
  const Vec3 centre = at + Vec3(0, look.box.z * scale, 0);
  // Out of view, it is not drawn either way.
  if (!sphereVisible(planes, centre, std::max(look.box.x, look.box.y) * scale)) return true;
  // The picture taken from nearest the direction the camera sees the figure from.
  const float heading = headingOf(model);
  const Vec3 toCam = camPos - centre;
  constexpr float kStep = 6.2831853f / Impostor::kAngles;
  const int around =
      static_cast<int>(std::floor((std::atan2(toCam.x, toCam.z) - heading) / kStep + 0.5f));
  const int angle = ((around % Impostor::kAngles) + Impostor::kAngles) % Impostor::kAngles;
  const int pose = std::clamp(figure.pose, 0, Impostor::kPoses - 1);
  farFigures.push_back({Vec4(at, heading),
                        Vec4(static_cast<float>(look.layer), static_cast<float>(pose), scale,
                             static_cast<float>(angle)),
                        look.box,
                        look.rects[static_cast<size_t>(pose * Impostor::kAngles + angle)]});
  return true;
}

void GlRenderer::Impl::releaseFigureAtlas() {
  glDeleteTextures(1, &figureColor);
  glDeleteFramebuffers(1, &figureFbo);
  glDeleteRenderbuffers(1, &figureDepth);
  figureColor = figureFbo = figureDepth = 0;
  figureLayers = 0;
  for (auto& [name, look] : looks) look.drawn = false;
}

void GlRenderer::Impl::drawFigureLooks() {
  const int needed = static_cast<int>(looks.size());
  if (std::all_of(looks.begin(), looks.end(), [](const auto& l) { return l.second.drawn; })) return;
  if (needed > figureLayers) {
    // A new atlas with room to spare; every look is drawn into it again.
    releaseFigureAtlas();
    figureLayers = std::max(8, needed + needed / 2);
    {
      glGenTextures(1, &figureColor);
      glBindTexture(GL_TEXTURE_2D_ARRAY, figureColor);
      for (int level = 0; level <= kMipLevels; ++level)
        glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GL_RGBA8, kLayerWidth >> level,
                     kLayerHeight >> level, figureLayers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, kMipLevels);
      glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glGenFramebuffers(1, &figureFbo);
    glGenRenderbuffers(1, &figureDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, figureDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kLayerWidth, kLayerHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, figureFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, figureDepth);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, figureFbo);
  const GLenum buffers[1] = {GL_COLOR_ATTACHMENT0};
  glDrawBuffers(1, buffers);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glUseProgram(impostorBakeProgram);
  const GLint viewProjAt = gl::uniform(impostorBakeProgram, "uViewProj");
  const GLint keyLightAt = gl::uniform(impostorBakeProgram, "uKeyLight");
  std::vector<Instance> one(1);
  for (auto& [name, look] : looks) {
    if (look.drawn) continue;
    look.drawn = true;
    // Every batch the figure's parts may be drawn in when near, at each level of detail, is
    // made now: a frame then makes as many calls whatever the figures' distances.
    for (const FigureLook::Part& part : look.poses.front()) {
      const GpuTexture* tex = part.texture.empty() ? nullptr : gpuTexture(part.texture);
      for (const MeshPtr* m = &part.mesh; *m; m = &(*m)->lowDetail)
        groupOf(*gpuMesh(*m), tex, part.color.a == 0);
    }
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, figureColor, 0, look.layer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) continue;
    glViewport(0, 0, kLayerWidth, kLayerHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int angle = 0; angle < Impostor::kAngles; ++angle) {
      Vec3 toEye, r, u;
      const Mat4 viewProj = pictureViewProj(look, angle, toEye, r, u);
      glUniformMatrix4fv(viewProjAt, 1, GL_FALSE, &viewProj[0][0]);
      // Lit from the viewer's upper left, as the portraits are.
      const Vec3 key = glm::normalize(-0.4f * r + 0.8f * u + 0.6f * toEye);
      glUniform3fv(keyLightAt, 1, &key[0]);
      for (int pose = 0; pose < Impostor::kPoses; ++pose) {
        glViewport(angle * kCell, pose * kCell, kCell, kCell);
        for (const FigureLook::Part& part : look.poses[static_cast<size_t>(pose)]) {
          const GpuMesh* m = gpuMesh(part.mesh);
          one[0] = {part.model, part.color};
          bindInstances(*m, one);
          glDrawElementsInstanced(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr, 1);
        }
      }
    }
  }
  glBindTexture(GL_TEXTURE_2D_ARRAY, figureColor);
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Impl::drawFarFigures(const Camera& cam) {
  const Transform& ct = cam.gameObject().transform();
  const Vec3 camPos = ct.position();
  // Near ones first: the depth test then spares the pictures they hide.
  std::sort(farFigures.begin(), farFigures.end(), [&](const FarFigure& a, const FarFigure& b) {
    return glm::dot(Vec3(a.posYaw) - camPos, Vec3(a.posYaw) - camPos) <
           glm::dot(Vec3(b.posYaw) - camPos, Vec3(b.posYaw) - camPos);
  });
  glUseProgram(impostorProgram);
  const MeshView& v = meshView;
  glUniformMatrix4fv(gl::uniform(impostorProgram, "uViewProj"), 1, GL_FALSE, &v.viewProj[0][0]);
  glUniform3fv(gl::uniform(impostorProgram, "uCamPos"), 1, &v.camPos[0]);
  glUniform3fv(gl::uniform(impostorProgram, "uCamForward"), 1, &v.camForward[0]);
  // The mesh program's light on a figure's surfaces on the whole: the ambient light a little
  // dimmed below, and the sun on about half of what faces it.
  const Vec3 light =
      v.ambient * 0.83f + v.lightColor * (0.3f + 0.4f * std::max(v.lightDir.y, 0.0f));
  glUniform3fv(gl::uniform(impostorProgram, "uLight"), 1, &light[0]);
  glUniform4fv(gl::uniform(impostorProgram, "uFogColor"), 1, &v.fogColor[0]);
  glUniform2fv(gl::uniform(impostorProgram, "uFogRange"), 1, &v.fogRange[0]);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D_ARRAY, figureColor);
  glActiveTexture(GL_TEXTURE0);
  farVertices.clear();
  for (const FarFigure& fig : farFigures)
    for (const FarVertex& corner : farCorners(fig, camPos)) farVertices.push_back(corner);
  glBindVertexArray(figureVao);
  glBindBuffer(GL_ARRAY_BUFFER, figureVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(farVertices.size() * sizeof(FarVertex)),
               farVertices.data(), GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  // Issued even when no figure is far: a frame makes as many calls whatever the armies' size.
  drawQuads(farFigures.size());
  glEnable(GL_CULL_FACE);
  stats.instances += farFigures.size();
  if (captureNext && !captured.empty()) {
    // The quads as drawn, for the bare draw.
    auto& tri = captured.back().triangles;
    for (size_t q = 0; q < farFigures.size(); ++q)
      for (size_t k : {0, 1, 2, 2, 1, 3}) tri.push_back(farVertices[4 * q + k].position);
  }
}

}  // namespace bs
