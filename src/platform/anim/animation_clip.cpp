/*
 * Turns keyframed curves into values on a tree of objects at one moment of a clip. Applying a clip
 * walks its curves in the order they were added, resolves the object path, evaluates the curve and
 * sorts the property by name: transform axes are gathered and written together, other names are
 * offered to the object's components. A component is asked through Animatable first, then through
 * the table of setters shared by the whole process, so a setter has to be registered before the
 * clips that rely on it are applied.
 */
#include "platform/anim/animation_clip.h"

#include <array>
#include <map>

#include "platform/core/object.h"

namespace bs {

namespace {

enum class TransformPart { None, Position, Euler, Scale };

struct TransformTarget {
  TransformPart part = TransformPart::None;
  int axis = 0;
};

// Accepts a known prefix plus exactly one axis letter: "localPosition.y" gives Position and axis
// 1. Something like "localPosition.w" comes back as None and is then offered to the components
// instead.
TransformTarget transformTarget(std::string_view property) {
  static constexpr std::array<std::pair<std::string_view, TransformPart>, 3> parts{{
      {"localPosition.", TransformPart::Position},
      {"localEulerAngles.", TransformPart::Euler},
      {"localScale.", TransformPart::Scale},
  }};
  for (auto [prefix, part] : parts) {
    if (property.size() != prefix.size() + 1 || !property.starts_with(prefix)) continue;
    const char axis = property.back();
    if (axis >= 'x' && axis <= 'z') return {part, axis - 'x'};
  }
  return {};
}

// Transform values of one object and part gathered from consecutive curves, written at once so
// that an x, y, z triple costs one read and one write of the transform.
struct PendingPart {
  Transform* transform = nullptr;
  TransformPart part = TransformPart::None;
  Vec3 value{0};
  bool set[3] = {false, false, false};

  void flush() {
    if (!transform || part == TransformPart::None) return;
    // Starts from the transform's current value so that an axis without a curve keeps what it has;
    // a clip with only "localPosition.y" leaves x and z alone.
    Vec3 v = part == TransformPart::Position ? transform->localPosition()
             : part == TransformPart::Euler  ? transform->localEulerAngles()
                                             : transform->localScale();
    for (int i = 0; i < 3; ++i)
      if (set[i]) v[i] = value[i];
    if (part == TransformPart::Position)
      transform->setLocalPosition(v);
    else if (part == TransformPart::Euler)
      transform->setLocalEulerAngles(v);
    else
      transform->setLocalScale(v);
    *this = {};
  }
};

using SetterTable =
    std::map<std::string, std::map<std::type_index, std::function<bool(Component&, float)>>,
             std::less<>>;

// A function-local static is built on first use, so setters can be registered from static
// initialisers in any order.
SetterTable& setters() {
  static SetterTable s;
  return s;
}

bool setComponentProperty(Component& c, std::string_view property, float value) {
  // An Animatable that refuses the name still falls through to the registered setters.
  if (auto* a = dynamic_cast<Animatable*>(&c); a && a->setAnimatedProperty(property, value))
    return true;
  return AnimatedProperties::set(c, property, value);
}

}  // namespace

// Registering the same class and property again replaces the earlier setter.
void AnimatedProperties::addSetter(std::type_index type, std::string property, Setter set) {
  setters()[std::move(property)].insert_or_assign(type, std::move(set));
}

bool AnimatedProperties::set(Component& component, std::string_view property, float value) {
  const SetterTable& all = setters();
  auto it = all.find(property);
  if (it == all.end()) return false;
  // Each setter casts the component to its own class and returns false on a mismatch, which is how
  // a base class's setter reaches derived ones.
  for (const auto& [type, setter] : it->second)
    if (setter(component, value)) return true;
  return false;
}

float AnimationCurve::evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Keyframe& b = keys[i];
    if (t > b.time) continue;
    const Keyframe& a = keys[i - 1];
    const float span = b.time - a.time;
    // With keys (0, 0) and (0.5, 10), t = 0.25 gives 0 + 10 * 0.25 / 0.5 = 5. Two keys at one time
    // make a step: that exact time yields the earlier key's value, any later time moves on from
    // the second.
    return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
  }
  return keys.back().value;
}

AnimationClip& AnimationClip::curve(std::string path, std::string property,
                                    std::vector<Keyframe> keys) {
  curves_.push_back({std::move(path), std::move(property), std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::vectorCurves(std::string path, const std::string& property,
                                           std::vector<std::pair<float, Vec3>> keys) {
  static constexpr std::array<const char*, 3> axes{".x", ".y", ".z"};
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<Keyframe> k;
    // The three curves end up next to each other, which lets apply gather them into one transform
    // write.
    for (const auto& [time, value] : keys) k.push_back({time, value[axis]});
    curve(path, property + axes[static_cast<size_t>(axis)], std::move(k));
  }
  return *this;
}

AnimationClip& AnimationClip::localPosition(std::string path,
                                            std::vector<std::pair<float, Vec3>> keys) {
  return vectorCurves(std::move(path), "localPosition", std::move(keys));
}

AnimationClip& AnimationClip::localEulerAngles(std::string path,
                                               std::vector<std::pair<float, Vec3>> keys) {
  return vectorCurves(std::move(path), "localEulerAngles", std::move(keys));
}

AnimationClip& AnimationClip::localScale(std::string path,
                                         std::vector<std::pair<float, Vec3>> keys) {
  return vectorCurves(std::move(path), "localScale", std::move(keys));
}

void AnimationClip::apply(GameObject& root, float t) const {
  PendingPart pending;
  const std::string* lastPath = nullptr;
  GameObject* target = nullptr;
  for (const AnimationCurve& c : curves_) {
    // The path is looked up again only when it differs from the previous curve's, so curves
    // grouped by object cost one search.
    if (!lastPath || *lastPath != c.path) {
      lastPath = &c.path;
      target = c.path.empty() ? &root : root.findPath(c.path);
    }
    if (!target) continue;
    const float value = c.evaluate(t);
    if (const TransformTarget tt = transformTarget(c.property); tt.part != TransformPart::None) {
      // A new object or part ends the gathered run. Component curves in between do not, so they
      // may be set before the pending transform values are written.
      if (pending.transform != &target->transform() || pending.part != tt.part) {
        pending.flush();
        pending.transform = &target->transform();
        pending.part = tt.part;
      }
      pending.value[tt.axis] = value;
      pending.set[tt.axis] = true;
      continue;
    }
    for (const auto& component : target->components())
      if (component && setComponentProperty(*component, c.property, value)) break;
  }
  // The last run has no following curve to trigger its write.
  pending.flush();
}

}  // namespace bs
