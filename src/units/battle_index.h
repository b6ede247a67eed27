#pragma once
// Shared target search for every unit: one snapshot per side and physics step, queried for the
// nearest enemy (optionally the nearest one held by fewer than a number of allies).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class Unit;
class World;

/// Counters of the target search (read by the bench tool).
struct SearchStats {
  uint64_t searches = 0;   // findCurrentTarget calls
  uint64_t snapshots = 0;  // side snapshots built
  bool timing = false;     // measure the time spent searching
  double seconds = 0;      // wall time spent in the search, when timing
};

/// The straight 3D distance used by every target choice.
float targetDistance(const Vec3& from, const Vec3& to);

/// A world service (made on first use). Within one physics step the units' positions do not
/// change, so each side's positions are read once per step, on its first query, into a k-d tree
/// that also keeps how many allies hold each unit. Outside physics steps every query reads the
/// scene afresh. Results equal the scans of referenceFindTarget, ties included.
class BattleIndex {
 public:
  explicit BattleIndex(World& world);
  ~BattleIndex();
  BattleIndex(const BattleIndex&) = delete;
  BattleIndex& operator=(const BattleIndex&) = delete;

  static BattleIndex& of(World& world);

  /// With the index off, units search by scanning every candidate (the reference).
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  /// Whether an active object carries `tag`.
  bool anyWithTag(std::string_view tag);
  /// The nearest active object carrying `tag`; on equal distances the earlier in scene order.
  Handle nearest(std::string_view tag, const Vec3& from);
  /// The nearest object carrying `tag` held by fewer than `limit` non-archer units tagged
  /// `holderTag`, or empty when every one is held that often.
  Handle nearestHeldBelow(std::string_view tag, std::string_view holderTag, const Vec3& from,
                          int64_t limit);
  /// The fewest non-archer `holderTag` units holding any one object tagged `tag` (-1 if none).
  int64_t fewestHolders(std::string_view tag, std::string_view holderTag);
  /// The target choice of `unit` (nearest, or spread over the allies' targets when its `spread`
  /// is on); raises the unit's crowding limit and logs "Infinite loop" exactly as the scan does.
  Handle findTarget(Unit& unit);
  /// Tells the index that a unit tagged `holderTag` has just taken `target`.
  void targetTaken(std::string_view holderTag, const Handle& target, bool archer);

  /// Tells the index that a unit tagged `holderTag` has let `target` go while it lives.
  void targetDropped(std::string_view holderTag, const Handle& target, bool archer);

  /// An enemy with room beside it and the point to walk to on the way there.
  struct Approach {
    Handle target;
    Vec3 waypoint{0};
  };
  /// Where a unit tagged `ownTag` of `reach` and `radius` standing at `from` walks to reach an
  /// object tagged `tag` with a free place within reach of it, around the enemies' bodies and
  /// its allies; nullopt when no such place can be reached. `step` counts the asker's physics
  /// steps (units released together count alike): a field is rebuilt a few times a second.
  std::optional<Approach> approach(std::string_view tag, std::string_view ownTag, const Vec3& from,
                                   float reach, float radius, int64_t step);

  SearchStats& stats() { return stats_; }

  struct Impl;

 private:
  void countHolder(std::string_view holderTag, const Handle& target, bool archer, int64_t by);

  std::unique_ptr<Impl> impl_;
  bool enabled_ = true;
  SearchStats stats_;
};

/// The target choice as a plain scan over every candidate and every ally (no index): the
/// behaviour the index must match. Updates the unit's crowding limit and logs like the unit.
Handle referenceFindTarget(Unit& unit);
/// canAttack as a plain scan over the allies.
bool referenceCanAttack(const Unit& unit, const Handle& target);

}  // namespace bs
