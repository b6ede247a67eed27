/*
 * Lays out the troops for viewing: a camera, a light and a ground plane, then one column per troop
 * spec with the player's copy in front and the enemy's behind. The copies come from the world's
 * unit templates, so specs and templates have to be in place before the scene is built; a missing
 * template leaves a gap. standStill then switches off what would make a copy fight or walk and
 * leaves the animator to drive the pose.
 */
#include "content/troop_gallery.h"

#include "content/models.h"
#include "content/troop_catalogue.h"
#include "content/unit_templates.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "units/archer.h"
#include "units/unit.h"

namespace bs {

namespace {

// Stands a copy of a unit template still: no fighting, no walking; `attacking` shows the
// attack cycle instead of the idle pose.
void standStill(GameObject& unit, bool attacking) {
  for (Behaviour* b : unit.getComponents<Behaviour>())
    if (dynamic_cast<Unit*>(b) || dynamic_cast<Archer*>(b)) b->setEnabled(false);
  if (auto* agent = unit.getComponent<NavMeshAgent>()) agent->setEnabled(false);
  if (GameObject* health = unit.findChild("Health")) health->setActive(false);
  if (auto* anim = unit.getComponent<Animator>()) {
    // UnitPose shows a figure whose Start is false as idle, so this must be set for the attack
    // pose to appear.
    anim->setBool("Start", true);
    anim->setBool("Attacking", attacking);
  }
}

void buildGallery(World& world) {
  GameObject& cam = world.createObject("Main Camera");
  cam.setTag(std::string(Camera::kMainCameraTag));
  cam.transform().setPosition({0, 6.5f, -17});
  cam.transform().lookAt({0, 1.2f, 0});
  cam.addComponent<Camera>().backgroundColor = Vec4(0.55f, 0.72f, 0.90f, 1);
  GameObject& light = world.createObject("Directional Light");
  light.transform().setEulerAngles({50, -30, 0});
  light.addComponent<Light>();
  RenderSettings::of(world).ambientLight = Vec4(0.42f, 0.45f, 0.52f, 1);
  GameObject& ground = world.createObject("Ground");
  const MaterialPtr mat = sharedMaterial(world, "Ground/Forest", Vec4(1));
  mat->texture = groundTexture("Forest");
  ground.addComponent<MeshRenderer>(tiledGround(Vec3(60, 1, 40), 6.0f), mat);

  const auto& specs = troopSpecs(world);
  const float step = 2.3f;
  // Centres the row on x 0: five troops stand at -4.6, -2.3, 0, 2.3 and 4.6. With no specs the
  // loop does not run and x0 goes unused.
  const float x0 = -step * static_cast<float>(specs.size() - 1) / 2;
  for (size_t i = 0; i < specs.size(); ++i) {
    const float x = x0 + step * static_cast<float>(i);
    if (GameObject* t = world.findTemplate(specs[i].name)) {
      // The models face +Z, so half a turn makes them look toward the camera at z -17.
      GameObject& u = world.instantiate(*t, Vec3(x, 0, -2), quatFromEuler({0, 180, 0}));
      standStill(u, false);
    }
    if (GameObject* t = world.findTemplate(enemyTemplateName(specs[i]))) {
      GameObject& u = world.instantiate(*t, Vec3(x, 0, 2.5f), quatFromEuler({0, 180, 0}));
      standStill(u, true);
    }
  }
}

}  // namespace

void registerTroopGallery(World& world) { world.addScene("Troop gallery", buildGallery); }

}  // namespace bs
