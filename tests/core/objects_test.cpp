// Scene objects: handles, destruction, activity, finding, templates and messages.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "support/components.h"
#include "support/numbered.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

using test::WorldFixture;

// Records lifecycle steps into a shared journal.
class Journal : public Behaviour {
  BS_COMPONENT(Journal)
 public:
  // Without a journal the component records nothing, which suits tests that just need some
  // behaviour on an object. The id tells several writers in one journal apart.
  explicit Journal(std::shared_ptr<std::vector<std::string>> out = nullptr, std::string id = "j")
      : out_(std::move(out)), id_(std::move(id)) {}
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void fixedUpdate() override { note("fixed"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  // The result says whether the message was understood, and methods other than "Ping" are refused.
  // The entry holds the argument, as in "a:Ping {}".
  bool onMessage(std::string_view method, const std::string& arg) override {
    if (method != "Ping") return false;
    note("Ping " + arg);
    return true;
  }
  // Shared, because the world outlives a test body and its objects still report at teardown.
  std::shared_ptr<std::vector<std::string>> out_;
  std::string id_;

 private:
  void note(const std::string& what) {
    if (out_) out_->push_back(id_ + ":" + what);
  }
};

// A component that refers to other objects, inside and outside its tree.
class Link : public Component {
  BS_COMPONENT(Link)
  BS_HANDLES(target, journal)

 public:
  Handle target;
  Ref<Journal> journal;
  // An ordinary field, for checking that copies carry values as well as references.
  int value = 0;
};

using ObjectsTest = WorldFixture;

TEST_F(ObjectsTest, DestroyedObjectIsFoundAndNamedUntilTheFrameEnds) {
  GameObject& o = world.createObject("Doomed");
  o.setTag("Enemy");
  Handle h = o.handle();
  // Does the destroying from inside an update, so that the lookups can be made within the same
  // frame.
  struct Destroyer : Behaviour {
    BS_COMPONENT(Destroyer)
   public:
    Handle victim;
    bool sawAfterDestroy = false;
    void update() override {
      // Empty once the victim is gone, so a later update would do nothing.
      if (GameObject* v = victim.get()) {
        world().destroy(*v);
        // Finding by name, finding by tag, the name itself and the handle must all still answer
        // right after destroy. Other behaviours may be using the object in this same frame.
        sawAfterDestroy = world().find("Doomed") == v && v->name() == "Doomed" &&
                          world().findWithTag("Enemy") == v && victim.get() == v;
      }
    }
  };
  auto& d = world.createObject("Destroyer").addComponent<Destroyer>();
  d.victim = h;
  frames(1);
  // Also fails if the update never ran, so the checks that follow cannot pass for the wrong
  // reason.
  EXPECT_TRUE(d.sawAfterDestroy);
  EXPECT_FALSE(h);
  EXPECT_EQ(world.find("Doomed"), nullptr);
  EXPECT_EQ(world.findWithTag("Enemy"), nullptr);
}

TEST_F(ObjectsTest, HandleStaysEmptyWhenItsSlotIsReused) {
  Handle old = world.createObject("A").handle();
  world.destroy(*old.get());
  // The slot is freed at the end of the frame; without this the next object would get another
  // slot.
  frames(1);
  GameObject& reused = world.createObject("B");
  // Proves that the slot really was reused. The old handle and the new object now share an index,
  // so the empty handle below must be told apart by something else in the id.
  EXPECT_EQ(reused.id().index, old.id().index);
  EXPECT_FALSE(old);
  EXPECT_EQ(old.get(), nullptr);
  EXPECT_TRUE(Handle(&reused));
}

TEST_F(ObjectsTest, DelayedDestroyWaitsForGameTime) {
  GameObject& o = world.createObject("Later");
  Handle h = o.handle();
  // The delay counts game time: after 0.4 seconds the object is still there, and after 0.6 in
  // total it is gone.
  world.destroy(o, 0.5f);
  seconds(0.4);
  EXPECT_TRUE(h);
  seconds(0.2);
  EXPECT_FALSE(h);
}

TEST_F(ObjectsTest, DestroyingAParentDestroysItsChildrenChildrenFirst) {
  auto jp = std::make_shared<std::vector<std::string>>();
  auto& j = *jp;
  GameObject& parent = world.createObject("P");
  parent.addComponent<Journal>(jp, "p");
  GameObject& child = world.createObject("C", &parent);
  child.addComponent<Journal>(jp, "c");
  Handle ch = child.handle();
  // Gets the first frame's entries out of the way before the journal is cleared.
  frames(1);
  j.clear();
  world.destroy(parent);
  frames(1);
  EXPECT_FALSE(ch);
  // Looks at the last four entries, as both objects still take their steps in this frame and those
  // entries come first. The child is disabled and destroyed completely before its parent is
  // disabled.
  std::vector<std::string> tail(j.end() - 4, j.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"c:disable", "c:destroy", "p:disable", "p:destroy"}));
}

