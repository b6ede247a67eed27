// The shipped content: troop data, unit templates, level scenes and their checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "battle/level_data.h"
#include "content/content_check.h"
#include "content/game.h"
#include "content/level_scenes.h"
#include "content/troop_catalogue.h"
#include "content/ui_builders.h"
#include "content/unit_templates.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigidbody.h"
#include "support/components.h"
#include "support/numbered.h"
#include "support/world_fixture.h"
#include "units/archer.h"
#include "units/delete_particles.h"
#include "units/ragdoll_rest.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/walk_area.h"

namespace bs::test {
namespace {

// Googletest builds a new fixture for each TEST_F, so scenes loaded and objects made in one test
// do not reach the next. The base class is constructed first, so its world exists when the game is
// registered.
class GameContent : public WorldFixture {
 protected:
  GameContent() { registerGame(world); }
};

TEST_F(GameContent, ShippedContentHasNoProblems) {
  EXPECT_TRUE(validateContent(world).empty());
  const auto data = loadLevelData(world);
  ASSERT_NE(data, nullptr);
  EXPECT_GE(data->levels.size(), 20u);
}

TEST(GameScenes, StartStaysFirstAndTheLevelScenesFollow) {
  World game;
  // The assets are provided before registerGame here and in the other tests that build their own
  // World; keep that order, since registration may read the game's data.
  game.provide(std::make_shared<Assets>(BS_SOURCE_DIR "/assets"));
  registerGame(game);
  const auto& order = game.buildList();
  // Stops the test on an empty list, for which front() and begin() + 1 below would be undefined.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "Start");
  for (const char* scene : {"Forest", "Desert", "End screen"})
    EXPECT_NE(std::find(order.begin() + 1, order.end(), scene), order.end()) << scene;
}

// Content edited wrongly: each problem names the file, the level and the field.
TEST(ContentCheck, NamesLevelAndFieldOfEveryProblem) {
  // The folder is kept between runs, so the troop file is copied with overwrite and the level file
  // is truncated when written.
  const auto dir = std::filesystem::path(::testing::TempDir()) / "content-check-assets";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(BS_SOURCE_DIR "/assets/troops.json", dir / "troops.json",
                             std::filesystem::copy_options::overwrite_existing);
  Json data = Json::parse(std::ifstream(BS_SOURCE_DIR "/assets/Level data.json"));
  // A grid of size 3 has 3 x 3 = 9 cells, so dropping one entry leaves 8.
  data["levels"][0]["units"].erase(0);             // 8 of 9 cells
  data["levels"][1]["units"][2] = "Enemy Dragon";  // no such template
  data["levels"][2]["scene"] = "Swamp";            // no such scene
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the World below reads it. A named stream would have to be closed first.
  std::ofstream(dir / "Level data.json") << data.dump();

  World game;
  game.provide(std::make_shared<Assets>(dir.string()));
  registerGame(game);
  const std::vector<std::string> problems = validateContent(game);
  const char* expected[] = {"field 'levels[0].units': holds 8 entries, gridSize 3 needs 9",
                            "field 'levels[1].units[2]': no unit template named \"Enemy Dragon\"",
                            "field 'levels[2].scene': no scene named \"Swamp\""};
  // The exact count shows that no fault causes a second, follow-on message, and it keeps
  // expected[i] in range below.
  ASSERT_EQ(problems.size(), std::size(expected));
  // Problems are matched by index, so they have to come in level order: 0, 1, 2. A new fault added
  // above needs its text at the same place in the list.
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_NE(problems[i].find("Level data.json"), std::string::npos) << problems[i];
    EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
  }
}

// Malformed level data is said once: not again by each level scene and controller reading it.
TEST(ContentCheck, MalformedLevelDataGivesOneErrorLine) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "malformed-level-assets";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(BS_SOURCE_DIR "/assets/troops.json", dir / "troops.json",
                             std::filesystem::copy_options::overwrite_existing);
  Json data = Json::parse(std::ifstream(BS_SOURCE_DIR "/assets/Level data.json"));
  data["levels"][3]["playerCoins"] = "many";
  std::ofstream(dir / "Level data.json") << data.dump();

