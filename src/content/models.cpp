/*
 * Builds low-poly geometry and pixel images in code and hands them to the shared Mesh and
 * TextureImage registries, where later calls find them by name. The small shape builders return
 * plain Mesh values of about unit size, and registerModelMeshes adds them in one go the first time
 * a mesh is asked for through modelMesh. The scenery functions then place scaled uses of those
 * meshes as child objects through modelPart, so a tree or rock costs objects but no new geometry.
 * The ground textures come from hash noise with fixed seeds, which gives the same pixels on every
 * run.
 */
#include "content/models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "content/unit_templates.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace bs {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Deterministic hash noise in 0..1.
float hash2(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps on overflow, so large or negative coordinates are well defined and
  // the same input gives the same result. The low 24 bits divided by 16777215 can reach both 0 and
  // 1.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}

// Smooth value noise that tiles every `period` cells.
float valueNoise(float x, float y, int period, uint32_t seed) {
  // floor rather than a plain cast keeps the fractions between 0 and 1 for negative coordinates
  // too: -0.25 gives cell -1 and fraction 0.75.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int i, int j) {
    // Lattice points wrap into 0..period-1, so cell `period` reads the same value as cell 0 and
    // the noise meets itself at the seam. `period` must not be zero.
    return hash2(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// A triangle with a flat normal; the corners are ordered to face `outward` (the engine's
// meshes wind clockwise seen from outside in its left-handed axes).
void addFacet(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
  // For corners (0,0,0), (1,0,0), (0,1,0) and outward +Z the cross product is +Z, so b and c swap
  // and n turns to -Z; the stored normal is -n, which is +Z again. `outward` just has to lie on
  // the right side of the triangle; its length does not matter.
  Vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, outward) > 0) {
    std::swap(b, c);
    n = -n;
  }
  // A triangle without area has no direction to normalize, so it gets an upward normal instead of
  // a division by zero.
  const float len = glm::length(n);
  const Vec3 normal = len > 1e-12f ? -n / len : Vec3(0, 1, 0);
  const auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, normal, {0, 0}});
  m.vertices.push_back({b, normal, {1, 0}});
  m.vertices.push_back({c, normal, {0, 1}});
  for (uint32_t i = 0; i < 3; ++i) m.indices.push_back(base + i);
}

Mesh cone(int segments) {
  return latheMesh("Cone", {{0, 0}, {0.5f, 0}, {0.5f, 0}, {0, 1}}, segments);
}

// Coarse round shapes for the figures, each with a coarser one still for the distance: the
// low-poly look, and few enough triangles for large battles.
Mesh ball(int rings, int segments) {
  std::vector<Vec2> profile;
  // The angle runs from -90 to 90 degrees over rings + 1 points; with 2 rings they are about (0,
  // -0.5), (0.5, 0) and (0, 0.5). `rings` must not be zero.
  for (int i = 0; i <= rings; ++i) {
    const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
  }
  return latheMesh("Ball", profile, segments);
}

Mesh pill(int segments) {
  // Two units tall and one across before scaling, like the rod below, which is why callers pass
  // half the wanted height as the y scale and the full diameter as x and z.
  return latheMesh("Pill",
                   {{0, -1}, {0.35f, -0.9f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0.35f, 0.9f}, {0, 1}},
                   segments);
}

Mesh rod(int segments) {
  return latheMesh("Rod", {{0, -1}, {0.5f, -1}, {0.5f, -1}, {0.5f, 1}, {0.5f, 1}, {0, 1}},
                   segments);
}

// A mesh with a coarser copy of itself beyond `distance` (scaled by the object's size).
Mesh withCoarse(Mesh full, Mesh coarse, float distance) {
  coarse.name = full.name + " (low)";
  full.lowDetail = std::make_shared<const Mesh>(std::move(coarse));
  full.lowDetailDistance = distance;
  return full;
}

