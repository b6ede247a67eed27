#pragma once
// Procedural animation clips: keyframed float curves over normalised time (0..1), bound by
// child path and property name.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/math.h"

namespace bs {

class Component;
class GameObject;

/// A component whose float properties clips can drive ("alpha", "fillAmount", ...).
/// Components implement it beside deriving from Component.
class Animatable {
 public:
  virtual ~Animatable() = default;
  /// Sets the named property; false when this component has no such property.
  virtual bool setAnimatedProperty(std::string_view property, float value) = 0;
  /// The named property's current value, when this component has it.
  virtual std::optional<float> animatedProperty(std::string_view /*property*/) const {
    return std::nullopt;
  }
};

/// Animatable properties of component classes that do not implement Animatable themselves
/// (classes of other libraries; the game registers them where it knows both). A property
/// registered for a base class applies to every class derived from it.
///
///   AnimatedProperties::add<Image>("fillAmount", [](Image& i, float v) { i.setFillAmount(v); });
class AnimatedProperties {
 public:
  template <class T>
  static void add(std::string property, std::function<void(T&, float)> set) {
    addSetter(typeid(T), std::move(property), [set = std::move(set)](Component& c, float v) {
      auto* t = dynamic_cast<T*>(&c);
      if (t) set(*t, v);
      return t != nullptr;
    });
  }
  /// Sets a registered property on `component`; false when none applies.
  static bool set(Component& component, std::string_view property, float value);

 private:
  using Setter = std::function<bool(Component&, float)>;
  static void addSetter(std::type_index type, std::string property, Setter set);
};

/// One key: a value at a normalised time of the clip.
struct Keyframe {
  float time = 0;
  float value = 0;
};

/// Keys for one property of one object. Transform properties: "localPosition.x|y|z",
/// "localEulerAngles.x|y|z", "localScale.x|y|z"; anything else goes to the first component on
/// the object that accepts the name, as an Animatable or through AnimatedProperties.
struct AnimationCurve {
  /// Child path from the animated object ("" for the object itself, "Arm/Hand" below it).
  std::string path;
  std::string property;
  /// Keys in increasing time; values between keys are interpolated linearly, held beyond.
  std::vector<Keyframe> keys;

  float evaluate(float t) const;
};

/// A set of curves that a state plays over its normalised time.
class AnimationClip {
 public:
  explicit AnimationClip(std::string name = {}) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<AnimationCurve>& curves() const { return curves_; }

  /// Adds one float curve.
  AnimationClip& curve(std::string path, std::string property, std::vector<Keyframe> keys);
  /// Adds x, y and z curves of localPosition, localEulerAngles or localScale from vector keys.
  AnimationClip& localPosition(std::string path, std::vector<std::pair<float, Vec3>> keys);
  AnimationClip& localEulerAngles(std::string path, std::vector<std::pair<float, Vec3>> keys);
  AnimationClip& localScale(std::string path, std::vector<std::pair<float, Vec3>> keys);

  /// Writes every curve's value at normalised time `t` (0..1) below `root`. Missing objects
  /// and unknown properties are skipped.
  void apply(GameObject& root, float t) const;

 private:
  AnimationClip& vectorCurves(std::string path, const std::string& property,
                              std::vector<std::pair<float, Vec3>> keys);
  std::string name_;
  std::vector<AnimationCurve> curves_;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace bs
