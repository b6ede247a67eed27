// The GL renderer's gathering of what a view shows into batches, and the instanced draws of them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/world.h"
#include "platform/gl/frustum.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/renderer_state.h"
#include "platform/render/camera.h"
#include "platform/render/impostor.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace bs {

using namespace gl;

namespace {

// Objects this large (bounding radius, metres) have the near edge of their visible part found
// exactly, not from the bounding sphere: the ground under a camera looking down.
constexpr float kLargeObject = 4.0f;

// Whether `ps` belongs to a figure drawn as its picture (the dust at its feet): one of `roots`
// (sorted) is above it.
bool underFarFigure(const ParticleSystem& ps, const std::vector<const GameObject*>& roots) {
  for (const Transform* t = ps.gameObject().transform().parent(); t; t = t->parent())
    if (std::binary_search(roots.begin(), roots.end(), &t->gameObject(), std::less<>()))
      return true;
  return false;
}

// Far figures' own particles are a few pixels each, and thousands of them cost more to draw
// than the figures: one in kFarParticleShare is drawn, a little larger. A particle keeps its
// velocity for life, so the same ones are picked every frame (all of them when none moves).
constexpr uint32_t kFarParticleShare = 3;
constexpr float kFarParticleGrowth = 1.3f;

bool keptFar(const Particle& p) {
  uint32_t h = std::bit_cast<uint32_t>(p.velocity.x) * 0x9E3779B1u ^
               std::bit_cast<uint32_t>(p.velocity.y) * 0x85EBCA77u ^
               std::bit_cast<uint32_t>(p.velocity.z) * 0xC2B2AE3Du;
  h ^= h >> 15;
  return h % kFarParticleShare == 0;
}

}  // namespace

size_t GlRenderer::Impl::groupOf(GpuMesh& gm, const GpuTexture* tex, bool unlit) {
  for (const GpuMesh::Slot& slot : gm.slots)
    if (slot.texture == tex && slot.unlit == unlit) return slot.group;
  gm.slots.push_back({tex, unlit, groups.size()});
  groups.push_back({&gm, tex, unlit, {}});
  return groups.size() - 1;
}

void GlRenderer::Impl::gatherRenderer(MeshRenderer& r, const std::array<Vec4, 6>& planes,
                                      const Vec3& camPos, const Vec3& camFwd,
                                      const Shader* standard) {
  if (!r.enabled() || !r.mesh || r.mesh->indices.empty()) return;
  const Mat4& model = r.gameObject().transform().localToWorld();
  const auto& mats = r.sharedMaterials();
  const Material* mat = mats.empty() ? nullptr : mats.front().get();
  const Vec4 color = mat ? mat->color : Vec4(1);
  const Shader* shader = mat ? &mat->shader() : standard;
  const float scale = std::sqrt(
      std::max({glm::dot(Vec3(model[0]), Vec3(model[0])), glm::dot(Vec3(model[1]), Vec3(model[1])),
                glm::dot(Vec3(model[2]), Vec3(model[2]))}));
  GpuMesh* gm = gpuMesh(detailFor(r.mesh, glm::length(Vec3(model[3]) - camPos), scale));
  const Vec3 center = Vec3(model * Vec4(gm->center, 1.0f));
  const float radius = gm->radius * scale;
  const bool opaque = !shader->transparent && color.a >= 0.999f;
  if (opaque && r.castShadows) {
    // Shadows are soft and small: casters throw their first coarse copy's, one mesh per
    // shape whatever the distances, so the shadow pass makes as many calls at any count.
    GpuMesh* cm = r.mesh->lowDetail ? gpuMesh(r.mesh->lowDetail) : gm;
    if (cm->casterList < 0) {
      cm->casterList = static_cast<int>(casters.size());
      casters.push_back({cm, {}});
    }
    casters[static_cast<size_t>(cm->casterList)].second.push_back({{model, color}, center, radius});
  }
  if (!sphereVisible(planes, center, radius)) return;
  const GpuTexture* tex = nullptr;
  if (mat && !mat->texture.empty()) {
    auto [at, fresh] = frameTextures.try_emplace(mat->texture, nullptr);
    if (fresh) at->second = gpuTexture(mat->texture);
    tex = at->second;
  }
  const float centreDepth = glm::dot(center - camPos, camFwd);
  const float nearest = centreDepth - radius;
  if (opaque && !shader->unlit)
    receiverNearest =
        std::min(receiverNearest, radius > kLargeObject
                                      ? nearestInside(model, gm->lo, gm->hi, planes, camPos, camFwd)
                                      : nearest);
  if (!opaque) {
    transparent.push_back(
        {glm::length(center - camPos), nearest, gm, tex, shader->unlit, {model, color}});
    return;
  }
  const size_t group = groupOf(*gm, tex, shader->unlit);
  groups[group].instances.push_back({model, color});
  groups[group].nearest = std::min(groups[group].nearest, nearest);
  groups[group].nearestCentre = std::min(groups[group].nearestCentre, centreDepth);
}

