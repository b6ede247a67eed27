/*
 * Builds a controller definition through chained calls and looks its parts up by name. The add
 * calls append without checking names, so a transition may be declared before the states and
 * parameters it mentions; problems() makes that cross-check once everything is in place. Lookups
 * scan in the order of adding and return the first match, so a later entry with a duplicate name
 * can't be reached by name.
 */
#include "platform/anim/animator_controller.h"

#include "platform/anim/animator.h"

namespace bs {

// The id is resolved from the member, not from `p`, which has been moved from by then. This relies
// on `parameter` being declared before `id` in the class, since members initialise in declaration
// order.
AnimCondition::AnimCondition(std::string p, Mode m, float t)
    : parameter(std::move(p)), mode(m), threshold(t), id(Animator::paramId(parameter)) {}

AnimTransition& AnimTransition::whenTrue(std::string p) {
  conditions.push_back({std::move(p), AnimCondition::Mode::IsTrue, 0});
  return *this;
}
AnimTransition& AnimTransition::whenFalse(std::string p) {
  conditions.push_back({std::move(p), AnimCondition::Mode::IsFalse, 0});
  return *this;
}
AnimTransition& AnimTransition::onTrigger(std::string p) {
  conditions.push_back({std::move(p), AnimCondition::Mode::Triggered, 0});
  return *this;
}
AnimTransition& AnimTransition::whenGreater(std::string p, float threshold) {
  conditions.push_back({std::move(p), AnimCondition::Mode::Greater, threshold});
  return *this;
}
AnimTransition& AnimTransition::whenLess(std::string p, float threshold) {
  conditions.push_back({std::move(p), AnimCondition::Mode::Less, threshold});
  return *this;
}
AnimTransition& AnimTransition::afterExitTime(float normalisedTime) {
  exitTime = normalisedTime;
  return *this;
}

AnimatorController& AnimatorController::addBool(std::string name, bool defaultValue) {
  parameters_.push_back({std::move(name), AnimParameterType::Bool, defaultValue ? 1.0f : 0.0f});
  return *this;
}
AnimatorController& AnimatorController::addTrigger(std::string name) {
  parameters_.push_back({std::move(name), AnimParameterType::Trigger, 0});
  return *this;
}
AnimatorController& AnimatorController::addFloat(std::string name, float defaultValue) {
  parameters_.push_back({std::move(name), AnimParameterType::Float, defaultValue});
  return *this;
}
AnimatorController& AnimatorController::addState(std::string name, float lengthSeconds, bool loop,
                                                 ClipPtr clip, float speed) {
  // Must come before the push below, which moves `clip` away. Once one state has a clip the flag
  // stays true.
  playsClips_ = playsClips_ || clip != nullptr;
  states_.push_back({std::move(name), lengthSeconds, loop, speed, std::move(clip)});
  return *this;
}
// The reference points into a vector, so finish the chain on it before adding the next transition,
// which may reallocate and leave it dangling.
AnimTransition& AnimatorController::addTransition(std::string from, std::string to) {
  AnimTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  return transitions_.emplace_back(std::move(t));
}

const AnimParameter* AnimatorController::parameter(std::string_view name) const {
  for (const AnimParameter& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}
const AnimState* AnimatorController::state(std::string_view name) const {
  const int i = stateIndex(name);
  return i < 0 ? nullptr : &states_[static_cast<size_t>(i)];
}
// The index is the position in order of adding, so the default state is 0.
int AnimatorController::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> AnimatorController::problems() const {
  std::vector<std::string> out;
  auto where = [this](const AnimTransition& t) {
    return "controller '" + name_ + "': transition " + (t.from.empty() ? "(any state)" : t.from) +
           " -> " + t.to + ": ";
  };
  for (const AnimTransition& t : transitions_) {
    // An empty source means any state and needs no lookup. Each missing name gets its own line:
    // two unknown states and one unknown parameter in a transition give three.
    if (!t.from.empty() && stateIndex(t.from) < 0)
      out.push_back(where(t) + "no state '" + t.from + "'");
    if (stateIndex(t.to) < 0) out.push_back(where(t) + "no state '" + t.to + "'");
    for (const AnimCondition& c : t.conditions)
      if (!parameter(c.parameter)) out.push_back(where(t) + "no parameter '" + c.parameter + "'");
  }
  return out;
}

}  // namespace bs
