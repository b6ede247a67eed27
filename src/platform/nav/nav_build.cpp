// Navigation mesh baking: world-space geometry from the scene, then one Recast build per tile.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/internal/nav_impl.h"
#include "platform/nav/nav_geometry.h"

namespace bs::nav {
namespace {

// Turns a world's active surfaces and obstacles into one flat triangle list and a list of obstacle
// shapes, then bakes them into a tiled Detour mesh. gatherGeometry fills the BakeInput;
// buildNavMesh marks walkable triangles, sorts them into tiles, runs the Recast stages on each
// tile and adds the results to the mesh. Obstacles do not become triangles: they are widened by
// the agent radius and cut out of each tile's walkable area. The input's hash identifies a bake by
// its geometry and settings. The two functions at the end only fill crowd and avoidance parameters
// and take no part in baking.
void addVertex(BakeInput& in, const Vec3& v) {
  in.vertices.insert(in.vertices.end(), {v.x, v.y, v.z});
}

// Also the index the next added vertex will get, so a surface reads it first and offsets its own
// indices by it.
int vertexCount(const BakeInput& in) { return static_cast<int>(in.vertices.size() / 3); }

void addTriangle(BakeInput& in, int a, int b, int c) {
  in.triangles.insert(in.triangles.end(), {a, b, c});
}

// Corners in the order whose (b-a)x(c-a) normal points out of the face, as Recast reads them.
void addQuad(BakeInput& in, int a, int b, int c, int d) {
  // Both halves keep the quad's winding, so they face the same way.
  addTriangle(in, a, b, c);
  addTriangle(in, a, c, d);
}

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void warnSkipped(const GameObject& obj, const std::string& why) {
  engineLog().warning("nav: surface on '" + obj.name() + "' skipped: " + why);
}

// Appends one surface in world space. A rejected surface leaves nothing behind: bad input is found
// before its first triangle is added, and vertices already written are cut back to `first`.
void addSurface(BakeInput& in, const NavSurface& s) {
  const GameObject& obj = s.gameObject();
  const Mat4& m = obj.transform().localToWorld();
  // The 1 in w makes the object's translation apply.
  auto world = [&](const Vec3& local) { return Vec3(m * Vec4(local, 1)); };
  const int first = vertexCount(in);
  switch (s.shape) {
    case NavSurface::Shape::Plane:
    case NavSurface::Shape::Box: {
      const Vec3 h = s.size * 0.5f;
      const bool box = s.shape == NavSurface::Shape::Box;
      // A plane lies at the height of its centre and ignores size.y; a box reaches half its height
      // each way.
      const float top = box ? h.y : 0.0f;
      const float bottom = box ? -h.y : 0.0f;
      // 0..3 top face, 4..7 bottom face, counter-clockwise from above starting at -x,-z.
      for (float y : {top, bottom}) {
        addVertex(in, world(s.center + Vec3(-h.x, y, -h.z)));
        addVertex(in, world(s.center + Vec3(-h.x, y, h.z)));
        addVertex(in, world(s.center + Vec3(h.x, y, h.z)));
        addVertex(in, world(s.center + Vec3(h.x, y, -h.z)));
      }
      // From -x,-z to -x,+z to +x,+z the normal points up, which the slope test needs to see the
      // top as a floor.
      addQuad(in, first + 0, first + 1, first + 2, first + 3);
      if (box) {
        // The bottom corners are taken in reverse so that this face points down.
        addQuad(in, first + 4, first + 7, first + 6, first + 5);
        for (int i = 0; i < 4; ++i) {
          const int j = (i + 1) % 4;
          // Sides join each top edge to the bottom edge under it; i = 3 gives j = 0 and the
          // corners 3, 7, 4, 0, which closes the ring.
          addQuad(in, first + i, first + 4 + i, first + 4 + j, first + j);
        }
      } else {
        in.vertices.resize(static_cast<size_t>(first + 4) * 3);  // a plane has no bottom face
      }
      return;
    }
    case NavSurface::Shape::Heightfield: {
      // The negated comparison also rejects a spacing that is NaN.
      if (s.columns < 2 || s.rows < 2 ||
          s.heights.size() != static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows) ||
          !(s.cellSpacing > 0)) {
        warnSkipped(obj,
                    "heightfield needs columns, rows >= 2, columns*rows heights and a "
                    "positive spacing");
        return;
      }
      // Centres the grid on s.center: 5 columns spaced 2 apart start at -4 and end at 4.
      const float x0 = -0.5f * static_cast<float>(s.columns - 1) * s.cellSpacing;
      const float z0 = -0.5f * static_cast<float>(s.rows - 1) * s.cellSpacing;
      for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
          // Heights are stored row by row, with columns along x and rows along z.
          const float hgt = s.heights[static_cast<size_t>(r) * static_cast<size_t>(s.columns) +
                                      static_cast<size_t>(c)];
          if (!std::isfinite(hgt)) {
            // Drops the vertices of this surface only; those of earlier surfaces stay.
            in.vertices.resize(static_cast<size_t>(first) * 3);
            warnSkipped(obj, "heightfield has a height that is not a number");
            return;
          }
          addVertex(in, world(s.center + Vec3(x0 + static_cast<float>(c) * s.cellSpacing, hgt,
                                              z0 + static_cast<float>(r) * s.cellSpacing)));
        }
      for (int r = 0; r + 1 < s.rows; ++r)
        for (int c = 0; c + 1 < s.columns; ++c) {
          // The cell's -x,-z corner; the next row is s.columns further on. With 3 columns and
          // first = 0, the cell at r = 1, c = 1 has the corners 4, 7, 8, 5, wound upwards like a
          // box top.
          const int a = first + r * s.columns + c;
          addQuad(in, a, a + s.columns, a + s.columns + 1, a + 1);
        }
      return;
    }
    case NavSurface::Shape::Mesh: {
      if (s.indices.size() % 3 != 0) {
        warnSkipped(obj, "mesh index count is not a multiple of 3");
        return;
      }
      // All vertices are copied, even unused ones, so that a mesh index maps to a bake index by
      // adding `first`.
      for (const Vec3& v : s.vertices) {
        if (!finite(v)) {
          in.vertices.resize(static_cast<size_t>(first) * 3);
          warnSkipped(obj, "mesh has a vertex that is not a number");
          return;
        }
        addVertex(in, world(v));
      }
      size_t dropped = 0;
      for (size_t i = 0; i < s.indices.size(); i += 3) {
        const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
        // A bad index costs only its own triangle. Without the test it could reach past the array
        // or into another surface's vertices.
        if (a >= s.vertices.size() || b >= s.vertices.size() || c >= s.vertices.size()) {
          ++dropped;
          continue;
        }
        addTriangle(in, first + static_cast<int>(a), first + static_cast<int>(b),
                    first + static_cast<int>(c));
      }
      if (dropped)
        engineLog().warning("nav: surface on '" + obj.name() + "': " + std::to_string(dropped) +
                            " triangle(s) with an index out of range skipped");
      return;
    }
  }
}