void GlRenderer::Impl::gather(World& world, const Vec3& camPos, const Vec3& camFwd,
                              const Mat4& viewProj, bool pictures) {
  for (Group& g : groups) {
    g.instances.clear();
    g.nearest = g.nearestCentre = 1e30f;
  }
  receiverNearest = 1e30f;
  frameTextures.clear();
  for (auto& [k, v] : casters) v.clear();
  transparent.clear();
  farFigures.clear();
  if (pictures) farRoots.clear();
  const auto planes = frustumPlanes(viewProj);
  const Shader* standard = Shader::find("Standard");
  // Figures first: a far one as its picture, a near one by its parts (which the loop over
  // every renderer then leaves out).
  for (Impostor* f : world.findObjectsOfType<Impostor>()) {
    if (f->pictured < 0) f->pictured = examineFigure(*f) ? 1 : 0;
    if (pictures) {
      f->far = f->pictured == 1 && f->enabled() && gatherFar(*f, planes, camPos);
      if (f->far) {
        farRoots.push_back(&f->gameObject());
        continue;
      }
    }
    for (MeshRenderer* r : f->gameObject().getComponentsInChildren<MeshRenderer>())
      if (r->figurePart) gatherRenderer(*r, planes, camPos, camFwd, standard);
  }
  for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>())
    if (!r->figurePart) gatherRenderer(*r, planes, camPos, camFwd, standard);
  std::sort(farRoots.begin(), farRoots.end(), std::less<>());
  // Near things first, so that the depth test spares the pixels they hide (the ground's
  // centre lies beyond the troops and trees in front).
  frontToBack.clear();
  for (size_t i = 0; i < groups.size(); ++i)
    if (!groups[i].instances.empty()) frontToBack.push_back(i);
  std::sort(frontToBack.begin(), frontToBack.end(), [this](size_t a, size_t b) {
    return groups[a].nearestCentre < groups[b].nearestCentre;
  });
  std::sort(
      transparent.begin(), transparent.end(),
      [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
  // One draw per kind, so that the draw calls do not grow with the number of fading units:
  // back to front within a kind, the kinds by their farthest instance.
  transparentKinds = 0;
  for (const TransparentItem& t : transparent) {
    size_t k = 0;
    while (k < transparentKinds &&
           (transparentGroups[k].mesh != t.mesh || transparentGroups[k].texture != t.texture ||
            transparentGroups[k].unlit != t.unlit))
      ++k;
    if (k == transparentKinds) {
      if (k == transparentGroups.size()) transparentGroups.emplace_back();
      Group& g = transparentGroups[k];
      g.mesh = t.mesh;
      g.texture = t.texture;
      g.unlit = t.unlit;
      g.instances.clear();
      g.nearest = 1e30f;
      ++transparentKinds;
    }
    transparentGroups[k].instances.push_back(t.instance);
    transparentGroups[k].nearest = std::min(transparentGroups[k].nearest, t.nearest);
  }
}

void GlRenderer::Impl::gatherBillboards(World& world, const Camera& cam) {
  billboards.clear();
  const Transform& ct = cam.gameObject().transform();
  const Vec3 right = ct.right(), up = ct.up();
  // A quad facing the camera: `half` wide and `halfHeight` high each side of `centre`, moved
  // `offset` along the camera's right.
  auto quad = [&](const Vec3& centre, float half, float halfHeight, float offset, Vec4 color,
                  float round) {
    for (int k = 0; k < 4; ++k) {
      const Vec2 local(static_cast<float>(k & 1) * 2 - 1, static_cast<float>((k >> 1) & 1) * 2 - 1);
      billboards.push_back(
          {centre + right * (local.x * half + offset) + up * (local.y * halfHeight), round, local,
           color});
    }
  };
  for (ParticleSystem* ps : world.findObjectsOfType<ParticleSystem>()) {
    if (!ps->enabled() || ps->particles().empty()) continue;
    const bool far = underFarFigure(*ps, farRoots);
    for (const Particle& p : ps->particles()) {
      if (far && !keptFar(p)) continue;
      const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
      const float size = ps->startSize * (0.6f + 0.8f * t) * (far ? kFarParticleGrowth : 1.0f);
      Vec4 c = ps->startColor;
      c.a *= (1.0f - t) * std::min(1.0f, t * 8.0f + 0.3f);
      quad(p.position, size, size, 0, c, 1);
    }
  }
  // Sliders outside every canvas stand in the world: drawn as bars facing the camera.
  const Vec3 camPos = ct.position();
  for (Slider* s : world.findObjectsOfType<Slider>()) {
    if (!s->enabled() || s->gameObject().getComponent<RectTransform>()) continue;
    const Transform& t = s->gameObject().transform();
    const Vec3 p = t.position();
    if (glm::length(p - camPos) > 120.0f) continue;
    const float f = s->normalizedValue();
    const float half = 0.5f * std::max(t.lossyScale().x, 0.1f);
    const float h = 0.07f;
    quad(p, half + 0.03f, h + 0.03f, 0, Vec4(0.08f, 0.08f, 0.08f, 0.85f), 0);
    const Vec4 fill = f > 0.5f    ? Vec4(0.25f, 0.85f, 0.30f, 1)
                      : f > 0.25f ? Vec4(0.95f, 0.80f, 0.20f, 1)
                                  : Vec4(0.90f, 0.22f, 0.18f, 1);
    quad(p, half * f, h, -half * (1.0f - f), fill, 0);
  }
}

void GlRenderer::Impl::drawQuads(size_t quads) {
  if (quads > quadIndexCapacity) {
    quadIndexCapacity = std::max<size_t>(quads + quads / 2, 1024);
    std::vector<uint32_t> indices;
    indices.reserve(quadIndexCapacity * 6);
    for (uint32_t q = 0; q < quadIndexCapacity; ++q)
      for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(4 * q + k);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * quads), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  stats.triangles += 2 * quads;
}

void GlRenderer::Impl::bindInstances(const GpuMesh& m, const std::vector<Instance>& inst) {
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inst.size() * sizeof(Instance)),
               inst.data(), GL_STREAM_DRAW);
  for (GLuint i = 0; i < 5; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(i * 16)));
}

