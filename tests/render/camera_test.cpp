/*
 * Checks the camera's conversions between world, view and screen space, and the choice of a
 * world's main camera. The parametrised tests build a camera from a table of placements and
 * compare its results with the axes of its own transform, so no expected screen positions are
 * written out by hand. Points go to the screen and back again, both as a ray and as a point with
 * depth. The remaining tests use cameras with default placement for selection, screen size,
 * degenerate settings and points behind the viewer.
 */
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

struct CameraCase {
  const char* name;
  Vec3 position;
  Vec3 euler;
  float fieldOfView;
  bool orthographic;
};

const CameraCase kCameras[] = {
    {"origin", {0, 0, 0}, {0, 0, 0}, 60, false},
    {"battle view", {3, 25, -30}, {40, 15, 0}, 45, false},
    {"turned and rolled", {-7, 2, 4}, {-20, 200, 30}, 90, false},
    {"narrow zoom", {0, 10, 0}, {89, 0, 0}, 15, false},
    {"orthographic", {5, 5, 5}, {30, 45, 0}, 60, true},
};

class CameraTest : public test::WorldFixture, public ::testing::WithParamInterface<CameraCase> {
 protected:
  // The clip distances keep their defaults, which is why the tests read cam.nearClip and do not
  // repeat a number.
  Camera& makeCamera(const CameraCase& c) {
    GameObject& o = world.createObject("Camera");
    o.transform().setPosition(c.position);
    o.transform().setEulerAngles(c.euler);
    Camera& cam = o.addComponent<Camera>();
    cam.fieldOfView = c.fieldOfView;
    cam.orthographic = c.orthographic;
    return cam;
  }
};

