#pragma once
// The settings menu: graphics, sound, lighting and camera choices, applied at once, stored, and
// applied again from the stored values at every start.
#include <nlohmann/json_fwd.hpp>

#include "battle/level_data.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class Slider;

/// Stored-settings keys of the settings menu.
namespace settings_keys {
inline constexpr const char* kQualityLevel = "QualityLevel";
inline constexpr const char* kAntiAliasing = "AntiAliasing";
inline constexpr const char* kVsync = "Vsync";
inline constexpr const char* kTextureQuality = "textureQuality";
inline constexpr const char* kBlendWeights = "blendWeights";
inline constexpr const char* kAnisotropicFiltering = "anisotropicFiltering";
inline constexpr const char* kShadowCascades = "shadowCascades";
inline constexpr const char* kShadowProjection = "shadowProjection";
inline constexpr const char* kShadowDistance = "shadowDistance";
inline constexpr const char* kAmbientLight = "ambientLight";
inline constexpr const char* kVolume = kVolumeKey.data();  // the battle reads it too
inline constexpr const char* kCamMoveSpeed = "camMoveSpeed";
inline constexpr const char* kCamZoomSpeed = "camZoomSpeed";
inline constexpr const char* kCamMouseSensitivity = "camMouseSensitivity";
inline constexpr const char* kCamClampAngle = "camClampAngle";
/// Stored only once the player moves the render scale slider (the reset does not seed it):
/// until then the machine's default applies.
inline constexpr const char* kRenderScale = "renderScale";
}  // namespace settings_keys

/// The camera sliders' positions in the menu scene: the speeds a store never seeded gives.
inline constexpr float kDefaultCamMoveSpeed = 12;
inline constexpr float kDefaultCamZoomSpeed = 1200;
inline constexpr float kDefaultCamMouseSensitivity = 120;
inline constexpr float kDefaultCamClampAngle = 80;

/// The settings menu of the menu scene, on the same object as the level-select menu. The
/// dropdown handlers take the chosen option's index; the slider handlers read their slider.
///
/// A stored "camMoveSpeed" of 0 means the settings were never seeded: set-up then wipes the
/// store (level progress included) and seeds it. The camera movement slider's range must stay
/// above 0 for that reason.
class Settings : public Behaviour {
  BS_COMPONENT(Settings)
  BS_HANDLES(qualityDropdown, antiAliasingDropdown, VsyncDropdown, textureQualityDropdown,
             blendWeightsDropdown, anisotropicFilteringDropdown, shadowCascadesDropdown,
             shadowProjectionDropdown, brightnessSlider, volumeSlider, shadowDistanceSlider,
             camMoveSpeedSlider, camZoomSpeedSlider, camMouseSensitivitySlider, camClampAngleSlider,
             renderScaleSlider, languageDropdown, settingsMenu, generalPanel, musicPanel,
             lightingPanel, cameraPanel)

 public:
  /// Reset switch: when on, every start wipes and re-seeds the stored settings.
  bool deletePrefs = false;
  /// The settings of a level's pause menu: set-up neither resets nor applies the store (the
  /// game already runs with it), and the controls show what the game runs with.
  bool inLevel = false;
  /// Objects carrying the dropdowns.
  Handle qualityDropdown;
  Handle antiAliasingDropdown;
  Handle VsyncDropdown;
  Handle textureQualityDropdown;
  Handle blendWeightsDropdown;
  Handle anisotropicFilteringDropdown;
  Handle shadowCascadesDropdown;
  Handle shadowProjectionDropdown;
  Ref<Slider> brightnessSlider;
  Ref<Slider> volumeSlider;
  Ref<Slider> shadowDistanceSlider;
  Ref<Slider> camMoveSpeedSlider;
  Ref<Slider> camZoomSpeedSlider;
  Ref<Slider> camMouseSensitivitySlider;
  Ref<Slider> camClampAngleSlider;
  /// The 3D scene's fraction of the screen's resolution (0.5 to 1).
  Ref<Slider> renderScaleSlider;
  /// The language of every text; its options follow the string tables' languages.
  Handle languageDropdown;
  /// Found by name at set-up: "Settings menu content" (the whole menu) and the four panels.
  Handle settingsMenu;
  Handle generalPanel;
  Handle musicPanel;
  Handle lightingPanel;
  Handle cameraPanel;

  /// Seeds the store when needed, applies every stored value, shows the general panel and
  /// hides the menu.
  void start() override;
  /// Applies every stored value and shows it on its control (a missing control shows nothing).
  void applyStored();

  void SetQuality(int qualityLevel);
  void AntiAliasing(int antiAliasingOptions);
  void VSync(int vsync);
  void TextureQuality(int textureQuality);
  void SetBlendWeights(int weights);
  void SetAnisotropicFiltering(int Filtering);
  void SetShadowCascades(int cascades);
  void SetShadowProjection(int projection);
  void SetAmbientLight();
  void SetVolume();
  /// Volume 0: applied, stored and shown on the volume slider.
  void Mute();
  void SetShadowDistance();
  void SetCamMoveSpeed();
  void SetCamZoomSpeed();
  void SetCamMouseSensitivity();
  void SetCamClampAngle();
  /// Applies the render scale slider's value and stores it.
  void SetRenderScale();
  /// Shows every text in the language of option `index` at once and stores the choice.
  void SetLanguage(int index);
  void GeneralPanelActive();
  void MusicPanelActive();
  void LightningPanelActive();
  void CameraPanelActive();
  /// Pauses the game (time scale 0) and shows the menu.
  void openSettingsMenu();
  /// Runs the game at normal speed (time scale 1) and hides the menu.
  void closeSettingsMenu();
  /// Hides the menu and leaves the game's speed alone (the pause menu's way back).
  void hideSettingsMenu();
  /// Wipes every stored setting and seeds the graphics, sound and camera keys from the engine
  /// and the sliders. Writes only: applies nothing, moves no control.
  void DeletePrefs();

  void describe(nlohmann::json& out) const override;

 private:
  void applyBlendWeights();
  void applyAntiAliasing();
  void applyVsync();
  void applyTextureQuality();
  void applyAnisotropicFiltering();
  void applyShadowDistance();
  void applyShadowCascades();
  void applyShadowProjection();
  void applyRenderScale();
  void showPanel(const Handle& panel);
  /// Moves every control to what the game runs with now, applying nothing.
  void showInEffect();
  /// Finds the panels and the menu by name, leaves the general panel showing, hides the menu.
  void findPanels();
};

/// Applies the stored graphics, sound and camera values where no settings menu runs (a level
/// opened from the command line), without the first start's reset: a store never seeded keeps
/// the engine's values and gives the camera the sliders' default speeds. Writes nothing.
void applyStoredSettings(World& world);

}  // namespace bs