// Convex hull of points in the xz plane (monotone chain), counter-clockwise.
std::vector<float> convexHull(std::vector<Vec2> pts) {
  // Sorting by x, then z (held in Vec2::y), lets one sweep each way build the hull. The input must
  // hold at least one point, since the way back starts from size() - 1.
  std::sort(pts.begin(), pts.end(),
            [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Positive when o, a, b turn counter-clockwise. Popping on zero as well removes duplicates and
  // points lying on a straight edge.
  auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Vec2> hull(pts.size() * 2);
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The way back builds the other chain; t keeps it from popping points of the first one.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The last point repeats the first, so it goes. Points all on one line leave two, which callers
  // recognise by the length of the result.
  hull.resize(k > 0 ? k - 1 : 0);
  std::vector<float> out;
  for (const Vec2& p : hull) out.insert(out.end(), {p.x, p.y});
  return out;
}

// Reduces an obstacle to an upright shape in world space. A tilted box becomes the prism around
// its eight corners, and a cylinder stays vertical however its object is rotated.
void addObstacle(BakeInput& in, const NavObstacle& o) {
  const Transform& t = o.gameObject().transform();
  ObstacleShape shape;
  if (o.shape == NavObstacle::Shape::Cylinder) {
    const Vec3 scale = t.lossyScale();
    // Absolute values keep a mirrored object from getting a negative height or radius.
    const float h = o.height * std::abs(scale.y);
    const Vec3 c = t.transformPoint(o.center);
    shape.cylinder = true;
    // The larger horizontal scale makes the circle cover the stretched shape: radius 0.5 with
    // scales 2 and 3 gives 1.5.
    shape.radius = o.radius * std::max(std::abs(scale.x), std::abs(scale.z));
    // The centre is moved down in world space by half the scaled height: centre at y = 1 and
    // height 2 give a range of 0 to 2.
    shape.base = c - Vec3(0, h * 0.5f, 0);
    shape.minY = shape.base.y;
    shape.maxY = shape.base.y + h;
  } else {
    const Vec3 h = o.size * 0.5f;
    std::vector<Vec2> pts;
    shape.minY = INFINITY;
    shape.maxY = -INFINITY;
    // The bits of i choose the sign on each axis; i = 5 is the corner +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
      const Vec3 p = t.transformPoint(
          o.center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
      pts.emplace_back(p.x, p.z);
      shape.minY = std::min(shape.minY, p.y);
      shape.maxY = std::max(shape.maxY, p.y);
    }
    shape.footprint = convexHull(std::move(pts));
    // Six floats are three corners, the fewest that enclose an area.
    if (shape.footprint.size() < 6) return;  // degenerate: no footprint
  }
  // Boxes keep radius 0 and pass the last test, which rejects a negative or NaN cylinder radius.
  if (!std::isfinite(shape.minY) || !std::isfinite(shape.maxY) || !(shape.radius >= 0)) {
    engineLog().warning("nav: obstacle on '" + o.gameObject().name() + "' skipped: bad size");
    return;
  }
  in.obstacles.push_back(std::move(shape));
}

// Running 64-bit FNV-1a; each byte changes the state for all later ones, so the order of calls
// matters.
class Fnv {
 public:
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  // Hashes the value as stored in memory, so T should have no padding: padding bytes could differ
  // between equal values.
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  uint64_t get() const { return h_; }

 private:
  uint64_t h_ = 14695981039346656037ull;
};

// Carries the library's free function in the type, so each Recast object is released on every
// early return of buildTile.
template <class T, void (*Free)(T*)>
struct RcDeleter {
  void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield,
                                   RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr =
    std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Detour's standard filter accepts a polygon only if it shares a flag bit with the filter, so a
// polygon with flags 0 is impassable.
constexpr unsigned short kWalkFlag = 1;

// An obstacle as cut out of the mesh: widened by the agent radius.
struct Cut;

// What the tiles of one bake share. The references point to buildNavMesh's argument and locals and
// must outlive the job; `areas` is indexed by triangle id, like the index triples in `input`.
struct TileJob {
  const BakeInput& input;
  const std::vector<unsigned char>& areas;
  const std::vector<Cut>& cuts;
  rcConfig cfg;
  std::vector<int> tris;  // reused per tile
  std::vector<unsigned char> triAreas;
};

// The vertical range lo..hi says which floors are cut; the x,z bounds serve only to skip tiles the
// obstacle cannot touch. `verts` stays empty for a cylinder.
struct Cut {
  bool cylinder = false;
  std::vector<float> verts;  // x,y,z of the widened footprint
  float pos[3] = {0, 0, 0};  // cylinder: bottom centre
  float radius = 0;
  float lo = 0, hi = 0;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

// Grows each obstacle by the agent radius, because agents are steered as points on the mesh: a
// centre kept outside the cut keeps the body clear of the obstacle.
std::vector<Cut> widenObstacles(const std::vector<ObstacleShape>& obstacles, float radius,
                                float climb) {
  std::vector<Cut> cuts;
  for (const ObstacleShape& o : obstacles) {
    Cut c;
    // Obstacles standing on the ground cut the floor they stand on, hence the climb below.
    c.lo = o.minY - climb;
    // With a base at 0 and a climb of 0.4 the range starts at -0.4, so the floor at 0 lies well
    // inside it.
    c.hi = o.maxY;
    if (o.cylinder) {
      c.cylinder = true;
      c.radius = o.radius + radius;
      c.pos[0] = o.base.x;
      c.pos[1] = c.lo;
      c.pos[2] = o.base.z;
      c.minX = o.base.x - c.radius;
      c.maxX = o.base.x + c.radius;
      c.minZ = o.base.z - c.radius;
      c.maxZ = o.base.z + c.radius;
    } else {
      // Footprint swept by a circle of the agent radius (16-gon), as a convex hull.
      std::vector<Vec2> pts;
      for (size_t i = 0; i + 1 < o.footprint.size(); i += 2)
        for (int k = 0; k < 16; ++k) {
          // 0.3926991 is a sixteenth of a full turn in radians, so the 16 points go once round the
          // corner.
          const float a = static_cast<float>(k) * 0.3926991f;
          pts.emplace_back(o.footprint[i] + radius * std::cos(a),
                           o.footprint[i + 1] + radius * std::sin(a));
        }
      const std::vector<float> hull = convexHull(std::move(pts));
      c.minX = c.minZ = INFINITY;
      c.maxX = c.maxZ = -INFINITY;
      for (size_t i = 0; i + 1 < hull.size(); i += 2) {
        c.verts.insert(c.verts.end(), {hull[i], c.lo, hull[i + 1]});
        c.minX = std::min(c.minX, hull[i]);
        c.maxX = std::max(c.maxX, hull[i]);
        c.minZ = std::min(c.minZ, hull[i + 1]);
        c.maxZ = std::max(c.maxZ, hull[i + 1]);
      }
      // Nine floats are three corners; anything less encloses no area and is left out.
      if (c.verts.size() < 9) continue;
    }
    cuts.push_back(std::move(c));
  }
  return cuts;
}

// Makes the floor under each obstacle unwalkable. The tile bounds compared here include the
// border, so an obstacle just outside the tile proper still shapes the regions at its edge.
void markObstacles(const std::vector<Cut>& cuts, rcContext& ctx, rcCompactHeightfield& chf) {
  for (const Cut& c : cuts) {
    if (c.maxX < chf.bmin[0] || c.minX > chf.bmax[0] || c.maxZ < chf.bmin[2] ||
        c.minZ > chf.bmax[2])
      continue;
    if (c.cylinder)
      rcMarkCylinderArea(&ctx, c.pos, c.radius, c.hi - c.lo, RC_NULL_AREA, chf);
    else
      rcMarkConvexPolyArea(&ctx, c.verts.data(), static_cast<int>(c.verts.size() / 3), c.lo, c.hi,
                           RC_NULL_AREA, chf);
  }
}

// Builds one tile's mesh data; returns nullptr (and size 0) for a tile with nothing walkable.
unsigned char* buildTile(TileJob& job, rcContext& ctx, const std::vector<int>& triIds, int tx,
                         int ty, const float* gmin, const float* gmax, const NavSettings& s,
                         int* dataSize) {
  *dataSize = 0;
  if (triIds.empty()) return nullptr;
  // A copy, so the bounds set below do not carry over to the next tile.
  rcConfig cfg = job.cfg;
  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
  // With 64 cells of 0.25 a tile is 16 wide, and tx = 2 starts 32 beyond gmin.
  cfg.bmin[0] = gmin[0] + static_cast<float>(tx) * tileWorld;
  cfg.bmin[1] = gmin[1];
  cfg.bmin[2] = gmin[2] + static_cast<float>(ty) * tileWorld;
  cfg.bmax[0] = cfg.bmin[0] + tileWorld;
  cfg.bmax[1] = gmax[1];
  cfg.bmax[2] = cfg.bmin[2] + tileWorld;
  // The grid's width and height already count this border on both sides. It brings in neighbouring
  // geometry, so erosion does not treat the tile's edge as a wall.
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  cfg.bmin[0] -= border;
  cfg.bmin[2] -= border;
  cfg.bmax[0] += border;
  cfg.bmax[2] += border;

  HeightfieldPtr solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;
  // clear() keeps the memory, so later tiles seldom allocate.
  job.tris.clear();
  job.triAreas.clear();
  // Indices still refer to the shared vertex array, which is therefore passed whole to the
  // rasterizer.
  for (int id : triIds) {
    const size_t at = static_cast<size_t>(id) * 3;
    job.tris.insert(job.tris.end(), {job.input.triangles[at], job.input.triangles[at + 1],
                                     job.input.triangles[at + 2]});
    job.triAreas.push_back(job.areas[static_cast<size_t>(id)]);
  }
  const int nv = vertexCount(job.input);
  const int nt = static_cast<int>(triIds.size());
  if (!rcRasterizeTriangles(&ctx, job.input.vertices.data(), nv, job.tris.data(),
                            job.triAreas.data(), nt, *solid, cfg.walkableClimb))
    return nullptr;
  // The order matters: the first filter makes low steps walkable again, and the next two then
  // remove ledges and places without headroom, from those steps too.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactPtr chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return nullptr;
  // The compact form replaces it from here on; freeing it now lowers the peak memory of a tile.
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
  // Marked after erosion, widened by the agent radius itself: the clearance matches the walls'.
  markObstacles(job.cuts, ctx, *chf);
  // Distances are measured to the edge of the walkable area, so this must come after the erosion
  // and the obstacle cuts; the regions grow from them.
  if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return nullptr;
  ContoursPtr cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return nullptr;
  if (cset->nconts == 0) return nullptr;
  PolyMeshPtr pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return nullptr;
  DetailPtr dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh))
    return nullptr;
  if (pmesh->npolys == 0) return nullptr;
  // Detour's tile format stores vertex indices in 16 bits. Only this tile is lost; the bake goes
  // on.
  if (pmesh->nverts >= 0xffff) {
    engineLog().warning("nav: tile too detailed, left out; lower tileSize");
    return nullptr;
  }
  // Recast leaves the flags for the caller to set.
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p;
  // Zeroed fields mean no off-mesh links and no user ids.
  std::memset(&p, 0, sizeof p);
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // These are world units, unlike the cell counts in cfg.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = tx;
  p.tileY = ty;
  p.tileLayer = 0;
  // Recast has already taken the border off these bounds, so neighbouring tiles meet edge to edge.
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  // The buffer comes from Detour's allocator and passes to the caller, who must hand it to a mesh
  // or call dtFree.
  if (!dtCreateNavMeshData(&p, &data, dataSize)) return nullptr;
  return data;
}

// Smallest r with 2^r >= v: 1 gives 0, 5 gives 3 and 8 gives 3.
int ceilLog2(unsigned v) {
  int r = 0;
  while ((1u << r) < v) ++r;
  return r;
}

}  // namespace

// A new setting that affects the bake must be added here, or two bakes differing only in it would
// hash alike.
uint64_t BakeInput::hash(const NavSettings& s) const {
  Fnv f;
  f.bytes(vertices.data(), vertices.size() * sizeof(float));
  f.bytes(triangles.data(), triangles.size() * sizeof(int));
  for (const ObstacleShape& o : obstacles) {
    f.value(o.cylinder);
    f.bytes(o.footprint.data(), o.footprint.size() * sizeof(float));
    f.value(o.base);
    f.value(o.radius);
    f.value(o.minY);
    f.value(o.maxY);
  }
  f.value(s.cellSize);
  f.value(s.cellHeight);
  f.value(s.agentRadius);
  f.value(s.agentHeight);
  f.value(s.agentMaxClimb);
  f.value(s.agentMaxSlope);
  f.value(s.tileSize);
  f.value(s.regionMinSize);
  f.value(s.regionMergeSize);
  f.value(s.edgeMaxLength);
  f.value(s.edgeMaxError);
  f.value(s.detailSampleDistance);
  f.value(s.detailSampleMaxError);
  return f.get();
}

// The order in which the world returns its objects becomes the order of the vertices, and so
// affects the hash.
BakeInput gatherGeometry(World& world) {
  BakeInput in;
  for (NavSurface* s : world.findObjectsOfType<NavSurface>())
    if (s->isActiveAndEnabled()) addSurface(in, *s);
  for (NavObstacle* o : world.findObjectsOfType<NavObstacle>())
    if (o->isActiveAndEnabled()) addObstacle(in, *o);
  return in;
}

NavMeshPtr buildNavMesh(const BakeInput& in, const NavSettings& s, int* tiles, int* polygons) {
  *tiles = 0;
  *polygons = 0;
  const int nv = vertexCount(in);
  const int nt = static_cast<int>(in.triangles.size() / 3);
  // Obstacles alone make no mesh: they can only cut floor away.
  if (nv == 0 || nt == 0) return nullptr;

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  // The lower limit keeps a zero or negative setting from reaching the divisions below.
  cfg.cs = std::max(0.05f, s.cellSize);
  cfg.ch = std::max(0.05f, s.cellHeight);
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the mesh never promises more room than
  // the agent needs. With cells 0.3 high, a height of 2 becomes 7 cells and a climb of 0.4 becomes
  // 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The settings are side lengths in cells, while Recast wants areas: 8 becomes 64.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = std::clamp(s.tileSize, 16, 1024);
  // Erosion eats walkableRadius cells in from the grid's edge; three more keep its effect away
  // from the tile proper.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  // A distance of 0 turns off the extra height samples.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;

  rcContext ctx(false);
  // Zero is Recast's unwalkable area; the call below changes only triangles within the slope
  // limit.
  std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.vertices.data(), nv, in.triangles.data(),
                          nt, areas.data());

  float gmin[3], gmax[3];
  rcCalcBounds(in.vertices.data(), nv, gmin, gmax);
  gmax[1] += s.agentHeight;  // room above the highest floor
  // Recast puts a floor at the top of the cell it falls in; starting the cells just under the
  // lowest point keeps floors at whole cells above it exactly where they are.
  gmin[1] -= cfg.ch - 0.001f;
  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
  // At least one tile, even if the geometry has no extent along an axis.
  const int tw = std::max(1, static_cast<int>(std::ceil((gmax[0] - gmin[0]) / tileWorld)));
  const int th = std::max(1, static_cast<int>(std::ceil((gmax[2] - gmin[2]) / tileWorld)));
  // Tile and polygon numbers share 22 bits of a 32-bit reference, the rest being Detour's salt. 7
  // x 5 = 35 tiles take 6 bits, which leaves room for 65536 polygons per tile; at the cap of 14
  // bits only 256 remain.
  const int tileBits = std::min(ceilLog2(static_cast<unsigned>(tw * th)), 14);
  if ((1 << tileBits) < tw * th) {
    engineLog().error("nav: field too large for the tile size; raise tileSize");
    return nullptr;
  }

  dtNavMeshParams params;
  std::memset(&params, 0, sizeof params);
  rcVcopy(params.orig, gmin);
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (22 - tileBits);
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) return nullptr;

  // Each triangle goes to every tile its bounds (plus the tile border) touch.
  std::vector<std::vector<int>> perTile(static_cast<size_t>(tw) * static_cast<size_t>(th));
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  for (int t = 0; t < nt; ++t) {
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int k = 0; k < 3; ++k) {
      const float* v =
          &in.vertices[static_cast<size_t>(in.triangles[static_cast<size_t>(t) * 3 + k]) * 3];
      lo[0] = std::min(lo[0], v[0]);
      hi[0] = std::max(hi[0], v[0]);
      lo[1] = std::min(lo[1], v[2]);
      hi[1] = std::max(hi[1], v[2]);
    }
    // The border can reach past the field, hence the clamp. With tiles 16 wide and a border of
    // 1.5, a triangle from x = 17 to 20 gives 15.5 and 21.5, so it goes to tiles 0 and 1.
    const int x0 =
        std::clamp(static_cast<int>(std::floor((lo[0] - border - gmin[0]) / tileWorld)), 0, tw - 1);
    const int x1 =
        std::clamp(static_cast<int>(std::floor((hi[0] + border - gmin[0]) / tileWorld)), 0, tw - 1);
    const int z0 =
        std::clamp(static_cast<int>(std::floor((lo[1] - border - gmin[2]) / tileWorld)), 0, th - 1);
    const int z1 =
        std::clamp(static_cast<int>(std::floor((hi[1] + border - gmin[2]) / tileWorld)), 0, th - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        perTile[static_cast<size_t>(z) * static_cast<size_t>(tw) + static_cast<size_t>(x)]
            .push_back(t);
  }

  // Done once for all tiles, in world units.
  const std::vector<Cut> cuts = widenObstacles(in.obstacles, s.agentRadius, s.agentMaxClimb);
  TileJob job{in, areas, cuts, cfg, {}, {}};
  for (int z = 0; z < th; ++z)
    for (int x = 0; x < tw; ++x) {
      int size = 0;
      unsigned char* data = buildTile(
          job, ctx,
          perTile[static_cast<size_t>(z) * static_cast<size_t>(tw) + static_cast<size_t>(x)], x, z,
          gmin, gmax, s, &size);
      if (!data) continue;
      // DT_TILE_FREE_DATA gives the buffer to the mesh only on success; after a failure it is
      // still ours to free. The tile is then simply absent from the mesh.
      if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        continue;
      }
      ++*tiles;
    }
  if (*tiles == 0) return nullptr;
  // Through a const reference the call picks Detour's public getTile(int); the non-const overload
  // is private.
  const dtNavMesh& cm = *mesh;
  // There can be more slots than tiles, as maxTiles is a power of two; a slot without a header is
  // empty.
  for (int i = 0; i < cm.getMaxTiles(); ++i)
    if (const dtMeshTile* tile = cm.getTile(i); tile && tile->header)
      *polygons += tile->header->polyCount;
  return mesh;
}