TEST_F(ObjectsTest, LifecycleRunsInFrameOrder) {
  auto jp = std::make_shared<std::vector<std::string>>();
  auto& j = *jp;
  world.createObject("A").addComponent<Journal>(jp);
  // Both hooks run inside addComponent, before any frame. The start hook waits for the first
  // frame.
  EXPECT_EQ(j, (std::vector<std::string>{"j:awake", "j:enable"}));
  frames(1, 0.02);  // exactly one physics step
  EXPECT_EQ(j, (std::vector<std::string>{"j:awake", "j:enable", "j:start", "j:fixed", "j:update",
                                         "j:late"}));
}

// Behaviours with only some steps: the others leave their lists, and through churn (holes,
// compaction, new behaviours) every step still reaches exactly the live ones in creation order.
TEST_F(ObjectsTest, StepsReachTheirBehavioursInCreationOrderThroughChurn) {
  // The ids of the behaviours that were called, in the order of the calls, with one list per kind
  // of step.
  struct Calls {
    std::vector<int> fixed, update;
  };
  auto calls = std::make_shared<Calls>();
  struct UpdateOnly : Behaviour {
    BS_COMPONENT(UpdateOnly)
   public:
    std::shared_ptr<Calls> calls;
    int id = 0;
    void update() override { calls->update.push_back(id); }
  };
  struct FixedOnly : Behaviour {
    BS_COMPONENT(FixedOnly)
   public:
    std::shared_ptr<Calls> calls;
    int id = 0;
    void fixedUpdate() override { calls->fixed.push_back(id); }
  };
  // The expected state: the id and handle of each object, in the order of creation.
  std::vector<std::pair<int, Handle>> live;  // creation order
  int next = 0;
  auto add = [&] {
    GameObject& o = world.createObject(test::numbered("B", next));
    // Ids divisible by three get the fixed step and the others the update, so both kinds are mixed
    // throughout the creation order.
    if (next % 3 == 0) {
      auto& b = o.addComponent<FixedOnly>();
      b.calls = calls;
      b.id = next;
    } else {
      auto& b = o.addComponent<UpdateOnly>();
      b.calls = calls;
      b.id = next;
    }
    // The id is stored in the component first and then counted up here, so ids rise with creation
    // and are not reused.
    live.emplace_back(next++, o.handle());
  };
  for (int i = 0; i < 300; ++i) add();
  // A fixed seed makes the same objects go in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int frame = 0; frame < 12; ++frame) {
    calls->fixed.clear();
    calls->update.clear();
    // A frame of 0.02 seconds takes exactly one physics step, so each fixed behaviour is expected
    // once.
    frames(1, 0.02);
    // Objects destroyed between frames still take that frame's steps and go at its end.
    std::vector<int> wantFixed, wantUpdate;
    // live still holds the objects destroyed at the end of the previous round, because they take
    // this frame's steps.
    for (auto& [id, h] : live) (id % 3 == 0 ? wantFixed : wantUpdate).push_back(id);
    ASSERT_EQ(calls->fixed, wantFixed) << "frame " << frame;
    ASSERT_EQ(calls->update, wantUpdate) << "frame " << frame;
    // Drops the objects that left at the end of this frame, recognised by their empty handles.
    // Doing this before the comparison would lose ids that were rightly called.
    std::erase_if(live, [](const auto& e) { return !e.second.get(); });
    // Destroy about a third (more than enough holes to compact), then add a few.
    for (auto& [id, h] : live)
      if (rng() % 3 == 0) world.destroy(*h.get());
    // Added after the destruction and before the next frame, so new behaviours join while the old
    // ones are still waiting to leave.
    for (int i = 0; i < 20; ++i) add();
  }
}

