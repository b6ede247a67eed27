#pragma once
// Graphics quality levels and the settings a level brings with it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bs {

class World;

enum class BlendWeights { OneBone = 1, TwoBones = 2, FourBones = 4 };
enum class AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 };
enum class ShadowProjection { CloseFit = 0, StableFit = 1 };

/// The least render scale: the 3D scene is drawn at this fraction of the screen's resolution
/// or more (the UI always at full resolution).
inline constexpr float kMinRenderScale = 0.5f;

/// The settings one quality level stands for.
struct QualityPreset {
  std::string name;
  int antiAliasing = 0;  // multisample count: 0, 2, 4 or 8
  int vSyncCount = 0;    // display refreshes per frame; 0 = off
  int textureLimit = 0;  // top mip levels dropped; 0 = full resolution
  BlendWeights blendWeights = BlendWeights::TwoBones;
  AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
  float shadowDistance = 40.0f;
  int shadowCascades = 1;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  int shadowResolution = 2048;  // texels along a side of the shadow map (all cascades share it)
};

/// What a machine's default quality level is chosen from.
struct MachineProfile {
  int cores = 1;                  // processor cores the game may run on
  bool softwareRenderer = false;  // the processor draws the frames (no graphics chip)

  /// This machine: the cores this process may use, and whether the GL renderer named
  /// `glRenderer` (GL_RENDERER) draws in software.
  static MachineProfile detect(std::string_view glRenderer);
  /// Whether a GL renderer's name is one of the known software rasterisers.
  static bool isSoftwareRenderer(std::string_view glRenderer);
};

/// The current quality level and its sub-settings (a world service, made on first use).
/// Switching the level replaces every sub-setting with the level's preset; the sub-settings
/// can then be changed one by one and are taken as given.
class QualitySettings {
 public:
  /// Levels "Very Low", "Low", "Medium", "High", "Very High", "Ultra"; starts at "High".
  QualitySettings();
  explicit QualitySettings(std::vector<QualityPreset> levels, int start);
  static QualitySettings& of(World& world);

  std::vector<std::string> names() const;
  int levelCount() const { return static_cast<int>(levels_.size()); }
  int qualityLevel() const { return level_; }
  /// Switches level and applies its preset; an index out of range logs a warning, changes
  /// nothing and returns false.
  bool setQualityLevel(int index);

  /// The level a machine starts at until the player picks one: "Low" when drawing in
  /// software; with a graphics chip, "Medium" on up to 2 cores and "High" above. The current
  /// level when the list has no level of that name.
  int defaultLevelFor(const MachineProfile& m) const;
  /// The render scale a machine starts at until the player picks one: 0.7 on up to 2 cores
  /// (a phone's budget of pixels), 1 above.
  static float defaultRenderScaleFor(const MachineProfile& m);
  /// Records the machine and switches to its default level and render scale.
  void startAtDefaultFor(const MachineProfile& m);
  /// The machine the default level was chosen for, once startAtDefaultFor has run.
  const std::optional<MachineProfile>& machine() const { return machine_; }

  int antiAliasing = 0;
  int vSyncCount = 0;
  int textureLimit = 0;
  BlendWeights blendWeights = BlendWeights::TwoBones;
  AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
  float shadowDistance = 40.0f;
  int shadowCascades = 1;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  int shadowResolution = 2048;
  /// The fraction of the screen's resolution the 3D scene is drawn at (kMinRenderScale to 1;
  /// the renderer clamps other values). Not part of a level: switching levels keeps it.
  float renderScale = 1.0f;

 private:
  std::vector<QualityPreset> levels_;
  int level_ = 0;
  std::optional<MachineProfile> machine_;
};

}  // namespace bs