// Only the sampling pattern changes with quality, so agents weigh speed, side and time to impact
// alike at each level. Values outside 0..3 are clamped: 5 acts as 3.
dtObstacleAvoidanceParams avoidanceParams(int quality) {
  dtObstacleAvoidanceParams p;
  p.velBias = 0.4f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  static constexpr unsigned char kDivs[] = {5, 5, 7, 7};
  static constexpr unsigned char kRings[] = {2, 2, 2, 3};
  static constexpr unsigned char kDepth[] = {1, 2, 3, 3};
  const int q = std::clamp(quality, 0, 3);
  p.adaptiveDivs = kDivs[q];
  p.adaptiveRings = kRings[q];
  p.adaptiveDepth = kDepth[q];
  return p;
}

// Ranges are given in radii, so they scale with the agent: radius 0.5 and the default queryRange
// of 6 look 3 units around for neighbours and 15 ahead to shorten the path.
CrowdAgentParams agentParams(float radius, float height, float speed, float acceleration,
                             int avoidanceType, float queryRange) {
  CrowdAgentParams p;
  p.radius = radius;
  p.height = height;
  p.maxAcceleration = acceleration;
  p.maxSpeed = speed;
  // Neighbours are capped at six anyway; a short range keeps the proximity queries cheap in
  // dense ranks.
  p.collisionQueryRange = radius * queryRange;
  p.pathOptimizationRange = radius * 30.0f;
  p.avoidance = true;
  p.separation = true;
  p.avoidanceType = avoidanceType;
  p.separationWeight = 2.0f;
  return p;
}

}  // namespace bs::nav
