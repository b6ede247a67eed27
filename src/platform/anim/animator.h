#pragma once
// The animator component: one instance of a shared controller with its own parameter values,
// current state and time.
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/core/component.h"

namespace bs {

/// What layer 0 is playing.
struct AnimStateInfo {
  std::string_view name;
  /// Cycles played: 2.5 is two and a half loops; a non-looping state stops at 1.
  float normalizedTime = 0;
  float length = 0;
  bool loop = false;
  bool isName(std::string_view n) const { return name == n; }
};

/// Runs a controller on its object. Parameters that the controller does not declare are kept as
/// plain flags (read back by getBool), so code can set "Start" on every animator it finds.
/// Template copies share the controller and copy the parameter values and state.
/// Code that touches a parameter every step resolves its name once with paramId and passes the
/// id; both forms read and write the same value.
class Animator final : public Component {
  BS_COMPONENT(Animator)

 public:
  Animator() = default;
  explicit Animator(ControllerPtr controller);

  /// Uses a controller from its default state with default parameter values; transitions
  /// naming missing states or parameters are logged as warnings (and never fire).
  void setController(ControllerPtr controller);
  const AnimatorController* controller() const { return controller_.get(); }

  /// The id of a parameter name, the same for every animator; safe from any thread.
  static AnimParamId paramId(std::string_view name);

  void setBool(std::string_view name, bool value);
  void setBool(AnimParamId id, bool value);
  bool getBool(std::string_view name) const;
  bool getBool(AnimParamId id) const { return getFloat(id) != 0; }
  /// Sets a trigger; it stays set until a transition uses it or resetTrigger clears it.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getTrigger(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  void setFloat(AnimParamId id, float value);
  float getFloat(std::string_view name) const;
  float getFloat(AnimParamId id) const;
  bool hasParameter(std::string_view name) const;
  bool hasParameter(AnimParamId id) const;

  /// Playback speed factor for every state.
  float speed = 1.0f;
  /// Steps with real time instead of game time (menus animating while the time scale is 0).
  bool unscaledTime = false;

  /// The state playing on layer 0 (an empty name without a controller).
  AnimStateInfo currentState() const;
  const std::string& currentStateName() const;
  /// Normalised time of the current state (see AnimStateInfo).
  float normalizedTime() const;
  /// Jumps to a state at a normalised time; false when the controller has no such state.
  bool play(std::string_view state, float normalizedTime = 0);

  /// Advances by `dt` seconds: time first, then at most one transition, then the clip pose.
  void step(float dt);
  /// Whether a state of the controller plays a clip: only then does a step write anything
  /// outside the animator itself.
  bool posesObjects() const;

  void describe(nlohmann::json& out) const override;

 private:
  const AnimState* current() const;
  bool conditionsHold(const AnimTransition& t) const;
  void consumeTriggers(const AnimTransition& t);
  void enter(int state, float normalizedTime);
  /// The time and transition part of a step.
  void advance(float dt);
  void applyPose();
  friend class Animation;

  struct Value {
    AnimParamId id;
    float value = 0;
  };
  /// The value that `match` accepts, const when `self` is.
  template <class Self, class Match>
  static auto find(Self& self, Match match) -> decltype(&self.values_[0]);
  template <class Fn>
  void forEachValue(Fn fn) const;

  ControllerPtr controller_;
  // Parameters are few and read by every unit every step: the first ones live in the animator
  // itself, in the order they were first set, so a look-up touches no other memory.
  static constexpr size_t kInlineValues = 4;
  std::array<Value, kInlineValues> values_{};
  size_t valueCount_ = 0;
  std::vector<Value> moreValues_;
  int state_ = -1;
  double stateSeconds_ = 0;  // double: looping states run for the whole battle
};

}  // namespace bs
