/*
 * Draws whole frames and owns the life of the GL objects behind them. The constructor builds the
 * programs, buffers and shadow map; each render then gathers the scene, draws shadows, opaque
 * meshes, sky and blended parts, and lays the UI on top. A multisampled frame ends in an image
 * that present copies to the window, while otherwise the window's back buffer is the target. After
 * contextLost the object names are dropped, and the next render builds them anew before drawing.
 */
#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/gl/frustum.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/program_sources.h"
#include "platform/gl/renderer_state.h"
#include "platform/gl/ui_painter.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/portraits.h"
#include "platform/render/quality_settings.h"
#include "platform/render/renderer.h"

namespace bs {

using namespace gl;

namespace {

// The sky is drawn as a grid of this many cells over the screen (see sky.vert).
constexpr int kSkyColumns = 16, kSkyRows = 32;

// Only drops the alpha; the colour values are not converted.
Vec3 srgbish(Vec4 c) { return Vec3(c); }

}  // namespace

// Runs at construction and again after a lost context, so it must set up every object from
// scratch. It stops at the first failure with the reason in `error`, and the caller then keeps
// `ok` false.
bool GlRenderer::Impl::build() {
  for (const ProgramSource& source : sceneProgramSources()) {
    const GLuint id = gl::buildProgram(gles, source, error);
    if (!id) return false;
    switch (source.kind) {
      case ProgramKind::Depth:
        depthProgram = id;
        continue;
      case ProgramKind::Sky:
        skyProgram = id;
        continue;
      case ProgramKind::SkySun:
        skySunProgram = id;
        continue;
      case ProgramKind::Billboard:
        billboardProgram = id;
        continue;
      case ProgramKind::Bare:
        bareProgram = id;
        continue;
      case ProgramKind::Impostor:
        impostorProgram = id;
        // glUniform1i writes to the program in use, so the program is bound first. The value stays
        // with the program, and the sampler needs no setting per frame.
        glUseProgram(id);
        glUniform1i(gl::uniform(id, "uColor"), 2);
        continue;
      case ProgramKind::ImpostorBake:
        impostorBakeProgram = id;
        continue;
      case ProgramKind::Mesh:
      case ProgramKind::Ui:
        break;
    }
    // Kinds that ended in `continue` never get here. The slot is chosen by the feature value, and
    // the uniform locations are looked up once instead of at every draw.
    MeshProgram& m = meshPrograms[source.meshFeatures];
    m.id = id;
    m.viewProj = gl::uniform(id, "uViewProj");
    m.camPos = gl::uniform(id, "uCamPos");
    m.camForward = gl::uniform(id, "uCamForward");
    m.lightDir = gl::uniform(id, "uLightDir");
    m.lightColor = gl::uniform(id, "uLightColor");
    m.ambient = gl::uniform(id, "uAmbient");
    m.unlit = gl::uniform(id, "uUnlit");
    m.lightView = gl::uniform(id, "uLightView");
    m.cascadeScale = gl::uniform(id, "uCascadeScale");
    m.cascadeOffset = gl::uniform(id, "uCascadeOffset");
    m.splits = gl::uniform(id, "uSplits");
    m.cascades = gl::uniform(id, "uCascades");
    m.shadowDistance = gl::uniform(id, "uShadowDistance");
    m.fogColor = gl::uniform(id, "uFogColor");
    m.fogRange = gl::uniform(id, "uFogRange");
    glUseProgram(id);
    glUniform1i(gl::uniform(id, "uTex"), 0);
    // Unit 1 must match the unit on which render binds the shadow map.
    glUniform1i(gl::uniform(id, "uShadowMap"), 1);
  }
  glUseProgram(0);
  glGenVertexArrays(1, &emptyVao);
  glGenBuffers(1, &instanceVbo);
  glGenBuffers(1, &quadIndexEbo);
  // The index buffer just created has no storage yet, so no capacity may be carried over from an
  // earlier one.
  quadIndexCapacity = 0;
  // Takes its data from the array buffer bound at the time of the call and records it in the bound
  // vertex array, so both must be bound beforehand.
  auto attribute = [](GLuint at, GLint size, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
  };
  glGenVertexArrays(1, &billboardVao);
  glGenBuffers(1, &billboardVbo);
  glBindVertexArray(billboardVao);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo);
  // The element buffer binding belongs to the vertex array, so it is made while that array is
  // bound. Billboards and far figures share this one index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexEbo);
  attribute(0, 4, sizeof(BillboardVertex), offsetof(BillboardVertex, position));
  attribute(1, 2, sizeof(BillboardVertex), offsetof(BillboardVertex, local));
  attribute(2, 4, sizeof(BillboardVertex), offsetof(BillboardVertex, color));
  glGenVertexArrays(1, &figureVao);
  glGenBuffers(1, &figureVbo);
  glBindVertexArray(figureVao);
  glBindBuffer(GL_ARRAY_BUFFER, figureVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexEbo);
  attribute(0, 3, sizeof(FarVertex), offsetof(FarVertex, position));
  attribute(1, 3, sizeof(FarVertex), offsetof(FarVertex, uv));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex);
  glBindTexture(GL_TEXTURE_2D, whiteTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter wants mipmaps; without them the texture would count as
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenTextures(1, &shadowTex);
  // The parameters below go to whichever texture is bound, so shadowTex must be bound when this
  // returns. render asks for the size again from the quality settings.
  ensureShadowMap(2048);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Lookups return the result of a depth comparison instead of the depth: 1 where the reference is
  // no farther than the stored value. With linear filtering, neighbouring results may be blended.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  const GLenum none = GL_NONE;
  // With no colour attachment, colour drawing and reading are switched off, or desktop GL may call
  // the framebuffer incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "shadow map framebuffer incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  anisotropySupported = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  if (anisotropySupported) glGetFloatv(kMaxMaxAnisotropy, &maxAnisotropy);

  // After a lost context the painter rebuilds its own objects at its next draw.
  if (!ui) ui = std::make_unique<UiPainter>(gles);
  if (!ui->ok()) {
    error = ui->error();
    return false;
  }
  return true;
}

