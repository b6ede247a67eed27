/*
 * Registers the recipes from which the world builds fallen bodies, arrows, effects and the troops
 * of both sides. registerUnitTemplates stores a lambda per template name, and the lambda fills the
 * root object it is handed when it runs. Templates find one another by name: a troop's recipe
 * looks up its arrow, ragdoll and effects and keeps their handles in the blueprint given to
 * buildUnit, so a name pattern has to change wherever it is put together. reloadTroopTemplates
 * forgets the names of the old catalogue first and then registers again.
 */
#include "content/unit_templates.h"

#include <memory>
#include <string>

#include "battle/level_data.h"
#include "content/troop_catalogue.h"
#include "content/troop_models.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/ragdoll.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/portraits.h"
#include "platform/render/renderer.h"
#include "units/delete_particles.h"
#include "units/ragdoll_rest.h"
#include "units/unit.h"
#include "units/unit_factory.h"

namespace bs {

namespace {

// The shapes that get a plain ragdoll template. A new shape also needs its case in proportions.
constexpr BodyShape kShapes[] = {BodyShape::Small, BodyShape::Medium, BodyShape::Large,
                                 BodyShape::Giant};
/// Ragdolls lie long enough to fall and settle, then go; at rest they are still pictures.
constexpr float kRagdollLifetime = 14.0f;
constexpr Vec4 kKnightColor{0.20f, 0.40f, 0.90f, 1};
constexpr Vec4 kEnemyColor{0.85f, 0.18f, 0.15f, 1};

// What sets the two sides apart. Each one's attackTag is the other's tag, and the tag also begins
// the names of the side's ragdolls, as in "Knight ragdoll/" plus the troop's name.
struct Side {
  const char* tag;
  const char* attackTag;
  Vec4 accent;
};
constexpr Side kKnights{"Knight", "Enemy", kKnightColor};
constexpr Side kEnemies{"Enemy", "Knight", kEnemyColor};

// The launch force is made for arrows of about 1 kg.
struct ArrowLook {
  // Serves as the template name that a troop's `arrow` refers to, and as the end of the material's
  // name.
  const char* name;
  float mass;
  float length;
  Vec4 color;
  bool glowing;
};
// Registration and isArrowTemplateName both read this table, so a new row is built and recognised
// without further changes.
constexpr ArrowLook kArrows[] = {
    {"Arrow", 1.0f, 0.8f, {0.55f, 0.40f, 0.25f, 1}, false},
    {"Bolt", 1.1f, 0.5f, {0.35f, 0.35f, 0.40f, 1}, false},
    {"Long arrow", 0.9f, 1.1f, {0.50f, 0.45f, 0.30f, 1}, false},
    {"Fire bolt", 1.0f, 0.6f, {1.0f, 0.55f, 0.10f, 1}, true},
};

GameObject& part(GameObject& parent, const char* name, const char* mesh, const MaterialPtr& mat,
                 Vec3 position, Vec3 scale) {
  GameObject& obj = parent.world().createObject(name, &parent);
  obj.transform().setLocalPosition(position);
  obj.transform().setLocalScale(scale);
  obj.addComponent<MeshRenderer>(Mesh::find(mesh), mat);
  return obj;
}

// Emits for 0.15 seconds and stops, so the number of particles is about rate times 0.15: a rate of
// 160 gives 24.
ParticleSystem& burst(GameObject& obj, Vec4 color, float rate, float lifetime, float speed) {
  auto& ps = obj.addComponent<ParticleSystem>();
  ps.loop = false;
  ps.duration = 0.15f;
  ps.emissionRate = rate;
  ps.startLifetime = lifetime;
  ps.startSpeed = speed;
  ps.startColor = color;
  return ps;
}

// Starts from the defaults of RagdollProportions and changes only what differs. Medium keeps them
// all but the height, and Small keeps the default thickness.
RagdollProportions proportions(BodyShape shape) {
  RagdollProportions p;
  // The same bodyHeight gives the living unit its height, so a body does not change size when it
  // falls.
  p.height = bodyHeight(shape);
  switch (shape) {
    case BodyShape::Small:
      p.mass = 45;
      p.shoulderWidth = 0.36f;
      p.hipWidth = 0.22f;
      break;
    case BodyShape::Medium:
      break;
    case BodyShape::Large:
      p.mass = 110;
      p.shoulderWidth = 0.56f;
      p.hipWidth = 0.32f;
      p.thickness = 1.3f;
      break;
    case BodyShape::Giant:
      p.mass = 400;
      p.shoulderWidth = 0.9f;
      p.hipWidth = 0.5f;
      p.thickness = 1.7f;
      break;
  }
  return p;
}

// Joints hold the limbs together; each limb gets a drawn capsule of its collider's size.
// Every fallen body: on the ragdoll layer, a still picture once it rests, gone after a while.
void finishRagdollTemplate(GameObject& root) {
  // Both ragdoll recipes call this last, when the limbs and their drawn parts are in place.
  setRagdollLayers(root);
  root.addComponent<RagdollRest>();
  root.addComponent<DeleteParticles>().lifetime = kRagdollLifetime;
}

void buildRagdollTemplate(GameObject& root, BodyShape shape) {
  buildRagdoll(root, proportions(shape));
  const MaterialPtr flesh = sharedMaterial(root.world(), "Ragdoll", Vec4(0.55f, 0.50f, 0.45f, 1));
  // The drawn capsules are added below the limbs, not below the root, so the list being walked
  // does not change.
  for (GameObject* limb : root.children()) {
    const CapsuleCollider* c = limb->getComponent<CapsuleCollider>();
    if (!c) continue;
    const float d = 2 * c->radius();
    // Half the height, because the mesh is taken to be 1 wide and 2 tall at scale 1. A collider of
    // radius 0.1 and height 0.6 gets the scale (0.2, 0.3, 0.2).
    const float len = c->height() / 2;
    GameObject& look = part(*limb, "Mesh", "Capsule", flesh, c->center(), Vec3(1));
    // The capsule mesh stands along y: turn it onto the collider's axis.
    if (c->axis() == CapsuleCollider::Axis::X) look.transform().setLocalEulerAngles({0, 0, 90});
    // A quarter turn about x lays the mesh along z, as one about z lays it along x. The sign of
    // the turn is of no matter, since both ends of a capsule are alike.
    if (c->axis() == CapsuleCollider::Axis::Z) look.transform().setLocalEulerAngles({90, 0, 0});
    look.transform().setLocalScale(Vec3(d, len, d));
  }
  finishRagdollTemplate(root);
}

// A sound that plays once each time a copy of the template appears.
void addSound(GameObject& root, const char* clip, float length, float volume) {
  AudioClips& clips = AudioClips::of(root.world());
  auto& source = root.addComponent<AudioSource>();
  // Clips are shared by name, so `length` counts only for the call that first adds the clip; later
  // calls get the existing one.
  source.clip = clips.find(clip) ? clips.find(clip) : clips.add(clip, length);
  source.spatial = true;
  source.setVolume(volume);
}

void buildArrowTemplate(GameObject& root, const ArrowLook& look) {
  buildArrow(root, look.mass);
  addSound(root, "arrow", 0.35f, 0.5f);
  const MaterialPtr mat =
      sharedMaterial(root.world(), std::string("Arrow/") + look.name, look.color);
  // The shaft is a thin cube stretched along z, the arrow's long axis.
  part(root, "Shaft", "Cube", mat, Vec3(0), Vec3(0.05f, 0.05f, look.length));
  if (look.glowing) {
    GameObject& trail = root.world().createObject("Flames", &root);
    auto& ps = trail.addComponent<ParticleSystem>();
    // At 40 flames a second living 0.3 seconds each, about 12 are alive at once.
    ps.emissionRate = 40;
    ps.startLifetime = 0.3f;
    ps.startSpeed = 0.3f;
    ps.startColor = look.color;
  }
}

// A one-off burst of particles that removes its object after `removeAfter` seconds.
struct EffectLook {
  // The registrations fill this struct by position, so the order of the fields matters.
  Vec4 color;
  float rate;
  float lifetime;
  float speed;
  float size;
  float spread;
  // Must outlast the emission plus one particle's life, or the last particles vanish in
  // mid-flight.
  float removeAfter;
};

void buildEffect(GameObject& root, const EffectLook& look) {
  ParticleSystem& ps = burst(root, look.color, look.rate, look.lifetime, look.speed);
  ps.startSize = look.size;
  ps.spreadAngle = look.spread;
  root.addComponent<DeleteParticles>().lifetime = look.removeAfter;
}

// Gathers the unit's data in a blueprint, lets buildUnit turn it into components and then adds the
// visible figure. The tag, target tag, ragdoll and accent depend on `side`; the rest comes from
// the troop.
void buildTroopTemplate(GameObject& root, const TroopSpec& t, const Side& side) {
  World& world = root.world();
  AudioClips& clips = AudioClips::of(world);
  UnitBlueprint b;
  b.tag = side.tag;
  b.attackTag = side.attackTag;
  // Copies the whole UnitTuning part of the spec at once, so a field added to that base reaches
  // the unit without a line here.
  static_cast<UnitTuning&>(b) = t;
  b.height = bodyHeight(t.body);
  b.archer = t.ranged;
  if (t.ranged)
    if (GameObject* arrow = world.findTemplate(t.arrow)) b.arrow = arrow->handle();
  // Ragdolls are made per side and troop, so the body keeps its colours when it falls. If no
  // template has that name, the handle keeps its default.
  if (GameObject* ragdoll = world.findTemplate(std::string(side.tag) + " ragdoll/" + t.name))
    b.ragdoll = ragdoll->handle();
  b.dust = !t.ranged;
  // Pairs an effect's name with the handle it fills. An empty name skips the lookup, and an
  // unknown one leaves the handle as it was.
  for (auto [name, effect] :
       {std::pair{&t.hitEffect, &b.hitEffect}, std::pair{&t.fallEffect, &b.fallEffect}})
    if (GameObject* tpl = name->empty() ? nullptr : world.findTemplate(*name))
      *effect = tpl->handle();
  // Troops with the same weapon share one clip, for example "attack sword"; those without a weapon
  // share "attack fist".
  const std::string attackClip = "attack " + (t.weapon.empty() ? std::string("fist") : t.weapon);
  b.attackAudio = clips.find(attackClip) ? clips.find(attackClip) : clips.add(attackClip, 0.6f);
  b.runAudio = clips.find("footsteps") ? clips.find("footsteps") : clips.add("footsteps", 1.0f);
  // Must come before the volume is lowered below, as the audio source is looked up on the finished
  // unit.
  buildUnit(root, b);
  // Many units fight at once: each one's own sounds stay quiet.
  if (auto* source = root.getComponent<AudioSource>()) source->setVolume(0.35f);
  addTroopModel(root, t, side.accent);
}

}  // namespace

bool isEffectTemplateName(std::string_view name) {
  return name == kHitSparksTemplate || name == kDustCloudTemplate;
}

bool isArrowTemplateName(std::string_view name) {
  for (const ArrowLook& look : kArrows)
    if (name == look.name) return true;
  return false;
}

// The name alone identifies the material: a later call with another colour gets the first one
// back, so differently coloured looks need different names.
MaterialPtr sharedMaterial(World& world, const std::string& name, Vec4 color) {
  Materials& all = Materials::of(world);
  if (MaterialPtr m = all.find(name)) return m;
  return all.add(name, "Standard", color);
}

void registerUnitTemplates(World& world) {
  for (BodyShape shape : kShapes)
    world.registerTemplate(ragdollTemplateName(shape),
                           [shape](GameObject& root) { buildRagdollTemplate(root, shape); });
  for (const ArrowLook& look : kArrows)
    world.registerTemplate(look.name, [look](GameObject& root) { buildArrowTemplate(root, look); });
  // Sparks: a quick bright spray where a blow or an arrow lands, small beside the figures.
  world.registerTemplate(kHitSparksTemplate, [](GameObject& root) {
    // The last spark is born at 0.15 seconds and lives 0.3, so all are gone by 0.45, just before
    // the object is removed at 0.5.
    buildEffect(root, {Vec4(1.0f, 0.85f, 0.35f, 1), 160, 0.3f, 3.5f, 0.3f, 60, 0.5f});
    addSound(root, "hit", 0.3f, 0.6f);
  });
  // Dust: a low, pale puff that spreads along the ground and fades.
  world.registerTemplate(kDustCloudTemplate, [](GameObject& root) {
    // Here the last particle ends at 0.15 + 1.2 = 1.35 seconds, within the 1.5 the object lives.
    buildEffect(root, {Vec4(0.86f, 0.82f, 0.74f, 0.65f), 120, 1.2f, 1.4f, 0.8f, 80, 1.5f});
  });

  const Assets* assets = world.service<Assets>();
  // Used when the world has no Assets service, so the troop file can still be read from the
  // default folder.
  const Assets fallback(Assets::defaultRoot());
  auto specs = loadTroopSpecs(assets ? *assets : fallback);
  // The body shapes, arrows and effects are registered by now and do not depend on the troop file.
  // The level choices and the stored specs stay as they were.
  if (!specs) return;
  for (const TroopSpec& t : *specs) {
    // Each troop falls as a ragdoll in its own look.
    for (const Side* side : {&kKnights, &kEnemies})
      world.registerTemplate(std::string(side->tag) + " ragdoll/" + t.name,
                             [t, side](GameObject& root) {
                               // The order matters: first the jointed limbs, then the troop's
                               // look, then what fallen bodies have in common.
                               buildRagdoll(root, proportions(t.body));
                               buildTroopRagdoll(root, t, side->accent);
                               finishRagdollTemplate(root);
                             });
    // The lambdas hold their own copy of the spec, because the vector is moved away at the end
    // while they may run much later. The player's troop goes by its bare name, the enemy's by
    // enemyTemplateName.
    world.registerTemplate(t.name,
                           [t](GameObject& root) { buildTroopTemplate(root, t, kKnights); });
    // The troop button shows the player's figure.
    if (!t.image.empty()) Portraits::of(world).request(t.image, t.name);
    world.registerTemplate(enemyTemplateName(t),
                           [t](GameObject& root) { buildTroopTemplate(root, t, kEnemies); });
  }
  auto& choices = world.serviceOrCreate<LevelUnitChoices>();
  // Cleared first, so that a reload does not list the troops twice.
  choices.names.clear();
  for (const TroopSpec& t : *specs) choices.names.push_back(enemyTemplateName(t));
  // Has to be the last use of `specs`, which is left moved-from here.
  setTroopSpecs(world, std::move(*specs));
}

void reloadTroopTemplates(World& world) {
  // Still walks the old catalogue, since registering replaces it. That way the templates of a
  // troop that has left the file, or was renamed, are forgotten too.
  for (const TroopSpec& t : troopSpecs(world)) {
    world.forgetTemplate(t.name);
    world.forgetTemplate(enemyTemplateName(t));
    for (const Side* side : {&kKnights, &kEnemies})
      world.forgetTemplate(std::string(side->tag) + " ragdoll/" + t.name);
  }
  registerUnitTemplates(world);
}

}  // namespace bs
