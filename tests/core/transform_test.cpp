// Transforms: world and local placement, re-parenting, axes, Euler angles and look-at.
#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace bs {
namespace {

using TransformTest = test::WorldFixture;

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TransformTest, ChildFollowsParentPositionRotationAndScale) {
  GameObject& p = world.createObject("P");
  p.transform().setPosition({10, 0, 0});
  p.transform().setEulerAngles({0, 90, 0});
  p.transform().setLocalScale({2, 2, 2});
  GameObject& c = world.createObject("C", &p);
  c.transform().setLocalPosition({0, 0, 1});
  // Forward of a parent turned 90 degrees about Y is +X; scale 2 doubles the offset.
  expectNear(c.transform().position(), {12, 0, 0});
  expectNear(c.transform().forward(), {1, 0, 0});
  expectNear(c.transform().right(), {0, 0, -1});
  expectNear(c.transform().lossyScale(), {2, 2, 2});
  p.transform().setPosition({0, 5, 0});
  expectNear(c.transform().position(), {2, 5, 0});
}

// Keeping the world place rewrites the local one: (1, 2, 3) - (5, 0, 0) = (-4, 2, 3). Keeping the
// local place moves the child: (5, 0, 0) + (1, 2, 3) = (6, 2, 3).
TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPlacement) {
  struct Case {
    bool keepWorld;
    Vec3 expectedWorld;
    Vec3 expectedLocal;
  };
  const Case cases[] = {
      {true, {1, 2, 3}, {-4, 2, 3}},
      {false, {6, 2, 3}, {1, 2, 3}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.keepWorld ? "keep world" : "keep local");
    GameObject& parent = world.createObject("Parent");
    parent.transform().setPosition({5, 0, 0});
    GameObject& child = world.createObject("Child");
    child.transform().setPosition({1, 2, 3});
    child.transform().setParent(&parent.transform(), tc.keepWorld);
    expectNear(child.transform().position(), tc.expectedWorld);
    expectNear(child.transform().localPosition(), tc.expectedLocal);
    EXPECT_EQ(parent.findChild("Child"), &child);
  }
}

TEST_F(TransformTest, UnparentingKeepsWorldPlacementAndRootOrder) {
  GameObject& a = world.createObject("A");
  GameObject& b = world.createObject("B", &a);
  a.transform().setPosition({3, 0, 0});
  b.transform().setLocalPosition({1, 0, 0});
  b.transform().setParent(nullptr);
  expectNear(b.transform().position(), {4, 0, 0});
  auto roots = world.roots();
  // Guards the index below, which would wrap around with fewer than two roots. Counting from the
  // back leaves room for roots made earlier; the unparented B goes behind A.
  ASSERT_GE(roots.size(), 2u);
  EXPECT_EQ(roots[roots.size() - 2], &a);
  EXPECT_EQ(roots.back(), &b);
}

// The parent is moved, turned and scaled so that world values differ from local ones; under a
// parent at the origin a missing conversion would go unnoticed.
TEST_F(TransformTest, PositionAndRotationTogetherEqualBothApartAndChangeOnce) {
  GameObject& parent = world.createObject("Parent");
  parent.transform().setPosition(Vec3(3, 1, -2));
  parent.transform().setRotation(quatFromEuler(Vec3(0, 40, 10)));
  parent.transform().setLocalScale(Vec3(2));
  GameObject& apart = world.createObject("Apart", &parent);
  GameObject& together = world.createObject("Together", &parent);
  GameObject& part = world.createObject("Part", &together);
  const Vec3 p(1, 2, 3);
  const Quat q = quatFromEuler(Vec3(20, 70, 0));
  apart.transform().setPosition(p);
  apart.transform().setRotation(q);
  // Read on a child of the object that moves, so the check covers what reaches the subtree: the
  // combined call must count there as one change, not two.
  const uint64_t before = part.transform().version();
  together.transform().setPositionAndRotation(p, q);
  EXPECT_EQ(part.transform().version(), before + 1);
  const Vec3 a = apart.transform().position(), b = together.transform().position();
  EXPECT_NEAR(glm::distance(a, b), 0, 1e-5f);
  // A quaternion and its negation are the same rotation, so the dot product may come out as 1 or
  // -1 and only its size matters.
  EXPECT_NEAR(std::abs(glm::dot(apart.transform().rotation(), together.transform().rotation())), 1,
              1e-5f);
}