TEST_F(ObjectsTest, DisabledBehaviourStartsAtTheFirstStepAfterItIsEnabled) {
  auto jp = std::make_shared<std::vector<std::string>>();
  auto& j = *jp;
  auto& b = world.createObject("Frozen").addComponent<Journal>(jp);
  b.setEnabled(false);  // frozen right at creation, before its first step
  frames(3, 0.02);
  // Three frames pass without a start or a step; switching the behaviour off does not undo the
  // awake and enable that ran at creation.
  EXPECT_EQ(j, (std::vector<std::string>{"j:awake", "j:enable", "j:disable"}));
  j.clear();
  b.setEnabled(true);
  frames(1, 0.02);
  // The delayed start comes in the first frame after enabling, ahead of that frame's fixed step.
  EXPECT_EQ(j, (std::vector<std::string>{"j:enable", "j:start", "j:fixed", "j:update", "j:late"}));
}

TEST_F(ObjectsTest, InactiveObjectIsSetUpOnFirstActivation) {
  auto jp = std::make_shared<std::vector<std::string>>();
  auto& j = *jp;
  GameObject& parent = world.createObject("Parent");
  parent.setActive(false);
  GameObject& child = world.createObject("Child", &parent);
  child.addComponent<Journal>(jp);
  // The component was added under an inactive parent, so not even awake has run yet.
  EXPECT_TRUE(j.empty());
  // The child's own switch stays on; the parent alone makes it inactive in the hierarchy.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.setActive(true);
  // Switching the parent on reaches the child, which now gets the awake and enable that were put
  // off.
  EXPECT_EQ(j, (std::vector<std::string>{"j:awake", "j:enable"}));
  parent.setActive(false);
  EXPECT_EQ(j.back(), "j:disable");
}

TEST_F(ObjectsTest, FindingSeesActiveObjectsInCreationOrder) {
  GameObject& a = world.createObject("Unit");
  GameObject& b = world.createObject("Unit");
  GameObject& c = world.createObject("Unit");
  for (GameObject* o : {&c, &a, &b}) o->setTag("Knight");  // tag order differs from creation
  b.setActive(false);
  // The inactive b is left out, and the order follows creation although c was tagged first.
  EXPECT_EQ(world.findObjectsWithTag("Knight"), (std::vector<GameObject*>{&a, &c}));
  EXPECT_EQ(world.countWithTag("Knight"), 2u);
  EXPECT_EQ(world.find("Unit"), &a);
  a.addComponent<Journal>();
  b.addComponent<Journal>();
  c.addComponent<Journal>();
  // Asks for the base class and must find the Journal components, again without the one on the
  // inactive object.
  auto found = world.findObjectsOfType<Behaviour>();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(&found[0]->gameObject(), &a);
  EXPECT_EQ(&found[1]->gameObject(), &c);
}

