/*
 * Carries the player's graphics, sound, camera and language choices between the stored
 * preferences, the running engine and the controls that show them. In the menu, start seeds the
 * store if needed, then applyStored pushes the values into the engine and onto their controls; in
 * a level, start only shows what is in effect. Most dropdown handlers write the store and then
 * call the matching apply method, so a new choice passes the same checks as a stored one. Slider
 * handlers write the engine and the store directly.
 */
#include "menus/settings.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

#include "camera/cam_controller.h"
#include "platform/assets/strings.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"
#include "platform/storage/prefs.h"
#include "platform/ui/controls.h"

namespace bs {

namespace keys = settings_keys;

namespace {

// findPanels looks these objects up by name, so each text has to match an object in the scene.
// Without a match the handle stays empty and switching that object on or off does nothing.
constexpr const char* kMenuObject = "Settings menu content";
constexpr const char* kGeneralPanel = "General panel";
constexpr const char* kMusicPanel = "Music panel";
constexpr const char* kLightingPanel = "Lighting panel";
constexpr const char* kCameraPanel = "Camera panel";

/// A throwaway store for a world without one, so that the menu still works (nothing is kept).
Prefs& prefsOf(World& world) {
  if (Prefs* p = world.service<Prefs>()) return *p;
  return world.serviceOrCreate<Prefs>(":memory:");
}

Dropdown* dropdownOf(const Handle& h) {
  GameObject* o = h.get();
  return o ? o->getComponent<Dropdown>() : nullptr;
}

/// Shows an option index on a dropdown without firing its handler.
void show(const Handle& dropdown, int index) {
  if (Dropdown* d = dropdownOf(dropdown)) {
    d->setValueWithoutNotify(index);
    d->refreshShownValue();
  }
}

// Moves a slider without firing its handler; the handler would write the shown value back to the
// store.
void show(const Ref<Slider>& slider, float value) {
  if (Slider* s = slider.get()) s->setValueWithoutNotify(value);
}

// A missing slider reads as 0, so a caller that can run without controls needs its own fallback,
// as the camera table in applyStored has.
float valueOf(const Ref<Slider>& slider) {
  const Slider* s = slider.get();
  return s ? s->value() : 0.0f;
}

void setActive(const Handle& h, bool on) {
  if (GameObject* o = h.get()) o->setActive(on);
}

Handle findByName(World& world, const char* name) {
  GameObject* o = world.find(name);
  return o ? o->handle() : Handle();
}

/// The dropdown option of a stored sample count: 0, 2, 4, 8 -> 0, 1, 2, 3.
std::optional<int> antiAliasingOption(int samples) {
  switch (samples) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    // Any other count has no option to show: with 3 stored, applyAntiAliasing hands 3 to the
    // engine and leaves the dropdown where it was.
    default:
      return std::nullopt;
  }
}

// The inverse of blendWeightsIndex: option 2 gives FourBones, and FourBones gives 2 again. An
// index outside 0 to 2 gives nothing, and applyBlendWeights then keeps the engine's setting.
std::optional<BlendWeights> blendWeightsOf(int index) {
  switch (index) {
    case 0:
      return BlendWeights::OneBone;
    case 1:
      return BlendWeights::TwoBones;
    case 2:
      return BlendWeights::FourBones;
    default:
      return std::nullopt;
  }
}

std::optional<int> blendWeightsIndex(BlendWeights w) {
  switch (w) {
    case BlendWeights::OneBone:
      return 0;
    case BlendWeights::TwoBones:
      return 1;
    case BlendWeights::FourBones:
      return 2;
  }
  // Reached only by a value that is none of the enumerators. With no default above, compilers can
  // warn when an enumerator is added but not mapped.
  return std::nullopt;
}

std::string decimal(float v) {
  char buf[32];
  // to_chars writes the shortest text that reads back as the same float, which 32 characters hold
  // with room to spare, so the error code is not looked at. It adds no terminating zero; r.ptr
  // marks the end.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

/// The stored option index of `key` when its dropdown offers it (a dropdown without options:
/// when it is below `count`); else `fallback`, with one log line a run.
int storedOption(const Prefs& prefs, const char* key, const Handle& dropdown, int count,
                 int fallback) {
  // The dropdown's own option count replaces `count`, so the result can lie beyond what an engine
  // enum covers. applyBlendWeights, applyAnisotropicFiltering and applyShadowProjection check the
  // index again for that reason.
  if (const Dropdown* d = dropdownOf(dropdown); d && !d->options.empty())
    count = static_cast<int>(d->options.size());
  const int32_t v = prefs.getInt(key);
  // With 3 options and a fallback of 1, a stored 2 is returned as it is, while 3 or -1 gives 1.
  // Nothing is written back, so the fallback is chosen anew on the next read.
  if (v >= 0 && v < count) return v;
  prefs.noteOutOfRange(key, std::to_string(v), "option " + std::to_string(fallback));
  return fallback;
}

/// The stored float of `key` when finite, else `fallback` with one log line a run.
float storedFinite(const Prefs& prefs, const char* key, float fallback) {
  const float v = prefs.getFloat(key);
  // Only NaN and the infinities take the fallback. An absent key reads as 0, which is finite and
  // is returned as 0.
  if (std::isfinite(v)) return v;
  prefs.noteOutOfRange(key, decimal(v), decimal(fallback));
  return fallback;
}

}  // namespace

void Settings::start() {
  World& w = world();
  if (inLevel) {
    showInEffect();
    findPanels();
    return;
  }
  Prefs& prefs = prefsOf(w);
  // A camera move speed of 0 marks a store that was never seeded. Seeding has to come before
  // applyStored, which would otherwise read 0 for the missing keys, volume and ambient light among
  // them.
  if (deletePrefs || prefs.getFloat(keys::kCamMoveSpeed) == 0) DeletePrefs();
  applyStored();
  findPanels();
}

void Settings::applyStored() {
  World& w = world();
  Prefs& prefs = prefsOf(w);
  CamController::ClassValues& cam = CamController::classValues(w);
  // Each row ties a key to the shared camera value it feeds, the slider that shows it and the
  // default for a run without that slider.
  const struct {
    const char* key;
    float* value;
    Ref<Slider>* slider;
    float fallback;
  } camera[] = {
      {keys::kCamMoveSpeed, &cam.movespeed, &camMoveSpeedSlider, kDefaultCamMoveSpeed},
      {keys::kCamZoomSpeed, &cam.zoomSpeed, &camZoomSpeedSlider, kDefaultCamZoomSpeed},
      {keys::kCamMouseSensitivity, &cam.mouseSensitivity, &camMouseSensitivitySlider,
       kDefaultCamMouseSensitivity},
      {keys::kCamClampAngle, &cam.clampAngle, &camClampAngleSlider, kDefaultCamClampAngle}};
  // A value that is not finite (the file may hold what no control writes) falls back to the
  // slider's position in the scene, its default.
  for (const auto& c : camera) {
    *c.value = storedFinite(prefs, c.key, c.slider->get() ? valueOf(*c.slider) : c.fallback);
    show(*c.slider, *c.value);
  }

  QualitySettings& quality = QualitySettings::of(w);
  const int level = storedOption(prefs, keys::kQualityLevel, qualityDropdown, quality.levelCount(),
                                 quality.qualityLevel());
  // The level goes in before the settings below because setQualityLevel replaces the sub-settings;
  // set later, it would wipe out the player's stored choices.
  quality.setQualityLevel(level);
  show(qualityDropdown, level);

  applyAnisotropicFiltering();
  applyBlendWeights();
  applyAntiAliasing();
  applyVsync();
  applyTextureQuality();

  const float ambient = storedFinite(prefs, keys::kAmbientLight, valueOf(brightnessSlider));
  // One number drives red, green and blue, so the light stays grey; showInEffect and describe can
  // therefore read it back from r alone.
  RenderSettings::of(w).ambientLight = Vec4(ambient, ambient, ambient, 1);
  show(brightnessSlider, ambient);

  const float volume = storedFinite(prefs, keys::kVolume, valueOf(volumeSlider));
  AudioListener::of(w).setVolume(volume);
  show(volumeSlider, volume);

  applyShadowDistance();
  applyShadowCascades();
  applyShadowProjection();
  applyRenderScale();
  // The language is only shown here: Strings already holds the current one, and nothing is applied
  // from the store.
  show(languageDropdown, Strings::of(w).languageIndex());
}

// Hides three of the four panels and leaves the general one as the scene has it, so that it can be
// the first one seen when openSettingsMenu shows the menu.
void Settings::findPanels() {
  World& w = world();
  generalPanel = findByName(w, kGeneralPanel);
  musicPanel = findByName(w, kMusicPanel);
  lightingPanel = findByName(w, kLightingPanel);
  cameraPanel = findByName(w, kCameraPanel);
  setActive(musicPanel, false);
  setActive(lightingPanel, false);
  setActive(cameraPanel, false);

  settingsMenu = findByName(w, kMenuObject);
  setActive(settingsMenu, false);
}

void applyStoredSettings(World& world) {
  CamController::ClassValues& cam = CamController::classValues(world);
  const Prefs* prefs = world.service<Prefs>();
  // Without a seeded store only the camera gets defaults; the engine's other settings stay as they
  // are. DeletePrefs is no substitute here: it takes several values from the sliders, and without
  // any it would store 0 for them.
  if (!prefs || prefs->getFloat(keys::kCamMoveSpeed) == 0) {
    cam.movespeed = kDefaultCamMoveSpeed;
    cam.zoomSpeed = kDefaultCamZoomSpeed;
    cam.mouseSensitivity = kDefaultCamMouseSensitivity;
    cam.clampAngle = kDefaultCamClampAngle;
    return;
  }
  // A settings behaviour without controls applies what the menu's would; it never starts.
  GameObject& holder = world.createObject("Stored settings");
  // Deactivated before the component is added, because start must not run on it: it would look up
  // and hide the menu's panels and could reset the store.
  holder.setActive(false);
  holder.addComponent<Settings>().applyStored();
  world.destroy(holder);
}

// Reads the engine rather than the store and applies nothing, so a setting that fell back or was
// never stored shows as it is really used. The volume at the end is the exception.
void Settings::showInEffect() {
  World& w = world();
  const QualitySettings& q = QualitySettings::of(w);
  const CamController::ClassValues& cam = CamController::classValues(w);
  show(camMoveSpeedSlider, cam.movespeed);
  show(camZoomSpeedSlider, cam.zoomSpeed);
  show(camMouseSensitivitySlider, cam.mouseSensitivity);
  show(camClampAngleSlider, cam.clampAngle);
  show(qualityDropdown, q.qualityLevel());
  if (auto option = antiAliasingOption(q.antiAliasing)) show(antiAliasingDropdown, *option);
  show(VsyncDropdown, q.vSyncCount);
  show(textureQualityDropdown, q.textureLimit);
  if (auto index = blendWeightsIndex(q.blendWeights)) show(blendWeightsDropdown, *index);
  show(anisotropicFilteringDropdown, static_cast<int>(q.anisotropicFiltering));
  // Cascade counts go in steps of two: 0, 2 and 4 are options 0, 1 and 2. applyShadowCascades
  // doubles the index again.
  show(shadowCascadesDropdown, q.shadowCascades / 2);
  show(shadowProjectionDropdown, static_cast<int>(q.shadowProjection));
  show(shadowDistanceSlider, q.shadowDistance);
  show(renderScaleSlider, q.renderScale);
  show(brightnessSlider, RenderSettings::of(w).ambientLight.r);
  show(languageDropdown, Strings::of(w).languageIndex());
  // The listener is silent while the game is stopped; the player's volume is the stored one
  // (full on a store never seeded, as the battle plays it).
  show(volumeSlider, prefsOf(w).getFloat(keys::kVolume, 1.0f));
}

// Resets the store, not the engine: after the wipe it writes back what the engine runs with and
// where the sliders stand, in the form the apply methods read. The render scale and the language
// are not written back; without a stored scale, applyRenderScale keeps the one in use.
void Settings::DeletePrefs() {
  World& w = world();
  Prefs& prefs = prefsOf(w);
  const QualitySettings& q = QualitySettings::of(w);
  prefs.deleteAll();
  prefs.setInt(keys::kQualityLevel, q.qualityLevel());
  // The sample count itself is stored, where cascades and blend weights keep an option index: 4
  // samples are stored as 4 and shown as option 2.
  prefs.setInt(keys::kAntiAliasing, q.antiAliasing);
  prefs.setInt(keys::kVsync, q.vSyncCount);
  prefs.setInt(keys::kTextureQuality, q.textureLimit);
  prefs.setFloat(keys::kAmbientLight, valueOf(brightnessSlider));
  prefs.setFloat(keys::kVolume, valueOf(volumeSlider));
  prefs.setInt(keys::kShadowDistance, static_cast<int32_t>(valueOf(shadowDistanceSlider)));
  prefs.setInt(keys::kShadowCascades, q.shadowCascades / 2);
  prefs.setFloat(keys::kCamMoveSpeed, valueOf(camMoveSpeedSlider));
  prefs.setFloat(keys::kCamZoomSpeed, valueOf(camZoomSpeedSlider));
  prefs.setFloat(keys::kCamMouseSensitivity, valueOf(camMouseSensitivitySlider));
  prefs.setFloat(keys::kCamClampAngle, valueOf(camClampAngleSlider));
  if (auto index = blendWeightsIndex(q.blendWeights)) prefs.setInt(keys::kBlendWeights, *index);
  prefs.setInt(keys::kAnisotropicFiltering, static_cast<int>(q.anisotropicFiltering));
  prefs.setInt(keys::kShadowProjection, static_cast<int>(q.shadowProjection));
}

// ---- applying one stored value, and showing it on its control ----

// A stored index outside its dropdown's options falls back to the engine's current setting
// (what the reset would store), with one log line; a value the engine cannot take never reaches
// it.

void Settings::applyBlendWeights() {
  QualitySettings& q = QualitySettings::of(world());
  const int index = storedOption(prefsOf(world()), keys::kBlendWeights, blendWeightsDropdown, 3,
                                 blendWeightsIndex(q.blendWeights).value_or(0));
  if (auto weights = blendWeightsOf(index)) q.blendWeights = *weights;
  show(blendWeightsDropdown, index);
}

void Settings::applyAntiAliasing() {
  // Any sample count is safe: the renderer takes the nearest it can draw.
  const int samples = prefsOf(world()).getInt(keys::kAntiAliasing);
  QualitySettings::of(world()).antiAliasing = samples;
  if (auto option = antiAliasingOption(samples)) show(antiAliasingDropdown, *option);
}

void Settings::applyVsync() {
  QualitySettings& q = QualitySettings::of(world());
  // The option index and vSyncCount are the same number, so no mapping is needed. The 3 allows 0
  // to 2 when the dropdown has no options of its own.
  const int count = storedOption(prefsOf(world()), keys::kVsync, VsyncDropdown, 3, q.vSyncCount);
  q.vSyncCount = count;
  show(VsyncDropdown, count);
}

void Settings::applyTextureQuality() {
  QualitySettings& q = QualitySettings::of(world());
  const int limit = storedOption(prefsOf(world()), keys::kTextureQuality, textureQualityDropdown, 4,
                                 q.textureLimit);
  q.textureLimit = limit;
  show(textureQualityDropdown, limit);
}

void Settings::applyAnisotropicFiltering() {
  QualitySettings& q = QualitySettings::of(world());
  const int mode =
      storedOption(prefsOf(world()), keys::kAnisotropicFiltering, anisotropicFilteringDropdown, 3,
                   static_cast<int>(q.anisotropicFiltering));
  if (mode >= 0 && mode <= 2) q.anisotropicFiltering = static_cast<AnisotropicFiltering>(mode);
  show(anisotropicFilteringDropdown, mode);
}

void Settings::applyShadowDistance() {
  const int distance = prefsOf(world()).getInt(keys::kShadowDistance);
  QualitySettings::of(world()).shadowDistance = static_cast<float>(distance);
  show(shadowDistanceSlider, static_cast<float>(distance));
}

void Settings::applyShadowCascades() {
  QualitySettings& q = QualitySettings::of(world());
  // A stored 1 gives 2 cascades and a stored 2 gives 4. The fallback is halved to be an option
  // index too: with 4 cascades in use and three options, a stored 9 becomes option 2 and the count
  // stays 4.
  const int index = storedOption(prefsOf(world()), keys::kShadowCascades, shadowCascadesDropdown, 3,
                                 q.shadowCascades / 2);
  q.shadowCascades = 2 * index;
  show(shadowCascadesDropdown, index);
}

void Settings::applyShadowProjection() {
  QualitySettings& q = QualitySettings::of(world());
  const int index = storedOption(prefsOf(world()), keys::kShadowProjection,
                                 shadowProjectionDropdown, 2, static_cast<int>(q.shadowProjection));
  if (index == 0 || index == 1) q.shadowProjection = static_cast<ShadowProjection>(index);
  show(shadowProjectionDropdown, index);
}

void Settings::applyRenderScale() {
  // Absent (0) or out of range: the machine's default stays.
  const float scale = prefsOf(world()).getFloat(keys::kRenderScale);
  QualitySettings& q = QualitySettings::of(world());
  // NaN fails both comparisons and is ignored like a value out of range. The slider then shows the
  // scale in use, not the stored one.
  if (scale >= kMinRenderScale && scale <= 1) q.renderScale = scale;
  show(renderScaleSlider, q.renderScale);
}

// ---- the controls' handlers ----

void Settings::SetQuality(int qualityLevel) {
  // The sub-settings below have their own keys, so a new level changes only what those stored
  // choices don't cover: with 8 samples stored, each level ends up at 8.
  prefsOf(world()).setInt(keys::kQualityLevel, qualityLevel);
  QualitySettings::of(world()).setQualityLevel(qualityLevel);
  // The level replaced every sub-setting: the player's own choices go back on top.
  applyBlendWeights();
  applyAntiAliasing();
  applyVsync();
  applyTextureQuality();
  applyAnisotropicFiltering();
  applyShadowDistance();
  applyShadowCascades();
  applyShadowProjection();
}

void Settings::AntiAliasing(int antiAliasingOptions) {
  constexpr int kSamples[] = {0, 2, 4, 8};
  // Option 2 stores kSamples[2], which is 4, and applyAntiAliasing shows 4 as option 2 again. An
  // option outside 0 to 3 stores nothing, and the call below puts the stored choice back in
  // effect.
  if (antiAliasingOptions >= 0 && antiAliasingOptions < 4)
    prefsOf(world()).setInt(keys::kAntiAliasing, kSamples[antiAliasingOptions]);
  applyAntiAliasing();
}

void Settings::VSync(int vsync) {
  // The value is stored as it comes; applyVsync reads it back through storedOption, which decides
  // what the engine gets. The handlers from TextureQuality to SetShadowProjection work the same
  // way.
  prefsOf(world()).setInt(keys::kVsync, vsync);
  applyVsync();
}

void Settings::TextureQuality(int textureQuality) {
  prefsOf(world()).setInt(keys::kTextureQuality, textureQuality);
  applyTextureQuality();
}

void Settings::SetBlendWeights(int weights) {
  prefsOf(world()).setInt(keys::kBlendWeights, weights);
  applyBlendWeights();
}

void Settings::SetAnisotropicFiltering(int Filtering) {
  prefsOf(world()).setInt(keys::kAnisotropicFiltering, Filtering);
  applyAnisotropicFiltering();
}

void Settings::SetShadowCascades(int cascades) {
  prefsOf(world()).setInt(keys::kShadowCascades, cascades);
  applyShadowCascades();
}

void Settings::SetShadowProjection(int projection) {
  prefsOf(world()).setInt(keys::kShadowProjection, projection);
  applyShadowProjection();
}

void Settings::SetAmbientLight() {
  const float v = valueOf(brightnessSlider);
  RenderSettings::of(world()).ambientLight = Vec4(v, v, v, 1);
  prefsOf(world()).setFloat(keys::kAmbientLight, v);
}

void Settings::SetVolume() {
  const float v = valueOf(volumeSlider);
  AudioListener::of(world()).setVolume(v);
  prefsOf(world()).setFloat(keys::kVolume, v);
}

// Sets engine, store and slider itself, since showing 0 on the slider does not fire SetVolume. The
// former volume is not kept.
void Settings::Mute() {
  AudioListener::of(world()).setVolume(0);
  prefsOf(world()).setFloat(keys::kVolume, 0);
  show(volumeSlider, 0);
}

// The engine takes the slider's exact value, the store a whole number: 37.8 is in use at once, and
// 37 from the next applyShadowDistance, at a start or after SetQuality.
void Settings::SetShadowDistance() {
  const float v = valueOf(shadowDistanceSlider);
  QualitySettings::of(world()).shadowDistance = v;
  prefsOf(world()).setInt(keys::kShadowDistance, static_cast<int32_t>(v));
}

// Like the other slider handlers it takes no argument but reads its control, then writes the
// shared camera value for the running game and the store for the next start.
void Settings::SetCamMoveSpeed() {
  const float v = valueOf(camMoveSpeedSlider);
  CamController::classValues(world()).movespeed = v;
  prefsOf(world()).setFloat(keys::kCamMoveSpeed, v);
}

void Settings::SetCamZoomSpeed() {
  const float v = valueOf(camZoomSpeedSlider);
  CamController::classValues(world()).zoomSpeed = v;
  prefsOf(world()).setFloat(keys::kCamZoomSpeed, v);
}

void Settings::SetCamMouseSensitivity() {
  const float v = valueOf(camMouseSensitivitySlider);
  CamController::classValues(world()).mouseSensitivity = v;
  prefsOf(world()).setFloat(keys::kCamMouseSensitivity, v);
}

void Settings::SetCamClampAngle() {
  const float v = valueOf(camClampAngleSlider);
  CamController::classValues(world()).clampAngle = v;
  prefsOf(world()).setFloat(keys::kCamClampAngle, v);
}

// applyRenderScale takes the stored value back only between kMinRenderScale and 1, so the slider's
// range has to stay within those bounds for a choice to last.
void Settings::SetRenderScale() {
  const float v = valueOf(renderScaleSlider);
  QualitySettings::of(world()).renderScale = v;
  prefsOf(world()).setFloat(keys::kRenderScale, v);
}

void Settings::SetLanguage(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(Strings::kLanguages))) return;
  const char* language = Strings::kLanguages[index];
  Strings::of(world()).setLanguage(language);
  // The list entry is stored, not its index, so reordering kLanguages does not turn a saved choice
  // into another language.
  prefsOf(world()).setString(Strings::kPrefsKey, language);
}

