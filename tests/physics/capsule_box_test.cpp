// Capsules against boxes: the segment contacts, and bodies resting on each other through them.
#include "platform/physics/internal/capsule_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "physics_fixture.h"
#include "platform/core/random.h"

namespace bs {
namespace {

using test::PhysicsFixture;

// The box spans -2 to 2 in x, -0.5 to 0.5 in y and -1 to 1 in z.
const btVector3 kHalf(2, 0.5f, 1);

/// Signed distance from `p` to the box of half extents `half` at the origin.
btScalar referenceDistance(const btVector3& p, const btVector3& half) {
  // Each component of q is the distance past that axis's face, negative when within it. Outside,
  // the positive parts give the length: (3, 1.5, 0) has q = (1, 1, -1) and distance 1.414. Inside,
  // the least negative part counts: (0, 0.4, 0) gives -0.1.
  const btVector3 q(std::abs(p.x()) - half.x(), std::abs(p.y()) - half.y(),
                    std::abs(p.z()) - half.z());
  const btVector3 out(std::max(q.x(), 0.0f), std::max(q.y(), 0.0f), std::max(q.z(), 0.0f));
  return out.length() + std::min(std::max(q.x(), std::max(q.y(), q.z())), 0.0f);
}

/// The lowest signed distance along a..b, by dense sampling.
btScalar sampledLowest(const btVector3& a, const btVector3& b) {
  // Samples lie on the segment, so rounding aside the result is never below the true minimum, and
  // above it by at most half a sample step. For a segment 2 long that is 0.00005.
  btScalar lowest = referenceDistance(a, kHalf);
  for (int i = 1; i <= 20000; ++i)
    lowest = std::min(lowest, referenceDistance(a.lerp(b, i / 20000.0f), kHalf));
  return lowest;
}

/// Every contact is exact for its point, and the surface lies where its normal says.
void expectConsistent(const SegmentBoxContact* contacts, int count) {
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const SegmentBoxContact& c = contacts[i];
    EXPECT_NEAR(c.distance, referenceDistance(c.point, kHalf), 1e-5f);
    EXPECT_NEAR(c.normal.length(), 1, 1e-5f);
    // Going back along the normal by the signed distance must land on the surface, from either
    // side. Above the top, y = 0.6 with distance 0.1 goes down to 0.5; inside, y = 0.3 with
    // distance -0.2 goes up to 0.5.
    EXPECT_NEAR(referenceDistance(c.point - c.normal * c.distance, kHalf), 0, 1e-5f);
  }
}

struct SegmentCase {
  const char* name;
  btVector3 a, b;
  bool dips;  // the lowest point lies strictly between the ends
};

class SegmentBox : public testing::TestWithParam<SegmentCase> {};

// The two ends come first, in the order a, b, even when they are far from the box. A third contact
// is expected only when some point between them is lower than both.
TEST_P(SegmentBox, EndsAndLowestPointAreFound) {
  const SegmentCase& c = GetParam();
  SegmentBoxContact contacts[3];
  const int count = segmentBoxContacts(c.a, c.b, kHalf, contacts);
  ASSERT_EQ(count, c.dips ? 3 : 2);
  EXPECT_EQ(contacts[0].point, c.a);
  EXPECT_EQ(contacts[1].point, c.b);
  expectConsistent(contacts, count);
  btScalar lowest = contacts[0].distance;
  for (int i = 1; i < count; ++i) lowest = std::min(lowest, contacts[i].distance);
  EXPECT_NEAR(lowest, sampledLowest(c.a, c.b), 1e-4f);
}

// The dips flags follow from the distances. AcrossAnEdge has 0.5 at both ends and 0 at its middle
// (2, 0.5, 0), so it dips. LyingOnTheTop is 0.1 away all along, and a tie adds no third contact.
// SunkThroughTheTop falls steadily from 0.3 to -0.3, so its lowest point is an end.
INSTANTIATE_TEST_SUITE_P(
    Poses, SegmentBox,
    testing::Values(SegmentCase{"LyingOnTheTop", {-1, 0.6f, 0}, {1, 0.6f, 0}, false},
                    SegmentCase{"StandingOnTheTop", {0.5f, 0.6f, 0}, {0.5f, 2, 0}, false},
                    SegmentCase{"LeaningOnTheTop", {0, 0.55f, 0}, {1, 1.5f, 0.5f}, false},
                    SegmentCase{"AcrossAnEdge", {1.5f, 1, 0}, {2.5f, 0, 0}, true},
                    SegmentCase{"OverACornerOutside", {1.5f, 1.5f, 2}, {3, 1.5f, 0.5f}, true},
                    SegmentCase{"ThroughTheMiddle", {-3, 0.1f, 0.2f}, {3, -0.1f, -0.2f}, true},
                    SegmentCase{"SunkThroughTheTop", {-1, 0.8f, 0}, {1, 0.2f, 0}, false},
                    SegmentCase{"WhollyInside", {-0.5f, 0.3f, 0}, {0.5f, -0.3f, 0.2f}, true},
                    SegmentCase{"BesideAFace", {2.3f, -0.3f, -0.5f}, {2.3f, 0.3f, 0.5f}, false},
                    SegmentCase{"PointLike", {0, 0.7f, 0}, {0, 0.7f, 0}, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The ranges reach past the box on every axis, so segments can miss it, cross it or end inside it.
// Whether one dips isn't known beforehand, so the count isn't checked against an expected value.
TEST(SegmentBoxRandom, LowestPointMatchesDenseSampling) {
  Random random(7);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const btVector3 a(random.range(-4.0f, 4.0f), random.range(-2.0f, 2.0f),
                      random.range(-3.0f, 3.0f));
    const btVector3 b(random.range(-4.0f, 4.0f), random.range(-2.0f, 2.0f),
                      random.range(-3.0f, 3.0f));
    SegmentBoxContact contacts[3];
    const int count = segmentBoxContacts(a, b, kHalf, contacts);
    expectConsistent(contacts, count);
    btScalar lowest = std::min(contacts[0].distance, contacts[1].distance);
    // The third entry is read only when it was filled in.
    if (count == 3) lowest = std::min(lowest, contacts[2].distance);
    EXPECT_NEAR(lowest, sampledLowest(a, b), 1e-4f);
  }
}

// Through the physics world: both orders of the pair, turned boxes, rest heights.
class CapsuleOnBox : public PhysicsFixture {
 protected:
  Rigidbody& capsule(const Vec3& at, const Vec3& euler, CapsuleCollider::Axis axis) {
    GameObject& o = world.createObject("Log");
    o.transform().setPosition(at);
    o.transform().setEulerAngles(euler);
    o.addComponent<CapsuleCollider>(0.2f, 2.0f, axis);
    return o.addComponent<Rigidbody>(20.0f);
  }
};

TEST_F(CapsuleOnBox, LyingCapsulesComeToRestOnTopOfTurnedBoxes) {
  struct Case {
    const char* name;
    float boxYaw;
    Vec3 capsuleEuler;
    CapsuleCollider::Axis axis;
  };
  // The three cases reach a lying pose by different routes: the X or Z axis directly, or a Y
  // capsule turned 90 degrees about z.
  const Case cases[] = {
      {"AlongX", 0, Vec3(0), CapsuleCollider::Axis::X},
      {"AlongZOnATurnedBox", 30, Vec3(0), CapsuleCollider::Axis::Z},
      {"LaidDownFromUpright", 0, Vec3(0, 20, 90), CapsuleCollider::Axis::Y},
  };
  float x = 0;
  // Holds pointers into `cases`, which must therefore outlive this list.
  std::vector<std::pair<const Case*, Rigidbody*>> logs;
  for (const Case& c : cases) {
    GameObject& slab = box(std::string("Slab ") + c.name, Vec3(x, 0.5f, 0), Vec3(6, 1, 6));
    slab.transform().setEulerAngles(Vec3(0, c.boxYaw, 0));
    logs.push_back({&c, &capsule(Vec3(x, 2.5f, 0), c.capsuleEuler, c.axis)});
    // A 6 metre slab turned by 30 degrees is about 8.2 wide, so a spacing of 10 keeps the setups
    // from touching.
    x += 10;
  }
  seconds(5, 0.02);
  for (auto [c, body] : logs) {
    SCOPED_TRACE(c->name);
    // Sleep is checked as well as height, because a capsule that keeps jittering on its contacts
    // could pass the height check alone.
    EXPECT_TRUE(body->isSleeping());
    EXPECT_NEAR(body->gameObject().transform().position().y, 1.2f, 0.01f);  // top + radius
  }
}

TEST_F(CapsuleOnBox, ABoxRestsOnALyingCapsule) {
  GameObject& rail = world.createObject("Log");
  rail.transform().setPosition(Vec3(0, 0.2f, 0));
  // This log gets a collider but no Rigidbody, unlike those made by capsule(). With its centre at
  // 0.2 and radius 0.2 it touches the ground and its top is at 0.4.
  rail.addComponent<CapsuleCollider>(0.2f, 3.0f, CapsuleCollider::Axis::X);
  box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  // A wide crate across the log, held level by the ground beside it.
  auto& crate = box("Crate", Vec3(0, 1.5f, 0), Vec3(1, 0.4f, 1)).addComponent<Rigidbody>(5.0f);
  steps(20);
  EXPECT_GT(crate.gameObject().transform().position().y, 0.4f);
  seconds(4, 0.02);
  // Lying on the log or tipped off beside it, never sunk into either.
  const Vec3 p = crate.gameObject().transform().position();
  // Flat on the ground, the crate's centre would be at 0.2, half its height; 0.01 is left as
  // slack.
  EXPECT_GT(p.y, 0.19f);
  // Only a crate still centred over the log has a known height: the log's top at 0.4 plus half the
  // crate's 0.4 gives 0.6.
  if (std::abs(p.x) < 0.3f && std::abs(p.z) < 0.3f) {
    EXPECT_NEAR(p.y, 0.6f, 0.02f);
  }
}

// The floor is 0.2 thick with its top at y = 0, so a capsule stopped by it rests with its centre
// at its radius, 0.2. The 10 degree tilt brings one end down before the other, and the mass is
// raised from the helper's 20 to 400.
TEST_F(CapsuleOnBox, AHeavyFallDoesNotPassThroughAThinFloor) {
  box("Floor", Vec3(0, -0.1f, 0), Vec3(10, 0.2f, 10));
  Rigidbody& heavy = capsule(Vec3(0, 4, 0), Vec3(0, 0, 10), CapsuleCollider::Axis::X);
  heavy.setMass(400);
  seconds(3, 0.02);
  EXPECT_NEAR(heavy.gameObject().transform().position().y, 0.2f, 0.02f);
}

}  // namespace
}  // namespace bs
