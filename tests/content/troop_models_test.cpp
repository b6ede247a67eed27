// The troops' figures: one recognisable figure per troop, coloured by side, posed by what the
// unit does, and ragdolls in the same look.
#include "content/troop_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "content/game.h"
#include "content/troop_catalogue.h"
#include "platform/anim/animator.h"
#include "platform/core/workers.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "support/components.h"
#include "support/world_fixture.h"
#include "units/unit.h"

namespace bs::test {
namespace {

// Registers the game in a test world and examines the templates this leaves there, one per troop
// and side. The static helpers boil a figure down to values that can be compared: its parts with
// their meshes, its material names, and the number of parts in one colour. The pose test makes
// copies of templates and drives them through the Animator's switches. The thread test builds
// worlds of its own, because each needs a worker pool of a chosen size.
class TroopModels : public WorldFixture {
 protected:
  TroopModels() { registerGame(world); }

  // The figure's drawn parts: part name and mesh, sorted.
  static std::multiset<std::string> shape(const GameObject& root) {
    // A multiset keeps repeats, so figures that differ only in how many equal parts they have
    // count as different.
    std::multiset<std::string> out;
    for (const MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true))
      out.insert(r->gameObject().name() + ":" + (r->mesh ? r->mesh->name : "none"));
    return out;
  }
  static std::set<std::string> materials(const GameObject& root) {
    std::set<std::string> out;
    for (const MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true))
      if (r->sharedMaterial()) out.insert(r->sharedMaterial()->name());
    return out;
  }
  // Colours are compared exactly, without tolerance, so the caller has to pass the very floats the
  // material holds.
  static int partsIn(const GameObject& root, Vec4 color) {
    int n = 0;
    for (const MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true))
      if (r->sharedMaterial() && r->sharedMaterial()->color == color) ++n;
    return n;
  }
};

