/*
 * Builds a troop's visible figure from simple mesh parts, dresses its ragdoll limbs the same way,
 * and swings the figure's pivots every frame. addTroopModel makes the object tree and adds an
 * Impostor and a UnitPose; UnitPose::start later finds the pivots again by name, so the names used
 * in building, in start and in troopPictureOf must agree. The first UnitPose to update in a frame
 * poses all started figures, partly on worker threads. Near figures get angles written to their
 * pivots, far ones only a picture number, and both draw on the same angle functions so that the
 * two looks match.
 */
#include "content/troop_models.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content/models.h"
#include "content/unit_templates.h"
#include "platform/anim/animator.h"
#include "platform/core/phase_clock.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/ragdoll.h"
#include "platform/render/impostor.h"
#include "platform/render/renderer.h"

namespace bs {

namespace {

// These four colours are the same for every troop, so their materials go by plain names, while the
// cloth and legs materials carry the troop's name.
constexpr Vec4 kSkin{0.86f, 0.69f, 0.55f, 1};
constexpr Vec4 kSteel{0.72f, 0.74f, 0.78f, 1};
constexpr Vec4 kWood{0.45f, 0.31f, 0.18f, 1};
constexpr Vec4 kDark{0.22f, 0.20f, 0.20f, 1};

// The shared materials of one troop figure.
struct Palette {
  // For a Giant, `skin` and `legs` are derived from the troop's own colour; for the others `skin`
  // is the common skin tone. `side` is the one that tells the two armies apart.
  MaterialPtr cloth, side, skin, steel, wood, dark, legs, glow;
};

// Materials are asked for by name, so figures of one troop and side use the same names and can
// share them. Anything that changes a material's colour must also change its name, as the troop
// name does for cloth and legs.
Palette palette(World& world, const TroopSpec& t, Vec4 side) {
  // Darkens the colour but keeps its alpha: a red of 0.5 with k 0.55 becomes 0.275.
  auto shade = [](Vec4 c, float k) { return Vec4(Vec3(c) * k, c.a); };
  const bool monster = t.body == BodyShape::Giant;
  Palette p;
  p.cloth = sharedMaterial(world, t.name + "/cloth", t.color);
  p.side = sharedMaterial(world, "side/" + std::to_string(side.r) + std::to_string(side.b), side);
  p.skin = monster ? sharedMaterial(world, t.name + "/skin", t.color)
                   : sharedMaterial(world, "skin", kSkin);
  p.steel = sharedMaterial(world, "steel", kSteel);
  p.wood = sharedMaterial(world, "wood", kWood);
  p.dark = sharedMaterial(world, "dark", kDark);
  p.legs = sharedMaterial(world, t.name + "/legs",
                          monster ? shade(t.color, 0.8f) : shade(t.color, 0.55f));
  // Looked up first and added only when absent, because this material uses an unlit shader and so
  // doesn't go through sharedMaterial like the rest.
  p.glow = Materials::of(world).find("glow");
  if (!p.glow)
    p.glow = Materials::of(world).add("glow", "Unlit/Color", Vec4(1.0f, 0.62f, 0.15f, 1));
  return p;
}

// A mesh already registered under the name wins; only otherwise is modelMesh asked for it.
MeshPtr mesh(const char* name) {
  if (MeshPtr m = Mesh::find(name)) return m;
  return modelMesh(name);
}

// Makes an empty joint: an object without a mesh of its own, whose children hang from its origin.
// Rotating it swings them about that point, which is how a leg turns at the hip instead of at its
// middle.
GameObject& pivot(GameObject& parent, const char* name, Vec3 position) {
  GameObject& o = parent.world().createObject(name, &parent);
  o.transform().setLocalPosition(position);
  return o;
}

// The weapon held in the right hand, built along the hand's +Y and turned forward.
void addWeapon(GameObject& hand, const TroopSpec& t, const Palette& p, float h) {
  // A weapon name without a branch here leaves the grip empty. That is the case for bows, which
  // addHumanoid puts in the left hand; "shield" never gets here, since addHumanoid handles it
  // itself.
  const std::string& w = t.weapon;
  GameObject& grip = pivot(hand, "Weapon", Vec3(0));
  grip.transform().setLocalEulerAngles({70, 0, 0});
  // The pole's middle lies 0.35 of its length above the grip, so that part of it reaches back
  // behind the hand. Half a length further, at 0.85, is where the spear's and lance's tip goes.
  auto pole = [&](float length, const MaterialPtr& m) {
    modelPart(grip, "Pole", mesh("Rod"), m, Vec3(0, length * 0.35f, 0),
              Vec3(0.035f * h, length / 2, 0.035f * h));
  };
  if (w == "sword") {
    modelPart(grip, "Blade", mesh("Cube"), p.steel, Vec3(0, 0.3f * h, 0),
              Vec3(0.055f * h, 0.42f * h, 0.018f * h));
    modelPart(grip, "Guard", mesh("Cube"), p.dark, Vec3(0, 0.08f * h, 0),
              Vec3(0.17f * h, 0.03f * h, 0.04f * h));
  } else if (w == "pitchfork") {
    pole(0.95f * h, p.wood);
    for (int i = -1; i <= 1; ++i)
      modelPart(grip, "Prong", mesh("Cube"), p.steel,
                Vec3(0.04f * h * static_cast<float>(i), 0.86f * h, 0),
                Vec3(0.015f * h, 0.14f * h, 0.015f * h));
    modelPart(grip, "Fork", mesh("Cube"), p.steel, Vec3(0, 0.79f * h, 0),
              Vec3(0.1f * h, 0.02f * h, 0.02f * h));
  } else if (w == "spear" || w == "lance") {
    const float len = w == "lance" ? 1.5f * h : 1.1f * h;
    pole(len, w == "lance" ? p.side : p.wood);
    modelPart(grip, "Tip", mesh("Cone"), p.steel, Vec3(0, len * 0.85f, 0),
              Vec3(0.07f * h, 0.16f * h, 0.07f * h));
  } else if (w == "halberd") {
    pole(1.2f * h, p.wood);
    modelPart(grip, "Axe", mesh("Blade"), p.steel, Vec3(0, 0.88f * h, 0.06f * h),
              Vec3(0.5f * h, 0.22f * h, 0.22f * h), Vec3(0, 0, 0));
    modelPart(grip, "Tip", mesh("Cone"), p.steel, Vec3(0, 1.0f * h, 0),
              Vec3(0.06f * h, 0.14f * h, 0.06f * h));
  } else if (w == "axe") {
    pole(0.6f * h, p.wood);
    modelPart(grip, "Axe", mesh("Blade"), p.steel, Vec3(0, 0.42f * h, 0.05f * h),
              Vec3(0.5f * h, 0.2f * h, 0.2f * h));
  } else if (w == "club") {
    // The negative Y scale turns the cone upside down, so the club is thick at the far end and
    // tapers towards the hand.
    modelPart(grip, "Club", mesh("Cone"), p.wood, Vec3(0, 0.75f * h, 0),
              Vec3(0.2f * h, -0.7f * h, 0.2f * h));
  } else if (w == "hammer") {
    pole(0.8f * h, p.wood);
    modelPart(grip, "Head", mesh("Cube"), p.steel, Vec3(0, 0.62f * h, 0),
              Vec3(0.32f * h, 0.17f * h, 0.17f * h));
  } else if (w == "staff") {
    pole(1.0f * h, p.wood);
    modelPart(grip, "Orb", mesh("Ball"), p.glow, Vec3(0, 0.78f * h, 0), Vec3(0.12f * h));
  } else if (w == "crossbow") {
    // Replaces the 70 degrees set above, so that the crossbow's stock lies at a right angle to the
    // hand's Y axis.
    grip.transform().setLocalEulerAngles({90, 0, 0});
    modelPart(grip, "Stock", mesh("Cube"), p.wood, Vec3(0, 0.15f * h, 0),
              Vec3(0.05f * h, 0.38f * h, 0.05f * h));
    modelPart(grip, "Limbs", mesh("Cube"), p.dark, Vec3(0, 0.3f * h, 0),
              Vec3(0.36f * h, 0.03f * h, 0.03f * h));
  }
}

// A humanoid: legs and arms on pivots (for the pose), torso with the side's tabard and
// shoulders, head and a headgear that tells the troop.
void addHumanoid(GameObject& model, const TroopSpec& t, const Palette& p, float h, float bulk,
                 bool seated) {
  // All sizes are fractions of `h`, the figure's height, and `bulk` widens the parts without
  // making them taller. The weapon name also picks the headgear, the robe and what the left hand
  // holds, so a new weapon needs a look at every chain of conditions here and in addWeapon.
  World& world = model.world();
  const bool robe = t.weapon == "staff";
  const bool monster = t.body == BodyShape::Giant;
  const float hip = 0.48f * h;
  if (seated) {
    // A rider's legs hang down the horse's flanks.
    for (int s : {-1, 1})
      modelPart(model, "Leg", mesh("Pill"), p.legs,
                Vec3(0.2f * h * bulk * static_cast<float>(s), 0.62f * h, 0.02f * h),
                Vec3(0.11f * h * bulk, 0.22f * h, 0.11f * h * bulk),
                Vec3(-20, 0, 25.0f * static_cast<float>(s)));
  } else {
    // The mesh parts hang from a pivot at hip height. The boot's centre is 0.45h below it and the
    // boot is 0.06h high, so its sole ends at 0.48h - 0.45h - 0.03h = 0, on the ground.
    for (int s : {-1, 1}) {
      GameObject& leg = pivot(model, s < 0 ? "Leg L" : "Leg R",
                              Vec3(0.085f * h * bulk * static_cast<float>(s), hip, 0));
      modelPart(leg, "Leg", mesh("Pill"), p.legs, Vec3(0, -0.23f * h, 0),
                Vec3(0.12f * h * bulk, 0.25f * h, 0.12f * h * bulk));
      modelPart(leg, "Boot", mesh("Cube"), p.dark, Vec3(0, -0.45f * h, 0.03f * h),
                Vec3(0.1f * h * bulk, 0.06f * h, 0.16f * h));
    }
  }
  // On foot the Body pivot sits at height 0 and its parts are placed as measured from the ground,
  // so poses can write the bob straight into its Y. A rider's pivot is raised by 0.72h, which is
  // why mounted figures get no bob.
  GameObject& body = pivot(model, "Body", Vec3(0, seated ? 0.72f * h : 0, 0));
  const float torsoY = 0.64f * h;
  if (monster) {
    modelPart(body, "Belly", mesh("Ball"), p.skin, Vec3(0, torsoY - 0.02f * h, 0.02f * h),
              Vec3(0.42f * h * bulk, 0.42f * h, 0.34f * h * bulk));
    modelPart(body, "Loincloth", mesh("Cube"), p.side, Vec3(0, hip + 0.02f * h, 0),
              Vec3(0.36f * h * bulk, 0.1f * h, 0.28f * h * bulk));
  } else {
    modelPart(body, "Torso", mesh("Cube"), p.cloth, Vec3(0, torsoY, 0),
              Vec3(0.3f * h * bulk, 0.32f * h, 0.18f * h * bulk));
    // Slightly deeper than the torso (0.19 against 0.18) but narrower, so the side's colour shows
    // in front and behind while the cloth stays visible at the flanks.
    modelPart(body, "Tabard", mesh("Cube"), p.side, Vec3(0, torsoY - 0.03f * h, 0),
              Vec3(0.2f * h * bulk, 0.24f * h, 0.19f * h * bulk));
    modelPart(body, "Belt", mesh("Cube"), p.dark, Vec3(0, hip + 0.03f * h, 0),
              Vec3(0.31f * h * bulk, 0.04f * h, 0.19f * h * bulk));
  }
  if (robe)
    modelPart(body, "Robe", mesh("Cone"), p.cloth, Vec3(0, 0.02f * h, 0),
              Vec3(0.42f * h, 0.62f * h, 0.42f * h));
  for (int s : {-1, 1})
    modelPart(body, "Shoulder", mesh("Ball"), p.side,
              Vec3(0.17f * h * bulk * static_cast<float>(s), 0.78f * h, 0), Vec3(0.12f * h * bulk));
  const float headY = 0.89f * h;
  modelPart(body, "Head", mesh("Ball"), p.skin, Vec3(0, headY, 0), Vec3(0.16f * h));

  // Headgear.
  const std::string& w = t.weapon;
  // Position and scale are given as fractions of the figure's height, with the position counted
  // from the middle of the head.
  auto hat = [&](const char* m, const MaterialPtr& mat, Vec3 pos, Vec3 scale,
                 Vec3 euler = Vec3(0)) {
    modelPart(body, "Hat", mesh(m), mat, Vec3(0, headY, 0) + pos * h, scale * h, euler);
  };
  if (w == "pitchfork") {
    const MaterialPtr straw = sharedMaterial(world, "straw", Vec4(0.85f, 0.75f, 0.40f, 1));
    hat("Cone", straw, Vec3(0, 0.03f, 0), Vec3(0.34f, 0.13f, 0.34f));
    hat("Rod", p.side, Vec3(0, 0.045f, 0), Vec3(0.18f, 0.012f, 0.18f));
  } else if (w == "bow" || w == "longbow") {
    hat("Ball", p.side, Vec3(0, 0.015f, -0.01f), Vec3(0.18f, 0.17f, 0.18f));
    hat("Cone", p.side, Vec3(0, 0.07f, -0.04f), Vec3(0.1f, 0.12f, 0.1f), Vec3(-35, 0, 0));
    if (w == "longbow") {
      const MaterialPtr feather = sharedMaterial(world, "feather", Vec4(0.95f, 0.95f, 0.9f, 1));
      hat("Cube", feather, Vec3(0.06f, 0.09f, -0.02f), Vec3(0.01f, 0.12f, 0.04f), Vec3(-20, 0, 15));
    }
  } else if (w == "sword") {
    hat("Ball", p.steel, Vec3(0, 0.03f, 0), Vec3(0.17f, 0.13f, 0.17f));
    hat("Cube", p.side, Vec3(0, 0.1f, -0.01f), Vec3(0.025f, 0.07f, 0.12f));
  } else if (w == "spear") {
    hat("Cone", p.steel, Vec3(0, 0.04f, 0), Vec3(0.19f, 0.14f, 0.19f));
  } else if (w == "crossbow") {
    hat("Rod", p.side, Vec3(0, 0.06f, 0), Vec3(0.17f, 0.03f, 0.17f));
  } else if (w == "shield") {
    hat("Cube", p.steel, Vec3(0, 0.01f, 0), Vec3(0.19f, 0.2f, 0.19f));
    hat("Cube", p.dark, Vec3(0, 0.01f, 0.096f), Vec3(0.14f, 0.025f, 0.01f));
  } else if (w == "axe") {
    hat("Ball", p.steel, Vec3(0, 0.035f, 0), Vec3(0.17f, 0.11f, 0.17f));
    const MaterialPtr horn = sharedMaterial(world, "horn", Vec4(0.92f, 0.88f, 0.78f, 1));
    for (int s : {-1, 1})
      hat("Cone", horn, Vec3(0.09f * static_cast<float>(s), 0.06f, 0), Vec3(0.05f, 0.12f, 0.05f),
          Vec3(0, 0, -35.0f * static_cast<float>(s)));
    hat("Cube", p.side, Vec3(0, -0.02f, 0.0f), Vec3(0.175f, 0.025f, 0.175f));
  } else if (w == "halberd") {
    hat("Rod", p.steel, Vec3(0, 0.04f, 0), Vec3(0.3f, 0.01f, 0.3f));
    hat("Ball", p.steel, Vec3(0, 0.05f, 0), Vec3(0.17f, 0.12f, 0.17f));
    hat("Ball", p.side, Vec3(0, 0.11f, 0), Vec3(0.05f));
  } else if (w == "staff") {
    hat("Cone", p.side, Vec3(0, 0.05f, 0), Vec3(0.22f, 0.36f, 0.22f), Vec3(-8, 0, 0));
    hat("Rod", p.side, Vec3(0, 0.05f, 0), Vec3(0.3f, 0.01f, 0.3f));
  } else if (w == "lance") {
    hat("Ball", p.steel, Vec3(0, 0.03f, 0), Vec3(0.17f, 0.15f, 0.17f));
    // The weapon is checked before the body shape, so the plain dark cap further down goes only to
    // a Giant whose weapon has no headgear of its own, such as a club or hammer.
    hat("Cube", p.side, Vec3(0, 0.12f, -0.03f), Vec3(0.03f, 0.08f, 0.12f));
  } else if (monster) {
    hat("Ball", p.dark, Vec3(0, 0.06f, -0.01f), Vec3(0.15f, 0.06f, 0.15f));
  }

  // Arms on shoulder pivots; the right hand holds the weapon, the left a shield or the bow.
  for (int s : {-1, 1}) {
    // Arms hang from the Body pivot, not from the model, so they follow its bob. UnitPose::start
    // looks for them there.
    GameObject& arm = pivot(body, s < 0 ? "Arm L" : "Arm R",
                            Vec3(0.21f * h * bulk * static_cast<float>(s), 0.77f * h, 0));
    modelPart(arm, "Arm", mesh("Pill"), monster ? p.skin : p.cloth, Vec3(0, -0.15f * h, 0),
              Vec3(0.085f * h * bulk, 0.17f * h, 0.085f * h * bulk));
    modelPart(arm, "Hand", mesh("Ball"), p.skin, Vec3(0, -0.31f * h, 0), Vec3(0.07f * h * bulk));
    GameObject& hand = pivot(arm, "Hand pivot", Vec3(0, -0.31f * h, 0));
    if (s > 0) {
      if (w == "shield") {
        modelPart(hand, "Weapon", mesh("Cube"), p.steel, Vec3(0, 0.12f * h, 0.12f * h),
                  Vec3(0.04f * h, 0.3f * h, 0.015f * h), Vec3(60, 0, 0));
      } else {
        addWeapon(hand, t, p, h);
      }
      // The rest of the loop body is for the left hand only.
      continue;
    }
    if (w == "shield") {
      modelPart(hand, "Shield", mesh("Cube"), p.side, Vec3(-0.05f * h, 0.1f * h, 0.1f * h),
                Vec3(0.04f * h, 0.62f * h, 0.42f * h), Vec3(0, 90, 0));
      modelPart(hand, "Boss", mesh("Ball"), p.steel, Vec3(-0.05f * h, 0.1f * h, 0.13f * h),
                Vec3(0.1f * h, 0.1f * h, 0.06f * h), Vec3(0, 90, 0));
    } else if (w == "sword") {
      modelPart(hand, "Shield", mesh("Rod"), p.side, Vec3(-0.04f * h, 0.05f * h, 0.05f * h),
                Vec3(0.34f * h, 0.02f * h, 0.34f * h), Vec3(0, 0, 90));
    } else if (w == "bow" || w == "longbow") {
      const float size = w == "longbow" ? 1.2f * h : 0.75f * h;
      modelPart(hand, "Bow", mesh("Bow"), p.wood, Vec3(0, 0, 0.04f * h), Vec3(size), Vec3(0, 0, 0));
    }
  }
  if (w == "bow" || w == "longbow" || w == "crossbow")
    modelPart(body, "Quiver", mesh("Rod"), p.wood, Vec3(0.05f * h, 0.68f * h, -0.13f * h),
              Vec3(0.09f * h, 0.15f * h, 0.09f * h), Vec3(-15, 0, 10));
}

// `h` is the horse's own measure, larger than the rider's. The front is +Z, the way the neck and
// head point.
void addHorse(GameObject& model, const Palette& p, float h) {
  World& world = model.world();
  const MaterialPtr coat = sharedMaterial(world, "horse", Vec4(0.45f, 0.30f, 0.18f, 1));
  const MaterialPtr mane = sharedMaterial(world, "horse/mane", Vec4(0.15f, 0.10f, 0.08f, 1));
  const float back = 0.5f * h;
  modelPart(model, "Horse", mesh("Pill"), coat, Vec3(0, back, 0),
            Vec3(0.32f * h, 0.42f * h, 0.34f * h), Vec3(90, 0, 0));
  modelPart(model, "Saddle cloth", mesh("Cube"), p.side, Vec3(0, back + 0.12f * h, -0.02f * h),
            Vec3(0.36f * h, 0.08f * h, 0.34f * h));
  modelPart(model, "Neck", mesh("Cube"), coat, Vec3(0, back + 0.2f * h, 0.38f * h),
            Vec3(0.14f * h, 0.36f * h, 0.18f * h), Vec3(35, 0, 0));
  modelPart(model, "Horse head", mesh("Cube"), coat, Vec3(0, back + 0.36f * h, 0.55f * h),
            Vec3(0.13f * h, 0.14f * h, 0.3f * h), Vec3(20, 0, 0));
  modelPart(model, "Mane", mesh("Cube"), mane, Vec3(0, back + 0.28f * h, 0.34f * h),
            Vec3(0.05f * h, 0.3f * h, 0.1f * h), Vec3(35, 0, 0));
  modelPart(model, "Tail", mesh("Cube"), mane, Vec3(0, back - 0.02f * h, -0.5f * h),
            Vec3(0.05f * h, 0.3f * h, 0.06f * h), Vec3(-25, 0, 0));
  // Order matters: 0 and 1 are the front legs, 2 and 3 the hind ones, with the left of each pair
  // first. The poses move 0 with 3 and 1 with 2, so diagonal legs swing together; reordering the
  // corners would change the gait.
  const Vec3 corners[4] = {
      {-0.11f, 0, 0.3f}, {0.11f, 0, 0.3f}, {-0.11f, 0, -0.3f}, {0.11f, 0, -0.3f}};
  const char* names[4] = {"Horse leg 0", "Horse leg 1", "Horse leg 2", "Horse leg 3"};
  for (int i = 0; i < 4; ++i) {
    GameObject& leg =
        pivot(model, names[i], Vec3(corners[i].x * h, back - 0.05f * h, corners[i].z * h));
    modelPart(leg, "Leg", mesh("Rod"), coat, Vec3(0, -0.22f * h, 0),
              Vec3(0.08f * h, 0.22f * h, 0.08f * h));
    modelPart(leg, "Hoof", mesh("Cube"), mane, Vec3(0, -0.44f * h, 0),
              Vec3(0.09f * h, 0.05f * h, 0.1f * h));
  }
}

// Width factor of the body parts; height comes from bodyHeight instead.
float bulkOf(BodyShape b) {
  switch (b) {
    case BodyShape::Small:
      return 0.95f;
    case BodyShape::Medium:
      return 1.0f;
    case BodyShape::Large:
      return 1.2f;
    case BodyShape::Giant:
      return 1.35f;
  }
  // Reached only for a value outside the enumerators.
  return 1.0f;
}

// The angles (degrees about each part's X axis) and the body's bob of one pose.
struct PoseAngles {
  // legSwing goes to the left leg as it is and to the right leg negated. The bob is a height for
  // the Body pivot, not an angle.
  float legSwing = 0, armL = 0, armR = 0, bob = 0;
};

// `cycle` is the fraction of the attack that has passed, from 0 to 1. The legs and the bob stay at
// 0.
PoseAngles attackAngles(float cycle, bool archer) {
  PoseAngles a;
  if (archer) {
    // Bow arm up and forward; the string hand pulls back through the cycle, then looses.
    a.armL = -88;
    // The last factor cuts the pull off at 0.8: the arm goes from -80 through -50 at cycle 0.4 to
    // nearly -20, then springs back to -80 for the rest of the cycle.
    a.armR = -80 + 60 * std::min(1.0f, cycle / 0.8f) * (cycle < 0.8f ? 1.0f : 0.0f);
  } else {
    // Wind up over the head, then strike down through the target.
    a.armR = cycle < 0.55f ? -150 * (cycle / 0.55f) : -150 + 175 * ((cycle - 0.55f) / 0.45f);
    a.armL = -20;
  }
  return a;
}

// One full turn of `phase` is two steps. The absolute sine lifts the body once for each of them,
// and the right arm is held 10 degrees further round than the left's mirror image.
PoseAngles runAngles(float phase) {
  return {32 * std::sin(phase), 28 * std::sin(phase), -28 * std::sin(phase) - 10,
          0.04f * std::abs(std::sin(phase))};
}

// The arms sway at half the phase's pace, so they take two bobs of the body for one sway.
PoseAngles idleAngles(float phase) {
  return {0, 4 * std::sin(phase * 0.5f), -6 - 4 * std::sin(phase * 0.5f), 0.008f * std::sin(phase)};
}

// The pictures of a far figure: at rest, three steps of the run, four moments of an attack.
constexpr int kFirstAttackPicture = 4;
// Pictures 4 to 7 show the attack. The assert ties the layout to Impostor::kPoses, so adding a
// picture on one side alone fails to compile.
constexpr int kAttackPictures = 4;
static_assert(kFirstAttackPicture + kAttackPictures == Impostor::kPoses);

// Each attack picture shows the middle of its quarter of the cycle: 0.125, 0.375, 0.625 and 0.875.
// poseNow picks the picture by the same quarters, so the two must change together.
PoseAngles pictureAngles(int picture, bool archer) {
  if (picture >= kFirstAttackPicture)
    return attackAngles((static_cast<float>(picture - kFirstAttackPicture) + 0.5f) /
                            static_cast<float>(kAttackPictures),
                        archer);
  if (picture == 0) return idleAngles(0);
  // The sines are 1, 0 and -1, which are the middles of the three bands that poseNow sorts a
  // running figure into.
  const float phases[] = {1.5707963f, 0.0f, 4.712389f};  // stride out, legs together, back
  return runAngles(phases[picture - 1]);
}

// How a troop figure's pivots stand in picture `pose` (the others keep their places).
std::optional<Mat4> troopPictureOf(const GameObject& figure, const GameObject& part, int pose) {
  const UnitPose* unit = figure.getComponent<UnitPose>();
  if (!unit) return std::nullopt;
  const PoseAngles a = pictureAngles(pose, unit->archer);
  const std::string& name = part.name();
  const Vec3 at = part.transform().localPosition();
  auto turned = [&](float degrees) {
    return glm::translate(Mat4(1), at) *
           glm::mat4_cast(glm::angleAxis(glm::radians(degrees), kRight));
  };
  if (name == "Arm L") return turned(a.armL);
  if (name == "Arm R") return turned(a.armR);
  if (unit->mounted) {
    for (int i = 0; i < 4; ++i)
      if (name == "Horse leg " + std::to_string(i))
        return turned((i % 3 == 0 ? 1.0f : -1.0f) * a.legSwing * 1.2f);
    return std::nullopt;
  }
  if (name == "Leg L") return turned(a.legSwing);
  if (name == "Leg R") return turned(-a.legSwing);
  // The pivot's own position can be dropped because on foot it is zero apart from the bob. Mounted
  // figures have returned before this.
  if (name == "Body") return glm::translate(Mat4(1), Vec3(0, a.bob, 0));
  return std::nullopt;
}

}  // namespace

void addTroopModel(GameObject& root, const TroopSpec& t, Vec4 sideColor) {
  World& world = root.world();
  // Comes before any part is built, since the parts look their meshes up by name.
  registerModelMeshes();
  const Palette p = palette(world, t, sideColor);
  GameObject& model = world.createObject("Model", &root);
  const bool mounted = t.weapon == "lance";
  // A rider is built at 0.75 of the body height. The horse's measure is 1.3 times that, or 0.975
  // of the body height.
  const float h = bodyHeight(t.body) * (mounted ? 0.75f : 1.0f);
  if (mounted) addHorse(model, p, h * 1.3f);
  addHumanoid(model, t, p, h, bulkOf(t.body), mounted);
  auto& picture = root.addComponent<Impostor>();
  picture.look = root.name();
  picture.poseOf = &troopPictureOf;
  auto& pose = root.addComponent<UnitPose>();
  // Follows the data's `ranged` flag, not the weapon, so any ranged troop plays the draw instead
  // of the overhead strike.
  pose.archer = t.ranged;
  pose.mounted = mounted;
  // Stride cycles per unit of distance, so that taller figures take longer steps: at h = 1.6 one
  // cycle covers 1 unit, at h = 3.2 it covers 2.
  pose.strideRate = 1.6f / h;
}

// Gives each limb that has a capsule collider a pill of the same size and place, so the fallen
// body shows what the physics moves. Children without a capsule get no mesh.
void buildTroopRagdoll(GameObject& root, const TroopSpec& t, Vec4 sideColor) {
  World& world = root.world();
  const Palette p = palette(world, t, sideColor);
  namespace n = ragdoll_parts;
  for (GameObject* limb : root.children()) {
    const CapsuleCollider* c = limb->getComponent<CapsuleCollider>();
    if (!c) continue;
    const std::string& name = limb->name();
    // Monsters wear little: their skin shows where others show cloth.
    MaterialPtr mat = t.body == BodyShape::Giant ? p.skin : p.cloth;
    if (name == n::kHead || name == n::kLeftLowerArm || name == n::kRightLowerArm) mat = p.skin;
    // Comes last so that it wins over the choices above: the pelvis and every limb with "Leg" in
    // its name take the legs material.
    if (name == n::kPelvis || name.find("Leg") != std::string::npos) mat = p.legs;
    const float d = 2 * c->radius();
    Vec3 euler(0);
    // The pill stands along Y, so a capsule along another axis needs it turned by 90 degrees. A
    // capsule of radius 0.1 and height 0.5 gives the scale 0.2, 0.25, 0.2 in the pill's own axes,
    // whichever way it lies.
    if (c->axis() == CapsuleCollider::Axis::X) euler = {0, 0, 90};
    if (c->axis() == CapsuleCollider::Axis::Z) euler = {90, 0, 0};
    modelPart(*limb, "Mesh", mesh("Pill"), mat, c->center(), Vec3(d, c->height() / 2, d), euler);
    if (name == n::kSpine)
      modelPart(*limb, "Tabard", mesh("Cube"), p.side, c->center(),
                Vec3(d * 0.9f, c->height() * 0.6f, d * 1.05f));
    if (name == n::kHead)
      modelPart(*limb, "Helmet", mesh("Ball"), t.body == BodyShape::Giant ? p.dark : p.side,
                c->center() + Vec3(0, c->height() * 0.2f, 0), Vec3(d * 1.08f, d * 0.7f, d * 1.08f));
  }
}

// Finds the pivots that addTroopModel built and keeps handles to them. Without a "Model" child the
// figure stays unstarted and update() passes over it.
void UnitPose::start() {
  GameObject* model = gameObject().findChild("Model");
  if (!model) return;
  auto find = [](GameObject* parent, const char* name) {
    GameObject* o = parent ? parent->findChild(name) : nullptr;
    return Part{o ? o->handle() : Handle()};
  };
  animator_ = gameObject().getComponent<Animator>();
  impostor_ = gameObject().getComponent<Impostor>();
  agent_ = gameObject().getComponent<NavMeshAgent>();
  GameObject* body = model->findChild("Body");
  body_ = Part{body ? body->handle() : Handle()};
  // The arms are children of Body, the legs of the model itself. Parts that a figure lacks, such
  // as the walking legs of a rider, just keep an empty handle.
  armL_ = find(body, "Arm L");
  armR_ = find(body, "Arm R");
  legL_ = find(model, "Leg L");
  legR_ = find(model, "Leg R");
  const char* horse[4] = {"Horse leg 0", "Horse leg 1", "Horse leg 2", "Horse leg 3"};
  for (int i = 0; i < 4; ++i) horseLegs_[i] = find(model, horse[i]);
  // Makes the next poseNow call keepParts, which fills in the transform addresses for the new
  // handles.
  partsKept_.forget();
  started_ = true;
}

namespace {

/// Which frame the figures were last posed in, and the lists they are split into (kept to
/// reuse their room from frame to frame).
struct PoseBatch {
  // The frame number lets one update() call per frame do the work for the whole world.
  uint64_t frame = 0;
  std::vector<UnitPose*> side, alone;
};

// Figures per worker task; up to this many are posed on the calling thread without the pool.
constexpr size_t kPosesPerTask = 256;
const PhaseId kPosingPhase("posing");
const AnimParamId kStart = Animator::paramId("Start");

}  // namespace

// Whichever UnitPose updates first in a frame poses them all, and the others return at once. What
// the poses read, such as animator states and agent velocities, is therefore taken as it stands at
// that first call.
void UnitPose::update() {
  World& w = world();
  PoseBatch& batch = w.serviceOrCreate<PoseBatch>();
  if (batch.frame == w.frameCount()) return;
  batch.frame = w.frameCount();
  PhaseSpan span(kPosingPhase);
  // Poses that would update this frame: started, enabled, active (the list holds active ones).
  std::vector<UnitPose*>& side = batch.side;
  std::vector<UnitPose*>& alone = batch.alone;
  side.clear();
  alone.clear();
  for (UnitPose* p : w.findObjectsOfType<UnitPose>()) {
    if (!p->started_ || !p->enabled()) continue;
    // A figure under a watched transform tells its watcher of changes: that stays in order.
    (p->gameObject().transform().reachesWatcher() ? alone : side).push_back(p);
  }
  // A pose reads its own animator, agent and the clock, and writes only its own parts and
  // fields, while no engine step runs: the figures can be posed in any order.
  WorkerPool* pool = w.service<WorkerPool>();
  // Rounds up, so a last, shorter task takes the rest: 600 figures give 3 tasks, of 256, 256 and
  // 88.
  const size_t tasks = (side.size() + kPosesPerTask - 1) / kPosesPerTask;
  // Figures lie scattered in memory, each behind two hops (the pose, then what it reads and
  // writes): every hop is asked for a few figures ahead of the one posed.
  constexpr size_t kAhead = 2;
  auto run = [&](size_t task) {
    const size_t begin = task * kPosesPerTask;
    const size_t end = std::min(side.size(), begin + kPosesPerTask);
    // Runs 4 places past the end to drain the pipeline. At i = 4 in the first task, figure 4 is
    // asked for, the parts of figure 2 are asked for and figure 0 is posed; the last figure is
    // posed at i = end + 3.
    for (size_t i = begin; i < end + 2 * kAhead; ++i) {
      // The figure `hops` places behind the front of the pipeline, if there is one.
      auto behind = [&](size_t hops) {
        const size_t lag = hops * kAhead;
        // The lower bound is tested first because the indices are unsigned: i - lag would wrap
        // around at the start of the first task.
        return i >= begin + lag && i - lag < end ? side[i - lag] : nullptr;
      };
      if (UnitPose* p = behind(0)) p->fetchPose();
      if (UnitPose* p = behind(1)) p->fetchParts();
      if (UnitPose* p = behind(2)) p->poseNow();
    }
  };
  if (pool && pool->threads() > 1 && tasks > 1) {
    pool->parallelFor(tasks, run);
  } else {
    for (size_t t = 0; t < tasks; ++t) run(t);
  }
  for (UnitPose* p : alone) p->poseNow();
}

// Asks for the object in steps of 64 bytes, a common cache line size. A prefetch is only a hint
// and changes no state.
void UnitPose::fetchPose() const {
  for (size_t at = 0; at < sizeof(UnitPose); at += 64)
    __builtin_prefetch(reinterpret_cast<const char*>(this) + at);
}

// Names the parts that poseNow writes for this kind of figure and should follow it when that
// changes. `Self` is a template parameter so that const and non-const callers can both use it.
template <class Self, class Fn>
void UnitPose::forEachPosedPart(Self& self, Fn&& fn) {
  fn(self.armL_);
  fn(self.armR_);
  if (self.mounted) {
    for (auto& p : self.horseLegs_) fn(p);
  } else {
    fn(self.legL_);
    fn(self.legR_);
    fn(self.body_);
  }
}

// Turns the handles into plain transform addresses, so that posing needs no handle lookup per
// part. The addresses count only as long as the world's treeCuts() matches the value recorded at
// the end; poseNow checks this before it uses them.
void UnitPose::keepParts() {
  const Transform& own = gameObject().transform();
  partsLoose_ = false;
  // Every part, posed or not: `mounted` may change.
  for (Part* p : {&armL_, &armR_, &legL_, &legR_, &horseLegs_[0], &horseLegs_[1], &horseLegs_[2],
                  &horseLegs_[3], &body_}) {
    GameObject* o = p->handle.get();
    // A part moved out of the figure may go at any time: the figure then reads its parts through
    // their handles.
    const bool below = o && o->transform().isChildOf(own);
    p->transform = below ? &o->transform() : nullptr;
    // Only a part that exists outside the figure makes it loose. A missing part has a null address
    // and is skipped without slowing down the others.
    partsLoose_ |= o && !below;
  }
  partsKept_.set(world().treeCuts());
}

// Gives null for a part that is missing or gone, so callers must check.
Transform* UnitPose::partTransform(const Part& p) const {
  if (!partsLoose_) return p.transform;
  GameObject* o = p.handle.get();
  return o ? &o->transform() : nullptr;
}

void UnitPose::fetchParts() const {
  // Stale addresses (before keepParts) are only asked for, never read.
  forEachPosedPart(*this, [](const Part& p) {
    if (p.transform) __builtin_prefetch(p.transform, 1);
  });
  if (const Animator* a = keptAnimator_.peek()) __builtin_prefetch(a);
  if (const NavMeshAgent* a = keptAgent_.peek()) __builtin_prefetch(a);
}

// May run on a worker thread, at the same time as other figures. New code here must keep to this
// figure's own parts and fields and only read from the world.
void UnitPose::poseNow() {
  if (!partsKept_.matches(world().treeCuts())) keepParts();
  const Animator* anim = keptAnimator_.own(animator_, gameObject());
  const NavMeshAgent* agent = keptAgent_.own(agent_, gameObject());
  // A figure counts as live when it has no animator or its animator has no "Start" parameter.
  // Otherwise it idles until that parameter is true, whatever its agent or state says.
  const bool live = anim && anim->hasParameter(kStart) ? anim->getBool(kStart) : true;
  const float speed = live && agent && agent->enabled() ? glm::length(agent->velocity()) : 0.0f;
  const bool attacking = live && anim && anim->currentStateName() == "Attack";
  const float dt = static_cast<float>(world().time().deltaTime);
  // 6.2831853 is a full turn in radians, so the factor before it is in cycles per second: speed 3
  // with strideRate 0.5 gives 1.5 strides a second, and a standing figure gets 0.8.
  phase_ += dt * (speed > 0.2f ? speed * strideRate : 0.8f) * 6.2831853f;
  PoseAngles a;
  int picture = 0;
  if (attacking) {
    // Keeps only the fraction, since the normalized time goes on counting over repeated attacks:
    // 2.3 becomes 0.3, which is attack picture 1, number 5 in all.
    const float cycle = anim->normalizedTime() - std::floor(anim->normalizedTime());
    a = attackAngles(cycle, archer);
    pose_ = archer ? "draw" : "attack";
    // The upper limit matters if the fraction rounds up to exactly 1, which would otherwise give a
    // picture past the last one.
    picture = kFirstAttackPicture +
              std::min(kAttackPictures - 1, static_cast<int>(cycle * kAttackPictures));
  } else if (speed > 0.2f) {
    a = runAngles(phase_);
    pose_ = "run";
    const float s = std::sin(phase_);
    // Near the ends of the swing the stride pictures 1 and 3 are shown, in between the one with
    // the legs together.
    picture = s > 0.38f ? 1 : s < -0.38f ? 3 : 2;
  } else {
    a = idleAngles(phase_);
    pose_ = "idle";
  }
  if (impostor_) {
    impostor_->pose = picture;
    // Drawn as its picture: the parts are posed again once the figure comes near.
    if (impostor_->far) return;
  }
  // Only parts whose angle changed are written: an unchanged write still costs a change.
  auto turn = [this](Part& part, float degrees) {
    // Saves work wherever an angle holds still, such as the bow arm at -88 through a whole attack.
    // `written` is set only after a real write, so a part without a transform is tried again next
    // time.
    if (part.written == degrees) return;
    if (Transform* t = partTransform(part)) {
      t->setLocalRotation(glm::angleAxis(glm::radians(degrees), kRight));
      part.written = degrees;
    }
  };
  turn(armL_, a.armL);
  turn(armR_, a.armR);
  if (!mounted) {
    turn(legL_, a.legSwing);
    turn(legR_, -a.legSwing);
  } else {
    // Legs 0 and 3 swing one way, 1 and 2 the other, up to 32 * 1.2 = 38.4 degrees at a run.
    for (int i = 0; i < 4; ++i)
      turn(horseLegs_[i], (i % 3 == 0 ? 1.0f : -1.0f) * a.legSwing * 1.2f);
  }
  // Writes the whole local position, which would pull a rider down from the saddle height given to
  // the Body pivot.
  if (!mounted && a.bob != body_.written) {
    if (Transform* t = partTransform(body_)) {
      t->setLocalPosition({0, a.bob, 0});
      body_.written = a.bob;
    }
  }
}

// Gives "draw", "attack", "run" or "idle" once the figure has been posed; this is kept current for
// far figures too.
void UnitPose::describe(nlohmann::json& out) const { out["pose"] = pose_; }

}  // namespace bs
