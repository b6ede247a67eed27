// `aim X Z`: the pointer goes onto the ground point above (X, Z) as the main camera sees it.
#include <gtest/gtest.h>

#include "app/script_runner.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace bs {
namespace {

class AimTest : public ::testing::Test {
 protected:
  void start(bool withGround) {
    LaunchOptions o;
    o.headless = true;
    o.prefsPath = ":memory:";
    o.scene = "AimTest";
    session = std::make_unique<GameSession>(o, nullptr);
    if (!session->world().system<PhysicsWorld>()) session->world().addSystem<PhysicsWorld>();
    session->world().addScene("AimTest", [withGround](World& w) {
      GameObject& cam = w.createObject("Main Camera");
      cam.setTag(std::string(Camera::kMainCameraTag));
      cam.addComponent<Camera>();
      cam.transform().setPosition({0, 10, -10});
      cam.transform().lookAt({0, 0, 0});
      if (!withGround) return;
      GameObject& ground = w.createObject("Ground");
      ground.setTag("Battle ground");
      ground.addComponent<BoxCollider>(Vec3(100, 1, 100));
      ground.transform().setPosition({0, 1.5f, 0});  // top face at y = 2
    });
    session->start();
    runner = std::make_unique<ScriptRunner>(*session);
  }
  std::string error(const std::string& line) { return runner->runLine(line).value_or(""); }

  std::unique_ptr<GameSession> session;
  std::unique_ptr<ScriptRunner> runner;
};

TEST_F(AimTest, PointerLandsOnTheGroundPointSeenByTheMainCamera) {
  start(true);
  ASSERT_EQ(error("aim 3 4"), "");
  ASSERT_EQ(error("frames 1"), "");
  Camera* cam = Camera::main(session->world());
  const Vec3 expected = cam->worldToScreenPoint({3, 2, 4});
  const Vec2 p = Input::of(session->world()).mousePosition();
  EXPECT_NEAR(p.x, expected.x, 0.5);  // the contact point sits within a collision margin
  EXPECT_NEAR(p.y, expected.y, 0.5);
  // The ray back through that pixel meets the ground where it was aimed.
  const Ray ray = cam->screenPointToRay(p);
  auto hit = session->world().system<PhysicsWorld>()->raycast(ray);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->point.x, 3, 0.05);
  EXPECT_NEAR(hit->point.z, 4, 0.05);
  EXPECT_EQ(error("aim 0 -45"), "aim: 0 -45 is not on the screen");
  EXPECT_EQ(error("aim 1"), "usage: aim X Z");
}

TEST_F(AimTest, WithoutGroundBelowAimFails) {
  start(false);
  EXPECT_EQ(error("aim 3 4"), "aim: no ground under 3 4");
}

}  // namespace
}  // namespace bs
