/*
 * Checks the data that drawing relies on, without drawing a frame. Renderers are built around one
 * shared material and changed through their own copies, to see which edits stay private and which
 * references stay shared. Built-in meshes are walked triangle by triangle for valid indices,
 * bounds, normals and winding, and a quad is projected through a camera to confirm its winding on
 * screen. Quality settings are altered by hand first and then switched, so that a value left over
 * from before shows up.
 */
#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"
#include "support/components.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

class RendererTest : public test::WorldFixture {
 protected:
  // Makes an object with a capsule renderer. The material may be null, for tests that fill the
  // slots themselves.
  MeshRenderer& unit(const char* name, MaterialPtr shared) {
    GameObject& o = world.createObject(name);
    return o.addComponent<MeshRenderer>(Mesh::find("Capsule"), std::move(shared));
  }
  // Created through the world's material service, so it can also be looked up by name. The
  // initializer needs the world, which exists by then because the base fixture is constructed
  // first.
  MaterialPtr knight = Materials::of(world).add("Knight", "Standard", Vec4(0.2f, 0.4f, 0.8f, 1));
};

TEST_F(RendererTest, OwnCopyLeavesSharedMaterialAndOtherRenderersAlone) {
  MeshRenderer& a = unit("A", knight);
  MeshRenderer& b = unit("B", knight);
  EXPECT_EQ(a.sharedMaterial(), knight);

  // The first call to material() makes the renderer's private copy; later calls return the same
  // object, so this reference stays good for the checks below.
  Material& own = a.material();
  own.color.a = 0.3f;
  ASSERT_TRUE(own.setShader("Unlit/UnlitAlphaWithFade"));

  EXPECT_EQ(&a.material(), &own) << "the copy is made once";
  EXPECT_TRUE(a.ownsMaterial());
  EXPECT_EQ(a.sharedMaterial().get(), &own) << "the renderer now draws with its copy";
  EXPECT_FLOAT_EQ(knight->color.a, 1.0f);
  EXPECT_EQ(knight->shader().name, "Standard");
  EXPECT_EQ(b.sharedMaterial(), knight);
  // The name still leads to the shared material, not to the copy made from it.
  EXPECT_EQ(Materials::of(world).find("Knight"), knight);
}

TEST_F(RendererTest, MaterialsCopiesEverySlot) {
  MeshRenderer& r = unit("A", nullptr);
  MaterialPtr cape = Materials::of(world).add("Cape", "Standard", Vec4(1, 0, 0, 1));
  r.setSharedMaterials({knight, cape});
  // Only alpha changes. The red of 1 found in the second slot below therefore shows that the copy
  // took over the cape's colour.
  for (Material* m : r.materials()) m->color = Vec4(m->color.r, m->color.g, m->color.b, 0.5f);
  EXPECT_FLOAT_EQ(knight->color.a, 1.0f);
  EXPECT_FLOAT_EQ(cape->color.a, 1.0f);
  EXPECT_FLOAT_EQ(r.sharedMaterials()[1]->color.a, 0.5f);
  EXPECT_FLOAT_EQ(r.sharedMaterials()[1]->color.r, 1.0f);
}

TEST_F(RendererTest, TemplateCopyGetsItsOwnCopyOfAnOwnedMaterial) {
  MeshRenderer& original = unit("Original", knight);
  // Calling material() gives the original its own copy before it is instantiated; that ownership
  // is what sets it apart from the plain renderer further down.
  original.material().color.g = 0.9f;
  GameObject& copy = world.instantiate(original.gameObject());
  auto* copied = copy.getComponent<MeshRenderer>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->sharedMaterial(), original.sharedMaterial());
  EXPECT_FLOAT_EQ(copied->sharedMaterial()->color.g, 0.9f);
  // The value was carried over on instantiation, but the two are now separate: writing 0.1 here
  // leaves the original at 0.9.
  copied->material().color.g = 0.1f;
  EXPECT_FLOAT_EQ(original.material().color.g, 0.9f);

  // A renderer still on the shared material keeps sharing it in its copies.
  MeshRenderer& plain = unit("Plain", knight);
  EXPECT_EQ(test::need<MeshRenderer>(world.instantiate(plain.gameObject())).sharedMaterial(),
            knight);
}

TEST_F(RendererTest, UnknownShaderIsReportedAndChangesNothing) {
  Material m("M", "Unlit/Color");
  // A failed switch returns false, keeps the current shader and logs the name that was not found.
  EXPECT_FALSE(m.setShader("No/Such"));
  EXPECT_EQ(m.shader().name, "Unlit/Color");
  EXPECT_TRUE(log.contains("No/Such"));

  // The constructor has no earlier shader to keep, so an unknown name falls back to Standard.
  Material fallback("F", "Missing");
  EXPECT_EQ(fallback.shader().name, "Standard");
  EXPECT_EQ(fallback.renderQueue(), RenderQueue::kGeometry);
  // The queue follows the shader here, from geometry to transparent; the explicit 3100 below then
  // takes its place.
  fallback.setShader("Transparent");
  EXPECT_EQ(fallback.renderQueue(), RenderQueue::kTransparent);
  fallback.setRenderQueue(3100);
  EXPECT_EQ(fallback.renderQueue(), 3100);
}

