#pragma once
// The GL renderer's state and the steps of a frame (internal to the GL renderer): each concept's
// steps are defined in a file of their own (gpu_caches, scene_batches, shadow_maps, portrait_pass,
// frame_measure), the frame itself and the program set in gl_renderer.cpp.
#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/program_sources.h"
#include "platform/gl/ui_painter.h"
#include "platform/render/impostor.h"
#include "platform/render/mesh.h"
#include "platform/render/portraits.h"
#include "platform/render/quality_settings.h"

namespace bs {

class Camera;
class GameObject;
class MeshRenderer;
struct Shader;

namespace gl {

constexpr GLenum kMaxAnisotropy = 0x84FE;     // GL_TEXTURE_MAX_ANISOTROPY(_EXT)
constexpr GLenum kMaxMaxAnisotropy = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY(_EXT)

struct Instance {
  Mat4 model;
  Vec4 color;
};

// A corner of a camera-facing quad (a particle or a bar), placed on the CPU: a software
// rasteriser pays for every instance of an instanced draw, not for the vertices of a plain one.
struct BillboardVertex {
  Vec3 position;
  float round;  // 1: a round particle that fades toward its rim, 0: a square bar
  Vec2 local;   // -1..1 across the quad
  Vec4 color;
};

struct GpuTexture;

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
    size_t group;
  };
  std::vector<Slot> slots;
  int casterList = -1;
};

struct GpuTexture {
  std::shared_ptr<const TextureImage> image;
  GLuint id = 0;
  int levels = 1;
};

struct Group {
  const GpuMesh* mesh = nullptr;
  const GpuTexture* texture = nullptr;
  bool unlit = false;
  std::vector<Instance> instances;
  float nearest = 0;        // the least view depth any instance reaches
  float nearestCentre = 0;  // the least view depth of an instance's centre
};

struct TransparentItem {
  float distance;
  float nearest;
  const GpuMesh* mesh;
  const GpuTexture* texture;
  bool unlit;
  Instance instance;
};

// One variant of the mesh program and its uniforms.
struct MeshProgram {
  GLuint id = 0;
  GLint viewProj = -1, camPos = -1, camForward = -1, lightDir = -1, lightColor = -1, ambient = -1,
        unlit = -1, lightView = -1, cascadeScale = -1, cascadeOffset = -1, splits = -1,
        cascades = -1, shadowDistance = -1, fogColor = -1, fogRange = -1;
  uint64_t viewStamp = 0;  // the view its uniforms were last set for
};

// What the mesh programs draw with during one view (the main camera's, a portrait's, the map's).
struct MeshView {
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

// One far figure drawn as its picture (its quad's corners are placed by farCorners).
struct FarFigure {
  Vec4 posYaw;  // the figure's place and heading (radians)
  Vec4 look;    // atlas layer, pose, scale, direction it is seen from
  Vec4 box;     // half width, half height, centre height of its pictures, unused
  Vec4 rect;    // the part of the picture the figure covers (-1..1 across the box)
};

// A corner of a far figure's quad: where it is, and where in the atlas (layer too).
struct FarVertex {
  Vec3 position;
  Vec3 uv;
};

// The pictures of one look of far figures: the parts in each pose as the figure's root sees
// them, kept to draw the pictures again into a new atlas or after a lost context.
struct FigureLook {
  struct Part {
    MeshPtr mesh;
    Mat4 model;
    Vec4 color;  // alpha: 1 lit, 0 unlit
    std::string texture;
  };
  int layer = 0;
  Vec4 box{0};  // as FarFigure::box
  std::vector<std::vector<Part>> poses;
  std::vector<Vec4> rects;  // as FarFigure::rect, by pose and direction
  bool drawn = false;       // its pictures are in the atlas
};

// One pass of captured world-space triangles for the bare draw.
struct CapturedPass {
  GLuint fbo = 0;
  int x = 0, y = 0, w = 0, h = 0;
  Mat4 viewProj{1};
  bool depthOnly = false;
  std::vector<Vec3> triangles;
};

}  // namespace gl

struct GlRenderer::Impl {
  using BillboardVertex = gl::BillboardVertex;
  using CapturedPass = gl::CapturedPass;
  using FarFigure = gl::FarFigure;
  using FarVertex = gl::FarVertex;
  using FigureLook = gl::FigureLook;
  using GpuMesh = gl::GpuMesh;
  using GpuTexture = gl::GpuTexture;
  using Group = gl::Group;
  using Instance = gl::Instance;
  using MeshProgram = gl::MeshProgram;
  using MeshView = gl::MeshView;
  using TransparentItem = gl::TransparentItem;