// Tree used below: Root -> A -> B (watched), Root -> C (watched), A -> D.
TEST_F(TransformTest, AChangeReachesVersionsPositionsAndWatchersBelowItOnly) {
  struct Case {
    const char* moved;
    const char* versionChanged;  // names whose version() must grow; all others stay
    int bumpsB, bumpsC;
  };
  const Case cases[] = {
      {"Root", "Root A B C D", 1, 1},
      {"A", "A B D", 1, 0},
      {"B", "B", 1, 0},
      {"C", "C", 0, 1},
      {"D", "D", 0, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.moved);
    GameObject& root = world.createObject("Root");
    GameObject& a = world.createObject("A", &root);
    GameObject& b = world.createObject("B", &a);
    GameObject& c = world.createObject("C", &root);
    GameObject& d = world.createObject("D", &a);
    // Parents come before their children. The loop below moves and records in this order, so
    // moving a parent cannot raise a version or shift a position already recorded for something
    // under it.
    GameObject* all[] = {&root, &a, &b, &c, &d};
    uint64_t counterB = 0, counterC = 0;
    b.transform().watchChanges(&counterB);
    c.transform().watchChanges(&counterC);
    uint64_t before[5];
    Vec3 placeBefore[5];
    for (int i = 0; i < 5; ++i) {
      all[i]->transform().setLocalPosition({1, 0, 0});
      before[i] = all[i]->transform().version();
      placeBefore[i] = all[i]->transform().position();
    }
    // Placing the tree has already bumped the counters, B's through Root, A and itself; only the
    // one move below is to count.
    counterB = counterC = 0;
    GameObject* moved = nullptr;
    for (GameObject* o : all)
      if (o->name() == tc.moved) moved = o;
    moved->transform().setLocalPosition({1, 2, 0});
    // Spaces at both ends let a name be sought as a whole word: " A " is found in " A B D ", and
    // the first and last names match like the others.
    const std::string changed = std::string(" ") + tc.versionChanged + " ";
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(all[i]->name());
      const bool expected = changed.find(" " + all[i]->name() + " ") != std::string::npos;
      EXPECT_EQ(all[i]->transform().version() > before[i], expected);
      if (!expected) {
        // A separate check, since the comparison above would also accept a version that went down.
        EXPECT_EQ(all[i]->transform().version(), before[i]);
      }
      // Whatever moved carries everything under it up by 2, and nothing else moves.
      expectNear(all[i]->transform().position(),
                 placeBefore[i] + (expected ? Vec3(0, 2, 0) : Vec3(0)));
    }
    EXPECT_EQ(counterB, static_cast<uint64_t>(tc.bumpsB));
    EXPECT_EQ(counterC, static_cast<uint64_t>(tc.bumpsC));
  }
}