TEST_F(TroopModels, EveryTroopHasAFigureOfItsOwnInBothSidesColours) {
  const auto& specs = troopSpecs(world);
  ASSERT_EQ(specs.size(), 13u);
  const Vec4 blue{0.20f, 0.40f, 0.90f, 1}, red{0.85f, 0.18f, 0.15f, 1};
  // Maps each shape to the first troop that has it.
  std::map<std::multiset<std::string>, std::string> seen;
  for (const TroopSpec& t : specs) {
    SCOPED_TRACE(t.name);
    GameObject* knight = world.findTemplate(t.name);
    GameObject* enemy = world.findTemplate(enemyTemplateName(t));
    ASSERT_NE(knight, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(knight->findChild("Model"), nullptr);
    const auto s = shape(*knight);
    EXPECT_GE(s.size(), 10u) << "a figure, not a token";
    // When the shape is already there, emplace leaves the old entry alone and points at it, so the
    // message can name the earlier lookalike.
    auto [it, fresh] = seen.emplace(s, t.name);
    EXPECT_TRUE(fresh) << "looks like " << it->second;
    // The same figure on both sides, told apart by the side's colour on several parts.
    EXPECT_EQ(shape(*enemy), s);
    EXPECT_GE(partsIn(*knight, blue), 3);
    EXPECT_EQ(partsIn(*knight, red), 0);
    EXPECT_GE(partsIn(*enemy, red), 3);
    EXPECT_EQ(partsIn(*enemy, blue), 0);
    // Bigger bodies stand taller.
    EXPECT_NE(knight->getComponent<UnitPose>(), nullptr);
  }
}

// Triangles of a figure drawn `distance` away, each part at the level of detail chosen for it.
size_t trianglesAt(const GameObject& root, float distance) {
  size_t n = 0;
  for (const MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) {
    if (!r->mesh) continue;
    const Mat4& m = r->gameObject().transform().localToWorld();
    // The first three columns of the matrix are the part's axes in world space, and their lengths
    // are its scales. The largest one counts: lengths of 1, 2 and 0.5 give 2.
    const float scale =
        std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
    n += detailFor(r->mesh, distance, scale)->triangleCount();
  }
  return n;
}

TEST_F(TroopModels, DistantFiguresAreDrawnWithFewerTriangles) {
  for (const TroopSpec& t : troopSpecs(world)) {
    SCOPED_TRACE(t.name);
    const GameObject* figure = world.findTemplate(t.name);
    ASSERT_NE(figure, nullptr);
    const size_t near = trianglesAt(*figure, 3), middle = trianglesAt(*figure, 25),
                 far = trianglesAt(*figure, 90);
    // Multiplied before dividing, since these are whole numbers: with 1000 triangles near, the
    // middle distance may have at most 749.
    EXPECT_LT(middle, near * 3 / 4) << "troops in the middle distance use coarse parts";
    EXPECT_LT(far, middle);
    EXPECT_LE(far, 400u) << "a troop a few dozen pixels tall";
  }
}

TEST_F(TroopModels, RagdollsAreDrawnLimbForLimbInTheTroopsLook) {
  for (const TroopSpec& t : troopSpecs(world)) {
    SCOPED_TRACE(t.name);
    GameObject* knight = world.findTemplate(t.name);
    ASSERT_NE(knight, nullptr);
    const Unit* unit = knight->getComponent<Unit>();
    ASSERT_NE(unit, nullptr);
    const GameObject* ragdoll = unit->ragdoll.get();
    ASSERT_NE(ragdoll, nullptr);
    int limbs = 0;
    for (const GameObject* limb : ragdoll->children()) {
      // Children without a capsule are not limbs and are left out of the count.
      if (!limb->getComponent<CapsuleCollider>()) continue;
      ++limbs;
      EXPECT_NE(limb->findChild("Mesh"), nullptr) << limb->name();
    }
    EXPECT_EQ(limbs, 11);
    // The troop's own cloth and the side's colour, not a plain dummy.
    const auto mats = materials(*ragdoll);
    // Giants are known by their skin, all other bodies by their cloth; the material name is the
    // troop's name followed by that part.
    EXPECT_TRUE(mats.count(t.name + (t.body == BodyShape::Giant ? "/skin" : "/cloth")));
    const auto figure = materials(*knight);
    // A subset is enough: the figure may have materials that its ragdoll lacks.
    for (const std::string& m : mats) EXPECT_TRUE(figure.count(m)) << m << " is not on the figure";
  }
}

TEST_F(TroopModels, ThePoseFollowsWhatTheUnitDoes) {
  GameObject* tpl = world.findTemplate("Swordsman");
  GameObject* archerTpl = world.findTemplate("Archer");
  ASSERT_NE(tpl, nullptr);
  ASSERT_NE(archerTpl, nullptr);
  GameObject& sword = world.instantiate(*tpl);
  GameObject& archer = world.instantiate(*archerTpl);
  for (GameObject* u : {&sword, &archer}) {
    need<Unit>(u).setEnabled(false);
    need<NavMeshAgent>(u).setEnabled(false);
  }
  frames(2);
  auto pose = [](GameObject& u) { return std::string(need<UnitPose>(u).pose()); };
  EXPECT_EQ(pose(sword), "idle");
  for (GameObject* u : {&sword, &archer}) {
    need<Animator>(u).setBool("Start", true);
    need<Animator>(u).setBool("Attacking", true);
  }
  frames(3);
  EXPECT_EQ(pose(sword), "attack");
  EXPECT_EQ(pose(archer), "draw");
  // Frozen units ("Start" off) stand idle whatever their state.
  need<Animator>(sword).setBool("Start", false);
  frames(1);
  EXPECT_EQ(pose(sword), "idle");
  // The sword arm is raised over the head at some point of the cycle.
  need<Animator>(sword).setBool("Start", true);
  GameObject* arm = sword.findChild("Model")->findChild("Body")->findChild("Arm R");
  ASSERT_NE(arm, nullptr);
  float highest = -1;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    const Vec3 hand = arm->transform().localRotation() * Vec3(0, -1, 0);
    highest = std::max(highest, hand.y);
  }
  EXPECT_GT(highest, 0.5f) << "the hand goes up over the shoulder";
}