TEST_F(ObjectsTest, FindingByTagReturnsTheEarliestActiveObjectInCreationOrder) {
  std::vector<GameObject*> made;
  for (int i = 0; i < 12; ++i) made.push_back(&world.createObject(test::numbered("U", i)));
  // Tagged in an order unlike creation, so that the tag list is not in creation order.
  for (int i : {7, 3, 11, 0, 5, 9, 1}) made[static_cast<size_t>(i)]->setTag("Enemy");
  // The expected object moves as the earlier ones drop out: 0 is switched off, 1 gets another tag,
  // 3 is destroyed, which leaves 5. Switching 0 on again makes it the earliest once more.
  EXPECT_EQ(world.findWithTag("Enemy"), made[0]);
  made[0]->setActive(false);
  EXPECT_EQ(world.findWithTag("Enemy"), made[1]);
  made[1]->setTag("Knight");
  EXPECT_EQ(world.findWithTag("Enemy"), made[3]);
  world.destroy(*made[3]);
  frames(1);
  // A new object reuses the freed slot but comes later in creation order.
  world.createObject("Late").setTag("Enemy");
  EXPECT_EQ(world.findWithTag("Enemy"), made[5]);
  made[0]->setActive(true);
  EXPECT_EQ(world.findWithTag("Enemy"), made[0]);
  // Both ways of finding must agree on which object comes first.
  EXPECT_EQ(world.findWithTag("Enemy"), world.findObjectsWithTag("Enemy").front());
  EXPECT_EQ(world.findWithTag("Nobody"), nullptr);
}

TEST_F(ObjectsTest, IndicesStayExactThroughChurnOfTagsNamesComponentsAndDestruction) {
  // Many removals after queries that reorder the indices: finding must keep matching a plain
  // list in creation order, and only living behaviours may step.
  auto journal = std::make_shared<std::vector<std::string>>();
  // The plain list that the world's answers are compared with. Objects are appended as they are
  // created, so it stays in creation order.
  std::vector<GameObject*> alive;
  std::mt19937 rng(7);
  int made = 0;
  // Works out each answer by walking the plain list and compares it with the world's. It then runs
  // a frame and checks that exactly the objects that still have a Journal were updated, in the
  // same order.
  auto expectMatchesModel = [&] {
    std::vector<GameObject*> tagged, named, journaled;
    for (GameObject* o : alive) {
      if (o->tag() == "Enemy") tagged.push_back(o);
      if (o->name() == "Odd") named.push_back(o);
      if (o->getComponent<Journal>()) journaled.push_back(o);
    }
    EXPECT_EQ(world.findObjectsWithTag("Enemy"), tagged);
    EXPECT_EQ(world.countWithTag("Enemy"), tagged.size());
    EXPECT_EQ(world.find("Odd"), named.empty() ? nullptr : named.front());
    std::vector<GameObject*> found;
    for (Journal* j : world.findObjectsOfType<Journal>()) found.push_back(&j->gameObject());
    EXPECT_EQ(found, journaled);
    // Removes older entries, so the journal holds just the frame that follows.
    journal->clear();
    frames(1);
    std::vector<std::string> updates;
    for (const std::string& line : *journal)
      if (line.ends_with(":update")) updates.push_back(line);
    std::vector<std::string> expected;
    // Each Journal's id is the running number of its object, so the expected lines also pin down
    // the order.
    for (GameObject* o : journaled) expected.push_back(test::need<Journal>(o).id_ + ":update");
    EXPECT_EQ(updates, expected);
  };
  for (int round = 0; round < 30; ++round) {
    for (int i = 0; i < 8; ++i) {
      // Every third object, numbers 1, 4, 7 and so on, starts with the name that is searched for.
      GameObject& o = world.createObject(made % 3 == 1 ? "Odd" : "Even");
      // About half of the objects get the tag, and about two thirds get a Journal on the next
      // line.
      if (rng() % 2) o.setTag("Enemy");
      if (rng() % 3) o.addComponent<Journal>(journal, std::to_string(made));
      alive.push_back(&o);
      ++made;
    }
    // Four random changes per round: destroying an object, switching its tag, switching its name
    // or removing its Journal.
    for (int i = 0; i < 4 && !alive.empty(); ++i) {
      const size_t k = rng() % alive.size();
      GameObject* o = alive[k];
      switch (rng() % 4) {
        case 0:
          world.destroy(*o);
          // Taken out of the plain list at once, although the world keeps the object until the end
          // of the frame. The frame before the comparison brings the two together.
          alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        case 1:
          o->setTag(o->tag() == "Enemy" ? "Untagged" : "Enemy");
          break;
        case 2:
          o->setName(o->name() == "Odd" ? "Even" : "Odd");
          break;
        default:
          if (Journal* j = o->getComponent<Journal>()) {
            // Destroys the component alone; the object stays in the list and must still be found
            // by tag and name.
            world.destroy(*j);
            frames(1);  // the component leaves at the end of the frame
          }
      }
    }
    frames(1);  // destroyed objects leave at the end of the frame
    SCOPED_TRACE(round);
    expectMatchesModel();
  }
}