// The same with a third copy, coarser still, beyond `farDistance`.
Mesh withCoarse(Mesh full, Mesh coarse, float distance, Mesh far, float farDistance) {
  // The chain is built from the far end: the far copy hangs on the coarse one, which then hangs on
  // the full one. Both names are taken before `full` is moved away.
  far.name = full.name + " (far)";
  coarse.lowDetail = std::make_shared<const Mesh>(std::move(far));
  coarse.lowDetailDistance = farDistance;
  return withCoarse(std::move(full), std::move(coarse), distance);
}

// An icosahedron split once, its corners pushed in and out: a faceted boulder.
Mesh rock(int variant) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vec3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // The offset depends on position and variant alone, so a corner or edge midpoint shared by
  // several triangles moves to the same place in each and the surface stays closed. k lies in 0.78
  // to 1.16, giving a radius of 0.39 to 0.58 before flattening.
  auto jitter = [variant](Vec3 p) {
    p = glm::normalize(p);
    const float k =
        0.78f + 0.38f * hash2(static_cast<int>(p.x * 97 + p.z * 13), static_cast<int>(p.y * 89),
                              17u + static_cast<uint32_t>(variant));
    Vec3 q = p * k * 0.5f;
    q.y = q.y * 0.7f + 0.35f;  // flattened, resting on the ground
    return Vec3(q.x, std::max(q.y, 0.0f), q.z);
  };
  Mesh m;
  m.name = "Rock " + std::to_string(variant);
  for (const auto& f : faces) {
    const Vec3 a = v[static_cast<size_t>(f[0])], b = v[static_cast<size_t>(f[1])],
               c = v[static_cast<size_t>(f[2])];
    const Vec3 ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, ca = (c + a) * 0.5f;
    const Vec3 tris[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
    for (const auto& tri : tris) {
      const Vec3 p = jitter(tri[0]), q = jitter(tri[1]), r = jitter(tri[2]);
      // The rock's middle sits near y 0.35, so the outward direction is measured from a point
      // inside it at y 0.3. Measured from the origin, facets lying on the ground would seem to
      // point sideways rather than down.
      addFacet(m, p, q, r, (p + q + r) / 3.0f - Vec3(0, 0.3f, 0));
    }
  }
  return m;
}

// A square bar swept along an arc: the bow's limbs.
Mesh bow() {
  Mesh m;
  m.name = "Bow";
  const int n = 10;
  const float span = 1.1f;  // radians of the arc
  // This radius makes the chord 1 long: 0.5 / sin(0.55) is about 0.957, so the ends lie at y -0.5
  // and 0.5. Subtracting radius * cos(span / 2) below puts the ends at z 0 and the middle at about
  // z 0.14.
  const float radius = 0.5f / std::sin(span / 2);
  const float s = 0.035f;
  std::vector<std::array<Vec3, 4>> rings;
  std::vector<Vec3> centres;
  for (int i = 0; i <= n; ++i) {
    const float a = -span / 2 + span * static_cast<float>(i) / n;
    const Vec3 c(0, radius * std::sin(a), radius * std::cos(a) - radius * std::cos(span / 2));
    const Vec3 out = glm::normalize(Vec3(0, std::sin(a), std::cos(a)));
    const Vec3 side(1, 0, 0);
    centres.push_back(c);
    rings.push_back(
        {c + (out + side) * s, c + (out - side) * s, c + (-out - side) * s, c + (-out + side) * s});
  }
  for (int i = 0; i < n; ++i) {
    const Vec3 mid = (centres[static_cast<size_t>(i)] + centres[static_cast<size_t>(i + 1)]) * 0.5f;
    for (int k = 0; k < 4; ++k) {
      const Vec3 a = rings[static_cast<size_t>(i)][static_cast<size_t>(k)];
      const Vec3 b = rings[static_cast<size_t>(i)][static_cast<size_t>((k + 1) % 4)];
      const Vec3 c = rings[static_cast<size_t>(i + 1)][static_cast<size_t>((k + 1) % 4)];
      const Vec3 d = rings[static_cast<size_t>(i + 1)][static_cast<size_t>(k)];
      const Vec3 out = (a + b + c + d) * 0.25f - mid;
      addFacet(m, a, b, c, out);
      addFacet(m, a, c, d, out);
    }
  }
  return m;
}