void GlRenderer::Impl::drawInstanced(const GpuMesh& m, const std::vector<Instance>& inst) {
  if (inst.empty()) return;

  bindInstances(m, inst);
  glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(inst.size()));
  ++stats.drawCalls;
  stats.triangles += static_cast<size_t>(m.count / 3) * inst.size();
  stats.instances += inst.size();
  if (inShadowPass) stats.shadowTriangles += static_cast<size_t>(m.count / 3) * inst.size();
  if (captureNext && !captured.empty()) {
    auto& tri = captured.back().triangles;
    const Mesh& mesh = *m.mesh;
    for (const Instance& in : inst)
      for (uint32_t idx : mesh.indices)
        tri.push_back(Vec3(in.model * Vec4(mesh.vertices[idx].position, 1.0f)));
  }
}

void GlRenderer::Impl::setView(const MeshView& v) {
  meshView = v;
  ++viewStamp;
}

const MeshProgram& GlRenderer::Impl::useMesh(unsigned features) {
  MeshProgram& p = meshPrograms[features];
  glUseProgram(p.id);
  if (p.viewStamp == viewStamp) return p;
  p.viewStamp = viewStamp;
  const MeshView& v = meshView;
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
  glUniform3fv(p.camPos, 1, &v.camPos[0]);
  glUniform3fv(p.camForward, 1, &v.camForward[0]);
  glUniform3fv(p.lightDir, 1, &v.lightDir[0]);
  glUniform3fv(p.lightColor, 1, &v.lightColor[0]);
  glUniform3fv(p.ambient, 1, &v.ambient[0]);
  glUniformMatrix4fv(p.lightView, 1, GL_FALSE, &v.lightView[0][0]);
  glUniform3fv(p.cascadeScale, 4, &v.cascadeScale[0][0]);
  glUniform3fv(p.cascadeOffset, 4, &v.cascadeOffset[0][0]);
  glUniform4fv(p.splits, 1, &v.splits[0]);
  glUniform1i(p.cascades, v.cascades);
  glUniform1f(p.shadowDistance, v.shadowDistance);
  glUniform4fv(p.fogColor, 1, &v.fogColor[0]);
  glUniform2fv(p.fogRange, 1, &v.fogRange[0]);
  return p;
}

void GlRenderer::Impl::drawLit(const GpuMesh& m, const GpuTexture* tex, bool unlit, float nearest,
                               const std::vector<Instance>& inst) {
  if (inst.empty()) return;
  unsigned features = 0;
  if (tex) features |= kTextured;
  if (!unlit && meshView.cascades > 0 && nearest < meshView.shadowDistance) features |= kShadowed;
  if (meshView.fogColor.a > 0) features |= kFogged;
  const MeshProgram& p = useMesh(features);
  glBindTexture(GL_TEXTURE_2D, tex ? tex->id : whiteTex);
  glUniform1i(p.unlit, unlit ? 1 : 0);
  drawInstanced(m, inst);
}

}  // namespace bs