// The tolerance is absolute and applies to each component, so callers working at large distances
// scale it themselves.
void expectNear(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_P(CameraTest, RayThroughScreenCentreIsForward) {
  Camera& cam = makeCamera(GetParam());
  const Ray ray = cam.screenPointToRay(cam.screenSize() * 0.5f);
  expectNear(ray.direction, cam.gameObject().transform().forward(), 1e-4f);
  // The ray starts on the near plane, in front of the camera.
  const Vec3 fromCamera = ray.origin - cam.gameObject().transform().position();
  // The dot product with forward gives the depth of the ray's origin; at the screen centre that
  // depth is the near clip distance.
  EXPECT_NEAR(glm::dot(fromCamera, cam.gameObject().transform().forward()), cam.nearClip, 1e-3f);
}

TEST_P(CameraTest, ScreenPointInvertsThroughRay) {
  Camera& cam = makeCamera(GetParam());
  const Transform& t = cam.gameObject().transform();
  // Offsets along the camera's right, up and forward axes, with z as the depth. Some lie outside a
  // narrow view: half of 15 degrees has a tangent of about 0.13, while (2, 1, 5) has ratios of 0.4
  // and 0.2. The conversions must hold there as well.
  const Vec3 local[] = {{0, 0, 10}, {2, 1, 5}, {-3, 2, 20}, {1.5f, -2, 8}, {0, 0, 500}};
  for (const Vec3& l : local) {
    const Vec3 point = t.position() + t.right() * l.x + t.up() * l.y + t.forward() * l.z;
    const Vec3 screen = cam.worldToScreenPoint(point);
    // The z of a screen point is the distance along forward in world units, not a normalised
    // depth. The tolerance grows with it: 0.1 at depth 10, 5 at depth 500.
    EXPECT_NEAR(screen.z, l.z, 1e-2f * l.z);
    const Ray ray = cam.screenPointToRay(Vec2(screen));
    const Vec3 toPoint = point - ray.origin;
    // Removing the part of toPoint that runs along the ray leaves the perpendicular part, whose
    // length is the distance from the point to the ray. This relies on the ray's direction having
    // unit length.
    const Vec3 offRay = toPoint - ray.direction * glm::dot(toPoint, ray.direction);
    EXPECT_LT(glm::length(offRay), 1e-3f * l.z)
        << "local point " << l.x << "," << l.y << "," << l.z;
    expectNear(cam.screenToWorldPoint(screen), point, 2e-3f * l.z);
  }
}

TEST_P(CameraTest, RightAndUpOfTheCameraAreRightAndUpOnScreen) {
  Camera& cam = makeCamera(GetParam());
  const Transform& t = cam.gameObject().transform();
  const Vec2 centre = cam.screenSize() * 0.5f;
  const Vec3 ahead = t.position() + t.forward() * 10.0f;
  // Both probes are one unit off the axis at depth 10. They must move more than a pixel along
  // their own screen axis and stay within half a pixel on the other, which also fixes that screen
  // y grows upward.
  const Vec3 right = cam.worldToScreenPoint(ahead + t.right());
  const Vec3 up = cam.worldToScreenPoint(ahead + t.up());
  EXPECT_GT(right.x, centre.x + 1);
  EXPECT_NEAR(right.y, centre.y, 0.5f);
  EXPECT_GT(up.y, centre.y + 1);
  EXPECT_NEAR(up.x, centre.x, 0.5f);
}

TEST_P(CameraTest, ViewSpaceLooksDownMinusZ) {
  Camera& cam = makeCamera(GetParam());
  const Transform& t = cam.gameObject().transform();
  // The w of 1 makes the matrix apply its translation too. A point 3 ahead must land at z = -3,
  // while right stays +x.
  const Vec4 ahead = cam.viewMatrix() * Vec4(t.position() + t.forward() * 3.0f, 1.0f);
  expectNear(Vec3(ahead), Vec3(0, 0, -3), 1e-4f);
  const Vec4 right = cam.viewMatrix() * Vec4(t.position() + t.right(), 1.0f);
  expectNear(Vec3(right), Vec3(1, 0, 0), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Placements, CameraTest, ::testing::ValuesIn(kCameras),
                         test::caseName<CameraCase>);

class MainCameraTest : public test::WorldFixture {};

// Follows the choice through its stages: null without a camera, then the untagged one as a
// fallback, then the tagged one although it was created later. Disabling the component or
// deactivating its object each brings the fallback back.
TEST_F(MainCameraTest, PrefersTheEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(world), nullptr);
  Camera& first = world.createObject("First").addComponent<Camera>();
  EXPECT_EQ(Camera::main(world), &first);

  GameObject& tagged = world.createObject("Main");
  tagged.setTag("MainCamera");
  Camera& main = tagged.addComponent<Camera>();
  EXPECT_EQ(Camera::main(world), &main);

  main.setEnabled(false);
  EXPECT_EQ(Camera::main(world), &first);
  main.setEnabled(true);
  tagged.setActive(false);
  EXPECT_EQ(Camera::main(world), &first);
}

TEST_F(MainCameraTest, ScreenSizeFollowsThePlatform) {
  Camera& cam = world.createObject("Cam").addComponent<Camera>();
  // The size changes after the camera was made, so the camera must not keep a size from its
  // creation. The aspect is width over height, 800 / 1600 = 0.5.
  platform->screenWidth = 800;
  platform->screenHeight = 1600;
  EXPECT_EQ(cam.screenSize(), Vec2(800, 1600));
  EXPECT_FLOAT_EQ(cam.aspect(), 0.5f);
  const Vec3 centre = cam.worldToScreenPoint(Vec3(0, 0, 10));
  EXPECT_NEAR(centre.x, 400, 1e-3f);
  EXPECT_NEAR(centre.y, 800, 1e-3f);
}

TEST_F(MainCameraTest, DegenerateSettingsStillGiveFiniteConversions) {
  struct Bad {
    float fov, nearClip, farClip, orthoSize;
    bool ortho;
  };
  // In order: no field of view, a near plane at zero, near beyond far, a field of view over 180
  // degrees, an orthographic view of no height, and near equal to far. Unguarded, such values lead
  // to divisions by zero or inverted projections.
  const Bad cases[] = {{0, 0.3f, 1000, 5, false}, {60, 0, 1000, 5, false},
                       {60, 10, 5, 5, false},     {200, 0.3f, 1000, 5, false},
                       {60, 0.3f, 1000, 0, true}, {60, 5, 5, 5, true}};
  Camera& cam = world.createObject("Cam").addComponent<Camera>();
  for (const Bad& b : cases) {
    cam.fieldOfView = b.fov;
    cam.nearClip = b.nearClip;
    cam.farClip = b.farClip;
    cam.orthographicSize = b.orthoSize;
    cam.orthographic = b.ortho;
    const Ray r = cam.screenPointToRay({100, 100});
    const Vec3 s = cam.worldToScreenPoint({1, 2, 10});
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(r.origin[k]) && std::isfinite(r.direction[k]));
      EXPECT_TRUE(std::isfinite(s[k]));
    }
    // A zero vector would pass the finite checks above, so the length is tested as well.
    EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-4f);
  }
}

TEST_F(MainCameraTest, PointBehindTheCameraHasNegativeDepth) {
  Camera& cam = world.createObject("Cam").addComponent<Camera>();
  EXPECT_LT(cam.worldToScreenPoint(Vec3(0, 0, -4)).z, 0);
}

}  // namespace
}  // namespace bs
