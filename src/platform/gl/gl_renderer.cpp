/*
 * Renders a World with OpenGL. A render call first draws requested portraits and the map into
 * sprites, then sorts the scene's mesh renderers into shared lists, fills the shadow map from
 * them, and draws opaque meshes, sky, blended things and UI in that order. The state sits in Impl:
 * mesh and texture caches that last until destruction, lists refilled per view, and a MeshView
 * whose values the mesh program variants are set from. A GL context must be current for
 * construction, use and destruction. With multisampling, present() copies the resolved frame to
 * the window.
 */
#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/ui_painter.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/portraits.h"
#include "platform/render/quality_settings.h"
#include "platform/render/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

// ---- shaders ----

// Per-instance model matrix (locations 3..6) and colour (7) beside the mesh's attributes.
// TEXTURED, SHADOWED and FOGGED (defined or not) pick the parts a draw needs: each combination
// is its own program, since a software rasteriser pays for both sides of a branch.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamForward;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
// The colour as lit by the ambient light (and, without shadows, by the sun too), and alpha.
out vec4 vLit;
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef SHADOWED
uniform mat4 uLightView;
out vec3 vSunLit;  // what the sun adds where it is not shadowed
out vec3 vLightPos;
#endif
#if defined(SHADOWED) || defined(FOGGED)
out float vDepth;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Scale each axis back out of the normal (exact for rotation times scale).
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  float depth = dot(w.xyz - uCamPos, uCamForward);
  // Lit per vertex (the models are low-poly); shadows are looked up per pixel, from a point
  // pushed off the surface by more where the shadow map's texels are larger.
  float ndl = dot(n, uLightDir);
  vec3 direct = uUnlit == 1 ? vec3(0.0) : uLightColor * max(ndl, 0.0);
  vec3 ambient = uUnlit == 1 ? vec3(1.0) : uAmbient * (0.75 + 0.25 * n.y);
#ifdef SHADOWED
  vLit = vec4(iColor.rgb * ambient, iColor.a);
  vSunLit = iColor.rgb * direct;
  float bias = (0.03 + 0.004 * max(depth, 0.0)) * (1.5 - abs(ndl));
  vLightPos = (uLightView * vec4(w.xyz + n * bias, 1.0)).xyz;
#else
  vLit = vec4(iColor.rgb * (ambient + direct), iColor.a);
#endif
#if defined(SHADOWED) || defined(FOGGED)
  vDepth = depth;
#endif
#ifdef TEXTURED
  vUv = aUv;
#endif
  gl_Position = uViewProj * w;
}
)";

// Pairs with kMeshVertex and must be built with the same defines, or the inputs would not match.
// The cascade is picked by view depth: with two cascades uSplits is (cut, 1e9, 1e9, 1e9), so a
// pixel beyond the cut gets c = 1 and the later tests fail. With one cascade the min() brings a
// pixel beyond the first split back to 0.
const char* kMeshFragment = R"(
in vec4 vLit;
out vec4 fragColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#if defined(SHADOWED) || defined(FOGGED)
in float vDepth;
#endif
#ifdef SHADOWED
in vec3 vSunLit;
in vec3 vLightPos;
uniform sampler2DShadow uShadowMap;
// Each cascade's box scales and moves the light-view position into its tile of the map.
uniform vec3 uCascadeScale[4];
uniform vec3 uCascadeOffset[4];
uniform vec4 uSplits;
uniform int uCascades;
uniform float uShadowDistance;

float shadowFactor() {
  int c = 0;
  if (vDepth > uSplits.x) c = 1;
  if (vDepth > uSplits.y) c = 2;
  if (vDepth > uSplits.z) c = 3;
  c = min(c, uCascades - 1);
  vec3 p = vLightPos * uCascadeScale[c] + uCascadeOffset[c];
  // One filtered lookup: the sampler blends the four nearest depth tests.
  float lit = texture(uShadowMap, p);
  // Fade out over the last tenth of the shadow distance.
  float fade = clamp((uShadowDistance - vDepth) / (0.1 * uShadowDistance), 0.0, 1.0);
  return mix(1.0, lit, fade);
}
#endif
#ifdef FOGGED
uniform vec4 uFogColor;
uniform vec2 uFogRange;
#endif

void main() {
  vec4 color = vLit;
#ifdef SHADOWED
  color.rgb += vSunLit * shadowFactor();
#endif
#ifdef TEXTURED
  color *= texture(uTex, vUv);
#endif
#ifdef FOGGED
  float fog = clamp((vDepth - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  color.rgb = mix(color.rgb, uFogColor.rgb, fog * uFogColor.a);
#endif
  fragColor = color;
}
)";

// Uses the mesh attributes at locations 0 and 3 to 6, as kMeshVertex does, so the same vertex
// array and bindInstances() serve both. uViewProj is one cascade's light projection times the
// light view.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// The shadow framebuffer has no colour buffer, so the colour written here goes nowhere; the pass
// leaves only depth.
const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The screen as a grid of kSkyColumns x kSkyRows cells at the far plane, its colour from the
// view direction worked out per corner (the gradient is smooth), so that each pixel only
// interpolates. With SUN (only while the sun is in view) the sun's disc is added per pixel.
constexpr int kSkyColumns = 16, kSkyRows = 32;
// Needs no vertex buffer: six vertex ids make a cell. With 16 x 32 cells, id 100 is cell 16,
// corner 4, so cx = cy = 1; the cell is column 0, row 1, and p is (-0.875, -0.875). Setting z
// equal to w gives depth 1.0, which passes the GL_LEQUAL test just where the cleared depth is
// still there. The wide glow round the sun is smooth enough to be worked out per corner.
const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform ivec2 uCells;
out vec3 vColor;
out vec3 vDir;
void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
  // Two triangles per cell, wound counter-clockwise.
  int cx = corner == 1 || corner == 2 || corner == 4 ? 1 : 0;
  int cy = corner == 2 || corner == 4 || corner == 5 ? 1 : 0;
  vec2 p = vec2(float(cell % uCells.x + cx) / float(uCells.x),
                float(cell / uCells.x + cy) / float(uCells.y)) * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  // Linear across the screen, so that interpolating it is exact.
  vDir = b.xyz / b.w - a.xyz / a.w;
  vec3 dir = normalize(vDir);
  float up = dir.y;
  vec3 sky = mix(uHorizon, uZenith, smoothstep(0.0, 0.55, up));
  sky = mix(sky, uGround, smoothstep(0.0, -0.08, up));
  float sun = max(dot(dir, uSunDir), 0.0);
  vColor = sky + uSunColor * (pow(sun, 12.0) * 0.18);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The power of 600 makes the disc far narrower than a grid cell, so it cannot be interpolated from
// corners like the glow. vDir arrives with its length not 1 and is normalised per pixel before the
// dot product.
const char* kSkyFragment = R"(
in vec3 vColor;
in vec3 vDir;
out vec4 fragColor;
#ifdef SUN
uniform vec3 uSunDir;
uniform vec3 uSunColor;
#endif
void main() {
  vec3 sky = vColor;
#ifdef SUN
  float sun = max(dot(normalize(vDir), uSunDir), 0.0);
  sky += uSunColor * (pow(sun, 600.0) * 1.5);
#endif
  fragColor = vec4(sky, 1.0);
}
)";

// Camera-facing quads: particles (round, soft) and world-space bars (square).
const char* kBillboardVertex = R"(
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iShape;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vLocal;
out vec4 vColor;
flat out float vRound;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vLocal = corner;
  vColor = iColor;
  vRound = iShape.z;
  vec3 p = iPosSize.xyz + uCamRight * (corner.x * iPosSize.w + iShape.y) +
           uCamUp * (corner.y * iShape.x);
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// For round billboards alpha starts to fall at 0.45 of the half size and reaches 0 at 1.0, so the
// corners of the quad, at about 1.41, are discarded. Bars pass a round flag of 0 and keep their
// alpha to the edge.
const char* kBillboardFragment = R"(
in vec2 vLocal;
in vec4 vColor;
flat in float vRound;
out vec4 fragColor;
void main() {
  float a = vColor.a;
  if (vRound > 0.5) a *= 1.0 - smoothstep(0.45, 1.0, length(vLocal));
  if (a <= 0.003) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

// The captured points are already in world space, since drawInstanced() applied the model matrices
// on the CPU, so one matrix per pass is enough.
const char* kBareVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

const char* kBareFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(0.5, 0.5, 0.5, 1.0); }
)";

// Objects this large (bounding radius, metres) have the near edge of their visible part found
// exactly, not from the bounding sphere: the ground under a camera looking down.
constexpr float kLargeObject = 4.0f;
constexpr GLenum kMaxAnisotropy = 0x84FE;     // GL_TEXTURE_MAX_ANISOTROPY(_EXT)
constexpr GLenum kMaxMaxAnisotropy = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY(_EXT)

