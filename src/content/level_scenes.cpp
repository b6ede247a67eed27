/*
 * Builds the two battle levels and the closing screen in code and puts them on the world's build
 * list. A level is a look (colours, scenery pieces, theme) handed to one shared builder, which
 * makes the battlefield, then the enemy army, then the battle controller with its UI and pause
 * menu. The battlefield can also be built by itself, for a caller that wants the field without a
 * battle. The order counts: the level UI looks up the main camera and the level templates, so both
 * have to be there before it is built.
 */
#include "content/level_scenes.h"

#include <cmath>
#include <string>
#include <vector>

#include "battle/character_placement.h"
#include "battle/enemy_army.h"
#include "camera/free_camera.h"
#include "content/camera_rig.h"
#include "content/level_ui.h"
#include "content/menu_scenes.h"
#include "content/models.h"
#include "content/pause_ui.h"
#include "content/troop_catalogue.h"
#include "content/unit_templates.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/portraits.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"
#include "units/walk_area.h"

namespace bs {

namespace {

/// The battlefield: large enough for both grids, the gap between them and room to wander.
constexpr Vec3 kGroundSize{90, 2, 70};
// 70 by 50 units on a ground of 90 by 70 leave a border of 10 units on each side. The map picture
// in buildBattlefield takes the same x and z size.
constexpr Vec3 kWalkAreaCenter{0, 5, 0};
constexpr Vec3 kWalkAreaSize{70, 20, 50};

/// A piece of scenery cut out of the navigation mesh.
struct Scenery {
  const char* name;
  Vec3 position;
  bool round;  // a cylinder (trees, cacti) or a box (rocks)
  Vec3 size;   // box extent, or (diameter, height, diameter) for round pieces
  bool solid;  // also a collider (low rocks that ragdolls land on)
};

// What differs between the level scenes. `theme` picks the ground texture, and a theme of "Desert"
// also switches the rock colour and puts cacti in place of trees.
struct SceneLook {
  Vec4 ground;
  Vec4 scenery;
  Vec4 sky;
  std::vector<Scenery> pieces;
  const char* theme = "Forest";
};

// Scenery stays out of both placement grids (x 7..25 and -25..-7, z -9..9) so that every
// downward probe over a cell meets the ground.
SceneLook forestLook() {
  // The values follow the member order of SceneLook, and inside a piece that of Scenery. A piece's
  // position is its foot on the ground, not its centre.
  return {{0.30f, 0.50f, 0.22f, 1},
          {0.18f, 0.35f, 0.15f, 1},
          {0.55f, 0.72f, 0.90f, 1},
          {{"Rock", {0, 0, -12}, false, {3, 1.2f, 2.4f}, true},
           {"Rock", {1, 0, 13}, false, {2.6f, 1.0f, 3.0f}, true},
           {"Tree", {-3, 0, 20}, true, {1.2f, 7, 1.2f}, false},
           {"Tree", {4, 0, -21}, true, {1.2f, 7, 1.2f}, false},
           {"Tree", {-20, 0, 17}, true, {1.4f, 8, 1.4f}, false},
           {"Tree", {18, 0, -17}, true, {1.4f, 8, 1.4f}, false},
           {"Tree", {30, 0, 14}, true, {1.2f, 7, 1.2f}, false},
           {"Tree", {-31, 0, -13}, true, {1.2f, 7, 1.2f}, false}},
          "Forest"};
}

SceneLook desertLook() {
  // The rock in the middle is 2.2 wide, so it covers x -1.1 to 1.1 and stays in the gap between
  // the grids, which begin at x -7 and 7.
  return {{0.85f, 0.74f, 0.48f, 1},
          {0.35f, 0.55f, 0.30f, 1},
          {0.80f, 0.78f, 0.65f, 1},
          {{"Dune rock", {0, 0, 0}, false, {2.2f, 1.4f, 2.2f}, true},
           {"Dune rock", {-2, 0, -15}, false, {4, 1.6f, 3}, true},
           {"Cactus", {2, 0, 16}, true, {0.6f, 3, 0.6f}, false},
           {"Cactus", {-14, 0, 18}, true, {0.6f, 3.5f, 0.6f}, false},
           {"Cactus", {14, 0, -18}, true, {0.6f, 3, 0.6f}, false},
           {"Cactus", {28, 0, 16}, true, {0.6f, 2.5f, 0.6f}, false}},
          "Desert"};
}

// With `levelScene` false the rig gets no desktop controller, so the view stands still, as the end
// screen wants it.
void addCamera(World& world, Vec4 sky, bool levelScene = true, bool touch = false) {
  // A battle view from behind the player's side that takes in both armies and the whole
  // placement grid, clear of the troop panel on the left and the buttons at the bottom.
  addCameraRig(world, {32, 14, -24}, {4, 0, 0}, sky, touch, levelScene);
  GameObject& light = world.createObject("Directional Light");
  light.transform().setEulerAngles({50, -30, 0});
  light.addComponent<Light>();
}

// Makes a canvas of its own for one text. `anchor` serves as both anchors and as the pivot, so the
// rect keeps exactly `size`, and (0.5, 0.5) centres it on the screen.
Text& addCanvasText(World& world, const char* name, Vec2 anchor, Vec2 size, int fontSize) {
  GameObject& canvas = world.createObject("Canvas");
  canvas.addComponent<Canvas>();
  canvas.addComponent<RectTransform>();
  canvas.addComponent<CanvasScaler>();
  GameObject& label = world.createObject(name, &canvas);
  auto& rect = label.addComponent<RectTransform>();
  rect.anchorMin = rect.anchorMax = rect.pivot = anchor;
  rect.sizeDelta = size;
  auto& text = label.addComponent<Text>();
  text.fontSize = fontSize;
  text.alignment = TextAnchor::MiddleCenter;
  text.raycastTarget = false;
  return text;
}

// The box is 2 thick with its centre at y = -1, so the surface lies at y = 0, where the scenery
// and the army are placed.
void addGround(World& world, Vec4 color, const char* theme) {
  GameObject& ground = world.createObject("Ground");
  ground.setTag("Battle ground");
  const Vec3 center(0, -kGroundSize.y / 2, 0);
  // The collider and the navigation surface take the same centre and size, so that what units walk
  // on matches what physics meets.
  ground.addComponent<BoxCollider>(kGroundSize, center);
  auto& surface = ground.addComponent<NavSurface>();
  surface.shape = NavSurface::Shape::Box;
  surface.center = center;
  surface.size = kGroundSize;
  GameObject& look = world.createObject("Ground mesh", &ground);
  // The theme is part of the material's name, so that each theme sets its texture on a material of
  // its own.
  const MaterialPtr mat = sharedMaterial(world, std::string("Ground/") + theme, Vec4(1));
  mat->texture = groundTexture(theme);
  (void)color;
  look.addComponent<MeshRenderer>(tiledGround(kGroundSize, 6.0f), mat).castShadows = false;
}

// Each piece becomes an object that carries the obstacle and, if solid, a collider, with the model
// in a child "Mesh". A second loop then adds the decoration round the field.
void addScenery(World& world, const SceneLook& look) {
  const MaterialPtr mat = sharedMaterial(world, "Scenery", look.scenery);
  // Grey granite in the forest, sandstone in the desert.
  const MaterialPtr rock =
      std::string(look.theme) == "Desert"
          ? sharedMaterial(world, "Rock/sandstone", Vec4(0.74f, 0.56f, 0.40f, 1))
          : sharedMaterial(world, "Rock", Vec4(0.5f, 0.48f, 0.45f, 1));
  GameObject& parent = world.createObject("Scenery");
  for (const Scenery& s : look.pieces) {
    GameObject& obj = world.createObject(s.name, &parent);
    obj.transform().setPosition(s.position);
    auto& obstacle = obj.addComponent<NavObstacle>();
    // Half the height above the foot: a tree 7 high has its centre at 3.5.
    const Vec3 center(0, s.size.y / 2, 0);
    obstacle.center = center;
    if (s.round) {
      obstacle.shape = NavObstacle::Shape::Cylinder;
      // The size holds the diameter: 1.2 gives a radius of 0.6.
      obstacle.radius = s.size.x / 2;
      obstacle.height = s.size.y;
    } else {
      obstacle.shape = NavObstacle::Shape::Box;
      obstacle.size = s.size;
    }
    if (s.solid) obj.addComponent<BoxCollider>(s.size, center);
    GameObject& model = world.createObject("Mesh", &obj);
    // Derived from the position, so a piece looks the same each time the scene is built while its
    // neighbours differ: the forest rocks at (0, -12) and (1, 13) give -12 and 16. The value can
    // be negative.
    const int variant = static_cast<int>(s.position.x * 3 + s.position.z);
    if (!s.round) {
      addRock(model, s.size, rock->color, variant);
    } else if (std::string(look.theme) == "Desert") {
      addCactus(model, s.size.y, variant);
    } else {
      addTree(model, s.size.y, s.size.x, variant);
    }
  }
  (void)mat;
  // Beyond the walk area: more of the same, for the look only (no obstacles, no colliders).
  GameObject& edge = world.createObject("Edge scenery", &parent);
  const bool desert = std::string(look.theme) == "Desert";
  // The step is 0.4488 radians, so 14 pieces make a full turn and the 28 go round twice. The
  // remainders by 5 vary the radii, so the second round does not land on the first: i = 1 and i =
  // 15 point the same way, but on ellipses of 40 by 31 and 38 by 28.
  for (int i = 0; i < 28; ++i) {
    const float a = static_cast<float>(i) * 0.2244f * 2.0f + 0.3f;
    const float rx = 38.0f + static_cast<float>((i * 7) % 5),
                rz = 28.0f + static_cast<float>((i * 3) % 5);
    GameObject& piece = world.createObject(desert ? "Dune rock" : "Tree", &edge);
    piece.transform().setPosition({rx * std::cos(a), 0, rz * std::sin(a)});
    // In the desert two pieces out of three are rocks, 3 or 4 units wide, and the third is a
    // cactus. In the forest every fourth piece (i = 3, 7 and so on) is a rock and the others are
    // trees 6 to 8 high.
    if (desert && i % 3 != 0) {
      addRock(piece, Vec3(2.0f + static_cast<float>(i % 3), 1.2f, 2.5f), rock->color, i);
    } else if (desert) {
      addCactus(piece, 2.5f + static_cast<float>(i % 3) * 0.5f, i);
    } else if (i % 4 == 3) {
      addRock(piece, Vec3(2.2f, 1.0f, 1.8f), rock->color, i);
    } else {
      addTree(piece, 6.0f + static_cast<float>(i % 3), 1.3f, i);
    }
  }
}

SceneLook lookOf(std::string_view name) {
  return name == kLevelSceneNames[1] ? desertLook() : forestLook();
}

// The pause menu comes after the level UI because it binds the pause button that the UI makes. The
// UI in turn needs the controller, whose references it fills.
void buildLevelScene(World& world, const SceneLook& look) {
  const auto* options = world.service<LevelSceneOptions>();
  const bool mobile = options && options->mobile;
  buildBattlefield(world, look.theme,
                   mobile ? BattlefieldCamera::Touch : BattlefieldCamera::Campaign);

  GameObject& army = world.createObject("Enemy Army");
  army.transform().setPosition(kEnemyArmyPosition);
  army.addComponent<EnemyArmy>();

  GameObject& controllerObject = world.createObject(kBattleControllerObject);
  auto& controller = controllerObject.addComponent<CharacterPlacement>();
  controller.troops = troopCatalogue(world);
  buildLevelUi(world, controller, mobile);
  buildPauseMenu(world, controller);
}

// Reuses the level camera for its sky colour only; there is no ground, light aside, and no
// controller to move the view.
void buildEndScreen(World& world) {
  addCamera(world, Vec4(0.10f, 0.12f, 0.20f, 1), false);
  Text& text = addCanvasText(world, "Message", Vec2(0.5f), Vec2(800, 120), 40);
  localize(text, "menu.allLevelsDone");
  addBackToMenuButton(world);
}

}  // namespace

void buildBattlefield(World& world, std::string_view name, BattlefieldCamera camera) {
  const SceneLook look = lookOf(name);
  // The rig is made without the desktop controller here, so that FreeCamera does not share the rig
  // with a second controller.
  if (camera == BattlefieldCamera::Free) {
    // High over the middle of the field, both sides in view: the player's on the right.
    addCameraRig(world, {-6, 36, -46}, {-9, 0, -1}, look.sky, false, false)
        .addComponent<FreeCamera>();
    GameObject& light = world.createObject("Directional Light");
    light.transform().setEulerAngles({50, -30, 0});
    light.addComponent<Light>();
  } else {
    addCamera(world, look.sky, true, camera == BattlefieldCamera::Touch);
  }
  // The stick is looked up by its path because addTouchJoystick returns nothing. If either name in
  // the path changes, the lookup finds nothing and the stick stays where it was made.
  if (camera == BattlefieldCamera::Touch) {
    addTouchJoystick(world);
    // Beside the troop panel and below the grid panel, so that it covers neither.
    if (GameObject* stick = world.find("Touch camera/Joystick"))
      if (auto* rect = stick->getComponent<RectTransform>()) rect->anchoredPosition = Vec2(350, 20);
  }
  addGround(world, look.ground, look.theme);
  // The left panel's map tab shows the field from above.
  Portraits::of(world).setMap(
      {"top-down-map", Vec3(0), Vec2(kWalkAreaSize.x, kWalkAreaSize.z), 15});
  RenderSettings::of(world).ambientLight = Vec4(0.42f, 0.45f, 0.52f, 1);
  addScenery(world, look);

  GameObject& walk = world.createObject("Walk area");
  auto& area = walk.addComponent<WalkArea>();
  area.center = kWalkAreaCenter;
  area.area = kWalkAreaSize;
}

// The templates go first: a level scene takes their handles when it is built. The scenes are added
// in the order of kLevelSceneNames, and each load builds its look afresh.
void registerLevelScenes(World& world) {
  registerLevelTemplates(world);
  world.addScene(std::string(kLevelSceneNames[0]),
                 [](World& w) { buildLevelScene(w, forestLook()); });
  world.addScene(std::string(kLevelSceneNames[1]),
                 [](World& w) { buildLevelScene(w, desertLook()); });
  world.addScene("End screen", buildEndScreen);
}

}  // namespace bs
