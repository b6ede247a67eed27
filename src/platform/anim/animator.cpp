/*
 * Runs one instance of a shared animation controller: parameters are set by name or by interned
 * id, and each step turns them into a state, a time and, where the state has a clip, a pose. A
 * step adds time first, then takes at most one transition, then writes the clip below the
 * animator's object. The controller is only read here; what changes per animator is its value
 * slots, state index and seconds. The table of parameter names is shared by all animators and
 * threads and has its own lock.
 */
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
  // Values and the state index mean something only for the controller they were set with, so they
  // go first. With a null controller state_ stays -1, and steps then do nothing.
  valueCount_ = 0;
  moreValues_.clear();
  state_ = -1;
  stateSeconds_ = 0;
  if (!controller_) return;
  for (const std::string& problem : controller_->problems()) engineLog().warning(problem);
  // Declared parameters take the first slots in declaration order: of six, four land inline and
  // two in moreValues_.
  for (const AnimParameter& p : controller_->parameters()) setFloat(p.name, p.defaultValue);
  if (!controller_->states().empty()) state_ = 0;
}

namespace {

// Every parameter name ever used, interned for the life of the process: an id is the address
// of its name here, valid in every animator of every world.
struct ParamNames {
  std::mutex mutex;
  std::deque<std::string> names;  // a deque never moves its elements
  // The keys view the strings in `names`, so a key must be made from the stored copy, not from the
  // caller's text.
  std::unordered_map<std::string_view, const std::string*> ids;
};

// Never destroyed: animators may outlive static teardown. The union leaves the names alone
// when the program ends.
union ImmortalParamNames {
  ImmortalParamNames() : names() {}
  ~ImmortalParamNames() {}
  ParamNames names;
};

ParamNames& paramNames() {
  static ImmortalParamNames holder;
  return holder.names;
}

// The matcher holds a view of the name and must not outlive the caller's text. It compares text,
// so a look-up by name needs no lock.
auto byName(std::string_view name) {
  return [name](AnimParamId id) { return id.name() == name; };
}
auto byId(AnimParamId wanted) {
  return [wanted](AnimParamId id) { return id == wanted; };
}

}  // namespace

AnimParamId Animator::paramId(std::string_view name) {
  ParamNames& table = paramNames();
  std::lock_guard lock(table.mutex);
  auto it = table.ids.find(name);
  if (it == table.ids.end()) {
    const std::string& stored = table.names.emplace_back(name);
    it = table.ids.emplace(stored, &stored).first;
  }
  return AnimParamId(it->second);
}

void Animator::setBool(std::string_view name, bool value) { setFloat(name, value ? 1.0f : 0.0f); }

void Animator::setBool(AnimParamId id, bool value) { setFloat(id, value ? 1.0f : 0.0f); }

bool Animator::getBool(std::string_view name) const { return getFloat(name) != 0; }

// A trigger is stored like a bool; only a condition of mode Triggered makes it one-shot. Setting
// it twice before a step still fires once.
void Animator::setTrigger(std::string_view name) { setBool(name, true); }

void Animator::resetTrigger(std::string_view name) { setBool(name, false); }

bool Animator::getTrigger(std::string_view name) const { return getBool(name); }

template <class Fn>
void Animator::forEachValue(Fn fn) const {
  for (size_t i = 0; i < valueCount_; ++i) fn(values_[i]);
  for (const Value& v : moreValues_) fn(v);
}

template <class Self, class Match>
auto Animator::find(Self& self, Match match) -> decltype(&self.values_[0]) {
  // Values are appended only after a failed search, so an id has one slot at most. A pointer into
  // moreValues_ holds only until the next parameter is added.
  for (size_t i = 0; i < self.valueCount_; ++i)
    if (match(self.values_[i].id)) return &self.values_[i];
  for (auto& v : self.moreValues_)
    if (match(v.id)) return &v;
  return nullptr;
}

