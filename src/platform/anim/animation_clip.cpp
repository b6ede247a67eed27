#include "platform/anim/animation_clip.h"

#include "platform/core/object.h"

namespace bs {

float AnimationCurve::evaluate(float) const { return keys.empty() ? 0.0f : keys.front().value; }

AnimationClip& AnimationClip::curve(std::string path, std::string property,
                                    std::vector<Keyframe> keys) {
  curves_.push_back({std::move(path), std::move(property), std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::vectorCurves(std::string, const std::string&,
                                           std::vector<std::pair<float, Vec3>>) {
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

void AnimationClip::apply(GameObject&, float) const {}

}  // namespace bs