// Uploaded byte for byte: bindInstances() reads five vec4s at offsets 0, 16, 32, 48 and 64. A new
// or moved field must be matched there and in the shaders' locations 3 to 7.
struct Instance {
  Mat4 model;
  Vec4 color;
};

// Also uploaded as it stands: build() points attributes 0, 1 and 2 at offsets 0, 16 and 32. The
// quad's corners come from gl_VertexID, so one of these is a whole billboard.
struct Billboard {
  Vec4 posSize;  // centre, half width
  Vec4 color;
  Vec4 shape;  // half height, offset along the camera's right, round flag, unused
};

struct GpuTexture;

// The cache entry of one Mesh, found by its address. Holding the MeshPtr keeps that address from
// being reused by another mesh. Groups, caster lists and transparent items point at these entries,
// which holds because std::unordered_map does not move its elements on insertion and entries stay
// until ~Impl.
struct GpuMesh {
  MeshPtr mesh;  // kept alive while it is cached
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
  Vec3 center{0};
  float radius = 0;
  Vec3 lo{0}, hi{0};  // local bounds
  // The draw groups of this mesh by texture and lit/unlit, and its shadow casters' list: found
  // without a map lookup per renderer.
  struct Slot {
    const GpuTexture* texture;
    bool unlit;
    // An index into Impl::groups. It stays valid because groups is appended to and never shrinks
    // or gets reordered; frontToBack carries the drawing order instead.
    size_t group;
  };
  std::vector<Slot> slots;
  // An index into Impl::casters; -1 until this mesh first throws a shadow.
  int casterList = -1;
};

// The shared image pointer keeps the cache key's address in use, as in GpuMesh. `levels` is the
// length of the mip chain and bounds the texture limit.
struct GpuTexture {
  std::shared_ptr<const TextureImage> image;
  GLuint id = 0;
  int levels = 1;
};

// One instanced draw: the instances that share a mesh, a texture and lit or unlit. Opaque and
// transparent lists both use it, but nearestCentre is kept up to date for the opaque ones only.
struct Group {
  const GpuMesh* mesh = nullptr;
  const GpuTexture* texture = nullptr;
  bool unlit = false;
  std::vector<Instance> instances;
  // Taken from bounding spheres (centre depth less radius), so it may be less than the true depth
  // and even negative. drawLit() compares it with the shadow distance, where erring low merely
  // costs a shadow lookup.
  float nearest = 0;        // the least view depth any instance reaches
  float nearestCentre = 0;  // the least view depth of an instance's centre
};

// `distance` is the straight line from the eye to the centre and orders the blending; `nearest` is
// a depth along the view direction, as the shadow test needs.
struct TransparentItem {
  float distance;
  float nearest;
  const GpuMesh* mesh;
  const GpuTexture* texture;
  bool unlit;
  Instance instance;
};

// The parts of the mesh program a draw needs: the bits of its variant.
enum MeshFeature : unsigned { kTextured = 1, kShadowed = 2, kFogged = 4, kMeshVariants = 8 };

// One variant of the mesh program and its uniforms.
struct MeshProgram {
  GLuint id = 0;
  // A variant compiled without a feature lacks its uniforms and keeps -1 for them. GL ignores a
  // glUniform call on location -1, so useMesh() can set the full list on any variant.
  GLint viewProj = -1, camPos = -1, camForward = -1, lightDir = -1, lightColor = -1, ambient = -1,
        unlit = -1, lightView = -1, cascadeScale = -1, cascadeOffset = -1, splits = -1,
        cascades = -1, shadowDistance = -1, fogColor = -1, fogRange = -1;
  uint64_t viewStamp = 0;  // the view its uniforms were last set for
};

// What the mesh programs draw with during one view (the main camera's, a portrait's, the map's).
struct MeshView {
  // Brace-initialised by position in drawPortrait(), drawMap() and render(), so the order of the
  // first six fields matters. Those that are left out keep their defaults, and with cascades 0 and
  // fog alpha 0 portraits and the map get neither shadows nor fog.
  Mat4 viewProj{1};
  Vec3 camPos{0}, camForward{0, 0, 1}, lightDir{0, 1, 0}, lightColor{0}, ambient{0};
  Mat4 lightView{1};
  std::array<Vec3, 4> cascadeScale{}, cascadeOffset{};
  Vec4 splits{1e9f};
  int cascades = 0;
  float shadowDistance = 0;
  Vec4 fogColor{0};  // alpha 0: no fog
  Vec2 fogRange{0, 1};
};

// One pass of captured world-space triangles for the bare draw.
struct CapturedPass {
  GLuint fbo = 0;
  int x = 0, y = 0, w = 0, h = 0;
  Mat4 viewProj{1};
  bool depthOnly = false;
  // Three points in a row make a triangle, with indices and instances already expanded.
  std::vector<Vec3> triangles;
};

// Despite its name it converts nothing: the colour's first three components are used as they are
// and alpha is dropped.
Vec3 srgbish(Vec4 c) { return Vec3(c); }

// The 8 corners of the camera frustum between view depths n and f, in world space.
std::array<Vec3, 8> sliceCorners(const Camera& cam, float n, float f) {
  // The four corners at depth n come first, then the four at f. With a 60 degree field of view and
  // d = 10, hy is 10 * tan(30), about 5.77, and hx is that times the aspect.
  const Transform& t = cam.gameObject().transform();
  const Vec3 pos = t.position(), fwd = t.forward(), up = t.up(), right = t.right();
  std::array<Vec3, 8> out{};
  // The clamp keeps the half angle between 0.5 and 89.5 degrees, where the tangent is positive and
  // finite.
  const float tanY = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const float tanX = tanY * cam.aspect();
  int k = 0;
  for (float d : {n, f}) {
    // An orthographic view has the same half size at both depths; a perspective one grows with d.
    const float hy = cam.orthographic ? cam.orthographicSize : d * tanY;
    const float hx = cam.orthographic ? cam.orthographicSize * cam.aspect() : d * tanX;
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sx = -1; sx <= 1; sx += 2)
        out[static_cast<size_t>(k++)] = pos + fwd * d + right * (hx * static_cast<float>(sx)) +
                                        up * (hy * static_cast<float>(sy));
  }
  return out;
}

std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
  // Rows of the view-projection matrix (glm is column-major).
  auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  // A point is in view when -w <= x, y, z <= w in clip space. Each of the six inequalities becomes
  // a plane whose dot product with (x, y, z, 1) is at least 0 on the inner side. The same holds
  // for the shadow cascades' orthographic boxes.
  std::array<Vec4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                           row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // With a unit normal the dot product is a distance in world units, which sphereVisible() can
  // compare with a radius. The lower bound avoids a division by zero.
  for (Vec4& v : p) v /= std::max(glm::length(Vec3(v)), 1e-12f);
  return p;
}