// Searching this animator's own values first means the name table is locked only when the name is
// new to this animator.
void Animator::setFloat(std::string_view name, float value) {
  if (Value* v = find(*this, byName(name)))
    v->value = value;
  else
    setFloat(paramId(name), value);
}

void Animator::setFloat(AnimParamId id, float value) {
  if (!id) return;
  if (Value* v = find(*this, byId(id)))
    v->value = value;
  else if (valueCount_ < kInlineValues)
    values_[valueCount_++] = {id, value};
  else
    moreValues_.push_back({id, value});
}

// A parameter that was never set reads as 0, the same as false; hasParameter tells the two apart.
float Animator::getFloat(std::string_view name) const {
  const Value* v = find(*this, byName(name));
  return v ? v->value : 0.0f;
}

float Animator::getFloat(AnimParamId id) const {
  const Value* v = find(*this, byId(id));
  return v ? v->value : 0.0f;
}

bool Animator::hasParameter(std::string_view name) const {
  return find(*this, byName(name)) != nullptr;
}

bool Animator::hasParameter(AnimParamId id) const { return find(*this, byId(id)) != nullptr; }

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
  // A state without length counts as finished. Otherwise 2 seconds in a state of 0.8 give 2.5 when
  // it loops and 1 when it does not.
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
  // Starting at 0.5 in a state of 0.8 seconds sets 0.4; a negative start counts as 0.
  stateSeconds_ = static_cast<double>(std::max(0.0f, normalizedTime)) * std::max(0.0f, s.length);
}

bool Animator::conditionsHold(const AnimTransition& t) const {
  // For a looping state the time counts cycles, so an exit time of 1.5 is reached halfway through
  // the second cycle and stays reached.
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
        // Written as a negated test so that a NaN value fails both Greater and Less.
        if (!(v > c.threshold)) return false;
        break;
      case AnimCondition::Mode::Less:
        if (!(v < c.threshold)) return false;
        break;
    }
  }
  return true;
}

// Triggers that the fired transition does not test stay set for a later one.
void Animator::consumeTriggers(const AnimTransition& t) {
  for (const AnimCondition& c : t.conditions)
    if (c.mode == AnimCondition::Mode::Triggered) setFloat(c.id, 0);
}

void Animator::step(float dt) {
  advance(dt);
  applyPose();
}

// Answers for the whole controller because a transition within the step may enter a state with a
// clip. Animation::animate relies on this to advance the other animators on worker threads.
bool Animator::posesObjects() const { return controller_ && controller_->playsClips(); }

void Animator::advance(float dt) {
  const AnimState* s = current();
  if (!s) return;
  // A negative dt or speed adds nothing, so time never runs backwards.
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
      // A transition to a missing state is passed over, leaving later ones their chance.
      if (to < 0 || !conditionsHold(t)) continue;
      chosen = &t;
      target = to;
      break;
    }
    if (chosen) break;
  }
  if (chosen) {
    consumeTriggers(*chosen);
    // Time past the exit point is dropped: leaving at 1.05 starts the next state at 0, not 0.05. A
    // chain of two transitions takes two steps.
    enter(target, 0);
  }
}

void Animator::applyPose() {
  const AnimState* s = current();
  if (!s || !s->clip) return;
  const float t = normalizedTime();
  // A loop at 2.5 poses the clip at 0.5. A non-looping state is not wrapped, since its final 1
  // would become 0 and snap back to the first pose.
  s->clip->apply(gameObject(), s->loop ? t - std::floor(t) : t);
}

void Animator::describe(nlohmann::json& out) const {
  nlohmann::json params = nlohmann::json::object();
  forEachValue([&](const Value& v) {
    const std::string name(v.id.name());
    const AnimParameter* p = controller_ ? controller_->parameter(name) : nullptr;
    // Undeclared parameters are shown as flags, so one set to 0.5 prints as true.
    if (p && p->type == AnimParameterType::Float)
      params[name] = v.value;
    else
      params[name] = v.value != 0;
  });
  out["animatorState"] = currentStateName();
  out["normalizedTime"] = normalizedTime();
  out["parameters"] = params;
}

}  // namespace bs
