/*
 * Finds walking routes for one side of a melee by flooding outward from the free places beside
 * enemies. A build lays a grid over both sides, blocks the cells under enemies and fighting
 * allies, and runs one shortest-path search from all free places together, leaving in each reached
 * cell a link to the next cell and the enemy at the end. Route queries only follow those links, so
 * many units can share one build, but they see bodies where they stood at that build.
 */
#include "units/approach_field.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace bs {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Walking through a place an ally stands costs this many times the plain way: allies step
// aside, but a way around them is better.
constexpr float kAllyCost = 4;
// Bodies this share of two radii apart still pass each other.
constexpr float kBodyShare = 0.9f;
// A free place lies this share of the reach from its enemy, so that standing there is in reach.
constexpr float kReachShare = 0.9f;

}  // namespace

// Flooring before the cast matters: a plain cast would turn -0.3 into column 0 and count points
// just outside the grid as inside. Cells are numbered row by row along x; -1 means outside.
int ApproachField::cellOf(float x, float z) const {
  const int cx = static_cast<int>(std::floor((x - x0_) / cell_));
  const int cz = static_cast<int>(std::floor((z - z0_) / cell_));
  if (cx < 0 || cz < 0 || cx >= nx_ || cz >= nz_) return -1;
  return cz * nx_ + cx;
}

Vec3 ApproachField::centreOf(int cell, float y) const {
  return Vec3(x0_ + (static_cast<float>(cell % nx_) + 0.5f) * cell_, y,
              z0_ + (static_cast<float>(cell / nx_) + 0.5f) * cell_);
}

void ApproachField::build(const std::vector<Vec3>& foes, const std::vector<Vec3>& allies,
                          const std::vector<bool>& engaged, float reach, float radius) {
  // A size of zero marks an empty field, for which route returns no foe.
  nx_ = nz_ = 0;
  dist_.clear();
  next_.clear();
  foe_.clear();
  if (foes.empty()) return;
  Vec2 lo(kInf), hi(-kInf);
  for (const auto* set : {&foes, &allies})
    for (const Vec3& p : *set) {
      lo = glm::min(lo, Vec2(p.x, p.z));
      hi = glm::max(hi, Vec2(p.x, p.z));
    }
  // The margin leaves room to walk round the outermost bodies. Reach 2 and radius 0.5 give 2 + 2 +
  // 1 = 5 m on each side.
  const float margin = reach + 4 * radius + 1;
  lo -= Vec2(margin);
  hi += Vec2(margin);
  // A 100 m battle keeps 0.5 m cells; at 400 m they grow to 400 / 512, about 0.78 m.
  cell_ = std::max(kCell, std::max(hi.x - lo.x, hi.y - lo.y) / static_cast<float>(kMostCells));
  x0_ = lo.x;
  z0_ = lo.y;
  nx_ = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / cell_)));
  nz_ = std::max(1, static_cast<int>(std::ceil((hi.y - lo.y) / cell_)));
  const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);

  // Marks every cell whose centre lies within `range` of `p`.
  auto around = [&](const Vec3& p, float range, const std::function<void(int, float)>& mark) {
    const int cx0 = std::max(0, static_cast<int>(std::floor((p.x - range - x0_) / cell_)));
    const int cx1 = std::min(nx_ - 1, static_cast<int>(std::floor((p.x + range - x0_) / cell_)));
    const int cz0 = std::max(0, static_cast<int>(std::floor((p.z - range - z0_) / cell_)));
    const int cz1 = std::min(nz_ - 1, static_cast<int>(std::floor((p.z + range - z0_) / cell_)));
    for (int cz = cz0; cz <= cz1; ++cz)
      for (int cx = cx0; cx <= cx1; ++cx) {
        const int c = cz * nx_ + cx;
        const Vec3 q = centreOf(c, p.y);
        const float d = std::hypot(q.x - p.x, q.z - p.z);
        if (d <= range) mark(c, d);
      }
  };

  // Radius 0.5 blocks 0.9 m around a body's centre. Free places must lie beyond this yet within
  // 0.9 of the reach, so an enemy has some only if the reach exceeds two radii.
  const float body = 2 * radius * kBodyShare;
  std::vector<uint8_t> wall(cells, 0), ally(cells, 0);
  for (const Vec3& p : foes)
    around(p, body, [&](int c, float) { wall[static_cast<size_t>(c)] = 1; });
  // Allies fighting stay where they are: the way goes round them. The others step aside.
  for (size_t a = 0; a < allies.size(); ++a) {
    const bool fighting = a < engaged.size() && engaged[a];
    around(allies[a], body,
           [&](int c, float) { (fighting ? wall : ally)[static_cast<size_t>(c)] = 1; });
  }

  dist_.assign(cells, kInf);
  next_.assign(cells, -1);
  foe_.assign(cells, -1);
  std::vector<float> seedDistance(cells, kInf);
  for (size_t f = 0; f < foes.size(); ++f)
    around(foes[f], reach * kReachShare, [&](int c, float d) {
      const auto i = static_cast<size_t>(c);
      // Where several enemies are in reach of a cell, the nearest claims it, and the lower index
      // wins a tie.
      if (wall[i] || ally[i] || d >= seedDistance[i]) return;
      seedDistance[i] = d;
      foe_[i] = static_cast<int32_t>(f);
      dist_[i] = 0;
    });

  using Item = std::pair<float, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  for (size_t i = 0; i < cells; ++i)
    if (dist_[i] == 0) open.emplace(0.0f, static_cast<int32_t>(i));
  constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  while (!open.empty()) {
    const auto [d, c] = open.top();
    open.pop();
    // A cell is queued again whenever a shorter way to it turns up, so its older, longer entries
    // are dropped here.
    if (d > dist_[static_cast<size_t>(c)]) continue;
    const int cx = c % nx_, cz = c / nx_;
    for (const auto& s : kSteps) {
      const int x = cx + s[0], z = cz + s[1];
      if (x < 0 || z < 0 || x >= nx_ || z >= nz_) continue;
      const int n = z * nx_ + x;
      const auto ni = static_cast<size_t>(n);
      if (wall[ni]) continue;
      // No corner cutting past a wall.
      if (s[0] && s[1] &&
          (wall[static_cast<size_t>(cz * nx_ + x)] || wall[static_cast<size_t>(z * nx_ + cx)]))
        continue;
      // The search runs against the walking direction, so this is the price of leaving n for c.
      // With 0.5 m cells a straight step costs 0.5, or 2 from an ally's cell.
      const float step = (s[0] && s[1] ? 1.41421356f : 1.0f) * cell_ * (ally[ni] ? kAllyCost : 1);
      const float nd = d + step;
      if (nd < dist_[ni]) {
        dist_[ni] = nd;
        next_[ni] = c;
        foe_[ni] = foe_[static_cast<size_t>(c)];
        open.emplace(nd, n);
      }
    }
  }
}