  // Created before the World, so that lines logged during registration and scene start are counted
  // too, and destroyed after it.
  RecordingLog log;
  World game;
  game.provide(std::make_shared<Prefs>(":memory:"));
  game.provide(std::make_shared<Assets>(dir.string()));
  registerGame(game);
  game.start("Forest");
  // A few frames are played so that a component that reads the level data again after the start
  // would show up as an extra error line.
  for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
  std::vector<std::string> errors;
  for (const std::string& line : log.lines)
    if (line.find("Level data") != std::string::npos ||
        line.find("level data") != std::string::npos)
      errors.push_back(line);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("field 'levels[3].playerCoins'"), std::string::npos) << errors[0];
  // The level is not set up, and nothing else in the scene says so again.
  EXPECT_EQ(game.findObjectsWithTag("Enemy").size(), 0u);
}

TEST_F(GameContent, LevelsRunInScenesWithRisingArmiesAndBudgets) {
  const auto data = loadLevelData(world);
  ASSERT_NE(data, nullptr);
  // Starts at 1 for the first level's own run; each change of scene between neighbours adds one.
  // Forest, Forest, Desert, Forest makes three runs.
  int runs = 1;
  for (size_t l = 1; l < data->levels.size(); ++l) {
    const EnemyArmyLevel& prev = data->levels[l - 1];
    const EnemyArmyLevel& cur = data->levels[l];
    // Coins have to rise strictly from level to level, while the grid size may stay the same but
    // not shrink.
    EXPECT_GT(cur.playerCoins, prev.playerCoins) << l;
    EXPECT_GE(cur.gridSize, prev.gridSize) << l;
    runs += cur.scene != prev.scene;
  }
  EXPECT_GE(runs, 4) << "runs of forest and desert levels";
}

TEST_F(GameContent, TroopsDifferInRoleAndPrice) {
  const auto& specs = troopSpecs(world);
  ASSERT_EQ(specs.size(), 13u);
  int ranged = 0;
  std::set<BodyShape> bodies;
  for (size_t i = 0; i < specs.size(); ++i) {
    ranged += specs[i].ranged;
    bodies.insert(specs[i].body);
    if (i > 0) {
      // Equal prices are allowed, but the order is not: troops have to be listed from cheap to
      // dear, which is what lets front and back stand for the extremes below.
      EXPECT_GE(specs[i].cost, specs[i - 1].cost) << specs[i].name;
    }
  }
  EXPECT_GE(ranged, 3);
  EXPECT_EQ(bodies.size(), 4u);
  // With the cheapest troop at 5 coins, for example, the dearest would have to cost at least 150.
  EXPECT_GE(specs.back().cost, 30 * specs.front().cost) << "cheap swarm to expensive heavy";
}