TEST_F(RendererTest, FadeClipOnOneRendererLeavesTheSharedMaterialAlone) {
  MeshRenderer& a = unit("A", knight);
  MeshRenderer& b = unit("B", knight);
  auto clip = std::make_shared<AnimationClip>("Fade");
  // The keys take alpha from 1 at time 0 to 0 at time 1, so a step of 0.25 gives 0.75. The empty
  // path addresses the object that carries the animator.
  clip->curve("", "alpha", {{0, 1}, {1, 0}});
  auto controller = std::make_shared<AnimatorController>("Fade");
  controller->addState("Fade", 1.0f, false, clip);
  Animator& anim = a.gameObject().addComponent<Animator>(controller);
  anim.step(0.25f);
  EXPECT_FLOAT_EQ(a.sharedMaterial()->color.a, 0.75f);
  EXPECT_FLOAT_EQ(knight->color.a, 1.0f);
  EXPECT_EQ(b.sharedMaterial(), knight);
}

// The expected bounds of a built-in mesh, and whether it encloses a volume.
struct MeshCase {
  const char* name;
  Vec3 lo, hi;
  // Flat meshes are left out of the centroid check: every point of the quad has z = 0 and its
  // normals run along z, so the dot product would be 0 and not positive.
  bool closed;
};

const MeshCase kMeshes[] = {
    {"Cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"Capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"Cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"Plane", {-5, 0, -5}, {5, 0, 5}, false},
    {"Quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
};

TEST(Meshes, BuiltInsAreWellFormedAndFaceOutward) {
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.name);
    MeshPtr m = Mesh::find(c.name);
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->triangleCount(), 0u);
    ASSERT_EQ(m->indices.size() % 3, 0u);
    // Stops the test at a bad index, since the triangle loop below reads vertices through these
    // indices unchecked.
    for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
    const auto [lo, hi] = m->bounds();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lo[k], c.lo[k], 1e-4f);
      EXPECT_NEAR(hi[k], c.hi[k], 1e-4f);
    }
    for (const Vertex& v : m->vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    // Engine axes are left-handed, so a face seen from outside winds clockwise there: the
    // right-handed cross product of its edges points inward, against the vertex normals.
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      const Vertex& a = m->vertices[m->indices[t]];
      const Vertex& b = m->vertices[m->indices[t + 1]];
      const Vertex& d = m->vertices[m->indices[t + 2]];
      const Vec3 cross = glm::cross(b.position - a.position, d.position - a.position);
      // A triangle without area has no usable winding; its cross product is close to zero and the
      // sign tested next would mean nothing.
      ASSERT_GT(glm::length(cross), 1e-8f) << "a triangle of no area, at index " << t;
      // The sum is not normalised because only the sign of the dot products matters.
      const Vec3 normal = a.normal + b.normal + d.normal;
      ASSERT_LT(glm::dot(cross, normal), 0) << "triangle " << t / 3;
      if (c.closed) {
        const Vec3 centroid = (a.position + b.position + d.position) / 3.0f;
        // The closed meshes are centred on the origin, so an outward normal points the same way as
        // the triangle's centroid. On the cube's +x side the centroid has x = 0.5 and the normal
        // is (1, 0, 0), which gives 0.5.
        ASSERT_GT(glm::dot(normal, centroid), 0) << "normal of triangle " << t / 3;
      }
    }
  }
  EXPECT_EQ(Mesh::find("Teapot"), nullptr);
}

class MeshOnScreenTest : public test::WorldFixture {};