// A flat wedge: a blade or an axe head, edge toward +Z.
Mesh blade() {
  Mesh m;
  m.name = "Blade";
  const Vec3 tip(0, 1, 0), base0(0, 0, -0.5f), base1(0, 0, 0.5f);
  const float t = 0.08f;
  const Vec3 l(-t, 0, 0), r(t, 0, 0);
  // Two sloped faces meeting at the edge (+Z) and a thick back (-Z), tapering to the tip.
  const Vec3 backL = base0 + l, backR = base0 + r, edge = base1, tipL = tip + l * 0.3f,
             tipR = tip + r * 0.3f;
  // The direction vectors are rough hints for addFacet's winding, not the normals that get stored.
  // The six facets close a solid with five corners.
  addFacet(m, backL, edge, tipL, Vec3(-1, 0, 0.3f));
  addFacet(m, backR, tipR, edge, Vec3(1, 0, 0.3f));
  addFacet(m, edge, tipR, tipL, Vec3(0, 0.3f, 1));
  addFacet(m, backL, tipL, tipR, Vec3(0, 0.2f, -1));
  addFacet(m, backL, tipR, backR, Vec3(0, 0.2f, -1));
  addFacet(m, backL, backR, edge, Vec3(0, -1, 0));
  return m;
}

std::once_flag meshesOnce;

// Variants come from positions and may be negative.
int wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

void registerModelMeshes() {
  // The meshes are added once per process, not once per world. Threads that arrive during the
  // first run wait here until it has finished, so none of them goes on to look up a half-filled
  // registry.
  std::call_once(meshesOnce, [] {
    Mesh::add(withCoarse(cone(8), cone(5), 30.0f));
    // Heads, shoulders and legs are a few pixels across beyond about 60 m (the distances
    // are scaled by the part's size, about a quarter).
    Mesh::add(withCoarse(ball(5, 8), ball(3, 5), 30.0f, ball(2, 4), 240.0f));
    Mesh::add(withCoarse(pill(8), pill(5), 30.0f,
                         latheMesh("Pill", {{0, -1}, {0.5f, -0.6f}, {0.5f, 0.6f}, {0, 1}}, 4),
                         240.0f));
    Mesh::add(withCoarse(rod(6), rod(4), 30.0f));
    for (int i = 0; i < 4; ++i) Mesh::add(rock(i));
    Mesh::add(bow());
    Mesh::add(blade());
  });
}

MeshPtr modelMesh(const std::string& name) {
  registerModelMeshes();
  return Mesh::find(name);
}