// Direct lookups below a known object see inactive children, whereas the search through the whole
// world does not.
TEST_F(ObjectsTest, DirectChildByNameSeesInactiveChildrenOnly) {
  GameObject& root = world.createObject("Root");
  GameObject& health = world.createObject("Health", &root);
  world.createObject("Bar", &health);
  health.setActive(false);
  EXPECT_EQ(root.findChild("Health"), &health);
  EXPECT_EQ(root.findChild("Bar"), nullptr);  // a grandchild is not a direct child
  EXPECT_EQ(world.find("Health"), nullptr);   // finding by name sees active objects only
  // A path goes down one level per part, which reaches the grandchild that findChild does not see.
  EXPECT_EQ(root.findPath("Health/Bar")->name(), "Bar");
}

TEST_F(ObjectsTest, CopiesAreNamedCloneAndCarryStateWithRemappedRefs) {
  GameObject& outside = world.createObject("Outside");
  GameObject& tpl = world.createTemplate("Soldier");
  tpl.setTag("Knight");
  GameObject& weapon = world.createObject("Weapon", &tpl);
  weapon.transform().setLocalPosition({0, 1, 0});
  // Given no journal, so neither the template's component nor its copy records anything.
  auto& journal = weapon.addComponent<Journal>(nullptr, "w");
  auto& link = tpl.addComponent<Link>();
  link.value = 7;
  // Points inside the template's own tree, so in the copy it has to point to the copy's weapon.
  link.target = weapon.handle();
  link.journal = &journal;
  auto& outer = weapon.addComponent<Link>();
  // Points outside the tree, so the copy must keep the same target.
  outer.target = outside.handle();

  EXPECT_EQ(world.find("Soldier"), nullptr);  // templates are outside every scene
  GameObject& copy = world.instantiate(tpl, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
  EXPECT_EQ(copy.name(), "Soldier(Clone)");
  EXPECT_EQ(copy.tag(), "Knight");
  GameObject* copiedWeapon = copy.findChild("Weapon");
  // Stops the test before the pointer is used in the checks below.
  ASSERT_NE(copiedWeapon, nullptr);
  EXPECT_EQ(copiedWeapon->name(), "Weapon");
  // The copy's root stands at x 5 and the weapon's local offset is y 1, so the weapon ends up at 5
  // and 1.
  EXPECT_FLOAT_EQ(copiedWeapon->transform().position().x, 5.0f);
  EXPECT_FLOAT_EQ(copiedWeapon->transform().position().y, 1.0f);
  auto* copiedLink = copy.getComponent<Link>();
  ASSERT_NE(copiedLink, nullptr);
  EXPECT_EQ(copiedLink->value, 7);
  EXPECT_EQ(copiedLink->target.get(), copiedWeapon);
  EXPECT_EQ(copiedLink->journal.get(), copiedWeapon->getComponent<Journal>());
  EXPECT_EQ(test::need<Link>(copiedWeapon).target.get(), &outside);
  // The suffix is added on each copy, also when the source already carries one.
  EXPECT_EQ(world.instantiate(copy).name(), "Soldier(Clone)(Clone)");
}

TEST_F(ObjectsTest, RegisteredTemplatesAreBuiltOnceOnFirstUse) {
  int builds = 0;
  // Receives the template's empty root and fills it. Counting the calls shows when and how often
  // the building happens.
  world.registerTemplate("Arrow", [&](GameObject& root) {
    ++builds;
    world.createObject("Tip", &root);
  });
  // Registering alone must not build anything; the first findTemplate below does.
  EXPECT_EQ(builds, 0);
  GameObject* t = world.findTemplate("Arrow");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isTemplate());
  // The second lookup returns the same object, and the count stays at 1.
  EXPECT_EQ(world.findTemplate("Arrow"), t);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(world.findTemplate("Nope"), nullptr);
  EXPECT_NE(world.instantiate(*t).findChild("Tip"), nullptr);
}