  bool gles;
  bool ok = false;
  std::string error;
  std::string rendererName;

  // ---- programs and fixed objects (gl_renderer.cpp) ----
  std::array<MeshProgram, gl::kMeshVariants> meshPrograms;
  GLuint skySunProgram = 0;  // the sky with the sun's disc
  GLuint depthProgram = 0, skyProgram = 0, billboardProgram = 0, bareProgram = 0;
  GLuint impostorProgram = 0, impostorBakeProgram = 0;
  GLuint emptyVao = 0, instanceVbo = 0, billboardVao = 0, billboardVbo = 0;
  // Two triangles per quad (0 1 2, 2 1 3 of each four corners), shared by the billboards and
  // the far figures, grown as they need.
  GLuint quadIndexEbo = 0;
  size_t quadIndexCapacity = 0;
  GLuint whiteTex = 0;
  std::unique_ptr<UiPainter> ui;
  uint64_t frameCounter = 0;

  // Set by contextLost(): the next frame builds every GL object again first.
  bool rebuildPending = false;

  explicit Impl(bool es) : gles(es) {}
  ~Impl();
  // Makes every GL object the renderer needs up front (the caches fill as frames need them).
  bool build();
  // Forgets every GL object without deleting it (the context holding them is gone).
  void forgetGpu();
  void render(World& world, int w, int h);

  // ---- meshes, textures and frame targets on the GPU (gpu_caches.cpp) ----
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const TextureImage*, GpuTexture> textures;
  // Frame targets: an optional multisampled one, resolved into the frame image.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
  int targetW = 0, targetH = 0, targetSamples = -1;
  // Below a render scale of 1 the scene has a smaller target of its own (multisampled or not,
  // then resolved into a plain one), stretched onto the frame before the UI is drawn at full
  // size; the frame is then the window's back buffer.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  GLuint sceneResolveFbo = 0, sceneResolveColor = 0, sceneResolveDepth = 0;
  int sceneW = 0, sceneH = 0;  // the scene's pixels (the frame's at scale 1)
  int maxSamples = 0;
  float maxAnisotropy = 1;
  bool anisotropySupported = false;
  int appliedTextureLimit = -1;
  int appliedAnisotropy = -1;

  void releaseTargets();
  static GLuint makeTarget(int w, int h, int samples, GLuint& color, GLuint& depth);
  // Makes the frame targets for `w` x `h` pixels, the scene drawn at `renderScale` of them.
  void ensureTargets(int w, int h, int requestedSamples, float renderScale);
  // Stretches the scene's own smaller target over the frame target `target` (w x h) and binds
  // that for the UI.
  void stretchScene(GLuint target, int w, int h);
  GpuMesh* gpuMesh(const MeshPtr& mesh);
  void applyTextureSettings(GpuTexture& t, int limit, AnisotropicFiltering af);
  const GpuTexture* gpuTexture(const std::string& name);

  // ---- what a view shows, batched into draws (scene_batches.cpp) ----
  MeshView meshView;
  uint64_t viewStamp = 0;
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
  size_t transparentKinds = 0;
  std::vector<BillboardVertex> billboards;  // four corners per quad
  // The objects of the figures drawn as pictures in the main view, sorted.
  std::vector<const GameObject*> farRoots;
  // The textures of this gathering by name: one registry lookup per name and frame.
  std::unordered_map<std::string, const GpuTexture*> frameTextures;

  // Gathers what `viewProj` shows; with `pictures`, far figures as their pictures.
  void gather(World& world, const Vec3& camPos, const Vec3& camFwd, const Mat4& viewProj,
              bool pictures);
  // The batch of `gm`'s instances drawn with `tex`, lit or unlit (made on first use).
  size_t groupOf(GpuMesh& gm, const GpuTexture* tex, bool unlit);
  // Adds one mesh renderer to the batches (or the transparent list, and the shadow casters).
  void gatherRenderer(MeshRenderer& r, const std::array<Vec4, 6>& planes, const Vec3& camPos,
                      const Vec3& camFwd, const Shader* standard);
  void gatherBillboards(World& world, const Camera& cam);
  // Makes room in the quad index buffer for `quads` quads (it must be bound to the current
  // vertex array) and draws them.
  void drawQuads(size_t quads);
  // Uploads instances and points the mesh's instance attributes at them.
  void bindInstances(const GpuMesh& m, const std::vector<Instance>& inst);
  void drawInstanced(const GpuMesh& m, const std::vector<Instance>& inst);
  void setView(const MeshView& v);
  // Makes the mesh program variant current, its uniforms set for the current view.
  const MeshProgram& useMesh(unsigned features);
  // Draws instances lit (or unlit) with the cheapest program variant that shows them right:
  // shadow lookups only where some instance comes within the shadow distance.
  void drawLit(const GpuMesh& m, const GpuTexture* tex, bool unlit, float nearest,
               const std::vector<Instance>& inst);

