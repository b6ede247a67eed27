// The GL renderer's GPU copies of meshes and textures, and its frame targets.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/gl/renderer_state.h"
#include "platform/render/mesh.h"
#include "platform/render/quality_settings.h"

namespace bs {

using namespace gl;

// Zero names are ignored by glDelete*, so this also works when only some targets, or none, were
// made. Zeroing the names afterwards lets it run twice, and stretchScene tests sceneResolveFbo to
// decide its path. The sizes in targetW and its companions stay as they are, and ensureTargets
// overwrites them right after its call.
void GlRenderer::Impl::releaseTargets() {
  glDeleteFramebuffers(1, &msFbo);
  glDeleteRenderbuffers(1, &msColor);
  glDeleteRenderbuffers(1, &msDepth);
  glDeleteFramebuffers(1, &frameFbo);
  glDeleteRenderbuffers(1, &frameColor);
  glDeleteRenderbuffers(1, &frameDepth);
  glDeleteFramebuffers(1, &sceneFbo);
  glDeleteRenderbuffers(1, &sceneColor);
  glDeleteRenderbuffers(1, &sceneDepth);
  glDeleteFramebuffers(1, &sceneResolveFbo);
  glDeleteRenderbuffers(1, &sceneResolveColor);
  glDeleteRenderbuffers(1, &sceneResolveDepth);
  msFbo = msColor = msDepth = frameFbo = frameColor = frameDepth = 0;
  sceneFbo = sceneColor = sceneDepth = sceneResolveFbo = sceneResolveColor = sceneResolveDepth = 0;
}

// The caller owns the three names and must delete them; old values in `color` and `depth` are
// overwritten, not freed. A sample count of 0 gives plain single-sampled storage. The new
// framebuffer is still bound on return.
GLuint GlRenderer::Impl::makeTarget(int w, int h, int samples, GLuint& color, GLuint& depth) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  return fbo;
}

// Both sizes must be at least 1, since the clamps below use 1 as their low bound and the size as
// their high one.
void GlRenderer::Impl::ensureTargets(int w, int h, int requestedSamples, float renderScale) {
  // Rounds the request down to a step: 6 becomes 4, and 1 becomes 0, which means no multisampling.
  int samples = requestedSamples >= 8   ? 8
                : requestedSamples >= 4 ? 4
                : requestedSamples >= 2 ? 2
                                        : 0;
  samples = std::min(samples, maxSamples);
  const float scale = std::clamp(renderScale, kMinRenderScale, 1.0f);
  // The scene keeps at least one pixel per side and never exceeds the frame: 1280 at a scale of
  // 0.75 gives 960.
  const int sw = std::clamp(static_cast<int>(std::lround(static_cast<float>(w) * scale)), 1, w);
  const int sh = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * scale)), 1, h);
  // Compares the rounded values, so a request going from 4 to 6 samples, or a scale change too
  // small to move a pixel, rebuilds nothing. targetSamples starts at -1, which no computed count
  // equals, so the first call always gets past this.
  if (w == targetW && h == targetH && samples == targetSamples && sw == sceneW && sh == sceneH)
    return;
  releaseTargets();
  targetW = w;
  targetH = h;
  targetSamples = samples;
  sceneW = sw;
  sceneH = sh;
  if (sw < w || sh < h) {
    // The UI goes straight into the back buffer over the stretched scene: GL ES cannot
    // stretch into a multisampled target.
    sceneFbo = makeTarget(sw, sh, samples, sceneColor, sceneDepth);
    // A multisampled source can only be blitted between rectangles of equal size, so the resolve
    // target has the scene's size and the stretch happens from there.
    if (samples > 0) sceneResolveFbo = makeTarget(sw, sh, 0, sceneResolveColor, sceneResolveDepth);
  } else if (samples > 0) {
    // Without multisampling the frame is drawn straight into the window's back buffer: a copy
    // of every pixel less per frame, which a software rasteriser feels.
    msFbo = makeTarget(w, h, samples, msColor, msDepth);
    // The single-sampled image the multisampled one is resolved into.
    frameFbo = makeTarget(w, h, 0, frameColor, frameDepth);
  }
  // makeTarget leaves its framebuffer bound, so the default one is put back.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Needs a scene target from ensureTargets. With multisampling it takes two blits, a resolve at