// Needs the context that owns the objects to be current. GL ignores the name 0 in the delete calls
// for buffers, textures, framebuffers and vertex arrays, so names cleared by forgetGpu do no harm
// here.
GlRenderer::Impl::~Impl() {
  for (auto& [k, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
  releaseTargets();
  glDeleteTextures(1, &shadowTex);
  glDeleteTextures(1, &whiteTex);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteBuffers(1, &instanceVbo);
  glDeleteBuffers(1, &billboardVbo);
  glDeleteBuffers(1, &quadIndexEbo);
  glDeleteVertexArrays(1, &emptyVao);
  glDeleteVertexArrays(1, &billboardVao);
  glDeleteBuffers(1, &figureVbo);
  glDeleteVertexArrays(1, &figureVao);
  releaseFigureAtlas();
  for (const MeshProgram& m : meshPrograms)
    if (m.id) glDeleteProgram(m.id);
  for (GLuint p : {skySunProgram, depthProgram, skyProgram, billboardProgram, bareProgram,
                   impostorProgram, impostorBakeProgram})
    if (p) glDeleteProgram(p);
}

// Clears names without deleting them: they belonged to the lost context, and in a new one the same
// numbers may denote other objects. Quality settings and the CPU-side state not listed here stay.
void GlRenderer::Impl::forgetGpu() {
  meshPrograms = {};  // their uniforms are set again for the new programs too
  skySunProgram = depthProgram = skyProgram = billboardProgram = bareProgram = 0;
  impostorProgram = impostorBakeProgram = 0;
  emptyVao = instanceVbo = billboardVao = billboardVbo = whiteTex = quadIndexEbo = 0;
  quadIndexCapacity = 0;
  // The looks keep their parts: their pictures are drawn again into a new atlas.
  figureVao = figureVbo = figureColor = figureFbo = figureDepth = 0;
  figureLayers = 0;
  for (auto& [name, look] : looks) look.drawn = false;
  farFigures.clear();
  // The batches point into the mesh and texture caches: both are filled again as frames
  // need them, from the meshes and texture images the CPU side keeps.
  meshes.clear();
  textures.clear();
  groups.clear();
  frontToBack.clear();
  casters.clear();
  transparent.clear();
  transparentGroups.clear();
  // Goes to zero together with the vector, because render indexes transparentGroups up to this
  // count.
  transparentKinds = 0;
  for (auto& c : cascadeCasters) c.clear();
  msFbo = msColor = msDepth = frameFbo = frameColor = frameDepth = 0;
  sceneFbo = sceneColor = sceneDepth = sceneResolveFbo = sceneResolveColor = sceneResolveDepth = 0;
  targetW = targetH = sceneW = sceneH = 0;
  // No real sample count is -1, so it cannot be mistaken for the one asked for.
  targetSamples = -1;
  shadowTex = shadowFbo = 0;
  shadowSize = 0;
  // The passes hold framebuffer names of the old context; with none left, bareDraw returns 0
  // without binding any.
  captured.clear();
  if (ui) ui->contextLost();
}

void GlRenderer::Impl::render(World& world, int w, int h) {
  Portraits& pictures = Portraits::of(world);
  for (const Portraits::Request& req : pictures.take()) drawPortrait(world, req);
  Camera* mapCam = Camera::main(world);
  // The counter advances only while a map sprite is set. With everyFrames at 3 the map is due at
  // counts 0, 3 and 6; zero or a negative value counts as 1. Visibility is checked only on a due
  // frame.
  if (const Portraits::Map& map = pictures.map();
      !map.sprite.empty() &&
      frameCounter++ % static_cast<uint64_t>(std::max(map.everyFrames, 1)) == 0 &&
      shown(world, map.sprite))
    drawMap(world, map, mapCam ? mapCam->backgroundColor : Vec4(0.2f, 0.3f, 0.2f, 1));
  // Reset after the portraits and the map, so the figures cover only the frame itself. The lap
  // with null then starts the clock for the first timed part.
  stats = {};
  times = {};
  lap(nullptr);
  // An earlier capture stays available to bareDraw until a new one begins.
  if (captureNext) captured.clear();
  QualitySettings& q = QualitySettings::of(world);
  ensureTargets(std::max(w, 1), std::max(h, 1), q.antiAliasing, q.renderScale);
  // Changes the textures already cached only when a setting differs from the one last applied, not
  // on each frame.
  if (q.textureLimit != appliedTextureLimit ||
      static_cast<int>(q.anisotropicFiltering) != appliedAnisotropy) {
    appliedTextureLimit = q.textureLimit;
    appliedAnisotropy = static_cast<int>(q.anisotropicFiltering);
    for (auto& [k, t] : textures) applyTextureSettings(t, q.textureLimit, q.anisotropicFiltering);
  }
  const GLuint target = msFbo;  // 0: the window's back buffer
  // The 3D scene: at full size in the frame target, else in its own smaller one.
  const GLuint sceneTarget = sceneFbo ? sceneFbo : target;
  Camera* cam = Camera::main(world);
  glEnable(GL_DEPTH_TEST);
  // Less-or-equal lets the sky, drawn at the far plane, pass against the depth of 1 left by the
  // clear.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);

  if (cam) {
    const Mat4 view = cam->viewMatrix();
    const Mat4 proj = cam->projectionMatrix();
    const Mat4 viewProj = proj * view;
    const Transform& ct = cam->gameObject().transform();
    const Vec3 camPos = ct.position(), camFwd = ct.forward();
    // Far figures are pictures beyond the shadows' reach, so that none lacks its shadow.
    farDistance = Impostor::kDistance;
    // A shadow distance of 100 moves the switch to 110, unless Impostor::kDistance is larger
    // still.
    if (q.shadowDistance > 0) farDistance = std::max(farDistance, q.shadowDistance * 1.1f);
    gather(world, camPos, camFwd, viewProj, true);
    drawFigureLooks();
    gatherBillboards(world, *cam);

    // The first enabled directional light lights the scene and throws the shadows.
    Vec3 lightDir = glm::normalize(Vec3(0.3f, 0.8f, 0.4f));
    // Without a directional light the colour stays black, which also rules out shadows and the
    // sun, while the direction remains a valid unit vector.
    Vec3 lightColor(0.0f);
    bool lightShadows = false;
    for (Light* l : world.findObjectsOfType<Light>()) {
      if (!l->enabled() || l->type != LightType::Directional) continue;
      // A light shines along its forward axis; the negated vector points from the scene toward the
      // light, as the sun test below needs.
      lightDir = -l->gameObject().transform().forward();
      lightColor = Vec3(l->color) * l->intensity;
      lightShadows = l->shadows;
      break;
    }
    Mat4 lightView(1.0f);
    std::array<Mat4, 4> lightProj{};
    Vec4 splits(1e9f);
    float shadowDistance = 0;
    int cascades = 0;
    // Skips the shadow work when no receiver is near enough: with a shadow distance of 50 and the
    // nearest receiver at 80, cascades stays 0.
    if (lightShadows && q.shadowDistance > 0 && glm::length(lightColor) > 0 &&
        receiverNearest < std::min(q.shadowDistance, cam->farClip)) {
      ensureShadowMap(q.shadowResolution);
      cascades = shadowMatrices(*cam, lightDir, q, lightView, lightProj, splits, shadowDistance);
      // Nothing in reach throws a shadow: the map stays as it is and nothing looks it up.
      if (!renderShadows(cascades, lightView, lightProj)) cascades = 0;
    }
    lap(&times.shadows);

    // Bound after the shadow pass, which uses its own framebuffer. The depth mask must be on
    // before the clear, since glClear obeys it.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
    glViewport(0, 0, sceneW, sceneH);
    glDepthMask(GL_TRUE);
    const Vec4 bg = cam->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    beginCapture(sceneTarget, 0, 0, sceneW, sceneH, viewProj, false);

    const RenderSettings& rs = RenderSettings::of(world);
    MeshView v{viewProj, camPos,     camFwd,
               lightDir, lightColor, Vec3(rs.ambientLight) * rs.ambientIntensity};
    shadowLookup(lightProj, cascades, v.cascadeScale, v.cascadeOffset);
    v.lightView = lightView;
    v.splits = splits;
    v.cascades = cascades;
    v.shadowDistance = shadowDistance;
    if (rs.fog) v.fogColor = Vec4(Vec3(rs.fogColor), 1.0f);
    // Fog runs from 30% of the far clip distance to all of it: 60 to 200 for a far clip of 200.
    v.fogRange = Vec2(cam->farClip * 0.3f, cam->farClip);
    setView(v);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // Back to unit 0, where the meshes' uTex is read, so that later texture binds do not replace
    // the shadow map.
    glActiveTexture(GL_TEXTURE0);
    // Far figures first: their pictures cut their outline themselves, so nothing drawn before
    // would spare them a pixel, while the ground under them is then spared.
    drawFarFigures(*cam);
    for (size_t i : frontToBack) {
      const Group& g = groups[i];
      drawLit(*g.mesh, g.texture, g.unlit, g.nearest, g.instances);
    }
    // The batches with nothing near enough this frame are issued too (without instances):
    // the calls of a frame do not change as figures come and go.
    for (const Group& g : groups)
      if (g.instances.empty()) {
        glBindVertexArray(g.mesh->vao);
        glDrawElementsInstanced(GL_TRIANGLES, g.mesh->count, GL_UNSIGNED_INT, nullptr, 0);
        ++stats.drawCalls;
      }
    lap(&times.opaque);

    // Sky where nothing opaque was drawn (at the far plane, after the opaque meshes, so that
    // covered pixels are never shaded): the camera's background colour overhead, paler
    // toward the horizon.
    // The sun's disc fades out within about 8 degrees of its centre.
    const float sunAt = std::clamp(0.5f * cam->farClip, 2.0f * cam->nearClip, 100.0f);
    // The sphere spans 8.5 degrees around the sun, slightly more than its visible glow: at
    // distance 100 the radius is about 14.9. Otherwise the sky program without a sun is used.
    const bool sunInView = glm::length(lightColor) > 0 &&
                           sphereVisible(frustumPlanes(viewProj), camPos + lightDir * sunAt,
                                         sunAt * std::tan(glm::radians(8.5f)));
    const GLuint sky = sunInView ? skySunProgram : skyProgram;
    glUseProgram(sky);
    const Mat4 invVP = glm::inverse(viewProj);
    glUniformMatrix4fv(gl::uniform(sky, "uInvViewProj"), 1, GL_FALSE, &invVP[0][0]);
    const Vec3 zenith = srgbish(bg) * 0.85f;
    const Vec3 horizon = glm::mix(srgbish(bg), Vec3(1.0f), 0.45f);
    glUniform3fv(gl::uniform(sky, "uZenith"), 1, &zenith[0]);
    glUniform3fv(gl::uniform(sky, "uHorizon"), 1, &horizon[0]);
    const Vec3 groundTint = horizon * 0.8f;
    glUniform3fv(gl::uniform(sky, "uGround"), 1, &groundTint[0]);
    // GL ignores uniform calls for location -1, so the same code serves both sky programs even
    // where one lacks a name.
    glUniform3fv(gl::uniform(sky, "uSunDir"), 1, &lightDir[0]);
    const Vec3 sunColor = glm::min(lightColor, Vec3(1.0f));
    glUniform3fv(gl::uniform(sky, "uSunColor"), 1, &sunColor[0]);
    glUniform2i(gl::uniform(sky, "uCells"), kSkyColumns, kSkyRows);
    glDepthMask(GL_FALSE);
    // A core profile needs a vertex array bound even when the shader reads no attributes. Two
    // triangles per cell make 6 * 16 * 32 = 3072 vertices.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 6 * kSkyColumns * kSkyRows);
    ++stats.drawCalls;
    lap(&times.sky);

    // Particles and bars, then transparent meshes from far to near.
    glEnable(GL_BLEND);
    // Alpha is blended with its own factors so that an opaque target stays opaque: source alpha
    // 0.5 over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still hidden by nearer opaque ones, but write no depth and so cannot
    // hide each other.
    glDepthMask(GL_FALSE);
    if (!billboards.empty()) {
      glUseProgram(billboardProgram);
      glUniformMatrix4fv(gl::uniform(billboardProgram, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
      glBindVertexArray(billboardVao);
      glBindBuffer(GL_ARRAY_BUFFER, billboardVbo);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(billboards.size() * sizeof(BillboardVertex)),
                   billboards.data(), GL_STREAM_DRAW);
      glDisable(GL_CULL_FACE);
      // Each quad takes four consecutive vertices, hence the division by four.
      drawQuads(billboards.size() / 4);
      stats.billboards = billboards.size() / 4;
      glEnable(GL_CULL_FACE);
    }
    for (size_t k = 0; k < transparentKinds; ++k) {
      const Group& g = transparentGroups[k];
      drawLit(*g.mesh, g.texture, g.unlit, g.nearest, g.instances);
    }
    // Switched on again because a depth mask left off would also block later depth clears.
    glDepthMask(GL_TRUE);
    lap(&times.effects);
    if (sceneFbo) {
      // Happens before the UI, which is therefore drawn at full size and not scaled with the
      // scene.
      stretchScene(target, w, h);
      lap(&times.resolve);
    }
  } else {
    // Without a camera the frame is a plain background, and the UI is still drawn over it.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The UI over everything.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  stats.drawCalls += ui->draw(world, w, h);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  lap(&times.ui);

  if (msFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
    // Resolves the samples into the single-sampled frame image. Both rectangles have the same
    // size, as GL demands for a multisampled source.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  lap(&times.resolve);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  // A capture request covers one frame only.
  captureNext = false;
}

// Failure does not throw: it is logged and kept in ok(), after which render, present and readFrame
// do nothing or return an empty image.
GlRenderer::GlRenderer(bool gles) : impl_(std::make_unique<Impl>(gles)) {
  impl_->ok = impl_->build();
  if (!impl_->ok) {
    engineLog().error("Renderer: " + impl_->error);
    return;
  }
  auto text = [](GLenum what) {
    const auto* s = reinterpret_cast<const char*>(glGetString(what));
    return std::string(s ? s : "?");
  };
  impl_->rendererName = text(GL_RENDERER);
  engineLog().info("Renderer: " + text(GL_VERSION) + " on " + impl_->rendererName);
}

// Defined here, where Impl is a complete type, because the unique_ptr has to be able to delete it.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::ok() const { return impl_->ok; }
const std::string& GlRenderer::error() const { return impl_->error; }
const std::string& GlRenderer::name() const { return impl_->rendererName; }
const GlRenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::render(World& world, int width, int height) {
  // The rebuild waits until here since contextLost may be called before the new context is
  // current. The flag is cleared first, so a failed build is not retried on later frames unless
  // contextLost is called again.
  if (impl_->rebuildPending) {
    impl_->rebuildPending = false;
    impl_->ok = impl_->build();
    if (!impl_->ok) engineLog().error("Renderer: after a lost GL context: " + impl_->error);
  }
  if (impl_->ok) impl_->render(world, width, height);
}

// Until the next render, present and readFrame find no frame image and a zero size, and so return
// early.
void GlRenderer::contextLost() {
  impl_->forgetGpu();
  impl_->rebuildPending = true;
}

void GlRenderer::present() {
  // With no frame image the frame is already in the back buffer and there is nothing to copy.
  if (!impl_->ok || !impl_->frameFbo) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, impl_->targetW, impl_->targetH, 0, 0, impl_->targetW, impl_->targetH,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FrameImage GlRenderer::readFrame() {
  FrameImage out;
  if (!impl_->ok || impl_->targetW <= 0) return out;
  out.width = impl_->targetW;
  out.height = impl_->targetH;
  const size_t row = static_cast<size_t>(out.width) * 4;
  std::vector<uint8_t> raw(row * static_cast<size_t>(out.height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
  // Framebuffer 0 is the window, so the read comes from the back buffer, before a swap makes its
  // content undefined.
  if (!impl_->frameFbo) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // In an image three rows high, row 0 is copied from raw row 2.
  out.rgba.resize(raw.size());
  // GL rows run bottom to top; images top to bottom.
  for (int y = 0; y < out.height; ++y)
    std::copy_n(raw.data() + row * static_cast<size_t>(out.height - 1 - y), row,
                out.rgba.data() + row * static_cast<size_t>(y));
  // Makes the image opaque, whatever alpha the drawing left behind.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return out;
}

void GlRenderer::finish() {
  if (impl_->ok) glFinish();
}

void GlRenderer::setPassTiming(bool on) { impl_->passTiming = on; }
const GlPassTimes& GlRenderer::passTimes() const { return impl_->times; }

// Takes effect at the next render; until then bareDraw still uses the previous capture.
void GlRenderer::captureNextFrame() { impl_->captureNext = true; }

double GlRenderer::bareDraw() { return impl_->ok ? impl_->bareDraw() : 0; }

}  // namespace bs
