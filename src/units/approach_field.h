#pragma once
// Ways through a melee to the free places beside enemies: a distance field over a grid on the
// ground, walled by the enemies' bodies and slow where allies stand.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bs {

/// Built for one side from both sides' positions; answers where a unit of that side should walk
/// to reach an enemy that still has room beside it.
class ApproachField {
 public:
  /// A way to an enemy: its index in the positions given to build, and a point on the way.
  struct Way {
    int32_t foe = -1;
    Vec3 waypoint{0};
  };

  /// Grid cells along the ground, in metres.
  static constexpr float kCell = 0.5f;
  /// The grid is at most this many cells along each axis; larger battles use larger cells.
  static constexpr int kMostCells = 512;

  /// `reach` and `radius` are those of the units that walk the field: a free place is a spot
  /// within reach of an enemy where no other body stands.
  /// `engaged` marks the allies that fight where they stand; the way goes round them.
  void build(const std::vector<Vec3>& foes, const std::vector<Vec3>& allies,
             const std::vector<bool>& engaged, float reach, float radius);
  /// The way from `from`: the enemy it leads to and the point `ahead` metres along it (the
  /// free place itself when nearer). No foe when no free place can be reached.
  Way route(const Vec3& from, float ahead) const;

 private:
  int cellOf(float x, float z) const;
  Vec3 centreOf(int cell, float y) const;

  float cell_ = kCell;
  float x0_ = 0, z0_ = 0;
  int nx_ = 0, nz_ = 0;
  std::vector<float> dist_;
  std::vector<int32_t> next_;  // the neighbour one step nearer a free place, -1 at one
  std::vector<int32_t> foe_;   // the enemy whose free place the way ends at
};

}  // namespace bs
