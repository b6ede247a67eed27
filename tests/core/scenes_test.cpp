// Scenes, start-up hooks, objects kept across loads and the single-instance pattern.
#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace bs {
namespace {

// A single instance that survives scene loads; a later copy destroys itself at creation.
class Keeper : public Behaviour {
  BS_COMPONENT(Keeper)
 public:
  static inline Keeper* instance = nullptr;
  void awake() override {
    if (instance && instance != this) {
      world().destroy(gameObject());
      return;
    }
    instance = this;
    world().keepAcrossLoads(gameObject());
  }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

// Notes its own set-up into a shared log.
class SetUpNote : public Behaviour {
  BS_COMPONENT(SetUpNote)
 public:
  explicit SetUpNote(std::shared_ptr<std::vector<std::string>> out) : out_(std::move(out)) {}
  void awake() override { out_->push_back("awake " + gameObject().name()); }
  void start() override { out_->push_back("start " + gameObject().name()); }

 private:
  std::shared_ptr<std::vector<std::string>> out_;
};

class ScenesTest : public ::testing::Test {
 protected:
  ScenesTest() {
    world.addScene("Start", [this](World& w) { w.createObject("StartThing").addComponent<SetUpNote>(events); });
    world.addScene("Level", [this](World& w) {
      w.createObject("LevelThing").addComponent<SetUpNote>(events);
      w.createObject("Manager").addComponent<Keeper>();
    });
    world.onSceneLoaded([this](const std::string& name) { events->push_back("loaded " + name); });
  }
  ~ScenesTest() override { Keeper::instance = nullptr; }
  std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
  World world;
};

TEST_F(ScenesTest, StartUpHookRunsOnceBeforeTheFirstSceneIsSetUp) {
  int runs = 0;
  world.addStartupHook([&](World&) {
    ++runs;
    events->push_back("hook");
  });
  world.start();
  world.frame(0.02);
  world.loadScene("Level");
  world.frame(0.02);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(events->at(0), "hook");
  EXPECT_EQ(events->at(1), "awake StartThing");
}

TEST_F(ScenesTest, SceneLoadedComesAfterTheNewScenesSetUpAndBeforeItsStart) {
  world.start();
  world.frame(0.02);
  events->clear();
  EXPECT_TRUE(world.loadScene("Level"));
  EXPECT_EQ(world.activeScene(), "Start");  // the load happens at the end of the frame
  EXPECT_TRUE(events->empty());
  world.frame(0.02);
  EXPECT_EQ(world.activeScene(), "Level");
  EXPECT_EQ(*events, (std::vector<std::string>{"awake LevelThing", "loaded Level"}));
  world.frame(0.02);
  EXPECT_EQ(events->back(), "start LevelThing");
  EXPECT_EQ(world.find("StartThing"), nullptr);
}

TEST_F(ScenesTest, LoadByIndexAndRefuseUnknownScenes) {
  world.start();
  EXPECT_EQ(world.buildList(), (std::vector<std::string>{"Start", "Level"}));
  EXPECT_TRUE(world.loadScene(1));
  world.frame(0.02);
  EXPECT_EQ(world.activeScene(), "Level");
  // Game code only names scenes of the build list (scripts and options check theirs first):
  // another name is a broken invariant, and the current scene stays.
  test::expectBrokenInvariant([&] { EXPECT_FALSE(world.loadScene("Nowhere")); });
  test::expectBrokenInvariant([&] { EXPECT_FALSE(world.loadScene(7)); });
  world.frame(0.02);
  EXPECT_EQ(world.activeScene(), "Level");
}

TEST_F(ScenesTest, KeptObjectsSurviveAndALaterCopyDestroysItselfAtCreation) {
  world.start("Level");
  GameObject* first = world.find("Manager");
  ASSERT_NE(first, nullptr);
  Handle firstHandle = first->handle();
  GameObject& child = world.createObject("Child", first);
  Handle childHandle = child.handle();
  world.loadScene("Start");
  world.frame(0.02);
  EXPECT_TRUE(firstHandle);
  EXPECT_TRUE(childHandle);  // a kept object's children are kept with it
  world.loadScene("Level");  // builds a second Manager
  world.frame(0.02);
  world.frame(0.02);
  EXPECT_TRUE(firstHandle);
  EXPECT_EQ(Keeper::instance, firstHandle->getComponent<Keeper>());
  auto managers = world.findObjectsOfType<Keeper>();
  ASSERT_EQ(managers.size(), 1u);
  EXPECT_EQ(&managers[0]->gameObject(), firstHandle.get());
}

TEST_F(ScenesTest, TimeScaleIsKeptAcrossLoadsAndTimeSinceLoadRestarts) {
  world.start();
  world.setTimeScale(0.5f);
  world.frame(0.1);
  EXPECT_NEAR(world.time().timeSinceLevelLoad, 0.05, 1e-9);
  world.loadScene("Level");
  world.frame(0.1);
  EXPECT_FLOAT_EQ(world.timeScale(), 0.5f);
  EXPECT_NEAR(world.time().timeSinceLevelLoad, 0.0, 1e-9);
  EXPECT_NEAR(world.time().time, 0.1, 1e-9);
}

}  // namespace
}  // namespace bs
