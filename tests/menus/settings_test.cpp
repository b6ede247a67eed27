// The settings menu: seeding a first start, applying every stored value at start, each control
// applied at once and kept across restarts, the quality level re-applying the player's choices,
// and the pause while the menu is open.
#include <gtest/gtest.h>

#include <functional>

#include "camera/cam_controller.h"
#include "content/ui_builders.h"
#include "menu_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"
#include "support/case_name.h"
#include "support/components.h"

namespace bs::test {
namespace {

// Boots the menu scene, moves the settings controls through their scene paths and compares three
// places that have to agree: the stored preferences, the engine values and the controls
// themselves. The preferences outlive a boot, so a second boot in a test stands for the next start
// of the game, and what holds after it has come through the store. Where a test needs another
// starting point, it hands boot a function that changes the world before the settings read it. The
// dropdown and camera suites run one test body over a table of cases.
constexpr const char* kContent = "Canvas/Settings menu content";
// Each panel prefix ends in a slash so that a control's name can be added directly; kContent has
// none. kDropdownCases is built from these strings before main runs, so they must stay above it:
// within one file such objects are initialised in order of definition.
const std::string kGeneral = std::string(kContent) + "/General panel/";
const std::string kMusic = std::string(kContent) + "/Music panel/";
const std::string kLighting = std::string(kContent) + "/Lighting panel/";
const std::string kCamera = std::string(kContent) + "/Camera panel/";

class SettingsTest : public MenuFixture {
 protected:
  // Goes through the current world on each call, so a test asks again after a boot instead of
  // keeping a reference from before it.
  QualitySettings& quality() { return QualitySettings::of(*world); }
  Dropdown& dropdown(const std::string& path) { return component<Dropdown>(path); }
  Slider& slider(const std::string& path) { return component<Slider>(path); }
  /// A later start of the game on the same device.
  void restart() { boot(); }
};

TEST_F(SettingsTest, AFirstStartSeedsFromTheEngineAndTheSlidersThenAppliesIt) {
  // The function runs before the settings seed the store, so the odd values set in it are what a
  // first start has to pick up.
  boot(kMenuScene, nullptr, [](World& w) {
    // The engine as this device starts it, and slider positions other than the scene's.
    QualitySettings& q = QualitySettings::of(w);
    // Comes before the single fields because a level brings its own values for them and would
    // overwrite those set below.
    q.setQualityLevel(5);
    q.antiAliasing = 8;
    q.shadowCascades = 1;  // a count the dropdown has no option for: stores 0
    q.blendWeights = BlendWeights::OneBone;
    q.anisotropicFiltering = AnisotropicFiltering::Disable;
    q.shadowProjection = ShadowProjection::CloseFit;
    // Moves the slider without telling its listeners, so 0.6 can reach the store only through the
    // seeding under test.
    need<Slider>(w.find(kMusic + "Volume slider")).setValueWithoutNotify(0.6f);
    w.find(kLighting + "Shadow distance slider")
        ->getComponent<Slider>()
        ->setValueWithoutNotify(37.8f);
  });
  // The stored form differs by setting: anti-aliasing keeps the sample count (8), bone weights the
  // option index (0 for OneBone), and the shadow distance drops its fraction (37.8 becomes 37).
  const struct {
    const char* key;
    double value;
  } seeded[] = {{"QualityLevel", 5},    {"AntiAliasing", 8},          {"Vsync", 1},
                {"textureQuality", 0},  {"ambientLight", 0.4},        {"volume", 0.6},
                {"shadowDistance", 37}, {"shadowCascades", 0},        {"camMoveSpeed", 12},
                {"camZoomSpeed", 1200}, {"camMouseSensitivity", 120}, {"camClampAngle", 80},
                {"blendWeights", 0},    {"anisotropicFiltering", 0},  {"shadowProjection", 0}};
  // The count catches a key too many, the loop below a missing or wrong one; together they fix the
  // exact set of seeded keys.
  EXPECT_EQ(prefs->all().size(), std::size(seeded));
  for (const auto& s : seeded) {
    auto v = prefs->get(s.key);
    ASSERT_TRUE(v.has_value()) << s.key;
    // Preferences hold whole numbers and floats as different types. Any other type makes std::get
    // throw, which fails the test.
    const double got =
        std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : std::get<float>(*v);
    // The tolerance is needed because a float widened to double is not the decimal written in the
    // table: 0.4f differs from 0.4 by about 6e-9.
    EXPECT_NEAR(got, s.value, 1e-5) << s.key;
  }

  // Then applied: the engine, the camera speeds and every control follow the store.
  QualitySettings& q = quality();
  EXPECT_EQ(q.qualityLevel(), 5);
  EXPECT_EQ(q.antiAliasing, 8);
  // The engine began with 1 cascade. Reading 0 here shows that the seeded values are applied back
  // to it and not merely recorded.
  EXPECT_EQ(q.shadowCascades, 0);
  EXPECT_EQ(q.shadowDistance, 37);
  EXPECT_EQ(q.blendWeights, BlendWeights::OneBone);
  EXPECT_EQ(q.anisotropicFiltering, AnisotropicFiltering::Disable);
  EXPECT_EQ(q.shadowProjection, ShadowProjection::CloseFit);
  EXPECT_FLOAT_EQ(RenderSettings::of(*world).ambientLight.g, 0.4f);
  EXPECT_FLOAT_EQ(AudioListener::of(*world).volume(), 0.6f);
  const CamController::ClassValues& cam = CamController::classValues(*world);
  EXPECT_EQ(cam.movespeed, 12);
  EXPECT_EQ(cam.zoomSpeed, 1200);
  EXPECT_EQ(cam.mouseSensitivity, 120);
  EXPECT_EQ(cam.clampAngle, 80);
  EXPECT_EQ(dropdown(kGeneral + "Quality dropdown").value(), 5);
  // The control shows an option index, not the stored number: 8 samples are option 3.
  EXPECT_EQ(dropdown(kGeneral + "Anti-aliasing dropdown").value(), 3);
  EXPECT_EQ(dropdown(kLighting + "Shadow cascades dropdown").value(), 0);
  EXPECT_EQ(slider(kLighting + "Shadow distance slider").value(), 37);

  Settings& s = settings();
  // activeSelf reads an object's own flag, so the General panel is already chosen for the first
  // opening while the menu itself is closed.
  EXPECT_TRUE(s.generalPanel->activeSelf());
  EXPECT_FALSE(s.musicPanel->activeSelf());
  EXPECT_FALSE(s.lightingPanel->activeSelf());
  EXPECT_FALSE(s.cameraPanel->activeSelf());
  EXPECT_FALSE(s.settingsMenu->activeSelf());
}

TEST_F(SettingsTest, TheResetSwitchForgetsTheProgressAtEveryStart) {
  boot();
  prefs->setInt("level", 3);
  // Level 0 needs no key, as it is open even with a fresh store.
  for (int i = 1; i <= 3; ++i) prefs->setInt(levelOpenKey(i), 1);
  restart();
  EXPECT_EQ(prefs->getInt("level"), 3);  // kept while the switch is off
  // The switch is set before the settings start, since the wipe and the new seeding both happen
  // during that start.
  boot(kMenuScene, nullptr,
       [](World& w) { need<Settings>(w.find(kMenuObject)).deletePrefs = true; });
  EXPECT_FALSE(prefs->hasKey("level"));
  EXPECT_FALSE(prefs->hasKey("level1"));
  EXPECT_GT(prefs->getFloat("camMoveSpeed"), 0);  // seeded again
  // With its key gone, the second level's button is disabled again.
  GameObject& second = object("Canvas/Level select/Levels/Page 1/1");
  EXPECT_FALSE(need<Button>(second).enabled());
}

struct DropdownCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores, and it must be unique within the table.
  const char* name;
  std::string path;
  int option;
  const char* key;
  int stored;
  // A predicate, because each case looks at a different field and some are enums.
  std::function<bool(const QualitySettings&)> applied;
};

class SettingsDropdowns : public SettingsTest,
                          public ::testing::WithParamInterface<DropdownCase> {};

// Checks the engine twice: straight after the change, and after a restart, when the value can come
// only from the store and the dropdown must find its option again from the stored number.
TEST_P(SettingsDropdowns, ApplyAtOnceAndAgainAfterARestart) {
  const DropdownCase& c = GetParam();
  boot();
  dropdown(c.path).setValue(c.option);
  EXPECT_EQ(prefs->getInt(c.key), c.stored);
  EXPECT_TRUE(c.applied(quality()));
  restart();
  EXPECT_EQ(dropdown(c.path).value(), c.option);
  EXPECT_TRUE(c.applied(quality()));
}

// Option, stored number and engine value can all differ. Anti-aliasing option 2 stores 4 and
// applies 4 samples, while cascades option 2 stores 2 and applies 4 cascades.
const DropdownCase kDropdownCases[] = {
    {"quality", kGeneral + "Quality dropdown", 1, "QualityLevel", 1,
     [](const QualitySettings& q) { return q.qualityLevel() == 1; }},
    {"anti_aliasing_option_2_is_4_samples", kGeneral + "Anti-aliasing dropdown", 2, "AntiAliasing",
     4, [](const QualitySettings& q) { return q.antiAliasing == 4; }},
    {"anti_aliasing_option_3_is_8_samples", kGeneral + "Anti-aliasing dropdown", 3, "AntiAliasing",
     8, [](const QualitySettings& q) { return q.antiAliasing == 8; }},
    {"anti_aliasing_off", kGeneral + "Anti-aliasing dropdown", 0, "AntiAliasing", 0,
     [](const QualitySettings& q) { return q.antiAliasing == 0; }},
    {"vsync", kGeneral + "VSync dropdown", 2, "Vsync", 2,
     [](const QualitySettings& q) { return q.vSyncCount == 2; }},
    {"texture_quality", kGeneral + "Texture quality dropdown", 3, "textureQuality", 3,
     [](const QualitySettings& q) { return q.textureLimit == 3; }},
    {"bone_weights", kGeneral + "Bone weights dropdown", 2, "blendWeights", 2,
     [](const QualitySettings& q) { return q.blendWeights == BlendWeights::FourBones; }},
    {"anisotropic_filtering", kGeneral + "Anisotropic filtering dropdown", 2,
     "anisotropicFiltering", 2,
     [](const QualitySettings& q) {
       return q.anisotropicFiltering == AnisotropicFiltering::ForceEnable;
     }},
    {"shadow_cascades", kLighting + "Shadow cascades dropdown", 2, "shadowCascades", 2,
     [](const QualitySettings& q) { return q.shadowCascades == 4; }},
    {"shadow_projection", kLighting + "Shadow projection dropdown", 0, "shadowProjection", 0,
     [](const QualitySettings& q) { return q.shadowProjection == ShadowProjection::CloseFit; }},
};
INSTANTIATE_TEST_SUITE_P(Controls, SettingsDropdowns, ::testing::ValuesIn(kDropdownCases),
                         caseName<DropdownCase>);

TEST_F(SettingsTest, AShadowDistanceIsAppliedAsSetAndStoredWhole) {
  boot();
  // The fraction lasts only as long as this run: the engine takes 37.8, the store keeps 37, and
  // the next start applies 37.
  slider(kLighting + "Shadow distance slider").setValue(37.8f);
  EXPECT_FLOAT_EQ(quality().shadowDistance, 37.8f);
  EXPECT_EQ(prefs->getInt("shadowDistance"), 37);
  restart();
  EXPECT_EQ(quality().shadowDistance, 37);
  EXPECT_EQ(slider(kLighting + "Shadow distance slider").value(), 37);
}

// Not one of the seeded keys: until the player moves the slider the machine's default applies,
// and a first start stores exactly the keys it always did.
TEST_F(SettingsTest, TheRenderScaleIsStoredOnlyOnceThePlayerMovesIt) {
  const std::string path = kGeneral + "Render scale slider";
  // Fixes the machine the default is worked out for, so 0.7 is expected whatever computer runs the
  // test. Each boot below passes it again.
  auto twoCores = [](World& w) { QualitySettings::of(w).startAtDefaultFor({2, false}); };
  boot(kMenuScene, nullptr, twoCores);
  // The slider shows the default, yet placing it there must not count as a move by the player and
  // store a key.
  EXPECT_FALSE(prefs->hasKey("renderScale"));
  EXPECT_FLOAT_EQ(quality().renderScale, 0.7f) << "the machine's default";
  EXPECT_FLOAT_EQ(slider(path).value(), 0.7f);

  slider(path).setValue(0.85f);
  EXPECT_FLOAT_EQ(quality().renderScale, 0.85f);
  EXPECT_FLOAT_EQ(prefs->getFloat("renderScale"), 0.85f);
  dropdown(kGeneral + "Quality dropdown").setValue(1);
  EXPECT_FLOAT_EQ(quality().renderScale, 0.85f) << "a quality level keeps it";

  // The machine's default is 0.7 again at this start, and the stored 0.85 has to win over it.
  boot(kMenuScene, nullptr, twoCores);
  EXPECT_FLOAT_EQ(quality().renderScale, 0.85f);
  EXPECT_FLOAT_EQ(slider(path).value(), 0.85f);
  // A stored value out of range applies nothing: the machine's default stays.
  prefs->setFloat("renderScale", 3.0f);
  boot(kMenuScene, nullptr, twoCores);
  // The 3.0 is ignored, not pulled back to the nearest limit.
  EXPECT_FLOAT_EQ(quality().renderScale, 0.7f);
  EXPECT_FLOAT_EQ(slider(path).value(), 0.7f);
}

TEST_F(SettingsTest, MuteSilencesStoresAndMovesTheVolumeSlider) {
  boot();
  slider(kMusic + "Volume slider").setValue(0.8f);
  EXPECT_FLOAT_EQ(AudioListener::of(*world).volume(), 0.8f);
  // The menu is opened and its Music tab chosen first, the way a player gets to the Mute button.
  settings().openSettingsMenu();
  press(std::string(kContent) + "/Music button");
  press(kMusic + "Mute button");
  EXPECT_EQ(AudioListener::of(*world).volume(), 0);
  // Muting is stored as volume 0, so the earlier 0.8 does not return after a restart.
  EXPECT_EQ(prefs->getFloat("volume"), 0);
  EXPECT_EQ(slider(kMusic + "Volume slider").value(), 0);
  restart();
  EXPECT_EQ(AudioListener::of(*world).volume(), 0);
  EXPECT_EQ(slider(kMusic + "Volume slider").value(), 0);
}

TEST_F(SettingsTest, BrightnessIsAGreyAmbientLight) {
  boot();
  slider(kLighting + "Brightness slider").setValue(0.7f);
  // One slider value fills red, green and blue, with alpha fixed at 1.
  EXPECT_EQ(RenderSettings::of(*world).ambientLight, Vec4(0.7f, 0.7f, 0.7f, 1));
  EXPECT_FLOAT_EQ(prefs->getFloat("ambientLight"), 0.7f);
}

TEST_F(SettingsTest, AQualityLevelReappliesThePlayersOwnChoicesOnTop) {
  boot();
  dropdown(kGeneral + "Anti-aliasing dropdown").setValue(3);
  dropdown(kGeneral + "VSync dropdown").setValue(0);
  dropdown(kGeneral + "Texture quality dropdown").setValue(2);
  dropdown(kGeneral + "Anisotropic filtering dropdown").setValue(2);
  dropdown(kGeneral + "Bone weights dropdown").setValue(0);
  // The half shows where the choices are re-applied from: the engine holds 55.5 until the level
  // changes, then 55 from the store.
  slider(kLighting + "Shadow distance slider").setValue(55.5f);
  dropdown(kLighting + "Shadow cascades dropdown").setValue(0);
  dropdown(kLighting + "Shadow projection dropdown").setValue(0);
  slider(kMusic + "Volume slider").setValue(0.3f);

  // "Very Low" brings other values for all of them; the stored choices win.
  dropdown(kGeneral + "Quality dropdown").setValue(0);
  const QualitySettings& q = quality();
  EXPECT_EQ(q.qualityLevel(), 0);
  EXPECT_EQ(q.antiAliasing, 8);
  EXPECT_EQ(q.vSyncCount, 0);
  EXPECT_EQ(q.textureLimit, 2);
  EXPECT_EQ(q.anisotropicFiltering, AnisotropicFiltering::ForceEnable);
  EXPECT_EQ(q.blendWeights, BlendWeights::OneBone);
  EXPECT_EQ(q.shadowDistance, 55);  // the stored whole number
  EXPECT_EQ(q.shadowCascades, 0);
  EXPECT_EQ(q.shadowProjection, ShadowProjection::CloseFit);
  EXPECT_EQ(dropdown(kGeneral + "Anti-aliasing dropdown").value(), 3);
  EXPECT_EQ(slider(kLighting + "Shadow distance slider").value(), 55);
  EXPECT_FLOAT_EQ(AudioListener::of(*world).volume(), 0.3f);  // not a graphics setting
}

TEST_F(SettingsTest, StoredValuesOutsideTheOptionsApplyNothingForThatSetting) {
  boot();
  // These numbers are written straight to the store because the dropdowns could not produce them;
  // the restart then has to cope with them.
  prefs->setInt("AntiAliasing", 3);
  prefs->setInt("blendWeights", 7);
  prefs->setInt("shadowProjection", 5);
  restart();
  const QualitySettings& q = quality();
  EXPECT_EQ(q.antiAliasing, 3);  // the engine takes the number as it is
  EXPECT_EQ(dropdown(kGeneral + "Anti-aliasing dropdown").value(), 0);  // unmoved
  EXPECT_EQ(q.blendWeights, BlendWeights::TwoBones);                    // the level's
  EXPECT_EQ(q.shadowProjection, ShadowProjection::StableFit);
  EXPECT_EQ(q.qualityLevel(), 3);  // the rest of set-up went on
}

struct CameraCase {
  const char* name;
  const char* slider;
  float value;
  const char* key;
  // A pointer to member lets the one test body read a different speed for each case.
  float CamController::ClassValues::*field;
};

class SettingsCamera : public SettingsTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(SettingsCamera, SlidersFeedTheCameraControllersSharedValues) {
  const CameraCase& c = GetParam();
  boot();
  slider(kCamera + c.slider).setValue(c.value);
  EXPECT_FLOAT_EQ(CamController::classValues(*world).*c.field, c.value);
  EXPECT_FLOAT_EQ(prefs->getFloat(c.key), c.value);
  // The values outlive the menu scene: a level's camera controller reads them.
  world->loadScene("Forest");
  // Gives the scene load and the level's objects frames to run, so that anything resetting the
  // shared values there would show.
  frames(2);
  EXPECT_FLOAT_EQ(CamController::classValues(*world).*c.field, c.value);
  restart();
  EXPECT_FLOAT_EQ(CamController::classValues(*world).*c.field, c.value);
}

// The values differ from the seeded 12, 1200, 120 and 80, so a slider that did nothing would fail
// its case.
const CameraCase kCameraCases[] = {
    {"move", "Move speed slider", 20, "camMoveSpeed", &CamController::ClassValues::movespeed},
    {"zoom", "Zoom speed slider", 800, "camZoomSpeed", &CamController::ClassValues::zoomSpeed},
    {"turn", "Turn sensitivity slider", 200, "camMouseSensitivity",
     &CamController::ClassValues::mouseSensitivity},
    {"pitch", "Pitch limit slider", 45, "camClampAngle", &CamController::ClassValues::clampAngle},
};
INSTANTIATE_TEST_SUITE_P(Sliders, SettingsCamera, ::testing::ValuesIn(kCameraCases),
                         caseName<CameraCase>);

TEST_F(SettingsTest, TheMoveSpeedSliderNeverReachesTheUnseededZero) {
  boot();
  Slider& move = slider(kCamera + "Move speed slider");
  EXPECT_GT(move.minValue(), 0);
  // Asks for 0, below the minimum; what gets stored must still be above it.
  move.setValue(0);
  EXPECT_GT(prefs->getFloat("camMoveSpeed"), 0);
  // The level serves as a witness: a reset at the next start would erase it.
  prefs->setInt("level", 2);
  restart();
  EXPECT_EQ(prefs->getInt("level"), 2);  // no reset at the next start
}

TEST_F(SettingsTest, EachTabShowsOnlyItsPanel) {
  boot();
  Settings& s = settings();
  // Panels are told apart by the address of their handle, so both lists must point into the same
  // Settings object. General comes last because it is open from the start: pressed first, it would
  // prove nothing.
  const struct {
    const char* tab;
    const Handle* panel;
  } tabs[] = {{"Camera button", &s.cameraPanel},
              {"Lighting button", &s.lightingPanel},
              {"Music button", &s.musicPanel},
              {"General button", &s.generalPanel}};
  s.openSettingsMenu();
  for (const auto& t : tabs) {
    press(std::string(kContent) + "/" + t.tab);
    for (const Handle* p : {&s.generalPanel, &s.musicPanel, &s.lightingPanel, &s.cameraPanel})
      EXPECT_EQ((*p)->activeSelf(), p == t.panel) << t.tab;
    // The open tab stands out from the others.
    frames(1);
    // The colours are read one frame after the press, whereas the panels switch at once.
    for (const auto& other : tabs) {
      const Vec4 color = component<Image>(std::string(kContent) + "/" + other.tab).color;
      EXPECT_EQ(color, other.panel == t.panel ? ui_colors::kOpenTab : ui_colors::kButton)
          << other.tab << " while " << t.tab << " is open";
    }
  }
}

TEST_F(SettingsTest, OpeningPausesAndClosingRunsAtNormalSpeed) {
  boot();
  // Starting at 2 shows that closing sets the speed to 1 and does not give back the speed from
  // before the menu opened.
  world->setTimeScale(2);
  settings().openSettingsMenu();
  EXPECT_EQ(world->timeScale(), 0);
  EXPECT_TRUE(settings().settingsMenu->activeSelf());
  press(std::string(kContent) + "/Close button");
  EXPECT_EQ(world->timeScale(), 1);
  EXPECT_FALSE(settings().settingsMenu->activeSelf());
}

}  // namespace
}  // namespace bs::test