std::string groundTexture(const std::string& theme) {
  // A theme other than "Desert" gets the forest ground. The image's presence in the registry marks
  // it as made, so later calls return the name without drawing again.
  const bool desert = theme == "Desert";
  const std::string name = desert ? "ground/desert" : "ground/forest";
  if (TextureImage::find(name)) return name;
  TextureImage img;
  img.name = name;
  img.width = img.height = 256;
  img.repeat = true;
  img.anisoLevel = 8;
  img.rgba.resize(256 * 256 * 4);
  const Vec3 base = desert ? Vec3(0.86f, 0.75f, 0.50f) : Vec3(0.33f, 0.55f, 0.24f);
  const Vec3 alt = desert ? Vec3(0.78f, 0.64f, 0.40f) : Vec3(0.24f, 0.44f, 0.18f);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float fx = static_cast<float>(x) / 256.0f, fy = static_cast<float>(y) / 256.0f;
      // Each noise layer's period equals the number of cells it covers (8 and 32), so opposite
      // edges join when the texture repeats. The three weights add up to 1, which keeps n in 0..1.
      float n = 0.55f * valueNoise(fx * 8, fy * 8, 8, 3) +
                0.3f * valueNoise(fx * 32, fy * 32, 32, 5) + 0.15f * hash2(x, y, 9);
      // Six ripples across the width, a whole number so that the pattern tiles. The noise inside
      // the sine shifts them by up to one ripple, which makes them wander.
      if (desert)
        n = 0.6f * n +
            0.4f * (0.5f + 0.5f * std::sin((fx * 6 + valueNoise(fx * 4, fy * 4, 4, 7)) * 2 * kPi));
      const Vec3 c = glm::mix(alt, base, std::clamp(n, 0.0f, 1.0f));
      uint8_t* p = &img.rgba[static_cast<size_t>((y * 256 + x) * 4)];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(c[k], 0.0f, 1.0f) * 255);
      p[3] = 255;
    }
  TextureImage::add(std::move(img));
  return name;
}

void registerUiSprites() {
  if (TextureImage::find("coin")) return;
  // A coin, light grey so that the image's colour tints it: a raised rim, a bevelled face and
  // a highlight from the upper left, with a soft edge.
  constexpr int kSize = 64;
  TextureImage img;
  img.name = "coin";
  img.width = img.height = kSize;
  img.rgba.resize(kSize * kSize * 4);
  const float c = (kSize - 1) / 2.0f, r = kSize / 2.0f - 1.5f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
      const float d = std::sqrt(dx * dx + dy * dy);
      // With r = 30.5 the rim starts at about 23.8 from the centre and the groove at about 20.1.
      // The slanted term brightens toward low x and high y, taking the rim from about 0.62 to
      // 0.94.
      float shade = 0.92f;
      if (d > r * 0.78f)
        shade = 0.78f + 0.22f * (dy - dx) / (2 * r);  // rim
      else if (d > r * 0.66f)
        shade = 0.70f;  // groove
      else
        shade = 0.90f + 0.10f * (dy - dx) / (2 * r) + 0.05f * (d < r * 0.3f);  // face
      uint8_t* p = &img.rgba[static_cast<size_t>((y * kSize + x) * 4)];
      const auto v = static_cast<uint8_t>(std::clamp(shade, 0.0f, 1.0f) * 255);
      p[0] = p[1] = p[2] = v;
      // Alpha falls from 1 to 0 over one pixel at the rim: d = 30 gives 1, 30.5 gives 0.5 and 31
      // gives 0.
      p[3] = static_cast<uint8_t>(255 * std::clamp(r - d + 0.5f, 0.0f, 1.0f));
    }
  TextureImage::add(std::move(img));
}

MeshPtr tiledGround(Vec3 size, float tile) {
  const std::string name = "Ground " + std::to_string(size.x) + "x" + std::to_string(size.z);
  if (MeshPtr m = Mesh::find(name)) return m;
  Mesh m;
  m.name = name;
  // Texture coordinates run past 1 to repeat the image: a ground 60 wide with tile 6 gets u = 10.
  // The image needs `repeat` set, as groundTexture does, and `tile` must not be zero.
  const float hx = size.x / 2, hz = size.z / 2, u = size.x / tile, v = size.z / tile;
  const Vec3 up(0, 1, 0);
  m.vertices = {{{-hx, 0, -hz}, up, {0, 0}},
                {{hx, 0, -hz}, up, {u, 0}},
                {{hx, 0, hz}, up, {u, v}},
                {{-hx, 0, hz}, up, {0, v}}};
  m.indices = {0, 1, 2, 0, 2, 3};
  return Mesh::add(std::move(m));
}