TEST_F(ObjectsTest, NamedMessagesReachEnabledBehaviours) {
  auto jp = std::make_shared<std::vector<std::string>>();
  auto& j = *jp;
  GameObject& o = world.createObject("SDKManager");
  o.addComponent<Journal>(jp, "a");
  o.addComponent<Journal>(jp, "b").setEnabled(false);
  // Drops the entries from setting up and disabling, so just the message remains to be compared.
  j.clear();
  // Succeeds because one enabled behaviour handled the message. The disabled one stays silent, and
  // an unknown object name gives false.
  EXPECT_TRUE(world.sendMessage("SDKManager", "Ping", "{}"));
  EXPECT_FALSE(world.sendMessage("Nobody", "Ping", "{}"));
  EXPECT_EQ(j, (std::vector<std::string>{"a:Ping {}"}));
}

TEST_F(ObjectsTest, MessagesFromAnotherThreadArriveOnTheMainThreadNextFrame) {
  auto jp = std::make_shared<std::vector<std::string>>();
  auto& j = *jp;
  world.createObject("SDKManager").addComponent<Journal>(jp, "m");
  frames(1);
  j.clear();
  // Posts from a second thread, which must queue the messages and not run any behaviour itself.
  std::thread t([&] {
    for (int i = 0; i < 3; ++i) world.postMessage("SDKManager", "Ping", std::to_string(i));
  });
  // Waits until all three are posted, so the empty journal below shows that they are held back
  // rather than not yet sent.
  t.join();
  EXPECT_TRUE(j.empty());
  frames(1);
  std::vector<std::string> pings;
  // The frame also notes its ordinary steps, so the messages are picked out. They must arrive in
  // the order in which they were posted.
  for (auto& s : j)
    if (s.find("Ping") != std::string::npos) pings.push_back(s);
  EXPECT_EQ(pings, (std::vector<std::string>{"m:Ping 0", "m:Ping 1", "m:Ping 2"}));
}

TEST_F(ObjectsTest, MessagesBeyondTheQueuesBoundAreDroppedAndLoggedOnce) {
  auto jp = std::make_shared<std::vector<std::string>>();
  world.createObject("SDKManager").addComponent<Journal>(jp, "m");
  frames(1);
  constexpr size_t kBound = World::kMaxQueuedMessages;
  // Counted on the other thread and read after the join. Ten messages more than the bound are
  // posted, so exactly the bound must be accepted.
  size_t accepted = 0;
  std::thread t([&] {
    for (size_t i = 0; i < kBound + 10; ++i)
      accepted += world.postMessage("SDKManager", "Ping", std::to_string(i));
  });
  t.join();
  EXPECT_EQ(accepted, kBound);
  // The messages that reached the object since the last look.
  auto pings = [&] {
    std::vector<std::string> out;
    // The prefix "m:Ping " is 7 characters long, so cutting it off leaves the message's number.
    for (auto& s : *jp)
      if (s.rfind("m:Ping ", 0) == 0) out.push_back(s.substr(7));
    // Emptied after each look, so the next one sees just what arrived since.
    jp->clear();
    return out;
  };
  jp->clear();
  frames(1);
  const std::vector<std::string> got = pings();
  // Must hold before front and back are read, as neither may be called on an empty list.
  ASSERT_EQ(got.size(), kBound);
  EXPECT_EQ(got.front(), "0");
  EXPECT_EQ(got.back(), std::to_string(kBound - 1)) << "the first ones are kept";
  size_t lines = 0;
  // Ten messages were dropped, yet one line is expected, so that a flood of messages does not
  // flood the log as well.
  for (const auto& l : log.lines) lines += l.find("dropped") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(
      log.contains("10 messages from other threads dropped: at most 4096 wait for a frame"));
  // Once delivered, the queue takes messages again.
  EXPECT_TRUE(world.postMessage("SDKManager", "Ping", "again"));
  // The frame before emptied the queue, so this message is accepted and arrives alone.
  frames(1);
  EXPECT_EQ(pings(), std::vector<std::string>{"again"});
}

