/*
 * Builds the settings window in one pass: the tab buttons, four panels lying on the same
 * rectangle, and the controls in them. Each control calls a method of the Settings behaviour when
 * it changes, and at the end Settings receives handles or pointers to the dropdowns and sliders.
 * Listeners are added after a control has its starting value, so building the window applies no
 * setting.
 */
#include "content/settings_ui.h"

#include <string>
#include <vector>

#include "content/ui_builders.h"
#include "menus/settings.h"
#include "platform/assets/strings.h"
#include "platform/core/world.h"
#include "platform/render/quality_settings.h"
#include "platform/ui/controls.h"

namespace bs {

namespace {

constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kBottom{0.5f, 0};

// The quality levels' names as keys of the string tables (a level without one shows its name).
std::vector<std::string> qualityNames(World& world) {
  const Strings& strings = Strings::of(world);
  std::vector<std::string> out;
  // The order of the quality levels is kept, so a dropdown index is also the index of the level. A
  // level called "High" would look for the key "settings.quality.High".
  for (const std::string& name : QualitySettings::of(world).names()) {
    std::string key = "settings.quality." + name;
    out.push_back(strings.has(key) ? std::move(key) : name);
  }
  return out;
}

/// Rows of a settings panel, 48 units apart from the top (eight fit above the close button).
Vec2 row(int i) { return Vec2(0, -48.0f * static_cast<float>(i)); }

// Binds a slider to a Settings method without arguments. The new value is dropped here, so the
// method has to read it from the slider, which it can reach through the pointers set at the end of
// buildSettingsMenu.
template <class Fn>
void onSlider(Slider& slider, Settings& settings, Fn fn) {
  slider.onValueChanged.addListener(settings, [fn](Settings& s, float) { (s.*fn)(); });
}

}  // namespace

Button& buildSettingsMenu(World& world, GameObject& canvas, Settings& settings) {
  Image& window = uiImage(world, canvas, "Settings menu content", kCenter, Vec2(0), Vec2(760, 640),
                          ui_colors::kPanel);
  GameObject& content = window.gameObject();
  uiText(world, content, "Title", "settings.title", kTop, Vec2(0, -14), Vec2(400, 60), 40);

  // The order here must match tabPanels below, since the two are paired by index.
  const struct {
    const char* name;
    const char* caption;
    void (Settings::*handler)();
  } tabs[] = {{"General button", "settings.tab.general", &Settings::GeneralPanelActive},
              {"Music button", "settings.tab.sound", &Settings::MusicPanelActive},
              {"Lighting button", "settings.tab.lighting", &Settings::LightningPanelActive},
              {"Camera button", "settings.tab.camera", &Settings::CameraPanelActive}};
  // The highlights are created with the tab buttons, before the panels exist, so they are kept
  // here and given their panels later.
  TabHighlight* marks[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Tabs 160 wide at steps of 175 start at x 40, 215, 390 and 565. The last ends at 725 in a
    // window 760 wide, so a fifth would not fit.
    Button& tab = uiButton(world, content, tabs[i].name, tabs[i].caption, Vec2(0, 1),
                           Vec2(40.0f + 175.0f * static_cast<float>(i), -84), Vec2(160, 56), 26);
    tab.onClick.addListener(settings, tabs[i].handler);
    marks[i] = &tab.gameObject().addComponent<TabHighlight>();
  }

  // Every panel gets the same place and size, so only one should be active at a time. The height
  // of 384 is eight rows of 48. It ends at -544, just above the close button, whose upper edge is
  // at -552.
  auto panel = [&](const char* name) -> GameObject& {
    return uiRect(world, content, name, Vec2(0, 1), Vec2(50, -160), Vec2(660, 384));
  };

  GameObject& general = panel("General panel");
  Dropdown& quality =
      uiDropdown(world, general, "Quality", "settings.quality", qualityNames(world), row(0));
  quality.onValueChanged.addListener(settings, &Settings::SetQuality);
  // The position of an option is its value as far as the dropdown goes, so a new option in the
  // middle would change the meaning of those after it. The same holds for the other dropdowns.
  Dropdown& aa = uiDropdown(world, general, "Anti-aliasing", "settings.antiAliasing",
                            {"common.off", "settings.antiAliasing.2", "settings.antiAliasing.4",
                             "settings.antiAliasing.8"},
                            row(1));
  aa.onValueChanged.addListener(settings, &Settings::AntiAliasing);
  Dropdown& vsync =
      uiDropdown(world, general, "VSync", "settings.vsync",
                 {"common.off", "settings.vsync.every", "settings.vsync.second"}, row(2));
  vsync.onValueChanged.addListener(settings, &Settings::VSync);
  Dropdown& texture = uiDropdown(world, general, "Texture quality", "settings.texture",
                                 {"settings.texture.full", "settings.texture.half",
                                  "settings.texture.quarter", "settings.texture.eighth"},
                                 row(3));
  texture.onValueChanged.addListener(settings, &Settings::TextureQuality);
  Dropdown& weights = uiDropdown(
      world, general, "Bone weights", "settings.boneWeights",
      {"settings.boneWeights.1", "settings.boneWeights.2", "settings.boneWeights.4"}, row(4));
  weights.onValueChanged.addListener(settings, &Settings::SetBlendWeights);
  Dropdown& aniso =
      uiDropdown(world, general, "Anisotropic filtering", "settings.aniso",
                 {"common.off", "settings.aniso.perTexture", "settings.aniso.all"}, row(5));
  aniso.onValueChanged.addListener(settings, &Settings::SetAnisotropicFiltering);
  // The numbers before the row are the least value, the greatest value and the starting value.
  Slider& renderScale = uiSlider(world, general, "Render scale", "settings.renderScale",
                                 kMinRenderScale, 1, 1, row(6));
  onSlider(renderScale, settings, &Settings::SetRenderScale);
  std::vector<std::string> languages;
  // One entry per language code, in the order of Strings::kLanguages, so the dropdown's index is
  // also the index of the code.
  for (const char* code : Strings::kLanguages) languages.push_back(std::string("language.") + code);
  Dropdown& language =
      uiDropdown(world, general, "Language", "settings.language", languages, row(7));
  // Row 7 is the last that fits: it starts at -336 and ends at the panel's lower edge.
  language.onValueChanged.addListener(settings, &Settings::SetLanguage);

  GameObject& music = panel("Music panel");
  Slider& volume = uiSlider(world, music, "Volume", "settings.volume", 0, 1, 1, row(0));
  onSlider(volume, settings, &Settings::SetVolume);
  // Row 1 moved by (260, -8) puts the button at (260, -56), below the volume slider.
  Button& mute = uiButton(world, music, "Mute button", "settings.mute", Vec2(0, 1),
                          row(1) + Vec2(260, -8), Vec2(160, 50), 24);
  mute.onClick.addListener(settings, &Settings::Mute);

  GameObject& lighting = panel("Lighting panel");
  Slider& brightness =
      uiSlider(world, lighting, "Brightness", "settings.brightness", 0, 1, 0.4f, row(0));
  onSlider(brightness, settings, &Settings::SetAmbientLight);
  Slider& shadowDistance =
      uiSlider(world, lighting, "Shadow distance", "settings.shadowDistance", 0, 150, 40, row(1));
  onSlider(shadowDistance, settings, &Settings::SetShadowDistance);
  Dropdown& cascades =
      uiDropdown(world, lighting, "Shadow cascades", "settings.cascades",
                 {"settings.cascades.none", "settings.cascades.2", "settings.cascades.4"}, row(2));
  cascades.onValueChanged.addListener(settings, &Settings::SetShadowCascades);
  Dropdown& projection =
      uiDropdown(world, lighting, "Shadow projection", "settings.projection",
                 {"settings.projection.close", "settings.projection.stable"}, row(3));
  projection.onValueChanged.addListener(settings, &Settings::SetShadowProjection);

  GameObject& camera = panel("Camera panel");
  // The movement slider never reaches 0: a stored 0 would re-seed (and wipe) the settings.
  Slider& move = uiSlider(world, camera, "Move speed", "settings.moveSpeed", 2, 40,
                          kDefaultCamMoveSpeed, row(0));
  onSlider(move, settings, &Settings::SetCamMoveSpeed);
  Slider& zoom = uiSlider(world, camera, "Zoom speed", "settings.zoomSpeed", 100, 3000,
                          kDefaultCamZoomSpeed, row(1));
  onSlider(zoom, settings, &Settings::SetCamZoomSpeed);
  Slider& turn = uiSlider(world, camera, "Turn sensitivity", "settings.turnSpeed", 20, 400,
                          kDefaultCamMouseSensitivity, row(2));
  onSlider(turn, settings, &Settings::SetCamMouseSensitivity);
  Slider& pitch = uiSlider(world, camera, "Pitch limit", "settings.pitchLimit", 20, 89,
                           kDefaultCamClampAngle, row(3));
  onSlider(pitch, settings, &Settings::SetCamClampAngle);

  const GameObject* tabPanels[] = {&general, &music, &lighting, &camera};
  // Joins each tab's highlight to its panel: 0 general, 1 music, 2 lighting, 3 camera.
  for (int i = 0; i < 4; ++i) marks[i]->panel = tabPanels[i]->handle();

  Button& close =
      uiButton(world, content, "Close button", "common.close", kBottom, Vec2(0, 24), Vec2(220, 64));

  // Settings finds its controls only through these members, so a new control needs a line here as
  // well as a listener. The dropdowns are stored as handles but the sliders as plain pointers,
  // which must not be used once the window is destroyed.
  settings.qualityDropdown = quality.handle();
  settings.languageDropdown = language.handle();
  settings.antiAliasingDropdown = aa.handle();
  settings.VsyncDropdown = vsync.handle();
  settings.textureQualityDropdown = texture.handle();
  settings.blendWeightsDropdown = weights.handle();
  settings.anisotropicFilteringDropdown = aniso.handle();
  settings.shadowCascadesDropdown = cascades.handle();
  settings.shadowProjectionDropdown = projection.handle();
  settings.brightnessSlider = &brightness;
  settings.volumeSlider = &volume;
  settings.shadowDistanceSlider = &shadowDistance;
  settings.camMoveSpeedSlider = &move;
  settings.camZoomSpeedSlider = &zoom;
  settings.camMouseSensitivitySlider = &turn;
  settings.camClampAngleSlider = &pitch;
  settings.renderScaleSlider = &renderScale;
  // Returned without a listener, because what closing does depends on the caller; the pause menu
  // binds PauseMenu::closeSettings.
  return close;
}

}  // namespace bs
