#include "platform/render/quality_settings.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

namespace {

std::vector<QualityPreset> defaultLevels() {
  using AF = AnisotropicFiltering;
  using BW = BlendWeights;
  using SP = ShadowProjection;
  return {
      {"Very Low", 0, 0, 1, BW::OneBone, AF::Disable, 15.0f, 0, SP::StableFit},
      {"Low", 0, 0, 0, BW::TwoBones, AF::Disable, 20.0f, 0, SP::StableFit},
      {"Medium", 0, 1, 0, BW::TwoBones, AF::Enable, 20.0f, 0, SP::StableFit},
      {"High", 2, 1, 0, BW::TwoBones, AF::Enable, 40.0f, 2, SP::StableFit},
      {"Very High", 4, 1, 0, BW::FourBones, AF::ForceEnable, 70.0f, 2, SP::StableFit},
      {"Ultra", 8, 1, 0, BW::FourBones, AF::ForceEnable, 150.0f, 4, SP::StableFit},
  };
}

}  // namespace

QualitySettings::QualitySettings() : QualitySettings(defaultLevels(), 3) {}

QualitySettings::QualitySettings(std::vector<QualityPreset> levels, int start)
    : levels_(std::move(levels)) {
  if (levels_.empty()) levels_.push_back(QualityPreset{"Default"});
  if (!setQualityLevel(start)) setQualityLevel(0);
}

QualitySettings& QualitySettings::of(World& world) {
  return world.serviceOrCreate<QualitySettings>();
}

std::vector<std::string> QualitySettings::names() const {
  std::vector<std::string> out;
  for (const QualityPreset& p : levels_) out.push_back(p.name);
  return out;
}

bool QualitySettings::setQualityLevel(int index) {
  if (index < 0 || index >= levelCount()) {
    engineLog().warning("Quality level " + std::to_string(index) + " does not exist (0.." +
                        std::to_string(levelCount() - 1) + ")");
    return false;
  }
  const QualityPreset& p = levels_[static_cast<size_t>(index)];
  level_ = index;
  antiAliasing = p.antiAliasing;
  vSyncCount = p.vSyncCount;
  textureLimit = p.textureLimit;
  blendWeights = p.blendWeights;
  anisotropicFiltering = p.anisotropicFiltering;
  shadowDistance = p.shadowDistance;
  shadowCascades = p.shadowCascades;
  shadowProjection = p.shadowProjection;
  return true;
}

}  // namespace bs