TEST_F(MeshOnScreenTest, FacingQuadWindsCounterClockwiseInClipSpace) {
  // The GL renderer keeps GL's default front faces (counter-clockwise after projection).
  GameObject& o = world.createObject("Cam");
  // Puts the camera on the negative z side, from where it faces the quad at the origin.
  o.transform().setPosition({0, 0, -5});
  Camera& cam = o.addComponent<Camera>();
  const Mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
  MeshPtr quad = Mesh::find("Quad");
  for (size_t t = 0; t < quad->indices.size(); t += 3) {
    Vec2 p[3];
    for (int k = 0; k < 3; ++k) {
      const Vec4 clip =
          viewProj * Vec4(quad->vertices[quad->indices[t + static_cast<size_t>(k)]].position, 1);
      // Dividing by w gives the position on screen, where the winding has to be judged.
      p[k] = Vec2(clip) / clip.w;
    }
    // Twice the signed area of the projected triangle, positive when it runs counter-clockwise
    // with y up. For (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1.
    const float area =
        (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    EXPECT_GT(area, 0);
  }
}

class QualityTest : public test::WorldFixture {};

TEST_F(QualityTest, SwitchingLevelReplacesSubSettings) {
  QualitySettings& q = QualitySettings::of(world);
  EXPECT_EQ(&q, &QualitySettings::of(world));
  const std::vector<std::string> names{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  EXPECT_EQ(q.names(), names);
  EXPECT_EQ(q.qualityLevel(), 3);

  // Changed by hand so that the switch to level 0 has something to replace.
  q.antiAliasing = 8;
  q.shadowCascades = 4;
  ASSERT_TRUE(q.setQualityLevel(0));
  EXPECT_EQ(q.qualityLevel(), 0);
  EXPECT_EQ(q.antiAliasing, 0);
  EXPECT_EQ(q.shadowCascades, 0);
  EXPECT_EQ(q.blendWeights, BlendWeights::OneBone);

  // Six levels give the valid indices 0 to 5. Both 6 and -1 are refused, and the level in use
  // stays.
  EXPECT_FALSE(q.setQualityLevel(6));
  EXPECT_FALSE(q.setQualityLevel(-1));
  EXPECT_EQ(q.qualityLevel(), 0);
  EXPECT_TRUE(log.contains("Quality level 6"));
}

// Software rendering starts at Low whatever the core count; with a GPU, the cases with one or two
// cores start at Medium and those with four or more at High. The render scale depends on the cores
// alone: 0.7 for one or two, 1 from four up.
TEST_F(QualityTest, AMachineStartsAtALevelItDrawsSmoothly) {
  const struct {
    int cores;
    bool software;
    const char* level;
    float renderScale;
  } cases[] = {{1, true, "Low", 0.7f}, {2, true, "Low", 0.7f},     {4, true, "Low", 1},
               {16, true, "Low", 1},   {1, false, "Medium", 0.7f}, {2, false, "Medium", 0.7f},
               {4, false, "High", 1},  {16, false, "High", 1}};
  QualitySettings& q = QualitySettings::of(world);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cores) + (c.software ? " cores, software" : " cores, GPU"));
    // Neither value is one that the cases expect, so both have to be overwritten by the start.
    q.antiAliasing = 8;
    q.renderScale = 0.55f;
    q.startAtDefaultFor({c.cores, c.software});
    EXPECT_EQ(q.names()[static_cast<size_t>(q.qualityLevel())], c.level);
    EXPECT_FLOAT_EQ(q.renderScale, c.renderScale);
    // The render scale is not a level's: switching levels keeps it.
    q.setQualityLevel(0);
    EXPECT_FLOAT_EQ(q.renderScale, c.renderScale);
    // Run again because the switch to level 0 replaced the level's own settings, which are checked
    // next.
    q.startAtDefaultFor({c.cores, c.software});
    EXPECT_EQ(q.antiAliasing, c.software                       ? 0
                              : c.level == std::string("High") ? 2
                                                               : 0)
        << "the level's own settings";
    ASSERT_TRUE(q.machine().has_value());
    EXPECT_EQ(q.machine()->cores, c.cores);
  }
  // A list without the level's name keeps its level.
  QualitySettings custom({{"Fast"}, {"Pretty"}}, 1);
  // A software machine would ask for "Low", which this list lacks, so the answer is the current
  // index 1.
  EXPECT_EQ(custom.defaultLevelFor({2, true}), 1);
}

TEST(MachineProfileTest, SoftwareRasterisersAreToldByTheirNames) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
               {"softpipe", true},
               {"Google SwiftShader", true},
               {"Software Rasterizer", true},
               {"GDI Generic", true},
               {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
               {"Mali-G76", false},
               {"Adreno (TM) 640", false},
               {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renderer);
    EXPECT_EQ(MachineProfile::isSoftwareRenderer(c.renderer), c.software);
  }
  const MachineProfile here = MachineProfile::detect("llvmpipe");
  // The count comes from the machine running the test, so only its lower bound can be checked.
  EXPECT_GE(here.cores, 1);
  EXPECT_TRUE(here.softwareRenderer);
}

TEST_F(QualityTest, AmbientLightIsOneServicePerWorld) {
  RenderSettings::of(world).ambientLight = Vec4(0.7f, 0.7f, 0.7f, 1);
  EXPECT_FLOAT_EQ(world.service<RenderSettings>()->ambientLight.r, 0.7f);
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

TEST(MeshDetail, RoundBuiltInsHaveCoarserVersionsForDistantObjects) {
  for (const char* name : {"Sphere", "Capsule", "Cylinder"}) {
    SCOPED_TRACE(name);
    MeshPtr full = Mesh::find(name);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->lowDetail, nullptr);
    // The coarse mesh may have at most a third of the triangles: a full mesh of 300 allows up to
    // 100.
    EXPECT_LE(full->lowDetail->triangleCount() * 3, full->triangleCount());
    EXPECT_GT(full->lowDetailDistance, 0);
    // The coarse one fills about the same space.
    const auto [lo, hi] = full->bounds();
    const auto [clo, chi] = full->lowDetail->bounds();
    // Compares the diagonals of the two bounding boxes. The tolerance is wide because a coarser
    // round shape need not reach quite as far.
    EXPECT_NEAR(glm::length(hi - lo), glm::length(chi - clo), 0.1f);
  }
  EXPECT_EQ(Mesh::find("Cube")->lowDetail, nullptr);
}

}  // namespace
}  // namespace bs
