/*
 * Builds the built-in shapes and keeps two process-wide tables, meshes and texture images, looked
 * up by name. Flat shapes are put together from quads; round ones go through latheMesh, which
 * turns a profile about the Y axis. Table access happens under one mutex, and entries are shared
 * pointers to const data, so a replaced entry lives on for its holders. detailFor works on the
 * meshes' own links and needs no lock.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace bs {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Adds a quad a, b, c, d with one normal; seen from its front in the left-handed engine axes
// the corners run clockwise (counter-clockwise once the view flips into GL's axes).
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
  // Taken before the pushes, so the indices point at this quad's own corners: for a second quad
  // base is 4, giving 4, 5, 6 and 4, 6, 7.
  const auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, normal, {0, 0}});
  m.vertices.push_back({b, normal, {1, 0}});
  m.vertices.push_back({c, normal, {1, 1}});
  m.vertices.push_back({d, normal, {0, 1}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Faces share no vertices, since a corner needs a different normal on each of its three faces: 24
// vertices, 36 indices.
Mesh cube() {
  Mesh m;
  m.name = "Cube";
  const float h = 0.5f;
  addQuad(m, {-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}, {0, 0, 1});
  addQuad(m, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, -h}, {0, 0, -1});
  addQuad(m, {h, -h, h}, {h, h, h}, {h, h, -h}, {h, -h, -h}, {1, 0, 0});
  addQuad(m, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-1, 0, 0});
  addQuad(m, {-h, h, h}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {0, 1, 0});
  addQuad(m, {-h, -h, -h}, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {0, -1, 0});
  return m;
}

}  // namespace

// Needs at least two profile points and one segment, as rings - 1 and segments are divisors. Each
// ring repeats its first position at the end so that u can reach 1 at the seam: 17 rings of 24
// segments make 17 * 25 = 425 vertices.
Mesh latheMesh(std::string name, const std::vector<Vec2>& profile, int segments) {
  Mesh m;
  m.name = std::move(name);
  const int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 dir(std::sin(a), 0, std::cos(a));
      const Vec2 p = profile[static_cast<size_t>(r)];
      // Normal from the profile's slope, turned outward.
      const Vec2 prev = profile[static_cast<size_t>(std::max(r - 1, 0))];
      const Vec2 next = profile[static_cast<size_t>(std::min(r + 1, rings - 1))];
      const Vec2 tangent = next - prev;
      // Turns the tangent a quarter: a wall going up, (0, 2), gives 2 * dir, straight outward; a
      // bottom cap running outward, (0.5, 0), gives straight down. A profile listed top to bottom
      // would turn the normals inward.
      Vec3 n = dir * tangent.y - Vec3(0, tangent.x, 0);
      // Coinciding neighbours leave no slope to normalize, so the normal falls back to up or down
      // by the sign of the height.
      n = glm::length(n) > 1e-6f ? glm::normalize(n) : Vec3(0, p.y > 0 ? 1.0f : -1.0f, 0);
      m.vertices.push_back({dir * p.x + Vec3(0, p.y, 0),
                            n,
                            {static_cast<float>(s) / static_cast<float>(segments),
                             static_cast<float>(r) / static_cast<float>(rings - 1)}});
    }
  }
  // Triangles of no area are left out (a ring of radius 0 at a pole; a repeated ring, there
  // for the flat normals of a cap): they cost a rasteriser work and draw nothing.
  const auto stride = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r + 1 < static_cast<uint32_t>(rings); ++r) {
    const Vec2 p = profile[r], q = profile[r + 1];
    if (glm::length(q - p) < 1e-6f) continue;
    // A tolerance, since the float cosine at a pole comes out tiny, even negative, rather than 0.
    // Triangle a, c, b has an edge on the lower ring and b, c, d one on the upper, so each
    // vanishes when its ring has no radius.
    const bool lower = std::abs(p.x) > 1e-6f, upper = std::abs(q.x) > 1e-6f;
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      if (lower) m.indices.insert(m.indices.end(), {a, c, b});
      if (upper) m.indices.insert(m.indices.end(), {b, c, d});
    }
  }
  return m;
}

namespace {

// The full mesh with a coarse copy of itself for distant objects.
Mesh withLowDetail(Mesh full, Mesh coarse, float distance) {
  coarse.name = full.name + " (low)";
  full.lowDetail = std::make_shared<const Mesh>(std::move(coarse));
  full.lowDetailDistance = distance;
  return full;
}

Mesh sphere(int rings, int segments) {
  std::vector<Vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
  }
  return latheMesh("Sphere", profile, segments);
}

// Two quarter arcs centred at heights -0.5 and 0.5. The band between the end of the first and the
// start of the second, both at radius 0.5, becomes the straight side.
Mesh capsule(int cap, int segments) {
  std::vector<Vec2> profile;
  for (int i = 0; i <= cap; ++i) {
    const float a = -kPi / 2 + kPi / 2 * static_cast<float>(i) / static_cast<float>(cap);
    profile.push_back({0.5f * std::cos(a), -0.5f + 0.5f * std::sin(a)});
  }
  for (int i = 0; i <= cap; ++i) {
    const float a = kPi / 2 * static_cast<float>(i) / static_cast<float>(cap);
    profile.push_back({0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  return latheMesh("Capsule", profile, segments);
}

Mesh cylinder(int segments) {
  // Repeated rim points give the caps their own flat normals.
  return latheMesh("Cylinder", {{0, -1}, {0.5f, -1}, {0.5f, -1}, {0.5f, 1}, {0.5f, 1}, {0, 1}},
                   segments);
}

Mesh plane() {
  Mesh m;
  m.name = "Plane";
  addQuad(m, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
  return m;
}

Mesh quad() {
  Mesh m;
  m.name = "Quad";
  addQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return m;
}

// The registries are the process's; worlds built on several threads at once share them.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

// The first call fills the table while find or add holds the mutex. That mutex is not recursive,
// so the shape builders must not call either of them.
std::map<std::string, std::shared_ptr<const Mesh>, std::less<>>& registry() {
  static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> r = [] {
    std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> m;
    for (Mesh mesh : {cube(), withLowDetail(sphere(16, 24), sphere(6, 8), 25.0f),
                      withLowDetail(capsule(8, 24), capsule(2, 8), 25.0f),
                      withLowDetail(cylinder(24), cylinder(8), 25.0f), plane(), quad()}) {
      std::string name = mesh.name;
      m.emplace(std::move(name), std::make_shared<const Mesh>(std::move(mesh)));
    }
    return m;
  }();
  return r;
}

std::map<std::string, std::shared_ptr<const TextureImage>, std::less<>>& textures() {
  static std::map<std::string, std::shared_ptr<const TextureImage>, std::less<>> t;
  return t;
}

}  // namespace

std::shared_ptr<const TextureImage> TextureImage::find(std::string_view name) {
  const std::lock_guard lock(registryMutex());
  auto& t = textures();
  auto it = t.find(name);
  return it == t.end() ? nullptr : it->second;
}

std::shared_ptr<const TextureImage> TextureImage::add(TextureImage image) {
  std::string name = image.name;
  auto ptr = std::make_shared<const TextureImage>(std::move(image));
  const std::lock_guard lock(registryMutex());
  textures()[std::move(name)] = ptr;
  return ptr;
}

std::pair<Vec3, Vec3> Mesh::bounds() const {
  if (vertices.empty()) return {Vec3(0), Vec3(0)};
  // Starts from a real vertex, as starting from the origin would stretch the box of a mesh lying
  // away from it.
  Vec3 lo = vertices.front().position, hi = lo;
  for (const Vertex& v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  return {lo, hi};
}

// The mesh must not be null. A scale of 0.1 is held to 0.25, so a switch distance of 25 becomes
// 6.25. The result refers to the passed pointer or one inside its chain, so it must not outlive
// them.
const MeshPtr& detailFor(const MeshPtr& mesh, float distance, float scale) {
  const float detailScale = std::clamp(scale, 0.25f, 1.0f);
  const MeshPtr* m = &mesh;
  while ((*m)->lowDetail && distance > (*m)->lowDetailDistance * detailScale) m = &(*m)->lowDetail;
  return *m;
}

std::shared_ptr<const Mesh> Mesh::find(std::string_view name) {
  const std::lock_guard lock(registryMutex());
  auto& r = registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

std::shared_ptr<const Mesh> Mesh::add(Mesh mesh) {
  // Copied first, since the next line moves the mesh away, name included.
  std::string name = mesh.name;
  auto ptr = std::make_shared<const Mesh>(std::move(mesh));
  const std::lock_guard lock(registryMutex());
  registry()[std::move(name)] = ptr;
  return ptr;
}

}  // namespace bs
