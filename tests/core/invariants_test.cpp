// The engine's self-checks: failed checks, the running world, one teardown path and the
// declared handle fields of a component class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/components.h"
#include "support/numbered.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

using InvariantsTest = test::WorldFixture;

// The last argument of the check is what the function returns when a failed check logs instead of
// ending the program. For 7 that gives -1, where the division would have given 3.
int halve(int v) {
  BS_ASSERT(v % 2 == 0, "halving an odd number", -1);
  return v / 2;
}

TEST(Asserts, AFailedCheckIsFatalInTheCheckedBuildAndAGracefulReturnOtherwise) {
  EXPECT_EQ(halve(8), 4);
  test::expectBrokenInvariant([] {
    // Only reached when checks log: the function returns the value after the message.
    EXPECT_EQ(halve(7), -1);
  });
}

TEST(RunningWorld, ScopesNestAndTheNewestLiveWorldIsTheFallback) {
  // Holds as long as no earlier test in the process has left a world alive.
  EXPECT_EQ(World::current(), nullptr);
  // Held by pointer so that the test can destroy the older world first.
  auto first = std::make_unique<World>(1);
  auto second = std::make_unique<World>(2);
  EXPECT_EQ(World::current(), second.get());
  {
    // A scope outranks the fallback: the older world becomes the running one although the newer is
    // alive.
    WorldScope outer(*first);
    EXPECT_EQ(World::current(), first.get());
    {
      WorldScope inner(*second);
      EXPECT_EQ(World::current(), second.get());
    }
    // Leaving the inner scope restores the outer scope's world, not the newest one.
    EXPECT_EQ(World::current(), first.get());
  }
  // Destroyed out of creation order: nothing points at the dead world afterwards.
  World* dead = first.get();
  first.reset();
  // The address is stale by now, so isLive has to answer from the address alone, without reading
  // through it.
  EXPECT_FALSE(World::isLive(dead));
  EXPECT_EQ(World::current(), second.get());
  second.reset();
  EXPECT_EQ(World::current(), nullptr);
}

// Notes which world is running when its steps and routines run.
class WorldProbe : public Behaviour {
  BS_COMPONENT(WorldProbe)

 public:
  // Shared, so the test can hold the list independently of the component that fills it.
  std::shared_ptr<std::vector<World*>> seen = std::make_shared<std::vector<World*>>();
  void update() override { seen->push_back(World::current()); }
  void start() override { startRoutine(waitAndLook()); }
  // With frames of 0.02 seconds the wait of 0.05 is over once the clock reaches 0.06, so this
  // entry is made when the world resumes the routine, not when start begins it.
  Routine waitAndLook() {
    co_await WaitSeconds{0.05};
    seen->push_back(World::current());
  }
};

TEST(RunningWorld, AnOlderWorldRunsItsStepsAndRoutinesAsTheRunningWorld) {
  World older(1);
  older.addScene("S", [](World& w) { w.createObject("Probe").addComponent<WorldProbe>(); });
  older.start();
  // Taken before the second world exists; the scene's objects are there as soon as start returns.
  auto seen = test::need<WorldProbe>(older.find("Probe")).seen;
  World newer(2);  // created later: the fallback, but not the world that is stepping
  // Six frames of 0.02 make 0.12 seconds, well past the routine's wait of 0.05.
  for (int i = 0; i < 6; ++i) older.frame(0.02);
  ASSERT_FALSE(seen->empty());
  for (World* w : *seen) EXPECT_EQ(w, &older);
  // The routine's wait ran on the older world's clock, not the idle newer one.
  EXPECT_EQ(older.routineCount(), 0u);
  // Stepping the older world must not leave it as the running one once the frame is over.
  EXPECT_EQ(World::current(), &newer);
}

// Records its lifecycle hooks and keeps a routine running.
class Hooks : public Behaviour {
  BS_COMPONENT(Hooks)

 public:
  // Shared because the destroy hook is read after the component itself is gone.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  void onEnable() override { log->push_back("enable"); }
  void onDisable() override { log->push_back("disable"); }
  void onDestroy() override { log->push_back("destroy"); }
  void start() override { startRoutine(forever()); }
  Routine forever() {
    // Never ends by itself, so a routine count of 0 can come from the teardown alone.
    for (;;) co_await NextFrame{};
  }
};