GameObject& modelPart(GameObject& parent, const char* name, const MeshPtr& mesh,
                      const MaterialPtr& material, Vec3 position, Vec3 scale, Vec3 euler) {
  GameObject& obj = parent.world().createObject(name, &parent);
  obj.transform().setLocalPosition(position);
  if (euler != Vec3(0)) obj.transform().setLocalEulerAngles(euler);
  obj.transform().setLocalScale(scale);
  obj.addComponent<MeshRenderer>(mesh, material);
  return obj;
}

void addTree(GameObject& parent, float height, float width, int variant) {
  World& world = parent.world();
  const MaterialPtr bark = sharedMaterial(world, "Tree/bark", Vec4(0.42f, 0.29f, 0.18f, 1));
  const MaterialPtr leaves[] = {
      sharedMaterial(world, "Tree/leaves", Vec4(0.16f, 0.42f, 0.17f, 1)),
      sharedMaterial(world, "Tree/leaves light", Vec4(0.24f, 0.50f, 0.20f, 1))};
  const MeshPtr trunk = modelMesh("Rod");
  const MeshPtr crown = modelMesh("Cone");
  // The rod is 2 tall around its middle, so half the trunk's height serves both as its centre and
  // as its y scale.
  const float trunkH = height * 0.3f;
  modelPart(parent, "Trunk", trunk, bark, Vec3(0, trunkH / 2, 0),
            Vec3(width * 0.25f, trunkH / 2, width * 0.25f));
  const int tiers = 3;
  for (int i = 0; i < tiers; ++i) {
    // For height 10 the trunk is 3 tall and the tiers start at 2.4, 4.15 and 5.9, each 3.5 tall,
    // so they overlap. Their widths shrink from 1.6 to 1.15 to 0.7 times `width`.
    const float k = static_cast<float>(i) / tiers;
    const float w = width * (1.6f - 0.45f * static_cast<float>(i)) * (variant % 2 ? 1.1f : 1.0f);
    // wrap keeps the index at 0 or 1 for negative variants, where a plain % could give -1 and read
    // outside the array.
    modelPart(parent, "Crown", crown, leaves[wrap(variant + i, 2)],
              Vec3(0, trunkH * 0.8f + (height - trunkH) * k * 0.75f, 0),
              Vec3(w, (height - trunkH) * 0.5f, w),
              Vec3(0, 37.0f * static_cast<float>(variant + i), 0));
  }
}

void addCactus(GameObject& parent, float height, int variant) {
  const MaterialPtr green = sharedMaterial(parent.world(), "Cactus", Vec4(0.30f, 0.52f, 0.27f, 1));
  const MeshPtr capsule = modelMesh("Pill");
  const float w = height * 0.18f;
  modelPart(parent, "Stem", capsule, green, Vec3(0, height / 2, 0), Vec3(w, height / 2, w));
  const float side = variant % 2 ? 1.0f : -1.0f;
  modelPart(parent, "Arm", capsule, green, Vec3(side * w * 1.2f, height * 0.55f, 0),
            Vec3(w * 0.7f, height * 0.18f, w * 0.7f));
  modelPart(parent, "Arm", capsule, green, Vec3(-side * w * 1.1f, height * 0.42f, 0),
            Vec3(w * 0.6f, height * 0.14f, w * 0.6f));
}

void addRock(GameObject& parent, Vec3 size, Vec4 color, int variant) {
  const MaterialPtr mat = sharedMaterial(parent.world(), "Rock/" + std::to_string(color.r), color);
  // The rock meshes are about 0.7 tall, so the factor 1.4 brings them to about size.y. Turning by
  // 53 degrees per variant makes rocks that share a mesh, such as variants 0 and 4, look
  // different.
  modelPart(parent, "Rock", modelMesh("Rock " + std::to_string(wrap(variant, 4))), mat, Vec3(0),
            Vec3(size.x, size.y * 1.4f, size.z), Vec3(0, 53.0f * static_cast<float>(variant), 0));
}

}  // namespace bs
