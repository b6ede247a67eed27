#include "content/menu_scenes.h"

#include <memory>
#include <string>
#include <vector>

#include "content/ui_builders.h"
#include "menus/back_to_menu.h"
#include "menus/menu.h"
#include "menus/settings.h"
#include "menus/splash_screen.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/assets/strings.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/quality_settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "services/google_play_center_wrapper.h"
#include "services/reklam_script.h"

namespace bs {

namespace {

constexpr const char* kLevelPanelTemplate = "Level panel";
constexpr const char* kLevelButtonTemplate = "Level button";
constexpr const char* kGameTitle = "game.title";
constexpr Vec4 kBackground{0.07f, 0.09f, 0.14f, 1};
constexpr Vec4 kActiveLevel{0.95f, 0.76f, 0.32f, 1};
constexpr Vec4 kLockedLevel{0.42f, 0.44f, 0.50f, 1};
constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kBottom{0.5f, 0};
constexpr int kLevelsPerPage = 6;

constexpr const char* kHowToPlayText = "menu.howToPlayText";
constexpr const char* kCreditsText = "menu.creditsText";

void addCamera(World& world) {
  GameObject& cam = world.createObject("Main Camera");
  cam.setTag(std::string(Camera::kMainCameraTag));
  cam.addComponent<Camera>().backgroundColor = kBackground;
}

/// A full-screen panel with a title and a text body and a close button ("Close button").
GameObject& textPanel(World& world, GameObject& canvas, const std::string& name,
                      const std::string& heading, const std::string& body, Button*& close) {
  Image& panel = uiImage(world, canvas, name, kCenter, Vec2(0), Vec2(900, 600), ui_colors::kPanel);
  GameObject& o = panel.gameObject();
  uiText(world, o, "Title", heading, kTop, Vec2(0, -20), Vec2(600, 70), 44);
  uiText(world, o, "Text", body, kTop, Vec2(0, -100), Vec2(820, 400), 26, TextAnchor::UpperLeft)
      .lineSpacing = 1.3f;
  close = &uiButton(world, o, "Close button", "common.back", kBottom, Vec2(0, 24), Vec2(220, 64));
  return o;
}

// The quality levels' names as keys of the string tables (a level without one shows its name).
std::vector<std::string> qualityNames(World& world) {
  const Strings& strings = Strings::of(world);
  std::vector<std::string> out;
  for (const std::string& name : QualitySettings::of(world).names()) {
    std::string key = "settings.quality." + name;
    out.push_back(strings.has(key) ? std::move(key) : name);
  }
  return out;
}

/// Rows of a settings panel, 48 units apart from the top (eight fit above the close button).
Vec2 row(int i) { return Vec2(0, -48.0f * static_cast<float>(i)); }

template <class Fn>
void onSlider(Slider& slider, Settings& settings, Fn fn) {
  slider.onValueChanged.addListener(settings, [fn](Settings& s, float) { (s.*fn)(); });
}

void buildSettingsMenu(World& world, GameObject& canvas, Settings& settings, Menu& menu) {
  Image& window = uiImage(world, canvas, "Settings menu content", kCenter, Vec2(0), Vec2(760, 640),
                          ui_colors::kPanel);
  GameObject& content = window.gameObject();
  uiText(world, content, "Title", "settings.title", kTop, Vec2(0, -14), Vec2(400, 60), 40);

  const struct {
    const char* name;
    const char* caption;
    void (Settings::*handler)();
  } tabs[] = {{"General button", "settings.tab.general", &Settings::GeneralPanelActive},
              {"Music button", "settings.tab.sound", &Settings::MusicPanelActive},
              {"Lighting button", "settings.tab.lighting", &Settings::LightningPanelActive},
              {"Camera button", "settings.tab.camera", &Settings::CameraPanelActive}};
  TabHighlight* marks[4] = {};
  for (int i = 0; i < 4; ++i) {
    Button& tab = uiButton(world, content, tabs[i].name, tabs[i].caption, Vec2(0, 1),
                           Vec2(40.0f + 175.0f * static_cast<float>(i), -84), Vec2(160, 56), 26);
    tab.onClick.addListener(settings, tabs[i].handler);
    marks[i] = &tab.gameObject().addComponent<TabHighlight>();
  }

  auto panel = [&](const char* name) -> GameObject& {
    return uiRect(world, content, name, Vec2(0, 1), Vec2(50, -160), Vec2(660, 384));
  };

  GameObject& general = panel("General panel");
  Dropdown& quality =
      uiDropdown(world, general, "Quality", "settings.quality", qualityNames(world), row(0));
  quality.onValueChanged.addListener(settings, &Settings::SetQuality);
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
  Slider& renderScale = uiSlider(world, general, "Render scale", "settings.renderScale",
                                 kMinRenderScale, 1, 1, row(6));
  onSlider(renderScale, settings, &Settings::SetRenderScale);
  std::vector<std::string> languages;
  for (const char* code : Strings::kLanguages) languages.push_back(std::string("language.") + code);
  Dropdown& language =
      uiDropdown(world, general, "Language", "settings.language", languages, row(7));
  language.onValueChanged.addListener(settings, &Settings::SetLanguage);

  GameObject& music = panel("Music panel");
  Slider& volume = uiSlider(world, music, "Volume", "settings.volume", 0, 1, 1, row(0));
  onSlider(volume, settings, &Settings::SetVolume);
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
  Slider& move = uiSlider(world, camera, "Move speed", "settings.moveSpeed", 2, 40, 12, row(0));
  onSlider(move, settings, &Settings::SetCamMoveSpeed);
  Slider& zoom =
      uiSlider(world, camera, "Zoom speed", "settings.zoomSpeed", 100, 3000, 1200, row(1));
  onSlider(zoom, settings, &Settings::SetCamZoomSpeed);
  Slider& turn =
      uiSlider(world, camera, "Turn sensitivity", "settings.turnSpeed", 20, 400, 120, row(2));
  onSlider(turn, settings, &Settings::SetCamMouseSensitivity);
  Slider& pitch = uiSlider(world, camera, "Pitch limit", "settings.pitchLimit", 20, 89, 80, row(3));
  onSlider(pitch, settings, &Settings::SetCamClampAngle);

  const GameObject* tabPanels[] = {&general, &music, &lighting, &camera};
  for (int i = 0; i < 4; ++i) marks[i]->panel = tabPanels[i]->handle();

  Button& close =
      uiButton(world, content, "Close button", "common.close", kBottom, Vec2(0, 24), Vec2(220, 64));
  close.onClick.addListener(settings, &Settings::closeSettingsMenu);
  close.onClick.addListener(menu, &Menu::closeOptions);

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
}

Animator& addPageEffect(GameObject& screen) {
  auto clip = std::make_shared<AnimationClip>("Effect");
  clip->localScale("Levels", {{0, Vec3(0.9f, 0.9f, 1)}, {1, Vec3(1)}});
  auto controller = std::make_shared<AnimatorController>("Level select");
  controller->addTrigger("effect");
  controller->addState("Idle", 1.0f);
  controller->addState("Effect", 0.25f, false, clip);
  controller->addAnyStateTransition("Effect").onTrigger("effect").canTransitionToSelf = true;
  controller->addTransition("Effect", "Idle").afterExitTime(1);
  auto& animator = screen.addComponent<Animator>(controller);
  animator.unscaledTime = true;
  return animator;
}

}  // namespace

void registerMenuTemplates(World& world) {
  world.registerTemplate(kLevelPanelTemplate, [](GameObject& root) {
    root.addComponent<RectTransform>().stretchToParent();
    auto& grid = root.addComponent<GridLayoutGroup>();
    grid.cellSize = Vec2(150, 150);
    grid.spacing = Vec2(40, 40);
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 3;
    grid.childAlignment = TextAnchor::MiddleCenter;
  });
  world.registerTemplate(kLevelButtonTemplate, [](GameObject& root) {
    World& w = root.world();
    root.addComponent<RectTransform>().sizeDelta = Vec2(150);
    root.addComponent<Image>();
    root.addComponent<Shadow>().effectDistance = Vec2(3, -3);
    root.addComponent<Button>();
    auto& number = uiFill(w, root, "Text").addComponent<Text>();
    number.fontSize = 60;
    number.alignment = TextAnchor::MiddleCenter;
    number.color = ui_colors::kButtonText;
    number.raycastTarget = false;
    Image& lock = uiFill(w, root, "Lock").addComponent<Image>();
    lock.color = Vec4(0, 0, 0, 0.45f);
    lock.raycastTarget = false;
    uiText(w, lock.gameObject(), "Icon", "menu.locked", kBottom, Vec2(0, 10), Vec2(140, 36), 24);
  });
}

void buildStartScene(World& world) {
  addCamera(world);
  GameObject& canvas = makeCanvas(world, "Canvas");
  uiFill(world, canvas, "Background").addComponent<Image>().color = kBackground;
  uiText(world, canvas, "Title", kGameTitle, kCenter, Vec2(0, 80), Vec2(800, 120), 84);
  uiText(world, canvas, "Loading", "common.loading", kCenter, Vec2(0, -60), Vec2(400, 50), 30);
  Image& spinner =
      uiImage(world, canvas, "Spinner", kCenter, Vec2(0, -150), Vec2(56, 56), ui_colors::kButton);
  GameObject& splash = world.createObject("Splash");
  splash.addComponent<SplashScreen>().loadingspinner = spinner.handle();
  // The older ad script's single instance lives from here on, across scene loads.
  world.createObject("ReklamScript").addComponent<ReklamScript>();
  // The game-services wrapper starts with the game; its object receives the plugin's callbacks.
  addGameServicesObject(world);
}

void buildMenuScene(World& world) {
  addCamera(world);
  GameObject& canvas = makeCanvas(world, "Canvas");
  uiFill(world, canvas, "Background").addComponent<Image>().color = kBackground;

  GameObject& menuObject = world.createObject(kMenuObject);
  // The settings start first: a reset wipes the progress before the menu reads it.
  auto& settings = menuObject.addComponent<Settings>();
  auto& menu = menuObject.addComponent<Menu>();

  Image& start = uiImage(world, canvas, "Start panel", kCenter, Vec2(0, -20), Vec2(460, 540),
                         ui_colors::kPanel);
  GameObject& startPanel = start.gameObject();
  uiText(world, startPanel, "Title", kGameTitle, kTop, Vec2(0, -30), Vec2(420, 90), 60);
  const struct {
    const char* name;
    const char* caption;
    void (Menu::*handler)();
  } startButtons[] = {{"Campaign button", "menu.campaign", &Menu::openCampaign},
                      {"Options button", "menu.settings", &Menu::options},
                      {"How to play button", "menu.howToPlay", &Menu::howToPlayOpen},
                      {"Credits button", "menu.credits", &Menu::creditsOpen}};
  for (int i = 0; i < 4; ++i) {
    Button& b = uiButton(world, startPanel, startButtons[i].name, startButtons[i].caption, kTop,
                         Vec2(0, -150.0f - 92.0f * static_cast<float>(i)), Vec2(320, 72), 32);
    b.onClick.addListener(menu, startButtons[i].handler);
    if (i == 3) b.onClick.addListener(menu, &Menu::showCredits);
  }
  menu.startPanel = &addSlidingPanelAnimator(startPanel, "enabled");

  Image& select =
      uiImage(world, canvas, "Level select", kCenter, Vec2(0), Vec2(1120, 640), ui_colors::kPanel);
  GameObject& screen = select.gameObject();
  Text& title = uiText(world, screen, "Title", "", kTop, Vec2(0, -24), Vec2(600, 80), 52);
  GameObject& levels = uiRect(world, screen, "Levels", kCenter, Vec2(0, -20), Vec2(560, 380));
  Button& left =
      uiButton(world, screen, "Left button", "<", Vec2(0, 0.5f), Vec2(60, 0), Vec2(96, 96), 48);
  left.onClick.addListener(menu, [](Menu& m) { m.changePage(-1); });
  Button& right =
      uiButton(world, screen, "Right button", ">", Vec2(1, 0.5f), Vec2(-60, 0), Vec2(96, 96), 48);
  right.onClick.addListener(menu, [](Menu& m) { m.changePage(1); });
  Button& back = uiButton(world, screen, "Back button", "common.back", Vec2(0, 1), Vec2(30, -30),
                          Vec2(170, 64));
  back.onClick.addListener(menu, &Menu::back);
  addPageEffect(screen);

  Button* closeHowTo = nullptr;
  GameObject& howTo =
      textPanel(world, canvas, "How to play", "menu.howToPlay", kHowToPlayText, closeHowTo);
  closeHowTo->onClick.addListener(menu, &Menu::closeHowToPlay);
  Button* closeCredits = nullptr;
  GameObject& creditsPanel =
      textPanel(world, canvas, "Credits", "menu.credits", kCreditsText, closeCredits);
  closeCredits->onClick.addListener(menu, &Menu::closeCredits);

  buildSettingsMenu(world, canvas, settings, menu);
  Animator& transition = addTransitionOverlay(world, canvas);

  menu.activeButtonColor = kActiveLevel;
  menu.disabledButtonColor = kLockedLevel;
  menu.levelPanelParent = levels.handle();
  if (GameObject* t = world.findTemplate(kLevelPanelTemplate)) menu.levelPanel = t->handle();
  if (GameObject* t = world.findTemplate(kLevelButtonTemplate)) menu.levelButton = t->handle();
  menu.title = &title;
  menu.maxLevelsPerPage = kLevelsPerPage;
  menu.leftButton = left.handle();
  menu.rightButton = right.handle();
  menu.howToPlay = howTo.handle();
  menu.credits = creditsPanel.handle();
  menu.transition = &transition;
}

void addBackToMenuButton(World& world) {
  GameObject& canvas = makeCanvas(world, "Navigation", 10);
  Button& button = uiButton(world, canvas, "Back button", "common.backToMenu", kBottom, Vec2(0, 60),
                            Vec2(260, 72), 30);
  auto& back = button.gameObject().addComponent<BackToMenu>();
  back.transition = &addTransitionOverlay(world, canvas);
  button.onClick.addListener(back, &BackToMenu::back);
}

}  // namespace bs