ApproachField::Way ApproachField::route(const Vec3& from, float ahead) const {
  Way way;
  if (nx_ == 0) return way;
  // From outside the field, the way starts at its nearest edge.
  const float inX = std::clamp(from.x, x0_, x0_ + (static_cast<float>(nx_) - 0.5f) * cell_);
  // Stopping half a cell short of the upper edge keeps cellOf inside the grid; the edge itself
  // would floor to nz_ and give -1.
  const float inZ = std::clamp(from.z, z0_, z0_ + (static_cast<float>(nz_) - 0.5f) * cell_);
  int c = cellOf(inX, inZ);
  if (c < 0) return way;
  if (!std::isfinite(dist_[static_cast<size_t>(c)])) {
    // Pressed into an enemy's body, or shut in: the best neighbour leads on.
    const int cx = c % nx_, cz = c / nx_;
    int best = -1;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = cx + dx, z = cz + dz;
        if (x < 0 || z < 0 || x >= nx_ || z >= nz_) continue;
        const int n = z * nx_ + x;
        if (std::isfinite(dist_[static_cast<size_t>(n)]) &&
            (best < 0 || dist_[static_cast<size_t>(n)] < dist_[static_cast<size_t>(best)]))
          best = n;
      }
    if (best < 0) return way;
    c = best;
  }
  way.foe = foe_[static_cast<size_t>(c)];
  float walked = 0;
  // Counts metres between centres, not search cost, so allies do not shorten the look-ahead. With
  // 0.5 m cells and 3 m ahead, a diagonal way stops after five steps, at about 3.54 m.
  while (next_[static_cast<size_t>(c)] >= 0 && walked < ahead) {
    const int n = next_[static_cast<size_t>(c)];
    walked += glm::distance(centreOf(c, 0), centreOf(n, 0));
    c = n;
  }
  way.waypoint = centreOf(c, from.y);
  return way;
}

}  // namespace bs
