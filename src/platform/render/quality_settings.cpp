/*
 * Keeps a list of quality presets and copies the chosen one into the public sub-settings. Level
 * changes all go through setQualityLevel, which overwrites any sub-setting changed by hand since
 * the last switch. For a machine's defaults, MachineProfile::detect gathers cores and renderer
 * kind, defaultLevelFor turns them into a level index by name, and startAtDefaultFor applies that
 * level together with a render scale.
 */
#include "platform/render/quality_settings.h"

#include <algorithm>
#include <cctype>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

namespace {

std::vector<QualityPreset> defaultLevels() {
  using AF = AnisotropicFiltering;
  using BW = BlendWeights;
  using SP = ShadowProjection;
  // Values follow the field order of QualityPreset, so reordering its fields shifts them. The
  // default constructor picks "High" by its index 3, while defaultLevelFor finds "Low", "Medium"
  // and "High" by name.
  return {
      {"Very Low", 0, 0, 1, BW::OneBone, AF::Disable, 15.0f, 0, SP::StableFit, 512},
      {"Low", 0, 0, 0, BW::TwoBones, AF::Disable, 20.0f, 0, SP::StableFit, 1024},
      {"Medium", 0, 1, 0, BW::TwoBones, AF::Enable, 20.0f, 0, SP::StableFit, 1024},
      {"High", 2, 1, 0, BW::TwoBones, AF::Enable, 40.0f, 2, SP::StableFit, 2048},
      {"Very High", 4, 1, 0, BW::FourBones, AF::ForceEnable, 70.0f, 2, SP::StableFit, 2048},
      {"Ultra", 8, 1, 0, BW::FourBones, AF::ForceEnable, 150.0f, 4, SP::StableFit, 4096},
  };
}

}  // namespace

QualitySettings::QualitySettings() : QualitySettings(defaultLevels(), 3) {}

QualitySettings::QualitySettings(std::vector<QualityPreset> levels, int start)
    : levels_(std::move(levels)) {
  // Guarantees that level 0 exists, so the fallback for a `start` out of range cannot fail.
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

MachineProfile MachineProfile::detect(std::string_view glRenderer) {
  MachineProfile m;
  m.cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  // The cores this process may run on (fewer than the machine's under taskset or a container).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) m.cores = CPU_COUNT(&set);
#endif
  // hardware_concurrency may return 0 when the count is unknown.
  m.cores = std::max(m.cores, 1);
  m.softwareRenderer = isSoftwareRenderer(glRenderer);
  return m;
}

bool MachineProfile::isSoftwareRenderer(std::string_view glRenderer) {
  std::string name(glRenderer);
  // The names below are matched as lower-case substrings: "GDI Generic" becomes "gdi generic" and
  // matches. The unsigned char parameter matters because tolower is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer",
                            "gdi generic", "lavapipe"})
    if (name.find(known) != std::string::npos) return true;
  return false;
}

int QualitySettings::defaultLevelFor(const MachineProfile& m) const {
  // A software rasteriser pays dearly for multisampling and anisotropic filtering, which
  // every level above "Low" turns on, however many cores it has.
  const char* name = m.softwareRenderer ? "Low" : m.cores <= 2 ? "Medium" : "High";
  const auto all = names();
  const auto it = std::find(all.begin(), all.end(), name);
  // With the built-in list, 2 cores and a graphics chip give "Medium", index 2.
  return it == all.end() ? level_ : static_cast<int>(it - all.begin());
}

float QualitySettings::defaultRenderScaleFor(const MachineProfile& m) {
  return m.cores <= 2 ? 0.7f : 1.0f;
}

void QualitySettings::startAtDefaultFor(const MachineProfile& m) {
  machine_ = m;
  setQualityLevel(defaultLevelFor(m));
  // Set separately because presets carry no render scale; this replaces a player's earlier choice,
  // so apply stored choices afterwards.
  renderScale = defaultRenderScaleFor(m);
}

bool QualitySettings::setQualityLevel(int index) {
  // Checked before anything is written, so a refused index leaves the old level whole; six levels
  // accept 0 to 5.
  if (index < 0 || index >= levelCount()) {
    engineLog().warning("Quality level " + std::to_string(index) + " does not exist (0.." +
                        std::to_string(levelCount() - 1) + ")");
    return false;
  }
  const QualityPreset& p = levels_[static_cast<size_t>(index)];
  level_ = index;
  // A field added to QualityPreset takes effect only if it is copied here too.
  antiAliasing = p.antiAliasing;
  vSyncCount = p.vSyncCount;
  textureLimit = p.textureLimit;
  blendWeights = p.blendWeights;
  anisotropicFiltering = p.anisotropicFiltering;
  shadowDistance = p.shadowDistance;
  shadowCascades = p.shadowCascades;
  shadowProjection = p.shadowProjection;
  shadowResolution = p.shadowResolution;
  return true;
}

}  // namespace bs
