#pragma once
// Animation controller definitions: parameters, states and transitions, built in code once and
// shared by every animator that uses them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"

namespace bs {

enum class AnimParameterType { Bool, Trigger, Float };

/// A parameter name resolved once (Animator::paramId). Reading or writing a parameter through it
/// compares one pointer instead of the name; the same name has the same id in every animator.
class AnimParamId {
 public:
  /// Names no parameter: reads give 0 and writes are ignored.
  AnimParamId() = default;
  explicit operator bool() const { return name_ != nullptr; }
  bool operator==(const AnimParamId& o) const { return name_ == o.name_; }
  std::string_view name() const { return name_ ? std::string_view(*name_) : std::string_view(); }

 private:
  friend class Animator;
  explicit AnimParamId(const std::string* name) : name_(name) {}
  const std::string* name_ = nullptr;  // the interned name, kept for the life of the process
};

struct AnimParameter {
  std::string name;
  AnimParameterType type = AnimParameterType::Bool;
  float defaultValue = 0;  // bools and triggers: 0 or 1
};

/// One test on a parameter; all conditions of a transition must hold.
struct AnimCondition {
  enum class Mode { IsTrue, IsFalse, Triggered, Greater, Less };
  AnimCondition(std::string parameter, Mode mode, float threshold);
  std::string parameter;
  Mode mode = Mode::IsTrue;
  float threshold = 0;
  /// `parameter` as resolved at construction.
  AnimParamId id;
};

/// A move from one state (or from any state) to another.
struct AnimTransition {
  /// Source state; empty for "from any state".
  std::string from;
  std::string to;
  std::vector<AnimCondition> conditions;
  /// Fires only once the source state's normalised time reached this value.
  std::optional<float> exitTime;
  /// A transition from any state may also fire while already in its target state.
  bool canTransitionToSelf = false;

  AnimTransition& whenTrue(std::string parameter);
  AnimTransition& whenFalse(std::string parameter);
  AnimTransition& onTrigger(std::string parameter);
  AnimTransition& whenGreater(std::string parameter, float threshold);
  AnimTransition& whenLess(std::string parameter, float threshold);
  AnimTransition& afterExitTime(float normalisedTime);
};

/// A state: a clip played over `length` seconds per cycle.
struct AnimState {
  std::string name;
  float length = 1.0f;
  bool loop = true;
  float speed = 1.0f;
  ClipPtr clip;
};

/// A controller definition. The first state added is the default state.
///
///   auto c = std::make_shared<AnimatorController>("Knight");
///   c->addBool("Attacking").addBool("Start");
///   c->addState("Idle", 1.0f).addState("Attack", 0.8f, true, attackClip);
///   c->addTransition("Idle", "Attack").whenTrue("Attacking");
///   c->addTransition("Attack", "Idle").whenFalse("Attacking");
class AnimatorController {
 public:
  explicit AnimatorController(std::string name = {}) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  AnimatorController& addBool(std::string name, bool defaultValue = false);
  AnimatorController& addTrigger(std::string name);
  AnimatorController& addFloat(std::string name, float defaultValue = 0);
  AnimatorController& addState(std::string name, float lengthSeconds = 1.0f, bool loop = true,
                               ClipPtr clip = nullptr, float speed = 1.0f);
  /// Adds a transition between two states; `from` empty means from any state.
  AnimTransition& addTransition(std::string from, std::string to);
  AnimTransition& addAnyStateTransition(std::string to) { return addTransition({}, std::move(to)); }

  const std::vector<AnimParameter>& parameters() const { return parameters_; }
  const std::vector<AnimState>& states() const { return states_; }
  const std::vector<AnimTransition>& transitions() const { return transitions_; }
  /// Whether a state plays a clip (and so poses objects).
  bool playsClips() const { return playsClips_; }
  const AnimParameter* parameter(std::string_view name) const;
  const AnimState* state(std::string_view name) const;
  /// Index of a state, or -1.
  int stateIndex(std::string_view name) const;
  /// One line per transition naming a state or parameter that the controller lacks.
  std::vector<std::string> problems() const;

 private:
  std::string name_;
  std::vector<AnimParameter> parameters_;
  std::vector<AnimState> states_;
  std::vector<AnimTransition> transitions_;
  bool playsClips_ = false;
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace bs