TEST_F(InvariantsTest, RemovingAComponentAndDestroyingItsObjectTearDownAlike) {
  struct Case {
    const char* name;
    bool destroyObject;
    bool activeObject;
  };
  const Case cases[] = {
      {"remove from an active object", false, true},
      {"destroy an active object", true, true},
      {"remove from an inactive object", false, false},
      {"destroy an inactive object", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& o = world.createObject("Torn");
    Hooks& hooks = o.addComponent<Hooks>();
    // Copies the shared pointer now, as hooks is no longer valid after the teardown.
    auto seen = hooks.log;
    // The first frame calls start, which begins the routine; the count checked next depends on it.
    world.frame(0.02);
    ASSERT_EQ(world.routineCount(), 1u);
    // Switching the object off calls the disable hook here, and the clear below drops that entry.
    // This is why the inactive cases expect "destroy" alone: a component must not be disabled
    // twice.
    if (!c.activeObject) o.setActive(false);
    seen->clear();
    if (c.destroyObject)
      world.destroy(o);
    else
      o.removeComponent(hooks);
    // Removal and destruction take effect at the end of a frame, so the results are read after
    // one.
    world.frame(0.02);
    const std::vector<std::string> expected = c.activeObject
                                                  ? std::vector<std::string>{"disable", "destroy"}
                                                  : std::vector<std::string>{"destroy"};
    EXPECT_EQ(*seen, expected);
    EXPECT_EQ(world.routineCount(), 0u);
    EXPECT_TRUE(world.findObjectsOfType<Hooks>().empty());
    // After a removal the object is still there. Switching it on again must not bring the
    // component back, and it is then destroyed so that the next case starts without it.
    if (!c.destroyObject) {
      o.setActive(true);
      EXPECT_TRUE(world.findObjectsOfType<Hooks>().empty());
      world.destroy(o);
    }
    world.frame(0.02);
  }
}

// A component that declares its handle fields once.
class Squad : public Component {
  BS_COMPONENT(Squad)
  BS_HANDLES(leader, banner, members)

 public:
  Handle leader;
  Ref<Hooks> banner;
  std::vector<Handle> members;
  // Not a handle and not declared as one; shows that ordinary fields are copied too.
  int strength = 3;
};

// A class that adds a handle field to its base's.
class Company : public Squad {
  BS_COMPONENT(Company)
  BS_HANDLES_EXTEND(Squad, flagBearer)

 public:
  // Declared through the extending macro, so a visit covers the fields of Squad as well as this
  // one.
  Handle flagBearer;
};

// Collects what visitHandles names.
class FieldNames final : public HandleVisitor {
 public:
  // Called once per list, before its elements. A list of three is noted as "members[3]".
  void list(std::string_view name, size_t size) override {
    out.push_back(std::string(name) + "[" + std::to_string(size) + "]");
  }
  // index is negative for a single field and the position for a list element, so the notes read
  // "leader=Captain" and "members#0=Captain". An empty handle is noted as "-".
  void field(std::string_view name, Handle& h, int index) override {
    out.push_back(std::string(name) + (index >= 0 ? test::numbered("#", index) : "") + "=" +
                  (h ? h->name() : "-"));
  }
  std::vector<std::string> out;
};

TEST_F(InvariantsTest, DeclaredHandleFieldsAreVisitedAndFollowTemplateCopies) {
  GameObject& outside = world.createObject("Outside");
  GameObject& tpl = world.createTemplate("Troop");
  GameObject& captain = world.createObject("Captain", &tpl);
  GameObject& flag = world.createObject("Flag", &tpl);
  Squad& squad = tpl.addComponent<Squad>();
  squad.leader = captain.handle();
  squad.banner = &flag.addComponent<Hooks>();
  // One handle into the template's tree, one to an object outside it and an empty one: the three
  // kinds that copying has to tell apart.
  squad.members = {captain.handle(), outside.handle(), Handle()};

  FieldNames names;
  squad.visitHandles(names);
  // Visits follow the order of declaration, and empty handles are visited like filled ones.
  EXPECT_EQ(names.out,
            (std::vector<std::string>{"leader=Captain", "banner=Flag", "members[3]",
                                      "members#0=Captain", "members#1=Outside", "members#2=-"}));
  EXPECT_STREQ(squad.className(), "Squad");
  Company& company = world.createObject("Company").addComponent<Company>();
  company.leader = captain.handle();
  company.flagBearer = flag.handle();
  FieldNames both;
  company.visitHandles(both);
  // The base's fields come first, then the class's own. An unset handle and an empty list are
  // still reported.
  EXPECT_EQ(both.out, (std::vector<std::string>{"leader=Captain", "banner=-", "members[0]",
                                                "flagBearer=Flag"}));

  // Handles that point into the template's tree must now point to the matching objects of the
  // copy, or the copy would go on working with the template's parts.
  GameObject& copy = world.instantiate(tpl);
  auto* copied = copy.getComponent<Squad>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->strength, 3);
  EXPECT_EQ(copied->leader.get(), copy.findChild("Captain"));
  EXPECT_EQ(copied->banner.get(), copy.findChild("Flag")->getComponent<Hooks>());
  ASSERT_EQ(copied->members.size(), 3u);
  EXPECT_EQ(copied->members[0].get(), copy.findChild("Captain"));
  EXPECT_EQ(copied->members[1].get(), &outside);  // outside the copied tree: unchanged
  EXPECT_FALSE(copied->members[2]);
}

}  // namespace
}  // namespace bs