// Both sides' templates carry what freezing and the unit behaviour rely on.
TEST_F(GameContent, UnitTemplatesOfBothSides) {
  for (const TroopSpec& t : troopSpecs(world)) {
    // The two sides mirror each other: a troop's own name is the Knight that attacks Enemy, and
    // its enemy template is the Enemy that attacks Knight. Lives, damage and speed are compared
    // with the same spec for both, so neither side may be given stats of its own.
    const struct {
      std::string name;
      const char* tag;
      const char* attackTag;
    } sides[] = {{t.name, "Knight", "Enemy"}, {enemyTemplateName(t), "Enemy", "Knight"}};
    for (const auto& side : sides) {
      GameObject* tpl = world.findTemplate(side.name);
      ASSERT_NE(tpl, nullptr) << side.name;
      EXPECT_EQ(tpl->tag(), side.tag);
      const Unit* u = tpl->getComponent<Unit>();
      ASSERT_NE(u, nullptr) << side.name;
      EXPECT_EQ(u->attackTag, side.attackTag);
      EXPECT_FLOAT_EQ(u->lives, t.lives);
      EXPECT_FLOAT_EQ(u->damage, t.damage);
      const GameObject* ragdoll = u->ragdoll.get();
      ASSERT_NE(ragdoll, nullptr) << side.name;
      // A fallen body meets only the ground, turns into a still picture once it rests and goes;
      // without these a pile of bodies keeps the physics busy for the rest of the battle.
      EXPECT_NE(ragdoll->getComponent<RagdollRest>(), nullptr) << side.name;
      EXPECT_NE(ragdoll->getComponent<DeleteParticles>(), nullptr) << side.name;
      for (const Collider* c : ragdoll->getComponentsInChildren<Collider>(true)) {
        EXPECT_EQ(c->layer(), battle_layers::kRagdolls) << side.name;
        // The layer is an index while the mask has one bit per layer, so the index is shifted into
        // a bit before the test.
        EXPECT_FALSE(c->collisionMask() & (1u << battle_layers::kUnits)) << side.name;
      }
      const NavMeshAgent* agent = tpl->getComponent<NavMeshAgent>();
      ASSERT_NE(agent, nullptr);
      EXPECT_FLOAT_EQ(agent->speed(), t.speed);
      EXPECT_FLOAT_EQ(agent->stoppingDistance(), t.stoppingDistance);
      EXPECT_NE(tpl->getComponent<Collider>(), nullptr);
      EXPECT_NE(tpl->findChild("Health"), nullptr);
      const Archer* archer = tpl->getComponent<Archer>();
      // Checks both directions: a ranged troop without an Archer fails, and so does a melee troop
      // that has one.
      EXPECT_EQ(archer != nullptr, t.ranged) << side.name;
      if (archer) {
        EXPECT_TRUE(archer->arrow.get()) << side.name;
      }
      // The data's effects, as templates: none where the data names none.
      const auto effectName = [](const Handle& h) { return h ? h->name() : std::string(); };
      EXPECT_EQ(effectName(u->hitEffect), t.hitEffect) << side.name;
      EXPECT_EQ(effectName(u->fallEffect), t.fallEffect) << side.name;
    }
  }
}

TEST_F(GameContent, RagdollsArrowsAndEffectsRemoveThemselves) {
  for (BodyShape shape :
       {BodyShape::Small, BodyShape::Medium, BodyShape::Large, BodyShape::Giant}) {
    GameObject* r = world.findTemplate(ragdollTemplateName(shape));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getComponentsInChildren<Rigidbody>(true).size(), 11u);
    // Ten joints are the fewest that can hold eleven bodies together as one piece.
    EXPECT_EQ(r->getComponentsInChildren<Joint>(true).size(), 10u);
    ASSERT_NE(r->getComponent<DeleteParticles>(), nullptr);
  }
  for (const char* name : {kHitSparksTemplate, kDustCloudTemplate}) {
    GameObject* fx = world.findTemplate(name);
    ASSERT_NE(fx, nullptr);
    // Only seen and heard: nothing in the battle can meet an effect.
    EXPECT_TRUE(fx->getComponentsInChildren<Collider>(true).empty()) << name;
    EXPECT_TRUE(fx->getComponentsInChildren<Rigidbody>(true).empty()) << name;
    const float lifetime = need<DeleteParticles>(fx).lifetime;
    GameObject& copy = world.instantiate(*fx);
    // The copy is destroyed while the test runs, after which the reference must not be used. The
    // handle can still be asked, and gives null once the object is gone.
    const Handle h = copy.handle();
    // The two waits bracket the removal: with a lifetime of 2 seconds the effect is looked for at
    // 1.9 and has to be gone by 2.1.
    seconds(lifetime - 0.1);
    EXPECT_TRUE(h.get()) << name;
    seconds(0.2);
    EXPECT_FALSE(h.get()) << name;
  }
}