  // ---- far figures as pictures (far_figures.cpp) ----
  std::unordered_map<std::string, FigureLook> looks;
  std::vector<FarFigure> farFigures;
  std::vector<FarVertex> farVertices;  // four corners per far figure
  // The atlas: a layer per look of kAngles x kPoses pictures.
  GLuint figureColor = 0, figureFbo = 0, figureDepth = 0;
  GLuint figureVao = 0, figureVbo = 0;
  int figureLayers = 0;   // layers the atlas has room for
  float farDistance = 0;  // beyond it (times a figure's scale) figures are pictures
  // Whether the figure may be a picture: every part opaque with a shared material. Marks its
  // parts as the figure's.
  static bool examineFigure(Impostor& figure);
  // The figure's look, its parts in each pose read from `figure` when it is new.
  FigureLook& lookOf(const Impostor& figure);
  // Adds the figure as a picture when it is far and in view (true), else nothing (false).
  bool gatherFar(const Impostor& figure, const std::array<Vec4, 6>& planes, const Vec3& camPos);
  // Draws the pictures of the looks not yet in the atlas (growing it when full).
  void drawFigureLooks();
  // Draws every far figure in one call (issued even when there is none).
  void drawFarFigures(const Camera& cam);
  void releaseFigureAtlas();

  // ---- the sun's shadow map and its cascades (shadow_maps.cpp) ----
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 0;  // texels along a side of the shadow map
  // Per cascade, the casters inside its box by mesh.
  std::array<std::unordered_map<const GpuMesh*, std::vector<Instance>>, 4> cascadeCasters;
  bool inShadowPass = false;

  // Gives the shadow map `size` x `size` texels (a power of two from 256 to 4096).
  void ensureShadowMap(int size);
  // The light's view and, per cascade, a projection covering a slice of the camera's view up
  // to the shadow distance.
  int shadowMatrices(const Camera& cam, const Vec3& lightDir, const QualitySettings& q,
                     Mat4& lightView, std::array<Mat4, 4>& lightProj, Vec4& splits,
                     float& distance);
  // Draws each cascade's casters into its tile of the shadow map; false (and nothing drawn)
  // when no caster reaches any cascade.
  bool renderShadows(int cascades, const Mat4& lightView, const std::array<Mat4, 4>& lightProj);
  // Shadow lookups: from the light's view into the cascade's tile of the map (depth into
  // 0..1). The projections are orthographic, so each is a scale and an offset per axis.
  static void shadowLookup(const std::array<Mat4, 4>& lightProj, int cascades,
                           std::array<Vec3, 4>& scale, std::array<Vec3, 4>& offset);

  // ---- template portraits and the overhead map (portrait_pass.cpp) ----
  // Draws a template's figure into a sprite: framed from the front and a little above, lit from
  // the upper left, on a rounded tile shading from `top` to `bottom`.
  void drawPortrait(World& world, const Portraits::Request& req);
  // Whether an active image shows the sprite now (the map is drawn only while one does).
  static bool shown(World& world, const std::string& sprite);
  // The scene from straight above into the map's sprite: opaque meshes only, lit from above,
  // without shadows, on the camera's background colour.
  void drawMap(World& world, const Portraits::Map& map, Vec4 background);

  // ---- statistics, pass timing and the captured frame (frame_measure.cpp) ----
  GlRenderStats stats;
  bool captureNext = false;
  bool passTiming = false;
  GlPassTimes times;
  std::chrono::steady_clock::time_point lapStart;
  double lapCpuStart = 0;
  std::vector<CapturedPass> captured;

  void beginCapture(GLuint fbo, int x, int y, int w, int h, const Mat4& vp, bool depthOnly);
  static double processCpuMs();
  // With pass timing on: waits for the GPU and adds the time since the last lap to `part`.
  void lap(GlPassTimes::Part* part);
  double bareDraw();
};

}  // namespace bs