void Settings::showPanel(const Handle& panel) {
  // The chosen panel is skipped, so one that already shows is not switched off and on again. If
  // its object was not found, the others are still hidden and no panel shows.
  for (const Handle* p : {&generalPanel, &musicPanel, &lightingPanel, &cameraPanel})
    if (!(*p == panel)) setActive(*p, false);
  setActive(panel, true);
}

void Settings::GeneralPanelActive() { showPanel(generalPanel); }
void Settings::MusicPanelActive() { showPanel(musicPanel); }
void Settings::LightningPanelActive() { showPanel(lightingPanel); }
void Settings::CameraPanelActive() { showPanel(cameraPanel); }

void Settings::openSettingsMenu() {
  world().setTimeScale(0);
  setActive(settingsMenu, true);
}

void Settings::closeSettingsMenu() {
  // Normal speed returns whatever the speed was before. A caller that must keep the game stopped,
  // as the pause menu does, uses hideSettingsMenu, which leaves the time scale alone.
  world().setTimeScale(1);
  setActive(settingsMenu, false);
}

void Settings::hideSettingsMenu() { setActive(settingsMenu, false); }

void Settings::describe(nlohmann::json& out) const {
  const GameObject* menu = settingsMenu.get();
  const char* shown = "none";
  const std::pair<const Handle*, const char*> panels[] = {{&generalPanel, "general"},
                                                          {&musicPanel, "music"},
                                                          {&lightingPanel, "lighting"},
                                                          {&cameraPanel, "camera"}};
  // With several panels active, the last in the list is reported. Only the panel's own flag
  // counts, so "general" can be reported while the menu is hidden; menuShown tells the two cases
  // apart.
  for (const auto& [h, name] : panels)
    if (const GameObject* o = h->get(); o && o->activeSelf()) shown = name;
  // What the engine runs with now, so that scripts can check that a choice was applied.
  World& w = world();
  const QualitySettings& q = QualitySettings::of(w);
  const CamController::ClassValues& cam = CamController::classValues(w);
  const nlohmann::json applied = {
      {"qualityLevel", q.qualityLevel()},
      {"antiAliasing", q.antiAliasing},
      {"vSyncCount", q.vSyncCount},
      {"textureLimit", q.textureLimit},
      {"blendWeights", static_cast<int>(q.blendWeights)},
      {"anisotropicFiltering", static_cast<int>(q.anisotropicFiltering)},
      {"shadowCascades", q.shadowCascades},
      {"shadowProjection", static_cast<int>(q.shadowProjection)},
      {"shadowDistance", q.shadowDistance},
      {"renderScale", q.renderScale},
      {"ambientLight", RenderSettings::of(w).ambientLight.r},
      {"volume", AudioListener::of(w).volume()},
      {"camMoveSpeed", cam.movespeed},
      {"camZoomSpeed", cam.zoomSpeed},
      {"camMouseSensitivity", cam.mouseSensitivity},
      {"camClampAngle", cam.clampAngle}};
  out["Settings"] = {{"menuShown", menu && menu->activeSelf()},
                     {"panel", shown},
                     {"deletePrefs", deletePrefs},
                     {"applied", applied}};
}

}  // namespace bs