// A dead unit's body falls onto the ground and lies there as a still picture (no bodies left in
// the physics) before it is removed.
TEST_F(GameContent, RagdollsFallAndComeToRestBeforeTheyGo) {
  GameObject& ground = world.createObject("Ground");
  ground.setTag("Battle ground");
  // A box 1 high centred at -0.5 has its top at y = 0, the level that the limb heights below are
  // measured from.
  ground.addComponent<BoxCollider>(Vec3(40, 1, 40), Vec3(0, -0.5f, 0));
  for (BodyShape shape : {BodyShape::Small, BodyShape::Giant}) {
    GameObject& body = world.instantiate(*world.findTemplate(ragdollTemplateName(shape)),
                                         Vec3(0, 0.2f, 0), quatFromEuler(Vec3(0, 30, 0)));
    const Handle h = body.handle();
    const float lifetime = need<DeleteParticles>(body).lifetime;
    // Stops half a second before the removal, while the body can still be inspected. The further
    // second below passes the end by half a second, and from then on only the handle may be used.
    seconds(lifetime - 0.5, 0.05);
    ASSERT_TRUE(h.get());
    ASSERT_NE(body.getComponent<RagdollRest>(), nullptr);
    EXPECT_TRUE(need<RagdollRest>(body).resting());
    const float height = bodyHeight(shape);
    for (Rigidbody* limb : body.getComponentsInChildren<Rigidbody>(true)) {
      // Resting has to switch off each limb's Rigidbody, not just set a flag on the body; this is
      // what takes the pile out of the physics.
      EXPECT_FALSE(limb->enabled()) << limb->gameObject().name();
      const float y = limb->gameObject().transform().position().y;
      EXPECT_GT(y, -0.2f) << "rests on the ground";
      // The limit scales with the shape: for a body 2 high no limb may end at 0.8 or above, so one
      // left standing or propped up fails.
      EXPECT_LT(y, height * 0.4f) << limb->gameObject().name() << " lies down";
    }
    seconds(1, 0.05);
    EXPECT_FALSE(h.get());
  }
}

TEST_F(GameContent, LevelScenesHaveGroundSpawnerWalkAreaAndObstacles) {
  for (const char* scene : {"Forest", "Desert"}) {
    world.loadScene(scene);
    // The scene is checked only after a frame has run, so that the load and the new objects' start
    // have had their turn.
    frames(1);
    ASSERT_EQ(world.activeScene(), scene);
    GameObject* ground = world.findWithTag("Battle ground");
    ASSERT_NE(ground, nullptr) << scene;
    EXPECT_NE(ground->getComponent<Collider>(), nullptr);
    EXPECT_NE(ground->getComponent<NavSurface>(), nullptr);
    EXPECT_NE(world.findObjectOfType<WalkArea>(), nullptr);
    EXPECT_GE(world.findObjectsOfType<NavObstacle>().size(), 4u);
    // The mesh is baked around the scenery, and the two grids are joined by a path.
    Navigation* nav = world.system<Navigation>();
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(nav->hasMesh()) << scene;
    for (NavObstacle* o : world.findObjectsOfType<NavObstacle>()) {
      const Vec3 at = o->gameObject().transform().position();
      // The nearest mesh point within 0.1 is looked up. An obstacle's centre counts as off the
      // mesh when there is no such point, or when it lies 0.05 or more away.
      const auto onMesh = nav->samplePosition(at, 0.1f);
      EXPECT_FALSE(onMesh && glm::distance(*onMesh, at) < 0.05f) << o->gameObject().name();
    }
    EXPECT_TRUE(nav->samplePosition(Vec3(16, 0, 0), 0.1f)) << "open ground is on the mesh";
    EXPECT_TRUE(nav->pathLength(Vec3(16, 0, 0), Vec3(-16, 0, 0))) << scene;
    EnemyArmy* army = world.findObjectOfType<EnemyArmy>();
    ASSERT_NE(army, nullptr);
    const Vec3 p = army->gameObject().transform().position();
    EXPECT_LT(p.x, 0);
    // Positions have to be whole multiples of 2. For a negative x such as -16, fmod gives -0.0,
    // which still compares equal to 0.0.
    EXPECT_EQ(std::fmod(p.x, 2.0f), 0.0f);
    EXPECT_EQ(std::fmod(p.z, 2.0f), 0.0f);
    CharacterPlacement* controller = world.findObjectOfType<CharacterPlacement>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->troops.size(), 13u);
    // The player's grid is the enemy's mirrored in x: an army at (-16, 0, 0) needs a grid centre
    // of (16, 0, 0). The comparison is exact, so moving one in a scene means moving the other.
    EXPECT_EQ(controller->gridCenter, Vec3(-p.x, p.y, p.z));
  }
}

