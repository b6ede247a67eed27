#pragma once
// Watches a battle for units that stand still next to a living target they cannot reach.
#include <string>
#include <unordered_map>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bs {

class World;

/// Call `observe` after every frame; `longest` is the longest stand-still seen so far.
class StuckWatch {
 public:
  /// Bodies (agent radii) this close or closer count as next to each other.
  static constexpr float kNear = 0.5f;
  /// Moving less than this far counts as standing still.
  static constexpr float kStill = 0.3f;

  void observe(World& world);
  /// Game seconds of the longest stand-still.
  double longest() const { return longest_; }
  /// Who stood still the longest and beside whom, e.g. "Swordsman(Clone) beside Enemy Ogre(Clone)".
  const std::string& who() const { return who_; }

 private:
  struct Watch {
    Vec3 anchor{0};
    double since = 0;
  };
  std::unordered_map<uint64_t, Watch> watches_;
  double longest_ = 0;
  std::string who_;
};

}  // namespace bs
