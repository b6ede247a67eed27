#include "platform/anim/animator.h"

#include <nlohmann/json.hpp>

namespace bs {

Animator::Animator(ControllerPtr controller) { setController(std::move(controller)); }
void Animator::setController(ControllerPtr controller) { controller_ = std::move(controller); }
void Animator::setBool(std::string_view name, bool value) {
  values_[std::string(name)] = value ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
  auto it = values_.find(name);
  return it != values_.end() && it->second != 0;
}
void Animator::setTrigger(std::string_view name) { setBool(name, true); }
void Animator::resetTrigger(std::string_view name) { setBool(name, false); }
bool Animator::getTrigger(std::string_view name) const { return getBool(name); }
void Animator::setFloat(std::string_view name, float value) { values_[std::string(name)] = value; }
float Animator::getFloat(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? 0.0f : it->second;
}
bool Animator::hasParameter(std::string_view name) const { return values_.contains(name); }
AnimStateInfo Animator::currentState() const { return {}; }
const std::string& Animator::currentStateName() const {
  static const std::string none;
  return none;
}
float Animator::normalizedTime() const { return 0; }
bool Animator::play(std::string_view, float) { return false; }
void Animator::step(float) {}
void Animator::describe(nlohmann::json&) const {}
const AnimState* Animator::current() const { return nullptr; }
bool Animator::conditionsHold(const AnimTransition&) const { return false; }
void Animator::consumeTriggers(const AnimTransition&) {}
void Animator::enter(int, float) {}
void Animator::applyPose() {}

}  // namespace bs
