// The desktop camera: keys, middle-button turning, the wheel, and rest while the grid shows.
#include "camera/cam_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "battle/character_placement.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "support/case_name.h"
#include "support/world_fixture.h"

namespace bs::test {
namespace {

constexpr float kEps = 1e-3f;

class CamControllerTest : public WorldFixture {
 protected:
  CamControllerTest() : input(world.addSystem<Input>()) {
    auto& values = CamController::classValues(world);
    values = {6, 20, 100, 40};
  }
  /// A rig at the origin turned by `euler` with a controller on it, started.
  CamController& rig(Vec3 euler = Vec3(0)) {
    GameObject& o = world.createObject("Camera rig");
    o.transform().setLocalEulerAngles(euler);
    auto& c = o.addComponent<CamController>();
    frames(1);
    return c;
  }
  Input& input;
};

struct MoveCase {
  const char* name;
  float timeScale;
  double frameSeconds;
  std::vector<Key> keys;
  Vec3 euler;
  /// Expected movement after 30 frames, in the rig's own axes (right, up, forward).
  Vec3 localMove;
};

class CamControllerMoves : public CamControllerTest,
                           public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CamControllerMoves, AlongTheRigsOwnAxes) {
  const MoveCase& c = GetParam();
  CamController& cam = rig(c.euler);
  Transform& t = cam.gameObject().transform();
  world.setTimeScale(c.timeScale);
  const Vec3 before = t.position();
  for (Key k : c.keys) input.post(InputEvent::keyDown(k));
  frames(30, c.frameSeconds);
  const Vec3 moved = t.position() - before;
  const Vec3 expected =
      t.right() * c.localMove.x + t.up() * c.localMove.y + t.forward() * c.localMove.z;
  EXPECT_NEAR(moved.x, expected.x, kEps);
  EXPECT_NEAR(moved.y, expected.y, kEps);
  EXPECT_NEAR(moved.z, expected.z, kEps);
}

// movespeed 6: paused, 30 frames of a thirtieth each move 6 whatever the frame rate; running,
// 30 frames of 1/60 s move 3 at scale 1 and 6 at scale 2.
const MoveCase kMoveCases[] = {
    {"paused_d_60fps", 0, 1.0 / 60, {Key::D}, {0, 0, 0}, {6, 0, 0}},
    {"paused_d_20fps", 0, 1.0 / 20, {Key::D}, {0, 0, 0}, {6, 0, 0}},
    {"paused_a_turned_rig", 0, 1.0 / 60, {Key::A}, {30, 45, 0}, {-6, 0, 0}},
    {"w_moves_up_not_forward", 1, 1.0 / 60, {Key::W}, {40, 0, 0}, {0, 3, 0}},
    {"s_at_double_speed", 2, 1.0 / 60, {Key::S}, {0, 90, 0}, {0, -6, 0}},
    {"a_and_d_cancel", 1, 1.0 / 60, {Key::A, Key::D}, {0, 0, 0}, {0, 0, 0}},
    {"w_and_s_cancel", 0, 1.0 / 60, {Key::W, Key::S}, {10, 0, 0}, {0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Keys, CamControllerMoves, ::testing::ValuesIn(kMoveCases),
                         caseName<MoveCase>);

TEST_F(CamControllerTest, ScrollMovesAlongTheForwardAxis) {
  CamController& cam = rig({30, 0, 0});
  Transform& t = cam.gameObject().transform();
  world.setTimeScale(0);
  const Vec3 before = t.position();
  input.post(InputEvent::scroll(0.3f));  // three notches forward, one frame
  frames(2);
  const Vec3 expected = before + t.forward() * (0.3f * 20 / 30.0f);
  EXPECT_NEAR(t.position().y, expected.y, kEps);
  EXPECT_NEAR(t.position().z, expected.z, kEps);
}

struct TurnCase {
  const char* name;
  Vec3 startEuler;
  Vec2 mousePixels;  // one frame of movement with the middle button held
  float rotationX;
  float rotationY;
};

class CamControllerTurns : public CamControllerTest,
                           public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CamControllerTurns, PitchIsClampedYawIsFree) {
  const TurnCase& c = GetParam();
  CamController& cam = rig(c.startEuler);
  world.setTimeScale(0);  // steps of a thirtieth: 100 deg/s per axis unit = 1/3 deg per pixel
  input.post(InputEvent::mouseDown(2));
  input.post(InputEvent::mouseDelta(c.mousePixels));
  frames(1);
  EXPECT_NEAR(cam.rotationX, c.rotationX, kEps);
  EXPECT_NEAR(cam.rotationY, c.rotationY, kEps);
  const Vec3 e = cam.gameObject().transform().eulerAngles();
  EXPECT_NEAR(std::fmod(e.x + 360, 360), std::fmod(c.rotationX + 360, 360), 0.01f);
  EXPECT_NEAR(e.z, 0, 0.01f);
}

const TurnCase kTurnCases[] = {
    // Moving down raises the pitch, moving right raises the yaw.
    {"down_pitches_up", {0, 0, 0}, {0, -30}, 10, 0},
    {"up_pitches_down", {0, 0, 0}, {0, 30}, -10, 0},
    {"right_turns_right", {0, 0, 0}, {60, 0}, 0, 20},
    {"pitch_stops_at_the_limit", {30, 0, 0}, {0, -90}, 40, 0},
    {"pitch_stops_at_minus_the_limit", {0, 0, 0}, {0, 600}, -40, 0},
    {"yaw_is_not_limited", {0, 350, 0}, {900, 0}, 0, 650},
    // A rig pitched upward reads 350 degrees and lands on +clampAngle.
    {"upward_rig_jumps_to_the_limit", {-10, 0, 0}, {3, 0}, 40, 1},
};
INSTANTIATE_TEST_SUITE_P(Mouse, CamControllerTurns, ::testing::ValuesIn(kTurnCases),
                         caseName<TurnCase>);

TEST_F(CamControllerTest, TurnsOnlyWhileTheMiddleButtonIsHeld) {
  CamController& cam = rig();
  world.setTimeScale(0);
  input.post(InputEvent::mouseDown(0));
  input.post(InputEvent::mouseDelta({60, 0}));
  frames(1);
  EXPECT_EQ(cam.rotationY, 0);
}

TEST_F(CamControllerTest, RestsWhileTheGridPanelShows) {
  GameObject& battle = world.createObject("CharacterPlacement");
  auto& placement = battle.addComponent<CharacterPlacement>();
  GameObject& gridPanel = world.createObject("Grid panel");
  auto& grid = gridPanel.addComponent<Animator>();
  placement.grid = &grid;
  grid.setBool("show", true);
  CamController& cam = rig();
  ASSERT_EQ(cam.characterPlacer.get(), &placement);
  Transform& t = cam.gameObject().transform();
  world.setTimeScale(0);
  input.post(InputEvent::keyDown(Key::D));
  input.post(InputEvent::mouseDown(2));
  input.post(InputEvent::mouseDelta({60, 0}));
  frames(10);
  EXPECT_EQ(t.position(), Vec3(0));
  EXPECT_EQ(cam.rotationY, 0);
  grid.setBool("show", false);  // the 3D view: the held key moves the rig again
  frames(3);
  EXPECT_NEAR(t.position().x, 6 * 3 / 30.0f, kEps);
}

TEST_F(CamControllerTest, ZeroSpeedsLeaveTheRigStill) {
  CamController::classValues(world) = {};
  CamController& cam = rig({20, 0, 0});
  Transform& t = cam.gameObject().transform();
  input.post(InputEvent::keyDown(Key::D));
  input.post(InputEvent::mouseDown(2));
  input.post(InputEvent::mouseDelta({60, 60}));
  input.post(InputEvent::scroll(0.5f));
  frames(5);
  EXPECT_EQ(t.position(), Vec3(0));
  EXPECT_EQ(cam.rotationY, 0);
}

}  // namespace
}  // namespace bs::test