// One counter on W runs through the whole test, so each expected value includes the bumps before
// it: 1 from P1, 2 from the move to P2, 3 from P2, 4 from the move to Fresh.
TEST_F(TransformTest, WatchersFollowReparentingAndStopWhenUnwatchedOrDestroyed) {
  GameObject& p1 = world.createObject("P1");
  GameObject& p2 = world.createObject("P2");
  GameObject& mid = world.createObject("Mid", &p1);
  GameObject& w = world.createObject("W", &mid);
  uint64_t counter = 0;
  w.transform().watchChanges(&counter);
  p1.transform().setLocalPosition({1, 0, 0});
  EXPECT_EQ(counter, 1u);
  // Re-parenting is itself a change and grows the version of the moved subtree.
  const uint64_t v = w.transform().version();
  // World placement is kept by default: W stays at (1, 0, 0) because Mid's local position becomes
  // (1, 0, 0) under P2. Raising P2 by 3 later therefore puts W at (1, 3, 0).
  mid.transform().setParent(&p2.transform());
  EXPECT_EQ(counter, 2u);
  EXPECT_GT(w.transform().version(), v);
  expectNear(w.transform().position(), {1, 0, 0});
  p1.transform().setLocalPosition({5, 0, 0});
  EXPECT_EQ(counter, 2u);  // the old parent no longer reaches it
  p2.transform().setLocalPosition({0, 3, 0});
  EXPECT_EQ(counter, 3u);
  expectNear(w.transform().position(), {1, 3, 0});
  // Versions keep growing across a move to a parent with a smaller version of its own.
  const uint64_t v2 = w.transform().version();
  GameObject& fresh = world.createObject("Fresh");
  mid.transform().setParent(&fresh.transform());
  EXPECT_GT(w.transform().version(), v2);
  EXPECT_EQ(counter, 4u);
  w.transform().watchChanges(nullptr);
  fresh.transform().setLocalPosition({1, 1, 1});
  EXPECT_EQ(counter, 4u);
  // A watched transform that goes away leaves nothing behind for its parents to call.
  w.transform().watchChanges(&counter);
  world.destroy(w);
  // The destroyed object lasts until a frame has run, so the moves that must not reach it come
  // after this.
  frames(1);
  fresh.transform().setLocalPosition({2, 2, 2});
  mid.transform().setLocalPosition({0, 0, 1});
  EXPECT_EQ(counter, 4u);
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 set;
    Vec3 read;
  };
  const Case cases[] = {
      {{0, -90, 0}, {0, 270, 0}},   {{0, 450, 0}, {0, 90, 0}},        {{-30, 0, 0}, {330, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}}, {{0, 0, -45}, {0, 0, 315}},       {{0, 180, 0}, {0, 180, 0}},
      {{45, 135, 0}, {45, 135, 0}}, {{0, 359.5f, 0}, {0, 359.5f, 0}},
  };
  GameObject& o = world.createObject("O");
  for (const Case& tc : cases) {
    o.transform().setEulerAngles(tc.set);
    const Vec3 e = o.transform().eulerAngles();
    SCOPED_TRACE(testing::Message() << "set " << tc.set.x << "," << tc.set.y << "," << tc.set.z);
    // Looser than the default because the degrees go through a rotation and back. This tolerance
    // would let -0.001 pass for 0, so the range is checked separately below.
    expectNear(e, tc.read, 2e-3f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  GameObject& o = world.createObject("O");
  o.transform().setPosition({1, 0, 1});
  // The last target lies above the object, so the check that right stays level is also made while
  // it looks up.
  for (Vec3 target : {Vec3(1, 0, 10), Vec3(-5, 0, 1), Vec3(4, 3, -2)}) {
    o.transform().lookAt(target);
    expectNear(o.transform().forward(), glm::normalize(target - Vec3(1, 0, 1)));
    EXPECT_NEAR(o.transform().right().y, 0.0f, 1e-5f);  // stays level
  }
}

// The object's own flag is untouched by its parent's, so taking it out again makes it active
// without another setActive() call.
TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivatesInHierarchy) {
  GameObject& hidden = world.createObject("Hidden");
  hidden.setActive(false);
  GameObject& o = world.createObject("O");
  o.transform().setParent(&hidden.transform());
  EXPECT_TRUE(o.activeSelf());
  EXPECT_FALSE(o.activeInHierarchy());
  o.transform().setParent(nullptr);
  EXPECT_TRUE(o.activeInHierarchy());
}

// Accepting the call would make A and B each other's ancestor, a ring that a walk up the parents
// would never leave. The request is dropped and both links stay as they were.
TEST_F(TransformTest, CannotParentUnderOwnDescendant) {
  GameObject& a = world.createObject("A");
  GameObject& b = world.createObject("B", &a);
  a.transform().setParent(&b.transform());
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);
}

}  // namespace
}  // namespace bs