// Errs toward visible: a sphere is rejected only when it lies wholly behind one plane, so one just
// off a frustum edge may pass. Passing costs a draw but loses nothing.
bool sphereVisible(const std::array<Vec4, 6>& planes, Vec3 c, float r) {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

// The least view depth of the part of a box (local corners lo..hi placed by `model`) inside
// the frustum of `planes`; 1e30 when no part is.
float nearestInside(const Mat4& model, Vec3 lo, Vec3 hi, const std::array<Vec4, 6>& planes,
                    Vec3 camPos, Vec3 camFwd) {
  std::array<Vec3, 8> c{};
  for (int k = 0; k < 8; ++k)
    c[static_cast<size_t>(k)] = Vec3(
        model * Vec4((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z, 1.0f));
  // Corner numbers are bits: 1 for high x, 2 for high y, 4 for high z, so 5 is (hi, lo, hi). The
  // four of a face run round its edge, because the clipping below takes neighbours in the list as
  // joined by an edge.
  constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                               {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  float best = 1e30f;
  // Each face clipped by each plane in turn: a quad gains at most one corner per plane.
  std::array<Vec3, 12> poly{}, next{};
  // Four corners and at most one more for each of six planes make ten, which fits the twelve
  // places of poly and next.
  for (const auto& f : faces) {
    size_t n = 4;
    for (size_t i = 0; i < 4; ++i) poly[i] = c[static_cast<size_t>(f[i])];
    for (const Vec4& pl : planes) {
      size_t m = 0;
      for (size_t i = 0; i < n; ++i) {
        const Vec3 a = poly[i], b = poly[(i + 1) % n];
        const float da = glm::dot(Vec3(pl), a) + pl.w, db = glm::dot(Vec3(pl), b) + pl.w;
        if (da >= 0) next[m++] = a;
        // The edge crosses the plane, so the crossing is added. With da = 2 and db = -1 it lies
        // 2/3 of the way from a to b. The signs differ here, so da - db is not zero.
        if ((da >= 0) != (db >= 0)) next[m++] = a + (b - a) * (da / (da - db));
      }
      n = m;
      poly = next;
      if (n == 0) break;
    }
    // Depth is linear over a flat polygon, so its least value is at a corner.
    for (size_t i = 0; i < n; ++i) best = std::min(best, glm::dot(poly[i] - camPos, camFwd));
  }
  return best;
}

}  // namespace

// The GL state behind GlRenderer. build() must have succeeded before render() is used; ~Impl also
// copes with a build that stopped halfway, since names not yet made are still 0.
struct GlRenderer::Impl {
  bool gles;
  bool ok = false;
  std::string error;
  std::string rendererName;
  // Indexed by MeshFeature bits: textured with fog is 1 + 4 = 5.
  std::array<MeshProgram, kMeshVariants> meshPrograms;
  MeshView meshView;
  // Counts setView() calls. A program whose own stamp differs still holds an earlier view's
  // uniforms.
  uint64_t viewStamp = 0;
  GLuint skySunProgram = 0;  // the sky with the sun's disc
  GLuint depthProgram = 0, skyProgram = 0, billboardProgram = 0, bareProgram = 0;
  // emptyVao is for the sky: the core profile wants a vertex array bound even when a draw reads no
  // attributes.
  GLuint emptyVao = 0, instanceVbo = 0, billboardVao = 0, billboardVbo = 0;
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 0;  // texels along a side of the shadow map
  // Per cascade, the casters inside its box by mesh.
  std::array<std::unordered_map<const GpuMesh*, std::vector<Instance>>, 4> cascadeCasters;
  GLuint whiteTex = 0;
  // Frame targets: an optional multisampled one, resolved into the frame image.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  // Made only along with the multisampled target. Otherwise frameFbo stays 0, which is also GL's
  // name for the window's framebuffer; present() and readFrame() both rely on that.
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
  // The sample count of -1 matches no request, so the first ensureTargets() gets past its early
  // return.
  int targetW = 0, targetH = 0, targetSamples = -1;
  int maxSamples = 0;
  float maxAnisotropy = 1;
  bool anisotropySupported = false;
  // -1 means that no quality settings have been applied yet. gpuTexture() then leaves new textures
  // to the loop in render().
  int appliedTextureLimit = -1;
  int appliedAnisotropy = -1;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const TextureImage*, GpuTexture> textures;
  // Groups outlive a frame with their instance lists emptied, which keeps both their storage and
  // the indices held in GpuMesh::slots.
  std::vector<Group> groups;
  std::vector<size_t> frontToBack;  // the opaque groups with instances, nearest first
  // The least view depth of anything lit in view: shadow cascades start there.
  float receiverNearest = 0;
  struct Caster {
    Instance instance;
    Vec3 center;
    float radius;
  };
  std::vector<std::pair<const GpuMesh*, std::vector<Caster>>> casters;
  std::vector<TransparentItem> transparent;
  // The transparent instances by kind, the kinds in the order of their farthest instance.
  std::vector<Group> transparentGroups;
  // How many entries at the front of transparentGroups belong to the current view. Those behind
  // are left over from busier views and are kept for their storage.
  size_t transparentKinds = 0;
  std::vector<Billboard> billboards;
  std::vector<Instance> upload;
  std::unique_ptr<UiPainter> ui;
  GlRenderStats stats;
  bool captureNext = false;
  bool passTiming = false;
  bool inShadowPass = false;
  GlPassTimes times;
  std::chrono::steady_clock::time_point lapStart;
  double lapCpuStart = 0;
  // Counts render() calls made while a map sprite is set, not all frames.
  uint64_t frameCounter = 0;
  std::vector<CapturedPass> captured;

  explicit Impl(bool es) : gles(es) {}

  // Stops at the first failure with `error` set. What was made by then is freed by ~Impl.
  bool build() {
    struct {
      GLuint* out;
      const char* vs;
      const char* fs;
    } programs[] = {{&depthProgram, kDepthVertex, kDepthFragment},
                    {&skyProgram, kSkyVertex, kSkyFragment},
                    {&billboardProgram, kBillboardVertex, kBillboardFragment},
                    {&bareProgram, kBareVertex, kBareFragment}};
    for (auto& p : programs) {
      *p.out = gl::buildProgram(gles, p.vs, p.fs, error);
      if (!*p.out) return false;
    }
    skySunProgram = gl::buildProgram(gles, kSkyVertex, kSkyFragment, error, "#define SUN\n");
    if (!skySunProgram) return false;
    // Builds all eight combinations up front, so no draw has to wait for a compile. For example f
    // = 6 defines SHADOWED and FOGGED.
    for (unsigned f = 0; f < kMeshVariants; ++f) {
      std::string defines;
      if (f & kTextured) defines += "#define TEXTURED\n";
      if (f & kShadowed) defines += "#define SHADOWED\n";
      if (f & kFogged) defines += "#define FOGGED\n";
      MeshProgram& m = meshPrograms[f];
      m.id = gl::buildProgram(gles, kMeshVertex, kMeshFragment, error, defines);
      if (!m.id) return false;
      const GLuint id = m.id;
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
      // glUniform1i acts on the current program, and the value stays with that program, so the
      // texture units are set once here. Colour textures use unit 0 and the shadow map unit 1: GL
      // does not allow an ordinary and a shadow sampler to share a unit in one draw.
      glUseProgram(id);
      glUniform1i(gl::uniform(id, "uTex"), 0);
      glUniform1i(gl::uniform(id, "uShadowMap"), 1);
    }
    glUseProgram(0);
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &billboardVao);
    glGenBuffers(1, &billboardVbo);
    glBindVertexArray(billboardVao);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo);
    // A divisor of 1 moves these attributes on per billboard rather than per vertex. The vertex
    // array remembers buffer and offsets, so render() only refills billboardVbo.
    for (GLuint i = 0; i < 3; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(Billboard),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(i * 16)));
      glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps; without this the single-level texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &shadowTex);
    // Leaves shadowTex bound, which the parameter calls below depend on.
    ensureShadowMap(2048);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of comparing depths instead of the depth itself, as
    // sampler2DShadow needs. LEQUAL gives 1 (lit) where the point is no farther from the light
    // than what the map holds.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // The framebuffer has depth only. Desktop GL would call it incomplete if its draw or read
    // buffer named a colour attachment that is not there.
    const GLenum none = GL_NONE;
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
    // Without the extension maxAnisotropy keeps its 1 and applyTextureSettings() leaves the
    // parameter alone.
    if (anisotropySupported) glGetFloatv(kMaxMaxAnisotropy, &maxAnisotropy);

    ui = std::make_unique<UiPainter>(gles);
    if (!ui->ok()) {
      error = ui->error();
      return false;
    }
    return true;
  }

  // Names that are still 0 do no harm, since GL's glDelete calls on these objects ignore 0.
  ~Impl() {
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
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &billboardVao);
    for (const MeshProgram& m : meshPrograms)
      if (m.id) glDeleteProgram(m.id);
    for (GLuint p : {skySunProgram, depthProgram, skyProgram, billboardProgram, bareProgram})
      if (p) glDeleteProgram(p);
  }

  // Gives the shadow map `size` x `size` texels (a power of two from 256 to 4096).
  void ensureShadowMap(int size) {
    // Rounds up to a power of two within the limits: 1500 gives 2048, 0 gives 256 and 9000 gives
    // 4096.
    int s = 256;
    while (s < size && s < 4096) s *= 2;
    if (s == shadowSize) return;
    shadowSize = s;
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // New storage under the same texture name, so the framebuffer attachment and the filter
    // settings made in build() stay in force. The old depths are lost, so it must run before the
    // shadow pass, not between that and the lookups.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, s, s, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
  }

  void releaseTargets() {
    glDeleteFramebuffers(1, &msFbo);
    glDeleteRenderbuffers(1, &msColor);
    glDeleteRenderbuffers(1, &msDepth);
    glDeleteFramebuffers(1, &frameFbo);
    glDeleteRenderbuffers(1, &frameColor);
    glDeleteRenderbuffers(1, &frameDepth);
    // The zeros carry meaning: msFbo 0 makes render() draw to the window and frameFbo 0 makes
    // present() do nothing.
    msFbo = msColor = msDepth = frameFbo = frameColor = frameDepth = 0;
  }

  // The caller owns the framebuffer and both renderbuffers, and finds the new framebuffer still
  // bound. A sample count of 0 gives plain storage, as portraits, the map and the resolved frame
  // use.
  static GLuint makeTarget(int w, int h, int samples, GLuint& color, GLuint& depth) {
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

  void ensureTargets(int w, int h, int requestedSamples) {
    // Rounds down to a supported step: 6 becomes 4 and 1 becomes 0. The driver's maximum may then
    // lower it further.
    int samples = requestedSamples >= 8   ? 8
                  : requestedSamples >= 4 ? 4
                  : requestedSamples >= 2 ? 2
                                          : 0;
    samples = std::min(samples, maxSamples);
    if (w == targetW && h == targetH && samples == targetSamples) return;
    releaseTargets();
    // The size is recorded even when no target is made, because readFrame() takes the image's
    // dimensions from it.
    targetW = w;
    targetH = h;
    targetSamples = samples;
    // Without multisampling the frame is drawn straight into the window's back buffer: a copy
    // of every pixel less per frame, which a software rasteriser feels.
    if (samples > 0) {
      msFbo = makeTarget(w, h, samples, msColor, msDepth);
      frameFbo = makeTarget(w, h, 0, frameColor, frameDepth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Uploads a mesh on first sight and afterwards returns the cached entry. The buffers are filled
  // just that once, so later edits to the same Mesh object do not reach the GPU.
  GpuMesh* gpuMesh(const MeshPtr& mesh) {
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) return &it->second;
    GpuMesh g;
    g.mesh = mesh;
    auto [lo, hi] = mesh->bounds();
    g.lo = lo;
    g.hi = hi;
    g.center = (lo + hi) * 0.5f;
    // Half the box's diagonal, so the sphere contains the whole box: a 2 x 2 x 2 box gives about
    // 1.73.
    g.radius = glm::length(hi - lo) * 0.5f;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ebo);
    // The index buffer binding is part of the vertex array's state, which is why drawing needs
    // only the vertex array.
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
    // Enables the per-instance attributes without saying where their data is. bindInstances() must
    // do that before the mesh is drawn.
    for (GLuint i = 3; i <= 7; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    return &meshes.emplace(mesh.get(), std::move(g)).first->second;
  }

  void applyTextureSettings(GpuTexture& t, int limit, AnisotropicFiltering af) {
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Raising the base level skips the largest images of the mip chain: a limit of 1 samples from
    // half size down. The clamp keeps at least the 1 x 1 level for small textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::clamp(limit, 0, t.levels - 1));
    if (!anisotropySupported) return;
    // The image's own level counts unless the setting overrides it: Disable brings it to 1,
    // ForceEnable lifts it to at least 9. The driver's maximum caps the result.
    float level = static_cast<float>(std::max(1, t.image->anisoLevel));
    if (af == AnisotropicFiltering::Disable) level = 1;
    if (af == AnisotropicFiltering::ForceEnable) level = std::max(level, 9.0f);
    glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, std::min(level, maxAnisotropy));
  }

  // Returns nullptr for an empty name, an unknown image or one with too little pixel data; the
  // mesh is then drawn in its plain colour.
  const GpuTexture* gpuTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto image = TextureImage::find(name);
    // glTexImage2D reads width * height * 4 bytes without knowing the vector's size, so a short
    // buffer has to be turned away here.
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() < static_cast<size_t>(image->width * image->height * 4))
      return nullptr;
    // Looked up by image object, not by name: when find() returns a different image for the same
    // name, that one gets a texture of its own.
    auto it = textures.find(image.get());
    if (it != textures.end()) return &it->second;
    GpuTexture t;
    t.image = image;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Counts halvings down to one pixel: 256 x 64 has log2(256) = 8, hence 9 levels.
    t.levels = 1 + static_cast<int>(std::floor(std::log2(std::max(image->width, image->height))));
    const GLint wrap = image->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GpuTexture& stored = textures.emplace(image.get(), std::move(t)).first->second;
    // Settings are otherwise applied when they change, so a texture first used later has to catch
    // up here.
    if (appliedTextureLimit >= 0)
      applyTextureSettings(stored, appliedTextureLimit,
                           static_cast<AnisotropicFiltering>(appliedAnisotropy));
    return &stored;
  }

  // Uploads instances and points the mesh's instance attributes at them.
  void bindInstances(const GpuMesh& m, const std::vector<Instance>& inst) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Asking for the store anew on each call lets the driver hand out fresh memory instead of
    // waiting for draws that still read the old instances.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inst.size() * sizeof(Instance)),
                 inst.data(), GL_STREAM_DRAW);
    for (GLuint i = 0; i < 5; ++i)
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(i * 16)));
  }

  // Draws with whatever program is current, so the caller sets the program and its uniforms first.
  // Both the shadow pass and drawLit() come through here, which keeps the counts and the capture
  // in one place.
  void drawInstanced(const GpuMesh& m, const std::vector<Instance>& inst) {
    if (inst.empty()) return;

    bindInstances(m, inst);
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(inst.size()));
    ++stats.drawCalls;
    // A mesh of 36 indices drawn for 100 instances counts as 12 * 100 = 1200 triangles.
    stats.triangles += static_cast<size_t>(m.count / 3) * inst.size();
    stats.instances += inst.size();
    if (inShadowPass) stats.shadowTriangles += static_cast<size_t>(m.count / 3) * inst.size();
    // Does the vertex shader's work on the CPU, so that bareDraw() can replay plain triangles.
    // They go to the pass that beginCapture() opened last; sky, billboards and UI do not come
    // through here and are not captured.
    if (captureNext && !captured.empty()) {
      auto& tri = captured.back().triangles;
      const Mesh& mesh = *m.mesh;
      for (const Instance& in : inst)
        for (uint32_t idx : mesh.indices)
          tri.push_back(Vec3(in.model * Vec4(mesh.vertices[idx].position, 1.0f)));
    }
  }

  // Touches no GL state. The new stamp makes a program upload the view when useMesh() next picks
  // it, so variants a view does not need cost nothing.
  void setView(const MeshView& v) {
    meshView = v;
    ++viewStamp;
  }

  // Makes the mesh program variant current, its uniforms set for the current view.
  const MeshProgram& useMesh(unsigned features) {
    MeshProgram& p = meshPrograms[features];
    glUseProgram(p.id);
    // Uniform values stay with their program, so a variant used again in the same view has them
    // already.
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
    // Four are sent whatever the cascade count. Those past the count are not read, because the
    // shader limits its index to uCascades - 1.
    glUniform3fv(p.cascadeScale, 4, &v.cascadeScale[0][0]);
    glUniform3fv(p.cascadeOffset, 4, &v.cascadeOffset[0][0]);
    glUniform4fv(p.splits, 1, &v.splits[0]);
    glUniform1i(p.cascades, v.cascades);
    glUniform1f(p.shadowDistance, v.shadowDistance);
    glUniform4fv(p.fogColor, 1, &v.fogColor[0]);
    glUniform2fv(p.fogRange, 1, &v.fogRange[0]);
    return p;
  }

  // Draws instances lit (or unlit) with the cheapest program variant that shows them right:
  // shadow lookups only where some instance comes within the shadow distance.
  void drawLit(const GpuMesh& m, const GpuTexture* tex, bool unlit, float nearest,
               const std::vector<Instance>& inst) {
    if (inst.empty()) return;
    unsigned features = 0;
    if (tex) features |= kTextured;
    // With a shadow distance of 40, a group whose nearest point is at 35 gets the shadowed program
    // for all its instances, and one starting at 45 does not. Unlit meshes have no sunlight for a
    // shadow to take away.
    if (!unlit && meshView.cascades > 0 && nearest < meshView.shadowDistance) features |= kShadowed;
    if (meshView.fogColor.a > 0) features |= kFogged;
    const MeshProgram& p = useMesh(features);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->id : whiteTex);
    // Set per draw, since lit and unlit groups share a variant and the view stamp does not cover
    // this uniform. It must follow useMesh(), which makes the program current.
    glUniform1i(p.unlit, unlit ? 1 : 0);
    drawInstanced(m, inst);
  }

  // Opens a new pass for the triangles that follow, up to the next call. Does nothing unless a
  // capture was asked for.
  void beginCapture(GLuint fbo, int x, int y, int w, int h, const Mat4& vp, bool depthOnly) {
    if (!captureNext) return;
    CapturedPass p;
    p.fbo = fbo;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.viewProj = vp;
    p.depthOnly = depthOnly;
    captured.push_back(std::move(p));
  }

  static double processCpuMs() {
    // Process time sums the CPU time of all threads, so with a multithreaded software rasteriser
    // it can exceed the wall time.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }

  // With pass timing on: waits for the GPU and adds the time since the last lap to `part`.
  void lap(GlPassTimes::Part* part) {
    if (!passTiming) return;
    // GL queues its work; without waiting, the cost of one pass would show up in a later one. The
    // wait itself slows the frame, hence the early return when timing is off. A null `part` just
    // starts the clock.
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    const double cpu = processCpuMs();
    if (part) {
      part->wall += std::chrono::duration<double, std::milli>(now - lapStart).count();
      part->cpu += cpu - lapCpuStart;
    }
    lapStart = now;
    lapCpuStart = cpu;
  }

  // Sorts the world's mesh renderers for one view into groups, frontToBack, casters, transparent
  // and transparentGroups, and finds receiverNearest. These lists are shared, so a second call
  // replaces the first one's result: drawMap() must be done with them before render() gathers for
  // the camera.
  void gather(World& world, const Vec3& camPos, const Vec3& camFwd, const Mat4& viewProj) {
    for (Group& g : groups) {
      g.instances.clear();
      // A large start value lets the first minimum win. If receiverNearest is still 1e30 at the
      // end, no lit opaque mesh is in view and render() skips the shadow pass.
      g.nearest = g.nearestCentre = 1e30f;
    }
    receiverNearest = 1e30f;
    for (auto& [k, v] : casters) v.clear();
    transparent.clear();
    const auto planes = frustumPlanes(viewProj);
    const Shader* standard = Shader::find("Standard");
    for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>()) {
      if (!r->enabled() || !r->mesh || r->mesh->indices.empty()) continue;
      const Mat4& model = r->gameObject().transform().localToWorld();
      const auto& mats = r->sharedMaterials();
      // Only the first material is used; without one the mesh is white with the Standard shader.
      const Material* mat = mats.empty() ? nullptr : mats.front().get();
      const Vec4 color = mat ? mat->color : Vec4(1);
      const Shader* shader = mat ? &mat->shader() : standard;
      // The longest of the matrix's three axes. A scale of (1, 3, 2) gives 3, so the bounding
      // sphere still covers a mesh that is stretched unevenly.
      const float scale = std::sqrt(std::max({glm::dot(Vec3(model[0]), Vec3(model[0])),
                                              glm::dot(Vec3(model[1]), Vec3(model[1])),
                                              glm::dot(Vec3(model[2]), Vec3(model[2]))}));
      GpuMesh* gm = gpuMesh(detailFor(r->mesh, glm::length(Vec3(model[3]) - camPos), scale));
      const Vec3 center = Vec3(model * Vec4(gm->center, 1.0f));
      const float radius = gm->radius * scale;
      // The margin below 1 keeps a colour that is full but for rounding out of the blended list.
      const bool opaque = !shader->transparent && color.a >= 0.999f;
      // Comes before the visibility test on purpose: something out of view can still throw its
      // shadow into it. renderShadows() tests casters against the cascades' own boxes.
      if (opaque && r->castShadows) {
        // Shadows are soft and small: casters throw their first coarse copy's, one mesh per
        // shape whatever the distances, so the shadow pass makes as many calls at any count.
        GpuMesh* cm = r->mesh->lowDetail ? gpuMesh(r->mesh->lowDetail) : gm;
        if (cm->casterList < 0) {
          cm->casterList = static_cast<int>(casters.size());
          casters.push_back({cm, {}});
        }
        casters[static_cast<size_t>(cm->casterList)].second.push_back(
            {{model, color}, center, radius});
      }
      if (!sphereVisible(planes, center, radius)) continue;
      const GpuTexture* tex = mat && !mat->texture.empty() ? gpuTexture(mat->texture) : nullptr;
      // Depth is measured along the view direction, not as distance from the eye, because the
      // shader picks cascades and fades shadows by that same depth.
      const float centreDepth = glm::dot(center - camPos, camFwd);
      const float nearest = centreDepth - radius;
      // The sphere is too coarse for big things: ground of radius 50 centred at depth 30 would
      // report -20 and pull the first cascade right up to the camera, wasting shadow texels on
      // empty space.
      if (opaque && !shader->unlit)
        receiverNearest = std::min(
            receiverNearest, radius > kLargeObject
                                 ? nearestInside(model, gm->lo, gm->hi, planes, camPos, camFwd)
                                 : nearest);
      if (!opaque) {
        transparent.push_back(
            {glm::length(center - camPos), nearest, gm, tex, shader->unlit, {model, color}});
        continue;
      }
      // groups.size() stands for "not found". A mesh has few texture and lighting pairs, so a
      // short scan of its slots does the search.
      size_t group = groups.size();
      for (const GpuMesh::Slot& slot : gm->slots)
        if (slot.texture == tex && slot.unlit == shader->unlit) group = slot.group;
      if (group == groups.size()) {
        gm->slots.push_back({tex, shader->unlit, group});
        groups.push_back({gm, tex, shader->unlit, {}});
      }
      groups[group].instances.push_back({model, color});
      groups[group].nearest = std::min(groups[group].nearest, nearest);
      groups[group].nearestCentre = std::min(groups[group].nearestCentre, centreDepth);
    }
    // Near things first, so that the depth test spares the pixels they hide (the ground's
    // centre lies beyond the troops and trees in front).
    frontToBack.clear();
    for (size_t i = 0; i < groups.size(); ++i)
      if (!groups[i].instances.empty()) frontToBack.push_back(i);
    // Sorts indices rather than the groups, whose places the slots remember.
    std::sort(frontToBack.begin(), frontToBack.end(), [this](size_t a, size_t b) {
      return groups[a].nearestCentre < groups[b].nearestCentre;
    });
    // Farthest first, because blending lays each surface over what is already in the target.
    std::sort(
        transparent.begin(), transparent.end(),
        [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
    // One draw per kind, so that the draw calls do not grow with the number of fading units:
    // back to front within a kind, the kinds by their farthest instance.
    transparentKinds = 0;
    // The list runs from far to near, so a kind's place is set by its farthest instance. Items A
    // at 30, B at 20 and A at 10 give the draws A (30, 10) and then B (20).
    for (const TransparentItem& t : transparent) {
      size_t k = 0;
      while (k < transparentKinds &&
             (transparentGroups[k].mesh != t.mesh || transparentGroups[k].texture != t.texture ||
              transparentGroups[k].unlit != t.unlit))
        ++k;
      if (k == transparentKinds) {
        // Entries left from earlier views are taken over; the vector grows only when there are
        // more kinds than before.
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

  void gatherBillboards(World& world, const Camera& cam) {
    billboards.clear();
    for (ParticleSystem* ps : world.findObjectsOfType<ParticleSystem>()) {
      if (!ps->enabled()) continue;
      for (const Particle& p : ps->particles()) {
        // Age as a share of life, from 0 to 1. A lifetime of 0 counts as finished, which makes
        // alpha 0 and avoids the division.
        const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // A particle grows from 0.6 to 1.4 times its start size over its life. The size is a half
        // width, so the quad is twice as wide.
        const float size = ps->startSize * (0.6f + 0.8f * t);
        Vec4 c = ps->startColor;
        // Fades in quickly from 0.3 and out evenly: at t = 0.5 the second factor is capped at 1
        // and half the alpha is left; at t = 1 it is 0.
        c.a *= (1.0f - t) * std::min(1.0f, t * 8.0f + 0.3f);
        billboards.push_back({Vec4(p.position, size), c, Vec4(size, 0, 1, 0)});
      }
    }
    // Sliders outside every canvas stand in the world: drawn as bars facing the camera.
    const Vec3 camPos = cam.gameObject().transform().position();
    for (Slider* s : world.findObjectsOfType<Slider>()) {
      if (!s->enabled() || s->gameObject().getComponent<RectTransform>()) continue;
      const Transform& t = s->gameObject().transform();
      const Vec3 p = t.position();
      if (glm::length(p - camPos) > 120.0f) continue;
      const float f = s->normalizedValue();
      const float half = 0.5f * std::max(t.lossyScale().x, 0.1f);
      const float h = 0.07f;
      // The dark backing, 0.03 larger on each side, goes in before the fill. Both lie in one plane
      // and are drawn with depth writes off, so the later one ends up on top.
      billboards.push_back(
          {Vec4(p, half + 0.03f), Vec4(0.08f, 0.08f, 0.08f, 0.85f), Vec4(h + 0.03f, 0, 0, 0)});
      const Vec4 fill = f > 0.5f    ? Vec4(0.25f, 0.85f, 0.30f, 1)
                        : f > 0.25f ? Vec4(0.95f, 0.80f, 0.20f, 1)
                                    : Vec4(0.90f, 0.22f, 0.18f, 1);
      // The shift keeps the fill's left end in place. With half = 0.5 and f = 0.25 the half width
      // is 0.125 and the offset -0.375, so it spans -0.5 to -0.25.
      billboards.push_back({Vec4(p, half * f), fill, Vec4(h, -half * (1.0f - f), 0, 0)});
    }
  }

  // The light's view and, per cascade, a projection covering a slice of the camera's view up
  // to the shadow distance.
  int shadowMatrices(const Camera& cam, const Vec3& lightDir, const QualitySettings& q,
                     Mat4& lightView, std::array<Mat4, 4>& lightProj, Vec4& splits,
                     float& distance) {
    // Rounds down to 1, 2 or 4 cascades, so a setting of 3 gives 2.
    const int cascades = q.shadowCascades >= 4 ? 4 : q.shadowCascades >= 2 ? 2 : 1;
    distance = std::min(q.shadowDistance, cam.farClip);
    // Nothing nearer than the nearest lit thing in view needs a shadow.
    const float nearD = std::max({cam.nearClip, 0.05f, std::min(receiverNearest, distance * 0.9f)});
    std::array<float, 5> cuts{};
    cuts[0] = nearD;
    for (int i = 1; i <= cascades; ++i) {
      // Blends even steps with logarithmic ones, which give the near slices more of the map. From
      // 1 to 100 with two cascades the middle cut is 0.6 * 10 + 0.4 * 50.5 = 26.2.
      const float s = static_cast<float>(i) / static_cast<float>(cascades);
      const float logCut = nearD * std::pow(distance / nearD, s);
      const float linCut = nearD + (distance - nearD) * s;
      cuts[static_cast<size_t>(i)] = 0.6f * logCut + 0.4f * linCut;
    }
    // Unused splits are set out of reach at 1e9, so the shader's depth tests do not go past the
    // last cascade.
    splits = Vec4(cuts[1], cascades > 2 ? cuts[2] : 1e9f, cascades > 3 ? cuts[3] : 1e9f, 1e9f);
    if (cascades == 2) splits = Vec4(cuts[1], 1e9f, 1e9f, 1e9f);
    // One cascade has the whole map; two or four share a 2 x 2 grid, in which two fill just the
    // lower row. renderShadows() and shadowLookup() work out the same layout and must agree with
    // this.
    const int tiles = cascades == 1 ? 1 : 2;
    const float tileRes = static_cast<float>(shadowSize / tiles);
    // lookAt() breaks down when its up vector is parallel to the view direction, so a nearly
    // vertical light takes the x axis instead.
    const Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    // lightDir points toward the light, so the view looks along its opposite. The eye stays at the
    // origin: this is a pure rotation and the boxes below do the placing.
    lightView = glm::lookAt(Vec3(0), -lightDir, up);
    const Mat4& view = lightView;
    for (int c = 0; c < cascades; ++c) {
      const auto corners =
          sliceCorners(cam, cuts[static_cast<size_t>(c)], cuts[static_cast<size_t>(c + 1)]);
      // Bounds in light space, where z is larger nearer the light. The projection at the end
      // therefore uses -hi.z for its near side and -lo.z for its far side.
      Vec3 lo(1e30f), hi(-1e30f);
      if (q.shadowProjection == ShadowProjection::StableFit) {
        // A sphere round the slice: the same size whichever way the camera turns, moved in
        // whole texels, so shadow edges do not crawl.
        Vec3 center(0);
        for (const Vec3& p : corners) center += p;
        center /= 8.0f;
        float radius = 0;
        for (const Vec3& p : corners) radius = std::max(radius, glm::length(p - center));
        // Rounding up to sixteenths hides tiny float differences in the corners, which would
        // otherwise change the box and the texel size from frame to frame.
        radius = std::ceil(radius * 16.0f) / 16.0f;
        Vec3 lc = Vec3(view * Vec4(center, 1.0f));
        // With radius 16 and 1024 texels a side, one texel covers 32 / 1024 = 0.03125 units. A
        // centre at x = 5.02 then moves down to 160 texels, which is 5.0.
        const float texel = 2.0f * radius / tileRes;
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        lo = lc - Vec3(radius);
        hi = lc + Vec3(radius);
      } else {
        // The closest box round the slice: finer texels than the sphere gives, but its size
        // follows the camera's turns.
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

  // Draws each cascade's casters into its tile of the shadow map; false (and nothing drawn)
  // when no caster reaches any cascade.
  bool renderShadows(int cascades, const Mat4& lightView, const std::array<Mat4, 4>& lightProj) {
    const int tiles = cascades == 1 ? 1 : 2;
    const int size = shadowSize / tiles;
    // All cascades are sorted out on the CPU first, so that a view without casters costs neither a
    // clear nor a change of framebuffer.
    bool any = false;
    for (int c = 0; c < cascades; ++c) {
      const Mat4 vp = lightProj[static_cast<size_t>(c)] * lightView;
      // Only what lies inside this cascade's box throws a shadow into it.
      const auto planes = frustumPlanes(vp);
      for (auto& [mesh, list] : casters) {
        auto& inside = cascadeCasters[static_cast<size_t>(c)][mesh];
        // The lists persist between frames and must be emptied; clear() keeps their memory.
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
    // glClear() leaves depth alone while depth writes are off, so the mask has to be on first.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depthProgram);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the light, more on slanted faces, so that
    // surfaces do not shadow themselves through limited precision.
    glPolygonOffset(1.5f, 2.0f);
    // Both sides of a triangle cast, so open or one-sided meshes throw a shadow whichever way they
    // face.
    glDisable(GL_CULL_FACE);
    for (int c = 0; c < cascades; ++c) {
      // Cascade 3 with tiles of 1024 goes to (1024, 1024). The viewport keeps each cascade's
      // triangles within its tile.
      const int x = (c % tiles) * size, y = (c / tiles) * size;
      const Mat4 vp = lightProj[static_cast<size_t>(c)] * lightView;
      glViewport(x, y, size, size);
      glUniformMatrix4fv(gl::uniform(depthProgram, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
      beginCapture(shadowFbo, x, y, size, size, vp, true);
      for (auto& [mesh, list] : casters)
        drawInstanced(*mesh, cascadeCasters[static_cast<size_t>(c)][mesh]);
    }
    // Puts back the offset and culling state that the passes after this one expect.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    inShadowPass = false;
    return true;
  }

  // Draws a template's figure into a sprite: framed from the front and a little above, lit from
  // the upper left, on a rounded tile shading from `top` to `bottom`.
  void drawPortrait(World& world, const Portraits::Request& req) {
    constexpr int kSize = 192;
    if (TextureImage::find(req.sprite)) return;  // drawn by an earlier world of this program
    GameObject* root = world.findTemplate(req.templateName);
    if (!root) return;
    std::vector<std::pair<const GpuMesh*, Instance>> parts;
    Vec3 lo(1e30f), hi(-1e30f);
    for (MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>(true)) {
      if (!r->mesh || r->mesh->indices.empty()) continue;
      const Mat4& model = r->gameObject().transform().localToWorld();
      const GpuMesh* gm = gpuMesh(r->mesh);
      const MaterialPtr mat = r->sharedMaterial();
      // See-through parts are left out before the bounds grow, so a large faint effect does not
      // shrink the figure.
      if (mat && (mat->shader().transparent || mat->color.a < 0.999f)) continue;
      parts.push_back({gm, {model, mat ? mat->color : Vec4(1)}});
      const auto [blo, bhi] = r->mesh->bounds();
      for (int k = 0; k < 8; ++k) {
        // All eight corners are transformed, because under a rotation the lowest and highest
        // corners alone would not bound the part.
        const Vec3 c((k & 1) ? bhi.x : blo.x, (k & 2) ? bhi.y : blo.y, (k & 4) ? bhi.z : blo.z);
        const Vec3 p = Vec3(model * Vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    if (parts.empty()) return;
    const Vec3 target = (lo + hi) * 0.5f;
    // The minimum keeps a tiny or flat figure from bringing the eye onto it and the distance to 0.
    const float radius = std::max(0.3f, glm::length(hi - lo) * 0.5f);
    const float fov = 28.0f;
    // A sphere of radius r fills the field of view at r / sin(fov / 2): radius 1 at 28 degrees
    // gives 4.13. The factor 0.95 moves in to about 3.93, as a figure rarely fills its sphere.
    const float dist = radius / std::sin(glm::radians(fov) * 0.5f) * 0.95f;
    const Vec3 eye = target + glm::normalize(Vec3(0.45f, 0.35f, 1.0f)) * dist;
    const Vec3 f = glm::normalize(target - eye);
    // Builds the eye's axes with forward along +z. GL looks along -z, hence the flip of z in front
    // of the inverse.
    const Vec3 r = glm::normalize(glm::cross(Vec3(0, 1, 0), f));
    const Vec3 u = glm::cross(f, r);
    Mat4 placement(1.0f);
    placement[0] = Vec4(r, 0);
    placement[1] = Vec4(u, 0);
    placement[2] = Vec4(f, 0);
    placement[3] = Vec4(eye, 1);
    const Mat4 view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(placement);
    const Mat4 viewProj = glm::perspective(glm::radians(fov), 1.0f, 0.05f, dist * 3) * view;

    GLuint fbo = 0, color = 0, depth = 0;
    fbo = makeTarget(kSize, kSize, 0, color, depth);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kSize, kSize);
    // Alpha 0 marks the pixels that the figure does not cover; the compositing below reads it to
    // let the tile show through.
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    setView({viewProj, eye, f, glm::normalize(Vec3(-0.4f, 0.8f, 0.6f)), Vec3(0.85f), Vec3(0.55f)});
    std::vector<Instance> one(1);
    for (const auto& [mesh, inst] : parts) {
      one[0] = inst;
      // The `nearest` of 0 has no effect here, since this view has no cascades.
      drawLit(*mesh, nullptr, false, 0, one);
    }
    TextureImage img;
    img.name = req.sprite;
    img.width = img.height = kSize;
    img.rgba.resize(static_cast<size_t>(kSize * kSize * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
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
        // Weights the figure by its alpha and the tile by the rest: alpha 0 gives the pure tile
        // colour and alpha 1 the figure.
        for (int k = 0; k < 3; ++k)
          px[k] =
              static_cast<uint8_t>(std::clamp(px[k] * a + bg[k] * 255.0f * (1 - a), 0.0f, 255.0f));
        // The nearest point of the tile's inner rectangle; `out` is then the distance beyond the
        // rounded edge, negative inside. Pixel (0, 0) with a corner of 26.88 is 38.0 away, so out
        // is 11.1 and alpha 0. The half pixel in the last line gives a soft edge one pixel wide.
        const float cx = std::clamp(static_cast<float>(x), corner, kSize - 1 - corner);
        const float cy = std::clamp(static_cast<float>(y), corner, kSize - 1 - corner);
        const float out =
            std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) - corner;
        px[3] = static_cast<uint8_t>(255.0f * std::clamp(0.5f - out, 0.0f, 1.0f));
      }
    TextureImage::add(std::move(img));
  }

  // Whether an active image shows the sprite now (the map is drawn only while one does).
  static bool shown(World& world, const std::string& sprite) {
    for (const Image* img : world.findObjectsOfType<Image>())
      if (img->enabled() && img->sprite == sprite) return true;
    return false;
  }

  // The scene from straight above into the map's sprite: opaque meshes only, lit from above,
  // without shadows, on the camera's background colour.
  void drawMap(World& world, const Portraits::Map& map, Vec4 background) {
    const int width = 256;
    // The height follows the map's proportions: a size of 100 x 50 gives 128 rows. The lower bound
    // on size.x avoids dividing by 0, and the clamp limits very long or flat maps.
    const int height = std::clamp(
        static_cast<int>(std::lround(256.0f * map.size.y / std::max(map.size.x, 1.0f))), 16, 512);
    const Vec3 eye = map.center + Vec3(0, 200, 0);
    // Right is +x, up is +z and forward is straight down, so +z lies at the top of the picture.
    // From 200 above, depths 1 to 400 take in heights from 199 above the centre to 200 below it.
    Mat4 placement(1.0f);
    placement[0] = Vec4(1, 0, 0, 0);
    placement[1] = Vec4(0, 0, 1, 0);
    placement[2] = Vec4(0, -1, 0, 0);
    placement[3] = Vec4(eye, 1);
    const Mat4 view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(placement);
    const Mat4 viewProj =
        glm::ortho(-map.size.x / 2, map.size.x / 2, -map.size.y / 2, map.size.y / 2, 1.0f, 400.0f) *
        view;
    gather(world, eye, Vec3(0, -1, 0), viewProj);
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
    // The groups come in the order they were made, which is enough with the depth test on. The
    // caster and transparent lists filled by gather() are not used here.
    for (const Group& g : groups) drawLit(*g.mesh, g.texture, g.unlit, g.nearest, g.instances);
    TextureImage img;
    img.name = map.sprite;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // The sprite is made fully opaque, whatever alpha the materials wrote.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    TextureImage::add(std::move(img));
  }

  // Pictures come first because they use the same groups and view state as the main scene. The
  // order after that matters too: shadows before the meshes that look them up, opaque before sky,
  // blended things after both, UI last.
  void render(World& world, int w, int h) {
    Portraits& pictures = Portraits::of(world);
    for (const Portraits::Request& req : pictures.take()) drawPortrait(world, req);
    Camera* mapCam = Camera::main(world);
    // The tests run from left to right: the counter moves on only while a sprite is set, and the
    // search through images happens only on a due frame. With everyFrames at 30 those are counts
    // 0, 30, 60; the max() avoids a modulo by 0.
    if (const Portraits::Map& map = pictures.map();
        !map.sprite.empty() &&
        frameCounter++ % static_cast<uint64_t>(std::max(map.everyFrames, 1)) == 0 &&
        shown(world, map.sprite))
      drawMap(world, map, mapCam ? mapCam->backgroundColor : Vec4(0.2f, 0.3f, 0.2f, 1));
    // Reset after the pictures, so their draw calls do not count toward the frame.
    stats = {};
    times = {};
    lap(nullptr);
    if (captureNext) captured.clear();
    QualitySettings& q = QualitySettings::of(world);
    ensureTargets(std::max(w, 1), std::max(h, 1), q.antiAliasing);
    // Texture parameters stay with the texture, so the cached textures are gone over only when a
    // setting has changed.
    if (q.textureLimit != appliedTextureLimit ||
        static_cast<int>(q.anisotropicFiltering) != appliedAnisotropy) {
      appliedTextureLimit = q.textureLimit;
      appliedAnisotropy = static_cast<int>(q.anisotropicFiltering);
      for (auto& [k, t] : textures) applyTextureSettings(t, q.textureLimit, q.anisotropicFiltering);
    }
    const GLuint target = msFbo;  // 0: the window's back buffer
    Camera* cam = Camera::main(world);
    glEnable(GL_DEPTH_TEST);
    // LEQUAL rather than LESS, because the sky is drawn at exactly the cleared depth of 1.0.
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
      gather(world, camPos, camFwd, viewProj);
      gatherBillboards(world, *cam);

      // The first enabled directional light lights the scene and throws the shadows.
      Vec3 lightDir = glm::normalize(Vec3(0.3f, 0.8f, 0.4f));
      // Without a light the colour stays black: ambient light alone shows the scene, and neither
      // shadows nor a sun disc are drawn.
      Vec3 lightColor(0.0f);
      bool lightShadows = false;
      for (Light* l : world.findObjectsOfType<Light>()) {
        if (!l->enabled() || l->type != LightType::Directional) continue;
        // A light shines along its forward axis; the shaders want the direction toward the light.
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
      // Skips the pass when nothing lit lies near enough to receive a shadow: with a distance of
      // 40 and the nearest receiver at 60, cascades stays 0 and drawLit() chooses the plain
      // variants.
      if (lightShadows && q.shadowDistance > 0 && glm::length(lightColor) > 0 &&
          receiverNearest < std::min(q.shadowDistance, cam->farClip)) {
        // Must come before shadowMatrices(), which derives its texel size from shadowSize.
        ensureShadowMap(q.shadowResolution);
        cascades = shadowMatrices(*cam, lightDir, q, lightView, lightProj, splits, shadowDistance);
        // Nothing in reach throws a shadow: the map stays as it is and nothing looks it up.
        if (!renderShadows(cascades, lightView, lightProj)) cascades = 0;
      }
      lap(&times.shadows);

      // The shadow pass may have left its own framebuffer and a tile's viewport set.
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      glViewport(0, 0, w, h);
      glDepthMask(GL_TRUE);
      const Vec4 bg = cam->backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      beginCapture(target, 0, 0, w, h, viewProj, false);

      const RenderSettings& rs = RenderSettings::of(world);
      MeshView v{viewProj, camPos,     camFwd,
                 lightDir, lightColor, Vec3(rs.ambientLight) * rs.ambientIntensity};
      shadowLookup(lightProj, cascades, v.cascadeScale, v.cascadeOffset);
      v.lightView = lightView;
      v.splits = splits;
      v.cascades = cascades;
      v.shadowDistance = shadowDistance;
      // Otherwise alpha stays 0, and drawLit() takes that as a sign to use the variants without
      // fog.
      if (rs.fog) v.fogColor = Vec4(Vec3(rs.fogColor), 1.0f);
      // With a far plane of 200, fog begins at 60 and is full at 200, where meshes are cut off
      // anyway.
      v.fogRange = Vec2(cam->farClip * 0.3f, cam->farClip);
      setView(v);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, shadowTex);
      // Back to unit 0, since drawLit() binds colour textures to whichever unit is active.
      glActiveTexture(GL_TEXTURE0);
      for (size_t i : frontToBack) {
        const Group& g = groups[i];
        drawLit(*g.mesh, g.texture, g.unlit, g.nearest, g.instances);
      }
      lap(&times.opaque);

      // Sky where nothing opaque was drawn (at the far plane, after the opaque meshes, so that
      // covered pixels are never shaded): the camera's background colour overhead, paler
      // toward the horizon.
      // The sun's disc fades out within about 8 degrees of its centre.
      const float sunAt = std::clamp(0.5f * cam->farClip, 2.0f * cam->nearClip, 100.0f);
      // Treats the disc as a sphere along the sun's direction: at 100 units, 8.5 degrees make a
      // radius of about 15. sunAt is chosen between the near and far planes so that those two do
      // not reject it.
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
      glUniform3fv(gl::uniform(sky, "uSunDir"), 1, &lightDir[0]);
      const Vec3 sunColor = glm::min(lightColor, Vec3(1.0f));
      glUniform3fv(gl::uniform(sky, "uSunColor"), 1, &sunColor[0]);
      glUniform2i(gl::uniform(sky, "uCells"), kSkyColumns, kSkyRows);
      // The sky leaves the depth buffer as it is.
      glDepthMask(GL_FALSE);
      glBindVertexArray(emptyVao);
      // The vertex count must match uCells: 6 * 16 * 32 = 3072.
      glDrawArrays(GL_TRIANGLES, 0, 6 * kSkyColumns * kSkyRows);
      ++stats.drawCalls;
      lap(&times.sky);

      // Particles and bars, then transparent meshes from far to near.
      glEnable(GL_BLEND);
      // The separate alpha factors keep coverage right: over an opaque pixel the result is a + 1 *
      // (1 - a) = 1, where squaring the source alpha would thin it.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Blended things are still hidden by opaque ones, but do not hide each other through the
      // depth buffer.
      glDepthMask(GL_FALSE);
      if (!billboards.empty()) {
        glUseProgram(billboardProgram);
        glUniformMatrix4fv(gl::uniform(billboardProgram, "uViewProj"), 1, GL_FALSE,
                           &viewProj[0][0]);
        const Vec3 right = ct.right(), up = ct.up();
        glUniform3fv(gl::uniform(billboardProgram, "uCamRight"), 1, &right[0]);
        glUniform3fv(gl::uniform(billboardProgram, "uCamUp"), 1, &up[0]);
        glBindVertexArray(billboardVao);
        glBindBuffer(GL_ARRAY_BUFFER, billboardVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(billboards.size() * sizeof(Billboard)),
                     billboards.data(), GL_STREAM_DRAW);
        glDisable(GL_CULL_FACE);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(billboards.size()));
        glEnable(GL_CULL_FACE);
        ++stats.drawCalls;
        stats.triangles += billboards.size() * 2;
      }
      // Stops at transparentKinds; the entries behind it hold another view's instances.
      for (size_t k = 0; k < transparentKinds; ++k) {
        const Group& g = transparentGroups[k];
        drawLit(*g.mesh, g.texture, g.unlit, g.nearest, g.instances);
      }
      glDepthMask(GL_TRUE);
      lap(&times.effects);
    } else {
      // Without a camera there is a dark background with the UI on top.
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
      // Resolving samples needs source and target rectangles of equal size. It runs after the UI,
      // so the UI is part of the resolved frame.
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    lap(&times.resolve);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    // Ends the capture after this frame; the passes stay in `captured` for bareDraw().
    captureNext = false;
  }

  // Shadow lookups: from the light's view into the cascade's tile of the map (depth into
  // 0..1). The projections are orthographic, so each is a scale and an offset per axis.
  static void shadowLookup(const std::array<Mat4, 4>& lightProj, int cascades,
                           std::array<Vec3, 4>& scale, std::array<Vec3, 4>& offset) {
    const int tiles = cascades <= 1 ? 1 : 2;
    const float s = 1.0f / static_cast<float>(tiles);
    for (int c = 0; c < std::max(cascades, 1); ++c) {
      const float ox = static_cast<float>(c % tiles) * s, oy = static_cast<float>(c / tiles) * s;
      // Takes clip coordinates from -1..1 into the tile. For cascade 1 of a 2 x 2 grid x becomes
      // 0.25 * x + 0.75, so 0.5 to 1, and y becomes 0.25 * y + 0.25, so 0 to 0.5.
      Mat4 bias(1.0f);
      bias[0][0] = 0.5f * s;
      bias[1][1] = 0.5f * s;
      bias[2][2] = 0.5f;
      bias[3] = Vec4(ox + 0.5f * s, oy + 0.5f * s, 0.5f, 1.0f);
      const Mat4 m = bias * lightProj[static_cast<size_t>(c)];
      scale[static_cast<size_t>(c)] = Vec3(m[0][0], m[1][1], m[2][2]);
      offset[static_cast<size_t>(c)] = Vec3(m[3]);
    }
  }

  // Draws the captured passes again with the plainest shaders and returns the milliseconds taken,
  // a measure of what the triangles alone cost. The passes name framebuffers from the captured
  // frame, so call it before a change of size or sampling rebuilds them. Returns 0 when nothing
  // was captured.
  double bareDraw() {
    if (captured.empty()) return 0;
    glUseProgram(bareProgram);
    std::vector<GLuint> buffers(captured.size());
    glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    // All uploads happen ahead of the clock, and the glFinish() below waits for them.
    for (size_t i = 0; i < captured.size(); ++i) {
      glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(captured[i].triangles.size() * sizeof(Vec3)),
                   captured[i].triangles.data(), GL_STATIC_DRAW);
    }
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < captured.size(); ++i) {
      const CapturedPass& p = captured[i];
      glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
      glViewport(p.x, p.y, p.w, p.h);
      // Cleared once per framebuffer: the cascades share one, and glClear() does not stop at the
      // viewport, so a second clear would wipe the earlier tiles.
      if (i == 0 || p.fbo != captured[i - 1].fbo)
        glClear(p.depthOnly ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glUniformMatrix4fv(gl::uniform(bareProgram, "uViewProj"), 1, GL_FALSE, &p.viewProj[0][0]);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(p.triangles.size()));
    }
    // Without this wait the clock would measure only the queuing of the draws.
    glFinish();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    glDeleteVertexArrays(1, &vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_CULL_FACE);
    return ms;
  }
};

// Needs a current GL context. On failure the object still exists: ok() is false, error() has the
// reason, and drawing calls return without doing anything.
GlRenderer::GlRenderer(bool gles) : impl_(std::make_unique<Impl>(gles)) {
  impl_->ok = impl_->build();
  if (!impl_->ok) {
    engineLog().error("Renderer: " + impl_->error);
    return;
  }
  auto text = [](GLenum what) {
    const auto* s = reinterpret_cast<const char*>(glGetString(what));
    // glGetString() can return null, which std::string must not be given.
    return std::string(s ? s : "?");
  };
  impl_->rendererName = text(GL_RENDERER);
  engineLog().info("Renderer: " + text(GL_VERSION) + " on " + impl_->rendererName);
}

// Defaulted here, where Impl is a complete type, because unique_ptr has to be able to delete it.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::ok() const { return impl_->ok; }
const std::string& GlRenderer::error() const { return impl_->error; }
const std::string& GlRenderer::name() const { return impl_->rendererName; }
const GlRenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::render(World& world, int width, int height) {
  if (impl_->ok) impl_->render(world, width, height);
}

// Copies the resolved frame into the window's back buffer. Without multisampling the frame is
// there already. It does not swap the buffers itself.
void GlRenderer::present() {
  if (!impl_->ok || !impl_->frameFbo) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, impl_->targetW, impl_->targetH, 0, 0, impl_->targetW, impl_->targetH,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns an empty image before the first render(), when no size is known yet.
FrameImage GlRenderer::readFrame() {
  FrameImage out;
  if (!impl_->ok || impl_->targetW <= 0) return out;
  out.width = impl_->targetW;
  out.height = impl_->targetH;
  const size_t row = static_cast<size_t>(out.width) * 4;
  std::vector<uint8_t> raw(row * static_cast<size_t>(out.height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
  // With no frame target, framebuffer 0 is bound and its back buffer holds the frame. Read it
  // before the buffers are swapped, since its contents are undefined afterwards.
  if (!impl_->frameFbo) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  out.rgba.resize(raw.size());
  // GL rows run bottom to top; images top to bottom.
  for (int y = 0; y < out.height; ++y)
    std::copy_n(raw.data() + row * static_cast<size_t>(out.height - 1 - y), row,
                out.rgba.data() + row * static_cast<size_t>(y));
  // Blending may leave other alpha values in the target; the picture is handed out opaque.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return out;
}

void GlRenderer::finish() {
  if (impl_->ok) glFinish();
}

void GlRenderer::setPassTiming(bool on) { impl_->passTiming = on; }
// The times of the last render(), which stay at their reset values while pass timing is off.
const GlPassTimes& GlRenderer::passTimes() const { return impl_->times; }

// Takes effect during the next render(), which clears the request again; bareDraw() can then be
// called as often as wanted.
void GlRenderer::captureNextFrame() { impl_->captureNext = true; }

double GlRenderer::bareDraw() { return impl_->ok ? impl_->bareDraw() : 0; }

}  // namespace bs
