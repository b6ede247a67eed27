#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace bs {

Animator::Animator(ControllerPtr controller) { setController(std::move(controller)); }

void Animator::setController(ControllerPtr controller) {
  controller_ = std::move(controller);
  values_.clear();
  state_ = -1;
  stateSeconds_ = 0;
  if (!controller_) return;
  for (const std::string& problem : controller_->problems()) engineLog().warning(problem);
  for (const AnimParameter& p : controller_->parameters()) setFloat(p.name, p.defaultValue);
  if (!controller_->states().empty()) state_ = 0;
}

namespace {

// Every parameter name ever used, interned for the life of the process: ids and the names they
// carry stay valid in every animator of every world.
struct ParamNames {
  std::mutex mutex;
  std::deque<std::string> names;  // a deque never moves its elements
  std::unordered_map<std::string_view, uint32_t> ids;
};

ParamNames& paramNames() {
  static auto* names = new ParamNames;  // never destroyed: animators may outlive static teardown
  return *names;
}

}  // namespace

AnimParamId Animator::paramId(std::string_view name) {
  ParamNames& table = paramNames();
  std::lock_guard lock(table.mutex);
  auto it = table.ids.find(name);
  if (it == table.ids.end()) {
    const std::string& stored = table.names.emplace_back(name);
    it = table.ids.emplace(stored, static_cast<uint32_t>(table.names.size())).first;
  }
  return {it->second, it->first};
}

void Animator::setBool(std::string_view name, bool value) { setFloat(name, value ? 1.0f : 0.0f); }

void Animator::setBool(AnimParamId id, bool value) { setFloat(id, value ? 1.0f : 0.0f); }

bool Animator::getBool(std::string_view name) const { return getFloat(name) != 0; }

void Animator::setTrigger(std::string_view name) { setBool(name, true); }

void Animator::resetTrigger(std::string_view name) { setBool(name, false); }

bool Animator::getTrigger(std::string_view name) const { return getBool(name); }

Animator::Values::const_iterator Animator::find(std::string_view name) const {
  return std::find_if(values_.begin(), values_.end(),
                      [name](const auto& entry) { return entry.first.name() == name; });
}

Animator::Values::const_iterator Animator::find(AnimParamId id) const {
  return std::find_if(values_.begin(), values_.end(),
                      [id](const auto& entry) { return entry.first == id; });
}

void Animator::setFloat(std::string_view name, float value) {
  auto it = find(name);
  if (it == values_.end())
    values_.emplace_back(paramId(name), value);
  else
    values_[static_cast<size_t>(it - values_.begin())].second = value;
}

void Animator::setFloat(AnimParamId id, float value) {
  if (!id) return;
  auto it = find(id);
  if (it == values_.end())
    values_.emplace_back(id, value);
  else
    values_[static_cast<size_t>(it - values_.begin())].second = value;
}

float Animator::getFloat(std::string_view name) const {
  auto it = find(name);
  return it == values_.end() ? 0.0f : it->second;
}

float Animator::getFloat(AnimParamId id) const {
  auto it = find(id);
  return it == values_.end() ? 0.0f : it->second;
}

bool Animator::hasParameter(std::string_view name) const { return find(name) != values_.end(); }

bool Animator::hasParameter(AnimParamId id) const { return find(id) != values_.end(); }

const AnimState* Animator::current() const {
  if (!controller_ || state_ < 0) return nullptr;
  return &controller_->states()[static_cast<size_t>(state_)];
}

AnimStateInfo Animator::currentState() const {
  const AnimState* s = current();
  if (!s) return {};
  return {s->name, normalizedTime(), s->length, s->loop};
}

const std::string& Animator::currentStateName() const {
  static const std::string none;
  const AnimState* s = current();
  return s ? s->name : none;
}

float Animator::normalizedTime() const {
  const AnimState* s = current();
  if (!s) return 0;
  if (s->length <= 0) return 1;
  const auto t = static_cast<float>(stateSeconds_ / s->length);
  return s->loop ? t : std::min(t, 1.0f);
}

bool Animator::play(std::string_view state, float normalizedTime) {
  if (!controller_) return false;
  const int i = controller_->stateIndex(state);
  if (i < 0) return false;
  enter(i, normalizedTime);
  return true;
}

void Animator::enter(int state, float normalizedTime) {
  state_ = state;
  const AnimState& s = controller_->states()[static_cast<size_t>(state)];
  stateSeconds_ = static_cast<double>(std::max(0.0f, normalizedTime)) * std::max(0.0f, s.length);
}

bool Animator::conditionsHold(const AnimTransition& t) const {
  if (t.exitTime && normalizedTime() < *t.exitTime) return false;
  for (const AnimCondition& c : t.conditions) {
    const float v = getFloat(c.id);
    switch (c.mode) {
      case AnimCondition::Mode::IsTrue:
      case AnimCondition::Mode::Triggered:
        if (v == 0) return false;
        break;
      case AnimCondition::Mode::IsFalse:
        if (v != 0) return false;
        break;
      case AnimCondition::Mode::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case AnimCondition::Mode::Less:
        if (!(v < c.threshold)) return false;
        break;
    }
  }
  return true;
}

void Animator::consumeTriggers(const AnimTransition& t) {
  for (const AnimCondition& c : t.conditions)
    if (c.mode == AnimCondition::Mode::Triggered) setFloat(c.id, 0);
}

void Animator::step(float dt) {
  const AnimState* s = current();
  if (!s) return;
  stateSeconds_ += std::max(0.0f, dt * speed * s->speed);

  // Transitions from any state are tried before the current state's own, in the order added.
  const std::string& from = s->name;
  const AnimTransition* chosen = nullptr;
  int target = -1;
  for (bool anyState : {true, false}) {
    for (const AnimTransition& t : controller_->transitions()) {
      if (t.from.empty() != anyState || (!anyState && t.from != from)) continue;
      if (anyState && t.to == from && !t.canTransitionToSelf) continue;
      const int to = controller_->stateIndex(t.to);
      if (to < 0 || !conditionsHold(t)) continue;
      chosen = &t;
      target = to;
      break;
    }
    if (chosen) break;
  }
  if (chosen) {
    consumeTriggers(*chosen);
    enter(target, 0);
  }
  applyPose();
}

void Animator::applyPose() {
  const AnimState* s = current();
  if (!s || !s->clip) return;
  const float t = normalizedTime();
  s->clip->apply(gameObject(), s->loop ? t - std::floor(t) : t);
}

void Animator::describe(nlohmann::json& out) const {
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [id, value] : values_) {
    const std::string name(id.name());
    const AnimParameter* p = controller_ ? controller_->parameter(name) : nullptr;
    if (p && p->type == AnimParameterType::Float)
      params[name] = value;
    else
      params[name] = value != 0;
  }
  out["animatorState"] = currentStateName();
  out["normalizedTime"] = normalizedTime();
  out["parameters"] = params;
}

}  // namespace bs
