#pragma once
// Short-lived effects a battle leaves where blows land and bodies fall: copies of effect
// templates that are only seen and heard, never felt by the battle.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class GameObject;
class World;

/// A world service that spawns effect copies, at most `mostLive` of one template at a time, so
/// that big battles stay cheap: a copy asked for while that many still live is left out.
class BattleEffects {
 public:
  /// Copies of one template alive at once, at most (0: no effects at all).
  size_t mostLive = 40;
  /// Copies left out because their template was at its limit.
  uint64_t skipped = 0;

  /// The world's effects (made on first use).
  static BattleEffects& of(World& world);

  /// A copy of the template `effect` at `position` turned by `rotation`, or nullptr when there
  /// is no such template or its copies are at their limit.
  GameObject* spawn(World& world, const Handle& effect, Vec3 position,
                    Quat rotation = Quat(1, 0, 0, 0));
  /// How many copies of `effect` are alive now.
  size_t live(World& world, const Handle& effect);
  /// Copies made so far, by template name.
  std::map<std::string, uint64_t> made() const;

 private:
  struct Track {
    /// Game times at which the live copies go, oldest first.
    std::deque<double> ends;
    uint64_t made = 0;
    std::string name;
  };
  Track* track(World& world, const GameObject& effect);
  std::unordered_map<ObjectId, Track> tracks_;  // by effect template
};

}  // namespace bs
