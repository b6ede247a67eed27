// Kept component and object addresses: they read what the handles read, through removals,
// destruction, moves and copies.
#include "platform/core/kept_component.h"

#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace bs {
namespace {

using test::WorldFixture;

class Part final : public Component {
  BS_COMPONENT(Part)
};
class Other final : public Component {
  BS_COMPONENT(Other)
};

using KeptComponentTest = WorldFixture;

TEST_F(KeptComponentTest, ReadsWhatTheRefReadsThroughRemovalsAndDestruction) {
  GameObject& owner = world.createObject("Owner");
  GameObject& child = world.createObject("Child", &owner);
  // Added first, so that Part is not simply the owner's first component.
  owner.addComponent<Other>();
  Part& own = owner.addComponent<Part>();
  Part& childs = child.addComponent<Part>();
  const Ref<Part> ownRef = &own;
  const Ref<Part> childRef = &childs;
  // Three uses: a component of the owner itself, one read without naming an owner, and one that
  // belongs to another object although an owner is named.
  KeptComponent<Part> keptOwn, keptChild, keptForeign;
  EXPECT_EQ(keptOwn.own(ownRef, owner), &own);
  EXPECT_EQ(keptChild.get(childRef), &childs);
  // A ref to another object than the owner's is checked as the ref checks it.
  EXPECT_EQ(keptForeign.own(childRef, owner), &childs);

  // Removing a component elsewhere changes nothing these read.
  GameObject& bystander = world.createObject("Bystander");
  // Adds a component and removes it at once; the frame below completes the removal.
  bystander.removeComponent(bystander.addComponent<Other>());
  frames(1);
  EXPECT_EQ(keptOwn.own(ownRef, owner), &own);
  EXPECT_EQ(keptChild.get(childRef), &childs);

  // The removed component itself reads as gone, as through its ref.
  owner.removeComponent(own);
  frames(1);
  // Checks the ref first: the kept address is measured against it, so the ref has to be empty for
  // the next line to mean anything.
  ASSERT_EQ(ownRef.get(), nullptr);
  EXPECT_EQ(keptOwn.own(ownRef, owner), nullptr);

  // A destroyed object's component reads as gone, and stays gone when its slot is reused.
  world.destroy(child);
  frames(1);
  EXPECT_EQ(keptChild.get(childRef), nullptr);
  // Naming a living owner must not keep a component of the destroyed child readable.
  EXPECT_EQ(keptForeign.own(childRef, owner), nullptr);
  // Offers a new object with the same component type for the freed slot. A keeper that compared
  // the slot's index alone could return this new Part.
  world.createObject("Reuser").addComponent<Part>();
  EXPECT_EQ(keptChild.get(childRef), nullptr);
}

TEST_F(KeptComponentTest, FollowsTheRefItIsGivenAndForgetsOnCopy) {
  GameObject& owner = world.createObject("Owner");
  Part& first = owner.addComponent<Part>();
  // Two components of the same type on one object, so that nothing but the slot tells their refs
  // apart.
  Part& second = owner.addComponent<Part>();
  KeptComponent<Part> kept;
  EXPECT_EQ(kept.own(Ref<Part>(&first), owner), &first);
  EXPECT_EQ(kept.own(Ref<Part>(&second), owner), &second) << "another slot is looked up";
  EXPECT_EQ(kept.own(Ref<Part>(), owner), nullptr) << "an empty ref reads empty";

  // Taken after a lookup that came back empty. The copy is then used with a different object and
  // has to find that object's component.
  KeptComponent<Part> copy(kept);
  GameObject& other = world.createObject("Other");
  Part& theirs = other.addComponent<Part>();
  EXPECT_EQ(copy.own(Ref<Part>(&theirs), other), &theirs);
  KeptComponent<Part> assigned;
  EXPECT_EQ(assigned.own(Ref<Part>(&theirs), other), &theirs);
  // Before this, assigned holds an address on the other object. The assignment must drop it, so
  // that the next call finds the component on owner.
  assigned = kept;
  EXPECT_EQ(assigned.own(Ref<Part>(&first), owner), &first);
}

TEST_F(KeptComponentTest, FirstOfAnObjectIsLookedUpAgainUntilItIsFound) {
  GameObject& a = world.createObject("A");
  GameObject& b = world.createObject("B");
  KeptComponent<Part> kept;
  // Finding nothing must not be remembered, since a component may be added later, as happens on
  // the next line.
  EXPECT_EQ(kept.first(a), nullptr);
  Part& late = a.addComponent<Part>();
  EXPECT_EQ(kept.first(a), &late) << "a miss is not kept";
  Part& bs = b.addComponent<Part>();
  EXPECT_EQ(kept.first(b), &bs) << "another object is looked up";
  // Going back to the first object must give its component again, not the one last found on the
  // other object.
  EXPECT_EQ(kept.first(a), &late);
  a.removeComponent(late);
  // The removal is complete after this frame, and the address kept for the same object must then
  // no longer be returned.
  frames(1);
  EXPECT_EQ(kept.first(a), nullptr);
}

// Kept addresses of objects below another hold until an object leaves a tree that stays.
TEST_F(KeptComponentTest, TreeCutsCountWhatLeavesATreeThatStays) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the actions capture nothing; they get the world
    // and the tree as arguments.
    void (*act)(World&, GameObject& root, GameObject& child, GameObject& grandchild);
    // True where an object leaves a tree whose root lives on. Destroying a root takes the whole
    // tree along, and moving a root or adding a child separates nothing, so those cases expect no
    // cut.
    bool cuts;
  };
  const Case cases[] = {
      {"a child destroyed on its own",
       [](World& w, GameObject&, GameObject& c, GameObject&) { w.destroy(c); }, true},
      {"a child moved to the top",
       [](World&, GameObject&, GameObject& c, GameObject&) { c.transform().setParent(nullptr); },
       true},
      {"a root destroyed with its tree",
       [](World& w, GameObject& r, GameObject&, GameObject&) { w.destroy(r); }, false},
      {"a root put under another",
       [](World& w, GameObject& r, GameObject&, GameObject&) {
         r.transform().setParent(&w.createObject("Holder").transform());
       },
       false},
      {"a new child added",
       [](World& w, GameObject&, GameObject& c, GameObject&) { w.createObject("New", &c); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& root = world.createObject("Root");
    GameObject& child = world.createObject("Child", &root);
    GameObject& grandchild = world.createObject("Grandchild", &child);
    frames(1);
    LookupStamp stamp;
    EXPECT_FALSE(stamp.matches(world.treeCuts())) << "a new stamp holds nothing";
    // Recorded after the tree is built and has had a frame, so just the action below can change
    // the count.
    stamp.set(world.treeCuts());
    c.act(world, root, child, grandchild);
    // A destroyed object leaves at the end of the frame, so the count is compared after it.
    frames(1);
    EXPECT_EQ(!stamp.matches(world.treeCuts()), c.cuts);
    // Even where the original still matches, its copy must not: whoever holds the copy has not
    // looked anything up yet.
    const LookupStamp copy(stamp);
    EXPECT_FALSE(copy.matches(world.treeCuts())) << "a copy looks up afresh";
  }
}

}  // namespace
}  // namespace bs
