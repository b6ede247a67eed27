// Trigger contacts: both objects are told once per contact start.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "support/components.h"

namespace bs {
namespace {

using test::PhysicsFixture;

// Notes every trigger contact as "<own object> < <other object>".
class TriggerLog : public Behaviour {
  // Every log is handed the same list, so entries from different objects land in one sequence and
  // their order can be compared.
  BS_COMPONENT(TriggerLog)
 public:
  explicit TriggerLog(std::shared_ptr<std::vector<std::string>> out = nullptr)
      : out_(std::move(out)) {}
  void onTriggerEnter(Collider& other) override {
    // The listener's own name comes first: when the gate is told about the mover the entry reads
    // "Gate < Mover".
    out_->push_back(gameObject().name() + " < " + other.gameObject().name());
  }
  std::shared_ptr<std::vector<std::string>> out_;
};

// Says which side carries the trigger flag and how the mover travels: by velocity in the first two
// cases, by its transform in the last.
enum class Mover { DynamicTrigger, DynamicIntoTrigger, KinematicTrigger };

struct TriggerCase {
  const char* name;
  Mover mover;
};

// Builds one gate and one mover, both logging into the same journal, then sets the trigger flag as
// the case asks. One trigger in the pair is enough for both sides to be told.
class TriggerEnter : public PhysicsFixture, public testing::WithParamInterface<TriggerCase> {
 protected:
  void SetUp() override {
    GameObject& gate = box("Gate", Vec3(0, 0, 0), Vec3(1, 1, 1));
    gate.addComponent<TriggerLog>(journal);
    Rigidbody& rb = ball("Mover", Vec3(-3, 0, 0), 0.25f, false);
    mover = &rb;
    rb.gameObject().addComponent<TriggerLog>(journal);
    switch (GetParam().mover) {
      case Mover::DynamicTrigger:
        test::need<Collider>(rb.gameObject()).setTrigger(true);
        break;
      case Mover::DynamicIntoTrigger:
        // Here the gate is the trigger and the mover stays an ordinary dynamic body, so it can
        // still fly through.
        test::need<Collider>(gate).setTrigger(true);
        break;
      case Mover::KinematicTrigger:
        test::need<Collider>(rb.gameObject()).setTrigger(true);
        rb.setKinematic(true);
        break;
    }
  }
  // Moves the mover along x at `speed` for `n` steps.
  void travel(float speed, int n) {
    const bool kinematic = mover->isKinematic();
    // A dynamic body keeps the velocity given once before the loop; a kinematic one is shifted by
    // hand before each step instead.
    if (!kinematic) mover->setVelocity(Vec3(speed, 0, 0));
    for (int i = 0; i < n; ++i) {
      // The factor 0.02 turns a speed into the distance of one step, so both kinds of mover cover
      // the same path: 5 * 0.02 = 0.1 per step, or 2 units in 20 steps.
      if (kinematic) mover->gameObject().transform().translate(Vec3(speed * 0.02f, 0, 0));
      steps();
    }
  }
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  // Set in SetUp; travel() uses it without a check.
  Rigidbody* mover = nullptr;
};

TEST_P(TriggerEnter, BothSidesHearOncePerContactStart) {
  // The comparison is ordered, so the gate has to be told before the mover in each of the three
  // cases.
  const std::vector<std::string> once{"Gate < Mover", "Mover < Gate"};
  travel(5, 20);  // -3 → -1: not yet touching
  EXPECT_TRUE(journal->empty());
  travel(5, 20);  // through the gate to +1, staying in contact for several steps
  EXPECT_EQ(*journal, once);
  travel(5, 40);  // out to +5
  // Leaving the gate adds no entry, so the journal still holds the two from the first pass.
  EXPECT_EQ(journal->size(), 2u);
  travel(-5, 80);  // back through to -3: a new contact start
  // Has to stop the test on failure, because the next line steps two entries past the beginning.
  ASSERT_EQ(journal->size(), 4u);
  EXPECT_EQ(std::vector<std::string>(journal->begin() + 2, journal->end()), once);
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerEnter,
                         testing::Values(TriggerCase{"DynamicTrigger", Mover::DynamicTrigger},
                                         TriggerCase{"DynamicIntoTrigger",
                                                     Mover::DynamicIntoTrigger},
                                         TriggerCase{"KinematicTrigger", Mover::KinematicTrigger}),
                         [](const auto& param) { return std::string(param.param.name); });

class Triggers : public PhysicsFixture {
 protected:
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
};

TEST_F(Triggers, TriggerPassesThroughWithoutPushing) {
  box("Wall", Vec3(0, 0, 0), Vec3(1, 4, 4));
  Rigidbody& arrow = ball("Arrow", Vec3(-3, 0, 0), 0.25f, false);
  test::need<Collider>(arrow.gameObject()).setTrigger(true);
  arrow.setVelocity(Vec3(10, 0, 0));
  steps(50);
  EXPECT_NEAR(arrow.velocity().x, 10, 1e-3);
  // At 10 units per second, 50 steps of 0.02 carry the arrow 10 units, from -3 to about 7. A solid
  // wall would have held it back near 0.
  EXPECT_GT(arrow.gameObject().transform().position().x, 5);
}

// The handler changes the body's velocity, its kinematic state and its parent while the contact is
// being reported, and the simulation has to carry on correctly afterwards.
TEST_F(Triggers, HandlerMayStickTheTriggerIntoItsTarget) {
  // What an arrow does on contact: stop, turn kinematic, become the target's child.
  struct Stick : Behaviour {
    BS_COMPONENT(Stick)
   public:
    void onTriggerEnter(Collider& other) override {
      auto* rb = gameObject().getComponent<Rigidbody>();
      rb->setVelocity(Vec3(0));
      rb->setKinematic(true);
      gameObject().transform().setParent(&other.gameObject().transform());
      ++hits;
    }
    int hits = 0;
  };
  GameObject& target = box("Target", Vec3(0, 0, 0), Vec3(1, 2, 1));
  Rigidbody& arrow = ball("Arrow", Vec3(-2, 0, 0), 0.1f, false);
  test::need<Collider>(arrow.gameObject()).setTrigger(true);
  auto& stick = arrow.gameObject().addComponent<Stick>();
  // Each step covers 8 * 0.02 = 0.16, so 20 steps would take a free arrow 3.2 units, from -2 to
  // 1.2 and past the target's centre. There is ample time to touch it.
  arrow.setVelocity(Vec3(8, 0, 0));
  steps(20);
  ASSERT_EQ(stick.hits, 1);
  // Taken after the arrow has stuck, so the test asks only that this offset stays the same, not
  // where exactly the arrow came to rest.
  const Vec3 offset = arrow.gameObject().transform().position() - target.transform().position();
  target.transform().translate(Vec3(0, 0, 5));
  steps(5);
  // Being carried along by its new parent must not count as another contact start.
  EXPECT_EQ(stick.hits, 1);
  const Vec3 now = arrow.gameObject().transform().position() - target.transform().position();
  EXPECT_NEAR(glm::length(now - offset), 0, 1e-4);
  // The body follows the moved target too: a ray finds the arrow at its new place.
  auto hits = physics.raycastAll(
      Ray{arrow.gameObject().transform().position() + Vec3(0, 5, 0), Vec3(0, -1, 0)});
  // The ray may also meet the target, so it is enough that one of the hits belongs to the arrow's
  // body.
  EXPECT_TRUE(std::any_of(hits.begin(), hits.end(),
                          [&](const RaycastHit& h) { return h.rigidbody == &arrow; }));
}

TEST_F(Triggers, DisabledBehavioursAndSwitchedOffCollidersHearNothing) {
  GameObject& gate = box("Gate", Vec3(0, 0, 0), Vec3(1, 1, 1));
  test::need<Collider>(gate).setTrigger(true);
  // Only the log is switched off; the gate's collider still works, which is why A is told about
  // the gate while the gate writes nothing.
  gate.addComponent<TriggerLog>(journal).setEnabled(false);
  Rigidbody& a = ball("A", Vec3(-2, 0, 0), 0.25f, false);
  a.gameObject().addComponent<TriggerLog>(journal);
  Rigidbody& b = ball("B", Vec3(2, 0, 0), 0.25f, false);
  b.gameObject().addComponent<TriggerLog>(journal);
  // B travels 2.5 units, from 2 to -0.5, and so enters the gate like A does. With its collider off
  // it neither hears of anything nor is heard of.
  test::need<Collider>(b.gameObject()).setEnabled(false);
  a.setVelocity(Vec3(5, 0, 0));
  b.setVelocity(Vec3(-5, 0, 0));
  steps(25);
  EXPECT_EQ(*journal, std::vector<std::string>{"A < Gate"});
}

TEST_F(Triggers, DestroyedInsideATriggerLeavesNoDanglingPair) {
  GameObject& gate = box("Gate", Vec3(0, 0, 0), Vec3(2, 2, 2));
  test::need<Collider>(gate).setTrigger(true);
  gate.addComponent<TriggerLog>(journal);
  for (int round = 0; round < 3; ++round) {
    // Each visitor appears at the gate's centre, so the contact starts without any movement, and
    // it is destroyed while still inside.
    Rigidbody& b = ball("Visitor", Vec3(0, 0, 0), 0.25f, false);
    steps(2);
    world.destroy(b.gameObject());
    steps(1);
  }
  // The visitors carry no log, so the gate writes one entry per round: three rounds, three
  // entries.
  EXPECT_EQ(journal->size(), 3u);
  // The gate is still in the world here but does not count as a body, so anything above zero would
  // be a visitor left behind.
  EXPECT_EQ(physics.stats().bodies, 0u);
}

}  // namespace
}  // namespace bs