TEST_F(ObjectsTest, RemovedComponentGoesAtTheFrameEndAndKeepsOtherSlots) {
  GameObject& o = world.createObject("O");
  auto& first = o.addComponent<Journal>();
  auto& second = o.addComponent<Link>();
  Ref<Link> ref = &second;
  o.removeComponent(first);
  // Still found right after the removal, since the component leaves at the end of the frame.
  EXPECT_NE(o.getComponent<Journal>(), nullptr);
  frames(1);
  EXPECT_EQ(o.getComponent<Journal>(), nullptr);
  // The first slot is empty now, but the second component has not moved into it, so references to
  // it still hold.
  EXPECT_EQ(ref.get(), &second);
}

// A class tree with final leaves: lookups of a final class compare the dynamic type only.
class Shape : public Component {
  BS_COMPONENT(Shape)
};
class Box final : public Shape {
  BS_COMPONENT(Box)
};
class Ball final : public Shape {
  BS_COMPONENT(Ball)
};

TEST_F(ObjectsTest, LookupsOfFinalClassesAndTheirBasesFindTheSameComponents) {
  GameObject& o = world.createObject("O");
  // An unrelated component in the first slot, which the lookups have to pass over.
  o.addComponent<Link>();
  auto& ball = o.addComponent<Ball>();
  auto& box = o.addComponent<Box>();
  const Ref<Shape> shape = &box;
  const Ref<Ball> ballRef = &ball;
  // Asking for the base class gives the first match in the order of adding, which is the ball.
  EXPECT_EQ(o.getComponent<Shape>(), &ball);
  EXPECT_EQ(o.getComponent<Box>(), &box);
  // Asking for a const type must find the same component as asking for the plain one.
  EXPECT_EQ(o.getComponent<const Ball>(), &ball);
  EXPECT_EQ(o.getComponents<Shape>(), (std::vector<Shape*>{&ball, &box}));
  EXPECT_EQ(shape.get(), &box);
  EXPECT_EQ(ballRef.get(), &ball);
  EXPECT_EQ(world.findObjectsOfType<Box>(), (std::vector<Box*>{&box}));
  EXPECT_EQ(world.findObjectsOfType<Shape>(), (std::vector<Shape*>{&ball, &box}));

  // A removed component leaves an empty slot behind; every lookup passes over it.
  o.removeComponent(ball);
  frames(1);
  EXPECT_EQ(o.getComponent<Ball>(), nullptr);
  // With the ball gone, the base class lookup moves on to the box.
  EXPECT_EQ(o.getComponent<Shape>(), &box);
  EXPECT_EQ(ballRef.get(), nullptr);
  // The box keeps its slot, so a reference through the base class still reaches it.
  EXPECT_EQ(shape.get(), &box);
  EXPECT_TRUE(world.findObjectsOfType<Ball>().empty());
}

}  // namespace
}  // namespace bs