// equal size and then the stretch; otherwise the stretch alone. Only colour is copied, so the
// scene's depth does not reach `target`.
void GlRenderer::Impl::stretchScene(GLuint target, int w, int h) {
  GLuint from = sceneFbo;
  if (sceneResolveFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneResolveFbo);
    glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, sceneW, sceneH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    from = sceneResolveFbo;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // Binds `target` for reading and drawing alike, and widens the viewport from the scene's size to
  // the full frame.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
}

// Uploads a mesh on first use and returns the cached copy after that, so later edits to the same
// Mesh object do not reach the GPU. The key is a raw address, which cannot be reused while the
// entry's own `mesh` pointer keeps the object alive. `mesh` must not be null.
GpuMesh* GlRenderer::Impl::gpuMesh(const MeshPtr& mesh) {
  auto it = meshes.find(mesh.get());
  if (it != meshes.end()) return &it->second;
  GpuMesh g;
  g.mesh = mesh;
  auto [lo, hi] = mesh->bounds();
  g.lo = lo;
  g.hi = hi;
  g.center = (lo + hi) * 0.5f;
  // Half the box's diagonal, so the sphere holds the whole box: a 2 x 2 x 2 box gives about 1.73.
  g.radius = glm::length(hi - lo) * 0.5f;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)),
               mesh->vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.ebo);
  // The vertex array records this binding, so it has to be made while g.vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, uv)));
  // Five vec4 slots, as many as an Instance fills with its matrix and colour, each advancing once
  // per instance. Their pointers are set by bindInstances, since the instance data changes from
  // draw to draw.
  for (GLuint i = 3; i <= 7; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(mesh->indices.size());
  // An unordered_map does not move its elements when it grows, so groups and slots can hold this
  // pointer while the entry exists.
  return &meshes.emplace(mesh.get(), std::move(g)).first->second;
}

void GlRenderer::Impl::applyTextureSettings(GpuTexture& t, int limit, AnisotropicFiltering af) {
  glBindTexture(GL_TEXTURE_2D, t.id);
  // Skips the largest mip levels: a limit of 1 makes a 512 texture sample from 256 down. The clamp
  // keeps the smallest level available, so a 4 x 4 texture with 3 levels stops at 2.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::clamp(limit, 0, t.levels - 1));
  if (!anisotropySupported) return;
  float level = static_cast<float>(std::max(1, t.image->anisoLevel));
  if (af == AnisotropicFiltering::Disable) level = 1;
  // Forcing raises low levels to 9 but keeps higher ones; the driver's maximum still caps the
  // result below.
  if (af == AnisotropicFiltering::ForceEnable) level = std::max(level, 9.0f);
  glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, std::min(level, maxAnisotropy));
}

const GpuTexture* GlRenderer::Impl::gpuTexture(const std::string& name) {
  if (name.empty()) return nullptr;
  auto image = TextureImage::find(name);
  // The byte count is checked because glTexImage2D would read past the end of a shorter buffer.
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->rgba.size() < static_cast<size_t>(image->width * image->height * 4))
    return nullptr;
  auto it = textures.find(image.get());
  if (it != textures.end()) return &it->second;
  GpuTexture t;
  t.image = image;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  // Levels down to 1 x 1, counted from the longer side: 256 x 64 gives 1 + 8 = 9.
  t.levels = 1 + static_cast<int>(std::floor(std::log2(std::max(image->width, image->height))));
  const GLint wrap = image->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GpuTexture& stored = textures.emplace(image.get(), std::move(t)).first->second;
  // A texture first used after the quality settings were applied gets them here; -1 means none
  // have been applied yet.
  if (appliedTextureLimit >= 0)
    applyTextureSettings(stored, appliedTextureLimit,
                         static_cast<AnisotropicFiltering>(appliedAnisotropy));
  return &stored;
}

}  // namespace bs