TEST_F(GameContent, BrokenTroopDataNamesTheField) {
  // Builds a new document on each call, so that the value one case spoils does not carry over into
  // the next.
  const auto valid = [] {
    Json troop = {{"name", "A"},   {"role", "melee"}, {"cost", 5},        {"image", "a"},
                  {"lives", 10},   {"damage", 2},     {"speed", 3},       {"stoppingDistance", 1.5},
                  {"radius", 0.4}, {"body", "small"}, {"attackCycle", 1}, {"color", {1, 1, 1, 1}}};
    Json list = Json::array();
    for (int i = 0; i < 13; ++i) {
      troop["name"] = numbered("T", i);
      list.push_back(troop);
    }
    return Json{{"troops", list}};
  };
  // The untouched document has to parse first; otherwise the failures below could come from the
  // base data instead of the edited field.
  ASSERT_TRUE(parseTroopSpecs("troops.json", valid()));
  // The field named is not always the one edited: making troop 7 ranged is reported at its arrow,
  // which the valid troop lacks. The name T0 is refused at troop 6 because troop 0 already has it.
  const struct {
    const char* pointer;
    Json value;
    const char* field;
  } cases[] = {{"/troops/3/role", "wizard", "troops[3].role"},
               {"/troops/4/lives", 0, "troops[4].lives"},
               {"/troops/5/body", "huge", "troops[5].body"},
               {"/troops/6/name", "T0", "troops[6].name"},
               {"/troops/7/role", "ranged", "troops[7].arrow"},
               {"/troops/8/color", Json::array({1, 1}), "troops[8].color"}};
  for (const auto& c : cases) {
    Json data = valid();
    // The pointer leads to a value that exists in the valid document and replaces it, leaving the
    // rest of the troop as it was.
    data[Json::json_pointer(c.pointer)] = c.value;
    std::vector<std::string> problems;
    EXPECT_FALSE(parseTroopSpecs("troops.json", data, &problems)) << c.field;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("field '" + std::string(c.field) + "'"), std::string::npos)
        << problems[0];
  }
  Json shortList = valid();
  shortList["troops"].erase(0);
  std::vector<std::string> problems;
  EXPECT_FALSE(parseTroopSpecs("troops.json", shortList, &problems));
  ASSERT_EQ(problems.size(), 1u);
  // Removing one of the 13 troops leaves 12, and the problem is put on the list itself, since no
  // single troop is at fault.
  EXPECT_NE(problems[0].find("field 'troops': holds 12 troops"), std::string::npos);
}

// The settings sliders write their values beside them: percentages for 0 to 1, whole numbers
// for the wide ranges (cut as the shadow distance is stored), else at most one decimal.
TEST(SliderValueText, EachRangeInItsOwnForm) {
  // Values with a fraction show which form is used: 37.8 in 0 to 150 is cut to 37, not rounded to
  // 38, while 12.26 in 2 to 40 is rounded to 12.3. Whole values in a narrow range drop the
  // decimal, so 12 stays "12" and not "12.0".
  const struct {
    float value, min, max;
    const char* text;
  } cases[] = {{1, 0, 1, "100%"},         {0.404f, 0, 1, "40%"}, {0, 0, 1, "0%"},
               {1200, 100, 3000, "1200"}, {37.8f, 0, 150, "37"}, {12, 2, 40, "12"},
               {12.26f, 2, 40, "12.3"},   {80, 20, 89, "80"}};
  for (const auto& c : cases)
    EXPECT_EQ(sliderValueText(c.value, c.min, c.max), c.text)
        << c.value << " of " << c.min << ".." << c.max;
}

}  // namespace
}  // namespace bs::test