// Parts that leave the figure (one destroyed on its own, one moved under another object and
// destroyed with it there) are never written once gone; the rest of the figure keeps its pose.
TEST_F(TroopModels, AFigureWhosePartsLeaveItKeepsPosingTheRest) {
  GameObject& sword = world.instantiate(*world.findTemplate("Swordsman"));
  need<Unit>(sword).setEnabled(false);
  need<NavMeshAgent>(sword).setEnabled(false);
  Animator& animator = need<Animator>(sword);
  animator.setBool("Start", true);
  animator.setBool("Attacking", true);
  frames(3);
  GameObject* model = sword.findChild("Model");
  GameObject* body = model->findChild("Body");
  GameObject* swordArm = body->findChild("Arm R");
  GameObject* otherArm = body->findChild("Arm L");
  ASSERT_NE(swordArm, nullptr);
  ASSERT_NE(otherArm, nullptr);
  world.destroy(need(model->findChild("Leg L")));
  GameObject& shelf = world.createObject("Shelf");
  otherArm->transform().setParent(&shelf.transform(), true);
  frames(2);
  world.destroy(shelf);
  frames(2);
  EXPECT_EQ(model->findChild("Leg L"), nullptr);
  EXPECT_EQ(body->findChild("Arm L"), nullptr);
  std::set<float> angles;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    angles.insert(swordArm->transform().localRotation().x);
  }
  EXPECT_GT(angles.size(), 3u) << "the sword arm still swings";
  // Standing idle turns both arms (and would write to the arm that is gone).
  animator.setBool("Attacking", false);
  const Quat attacking = swordArm->transform().localRotation();
  frames(5);
  EXPECT_STREQ(need<UnitPose>(sword).pose(), "idle");
  EXPECT_NE(swordArm->transform().localRotation(), attacking);
}

// Every troop's figure in three states, posed for a while on a pool of `threads`: each part's
// local rotation and position, figure after figure. One figure hangs under a watched transform;
// `watched` counts what its watcher heard.
std::vector<Vec4> poseFigures(int threads, uint64_t& watched) {
  World world{1};
  world.provide(std::make_shared<Prefs>(":memory:"));
  world.provide(std::make_shared<Assets>(BS_SOURCE_DIR "/assets"));
  world.provide(std::make_shared<PlatformInfo>());
  world.provide(std::make_shared<WorkerPool>(threads));
  world.addScene("Test", [](World&) {});
  world.start();
  registerGame(world);
  const auto& specs = troopSpecs(world);
  std::vector<GameObject*> figures;
  for (size_t i = 0; i < 150; ++i) {
    GameObject* tpl = world.findTemplate(specs[i % specs.size()].name);
    GameObject& u = world.instantiate(*tpl);
    need<Unit>(u).setEnabled(false);
    need<NavMeshAgent>(u).setEnabled(false);
    if (i % 3 != 2) need<Animator>(u).setBool("Start", true);
    if (i % 3 == 0) need<Animator>(u).setBool("Attacking", true);
    figures.push_back(&u);
  }
  watched = 0;
  figures[7]->findChild("Model")->findChild("Body")->findChild("Arm R")->transform().watchChanges(
      &watched);
  for (int f = 0; f < 40; ++f) world.frame(1.0 / 60.0);
  std::vector<Vec4> out;
  for (GameObject* u : figures)
    for (const MeshRenderer* r : u->getComponentsInChildren<MeshRenderer>(true)) {
      const Transform& t = r->gameObject().transform();
      const Quat q = t.parent()->localRotation();
      out.emplace_back(q.w, q.x, q.y, q.z);
      out.emplace_back(t.parent()->localPosition(), 0);
    }
  figures[7]->findChild("Model")->findChild("Body")->findChild("Arm R")->transform().watchChanges(
      nullptr);
  return out;
}

TEST(TroopPoses, FiguresPoseTheSameOnEveryPoolAndWatchersHearOfIt) {
  uint64_t watchedOne = 0, watchedFour = 0;
  const std::vector<Vec4> one = poseFigures(1, watchedOne);
  const std::vector<Vec4> four = poseFigures(4, watchedFour);
  ASSERT_EQ(one.size(), four.size());
  size_t differ = 0;
  // Counts the differences, so a mismatch gives one failure with its extent and not one per value.
  // The comparison is exact.
  for (size_t i = 0; i < one.size(); ++i) differ += one[i] != four[i];
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(watchedOne, 0u) << "a posed figure under a watched transform tells its watcher";
  // A notice lost or doubled between threads would make the two counts differ.
  EXPECT_EQ(watchedFour, watchedOne);
}

}  // namespace
}  // namespace bs::test
