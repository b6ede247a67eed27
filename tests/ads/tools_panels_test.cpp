// The SDK tools canvas, toasts and the notice panels: scaling for the screen, the channel's
// configuration, one panel instance reused, and the configuration records.
#include "ad_fixture.h"
#include "ads/vyk_btn.h"
#include "ads/vyk_panel.h"
#include "ads/vyk_sprites.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/case_name.h"
#include "support/components.h"

namespace bs::test {
namespace {

using VykType::Channel;

// Base for the tools and panel tests. startAds() creates the "VykTools" canvas, so tools() and
// openPrivacy() work after it and not before. Screen size and channel have to be set ahead of
// startAds(), because the tools and panels are set up from them.
class ToolsTest : public AdFixture {
 protected:
  // Looked up by name at each call, so no reference is kept between calls.
  VykTools& tools() { return need<VykTools>(world.find("VykTools")); }
  /// Opens the privacy policy and returns its instance.
  GameObject& openPrivacy() {
    // The tools make the panel, or reopen the one they have, and keep its handle in
    // privacyPolicyObj; the instance is read from there.
    tools().ShowPrivacyPolicy();
    return *tools().privacyPolicyObj.get();
  }
};

struct MatchCase {
  std::string name;
  int width, height;
  float weight;
};

class MatchWeightTest : public ToolsTest, public ::testing::WithParamInterface<MatchCase> {};

// Checks the weight twice: on the scaler of the real canvas and from the static function, so that
// a right formula which is not applied would still fail.
TEST_P(MatchWeightTest, FromTheLongerScreenSide) {
  platform->screenWidth = GetParam().width;
  platform->screenHeight = GetParam().height;
  startAds();
  auto* scaler = world.find("VykTools")->getComponent<CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_NEAR(scaler->matchWidthOrHeight, GetParam().weight, 1e-6f);
  EXPECT_NEAR(VykTools::matchWeightFor(GetParam().width, GetParam().height), GetParam().weight,
              1e-6f);
}

// The expected weights fit 1 - 1920 / longer side: 2400 gives 1 - 0.8 = 0.2, 1280 gives 1 - 1.5 =
// -0.5, and 1920 gives 0 whichever side it is. The value is not clamped at zero for small screens.
INSTANTIATE_TEST_SUITE_P(Screens, MatchWeightTest,
                         ::testing::Values(MatchCase{"portrait_1080x1920", 1080, 1920, 0},
                                           MatchCase{"landscape_2400x1080", 2400, 1080, 0.2f},
                                           MatchCase{"small_1280x720", 1280, 720, -0.5f},
                                           MatchCase{"square_1920", 1920, 1920, 0}),
                         caseName<MatchCase>);

// A time scale of 0 stops the game's clock. The toast must still time out, or a message shown
// during a pause would stay on screen until the game resumes.
TEST_F(ToolsTest, ToastShowsTheTextAboveTheGameAndRemovesItselfEvenWhilePaused) {
  startAds();
  world.setTimeScale(0);
  tools().ShowToast("广告加载失败", 70);
  EXPECT_EQ(toasts, (std::vector<std::string>{"广告加载失败"}));
  // Instances made from a template carry "(Clone)" after the template's name, and the toast hangs
  // directly under the tools canvas.
  GameObject* toast = world.find("VykTools/VykToast(Clone)");
  ASSERT_NE(toast, nullptr);
  const Text* text = toast->getComponentInChildren<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "广告加载失败");
  EXPECT_EQ(text->fontSize, 70);
  EXPECT_EQ(text->lineSpacing, 1.0f);
  // After 30 frames the toast must still be there and have a real width; after three more seconds
  // it must be gone.
  frames(30);
  ASSERT_NE(world.find("VykTools/VykToast(Clone)"), nullptr);
  EXPECT_GT(need<RectTransform>(toast).screenRect().width(), 0);
  // A positive sorting order puts the tools canvas above canvases left at 0.
  EXPECT_GT(need<Canvas>(world.find("VykTools")).sortingOrder, 0);
  seconds(3);
  EXPECT_EQ(world.find("VykTools/VykToast(Clone)"), nullptr);
}

// Two toasts at once must not cover each other: the later one sits above the earlier one.
TEST_F(ToolsTest, ToastsShownTogetherStack) {
  startAds();
  tools().ShowToast("one", 70);
  tools().ShowToast("two", 70);
  frames(20);
  auto children = world.find("VykTools")->children();
  ASSERT_EQ(children.size(), 2u);
  const float y0 = need<RectTransform>(children[0]).screenRect().min.y;
  const float y1 = need<RectTransform>(children[1]).screenRect().min.y;
  // The bottom of the second toast may dip at most one unit below the top of the first, which
  // leaves room for rounding in the layout.
  EXPECT_GT(y1, need<RectTransform>(children[0]).screenRect().max.y - 1);
  EXPECT_GT(y1, y0);
}

struct ScaleCase {
  std::string name;
  int width, height;  // screen
  Vec2 sprite;        // the panel sprite's native size
  float scale;
};

// Runs one panel sprite of a chosen size per case, so the expected scale follows from the screen
// and that size alone.
class PanelScaleTest : public ToolsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PanelScaleTest, EnlargedToTheCanvasNeverShrunk) {
  const ScaleCase& c = GetParam();
  platform->screenWidth = c.width;
  platform->screenHeight = c.height;
  startAds();
  // The sprite has to be registered before the panel opens, since the panel takes its native size
  // from it.
  world.service<Sprites>()->add("TestPanel", c.sprite);
  // The template is changed, not an instance: the panel opened below is made from it and so takes
  // over the changed record. Index 3 is the record used for OPPO.
  auto& tmpl = need<VykPrivacyPolicy>(world.findTemplate("VykPrivacyPolicy"));
  tmpl.configs[3].panel = "TestPanel";  // OPPO
  GameObject& panel = openPrivacy();
  const Transform& image = panel.findChild("Panel")->transform();
  EXPECT_NEAR(image.localScale().x, c.scale, 0.005f);
  EXPECT_NEAR(image.localScale().y, c.scale, 0.005f);
  // The rectangle keeps the sprite's native size; the enlargement lies in the local scale alone.
  const auto* rect = panel.findChild("Panel")->getComponent<RectTransform>();
  EXPECT_EQ(rect->rect().size(), c.sprite);
}

// The scale is the aim divided by the sprite's side, but at least 1. In landscape the height
// counts: 918 / 600 = 1.53, while 918 / 1000 is below 1 and gives 1. In portrait the width counts:
// 1536 / 900 is about 1.71, and 1536 / 1600 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Screens, PanelScaleTest,
    ::testing::Values(
        // A landscape canvas 1080 units high aims at 918 units.
        ScaleCase{"landscape_600_high", 1920, 1080, Vec2(800, 600), 1.53f},
        ScaleCase{"landscape_1000_high", 1920, 1080, Vec2(800, 1000), 1},
        // Portrait 1080 x 1920: the canvas is 1920 units wide and aims at 1536.
        ScaleCase{"portrait_900_wide", 1080, 1920, Vec2(900, 620), 1536.0f / 900},
        ScaleCase{"portrait_1600_wide", 1080, 1920, Vec2(1600, 620), 1}),
    caseName<ScaleCase>);

// Closing hides the panel and keeps it, so opening again must find the same object and undo what
// happened to it. A new one is made when the old one was destroyed.
TEST_F(ToolsTest, ClosedPanelIsReopenedAsTheSameInstanceWithItsScaleReset) {
  startAds();
  GameObject& first = openPrivacy();
  const Handle firstHandle = first.handle();
  const auto& rect = need<RectTransform>(first);
  // Zero offsets mean that the panel fills its parent, so its screen rectangle equals that of the
  // tools canvas.
  EXPECT_EQ(rect.offsetMin(), Vec2(0));
  EXPECT_EQ(rect.offsetMax(), Vec2(0));
  EXPECT_EQ(rect.screenRect(), need<RectTransform>(world.find("VykTools")).screenRect());
  // A leftover scale such as an interrupted opening would leave; reopening has to put it back to
  // 1.
  first.transform().setLocalScale(Vec3(0.2f));
  // The close button is bound to ClosePanel in the template.
  ASSERT_TRUE(need<Button>(first.findPath("Panel/Close")).press());
  EXPECT_FALSE(first.activeSelf());
  frames(1);
  GameObject& again = openPrivacy();
  // An equal handle proves reuse, where a new object that merely looks the same would pass the
  // other checks.
  EXPECT_EQ(again.handle(), firstHandle);
  EXPECT_TRUE(again.activeSelf());
  EXPECT_EQ(again.transform().localScale(), Vec3(1));
  EXPECT_EQ(world.findObjectsOfType<VykPrivacyPolicy>().size(), 1u);
  // A destroyed instance is made again.
  world.destroy(again);
  // Lets the destruction take effect before the panel is asked for again.
  frames(1);
  tools().ShowPrivacyPolicy();
  EXPECT_NE(tools().privacyPolicyObj.get(), nullptr);
  // The new instance must not compare equal to the old handle, or holders of the stale handle
  // would reach the new panel.
  EXPECT_FALSE(tools().privacyPolicyObj == firstHandle);
}

// The camera starts disabled, so finding it enabled at the end can be credited to ClosePanel.
TEST_F(ToolsTest, ClosePanelEnablesTheMainCamera) {
  GameObject& camObj = world.createObject("Main Camera");
  camObj.setTag(std::string(Camera::kMainCameraTag));
  auto& cam = camObj.addComponent<Camera>();
  cam.setEnabled(false);
  startAds();
  // Opened by message name instead of a direct call, which covers that way in as well.
  world.find("VykTools")->sendMessage("ShowAgeAppropriateTips");
  GameObject* panel = tools().AgeAppropriateTipsObj.get();
  ASSERT_NE(panel, nullptr);
  need<VykAgeAppropriate>(panel).ClosePanel();
  EXPECT_TRUE(cam.enabled());
  EXPECT_FALSE(panel->activeSelf());
}

// The sprite and text colour expected for a channel; both kinds of panel must show the same pair.
struct ChannelCase {
  std::string name;
  Channel channel;
  std::string panelSprite;
  VykWordColor color;
};

class PanelChannelTest : public ToolsTest, public ::testing::WithParamInterface<ChannelCase> {};

// Opens both panels on the case's channel and compares them with the chosen record: looks first,
// for both in one loop, then the margins, which the two panels apply to different children.
TEST_P(PanelChannelTest, TakesItsChannelsRecordAndInsetsByItsMargins) {
  editor.channel = GetParam().channel;
  startAds();
  // sendMessage returns true when a component handled the message, so a renamed method fails here
  // and not later on an empty handle.
  for (const char* message : {"ShowPrivacyPolicy", "ShowAgeAppropriateTips"})
    EXPECT_TRUE(world.find("VykTools")->sendMessage(message));
  GameObject& privacy = *tools().privacyPolicyObj.get();
  GameObject& age = *tools().AgeAppropriateTipsObj.get();
  for (GameObject* panel : {&privacy, &age}) {
    const VykPanel& p = need<VykPanel>(panel);
    EXPECT_EQ(p.panel->sprite, GetParam().panelSprite);
    EXPECT_EQ(p.config.color, GetParam().color);
    const Vec4 want = GetParam().color == VykWordColor::WHITE ? Vec4(1) : Vec4(0, 0, 0, 1);
    EXPECT_EQ(p.content->color, want);
    EXPECT_FALSE(p.content->text.empty());
    EXPECT_EQ(p.content->text, p.config.content);
    // Dark looks carry light text and a light close mark on a dark face, and the other way round.
    const Vec4 face = p.panel->color;
    EXPECT_EQ(face, VykSprites::tint(GetParam().panelSprite));
    // The face is dark exactly when the text is white, which keeps the text readable on it.
    EXPECT_EQ(face.r < 0.5f, GetParam().color == VykWordColor::WHITE);
    const Text* mark = p.close->gameObject().getComponentInChildren<Text>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text, "×");
    // The mark and its button must differ by more than half of the red range, so the cross stays
    // visible.
    EXPECT_GT(std::abs(mark->color.r - p.close->color.r), 0.5f);
    // Sized to the sprite's native size.
    EXPECT_EQ(p.panel->rectTransform()->rect().size(),
              *world.service<Sprites>()->size(GetParam().panelSprite));
    EXPECT_EQ(p.close->rectTransform()->rect().size(),
              *world.service<Sprites>()->size(p.config.close));
  }
  const auto& pc = need<VykPanel>(privacy).config;
  const auto& mask = need<RectTransform>(privacy.findPath("Panel/MaskView"));
  // offsetMin is measured from the lower left corner and offsetMax from the upper right one. The
  // right and top margins are therefore negative: a right margin of 3 gives an x of -3, which
  // moves the edge inwards.
  EXPECT_EQ(mask.offsetMin(), Vec2(static_cast<float>(pc.left), static_cast<float>(pc.bottom)));
  EXPECT_EQ(mask.offsetMax(), Vec2(-static_cast<float>(pc.right), -static_cast<float>(pc.top)));
  EXPECT_TRUE(need<VykPanel>(privacy).content->text.starts_with("隐私政策"));
  const auto& ac = need<VykPanel>(age).config;
  // Here the margins inset the text itself, where the privacy policy insets the mask around its
  // text.
  const auto& text = need<RectTransform>(age.findPath("Panel/Content"));
  EXPECT_EQ(text.offsetMin(), Vec2(static_cast<float>(ac.left), static_cast<float>(ac.bottom)));
  EXPECT_EQ(text.offsetMax(), Vec2(-static_cast<float>(ac.right), -static_cast<float>(ac.top)));
  EXPECT_TRUE(need<VykPanel>(age).content->text.starts_with("适龄提示"));
}

// The first five channels have a record each, matching the five that loadPanelConfigs returns. The
// last three expect the same looks as HUAWEI because the default record has them.
INSTANTIATE_TEST_SUITE_P(
    Channels, PanelChannelTest,
    ::testing::Values(ChannelCase{"HUAWEI", Channel::HUAWEI, "VykPanelLight", VykWordColor::BLACK},
                      ChannelCase{"XIAOMI", Channel::XIAOMI, "VykPanelSky", VykWordColor::BLACK},
                      ChannelCase{"VIVO", Channel::VIVO, "VykPanelDark", VykWordColor::WHITE},
                      ChannelCase{"OPPO", Channel::OPPO, "VykPanelMint", VykWordColor::BLACK},
                      ChannelCase{"P_4399", Channel::P_4399, "VykPanelNight", VykWordColor::WHITE},
                      // Channels without a record of their own show the default one.
                      ChannelCase{"NONE", Channel::NONE, "VykPanelLight", VykWordColor::BLACK},
                      ChannelCase{"TOPON", Channel::TOPON, "VykPanelLight", VykWordColor::BLACK},
                      ChannelCase{"P_233", Channel::P_233, "VykPanelLight", VykWordColor::BLACK}),
    caseName<ChannelCase>);

// Checks the data that ships with the game and not a fixture's: the pixels of each registered
// sprite and the records of both panel kinds.
TEST_F(ToolsTest, ShippedRecordsAndSpritesAreComplete) {
  startAds();
  const Sprites& sprites = *world.service<Sprites>();
  for (const std::string& name : sprites.names()) {
    SCOPED_TRACE(name);
    const SpriteImage* image = sprites.image(name);
    ASSERT_NE(image, nullptr);
    // Four bytes per pixel; the alpha loop below relies on this layout.
    EXPECT_EQ(image->rgba.size(), static_cast<size_t>(image->width * image->height * 4));
    // Drawn, not blank: a good part of the pixels is opaque.
    size_t opaque = 0;
    // Starts at byte 3 and steps by 4, so it reads the alpha bytes alone and adds 1 for each one
    // above 200.
    for (size_t i = 3; i < image->rgba.size(); i += 4) opaque += image->rgba[i] > 200;
    // rgba.size() / 4 is the number of pixels, so more than a quarter of them must be opaque.
    EXPECT_GT(opaque, image->rgba.size() / 4 / 4);
  }
  for (const char* kind : {"PrivacyPolicy", "AgeAppropriate"}) {
    SCOPED_TRACE(kind);
    // Loading must add no log line. Without this check a broken record would go unnoticed, since
    // the default takes its place.
    const size_t errorsBefore = log.lines.size();
    VykPanelConfig fallback;
    const auto configs = loadPanelConfigs(world, kind, fallback);
    EXPECT_EQ(log.lines.size(), errorsBefore);
    ASSERT_EQ(configs.size(), 5u);
    // The size counts UTF-8 bytes; a Chinese character takes three, so 100 bytes are roughly 33
    // characters.
    for (const auto& c : configs) EXPECT_GT(c.content.size(), 100u);
    EXPECT_FALSE(fallback.content.empty());
  }
}

struct RecordCase {
  std::string name;
  std::string json;
  std::string field;  // named by the error; empty: reads
};

// Needs no world: readPanelConfig gets its JSON and its sprites as arguments.
class PanelRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PanelRecordTest, BadFieldIsOneErrorNamingFileAndField) {
  Sprites sprites;
  // These are the two sprite names that the valid records use; any other name, such as "Nope", is
  // unknown to the reader.
  sprites.add("P", Vec2(10));
  sprites.add("C", Vec2(10));
  VykPanelConfig out;
  // A marker that shows whether a failed read touched the output. The record must be taken over
  // whole or not at all.
  out.content = "unchanged";
  AssetError err;
  const bool ok = readPanelConfig("OPPO.json", Json::parse(GetParam().json), out, err, &sprites);
  if (GetParam().field.empty()) {
    EXPECT_TRUE(ok) << err.text();
    EXPECT_EQ(out.content, "文本");
    return;
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(err.file, "OPPO.json");
  EXPECT_EQ(err.field, GetParam().field);
  EXPECT_NE(err.text().find(GetParam().field), std::string::npos);
  EXPECT_EQ(out.content, "unchanged");
}

// Builds a record that is complete except for its colour. The argument goes in before the closing
// brace and brings its own comma, so REC("") gives valid JSON without a colour.
#define REC(extra) \
  R"({"content":"文本","panel":"P","close":"C","top":1,"bottom":2,"right":3,"left":4)" extra "}"

// A colour may be given by name or by number, but it may not be left out. Each bad record has one
// fault, so the field named by the error is unambiguous.
INSTANTIATE_TEST_SUITE_P(
    Records, PanelRecordTest,
    ::testing::Values(RecordCase{"good", REC(R"(,"color":"WHITE")"), ""},
                      RecordCase{"colour_by_number", REC(R"(,"color":0)"), ""},
                      RecordCase{"bad_colour", REC(R"(,"color":"RED")"), "color"},
                      RecordCase{"missing_colour", REC(""), "color"},
                      RecordCase{"unknown_sprite",
                                 R"({"content":"x","panel":"Nope","close":"C","top":1,)"
                                 R"("bottom":2,"right":3,"left":4,"color":1})",
                                 "panel"},
                      RecordCase{"negative_margin",
                                 R"({"content":"x","panel":"P","close":"C","top":-1,)"
                                 R"("bottom":2,"right":3,"left":4,"color":1})",
                                 "top"},
                      RecordCase{"text_not_a_string",
                                 R"({"content":7,"panel":"P","close":"C","top":1,)"
                                 R"("bottom":2,"right":3,"left":4,"color":1})",
                                 "content"}),
    caseName<RecordCase>);

#undef REC

// A bad record of one channel must not stop the others from loading: it costs one log line, and
// that channel gets the default.
TEST_F(ToolsTest, BrokenChannelRecordIsLoggedAndTheDefaultShows) {
  TempFolder root;
  root.write("Ad/Panels/PrivacyPolicy/Default.json",
             R"({"content":"默认","panel":"VykPanelLight","close":"VykCloseDark","top":1,)"
             R"("bottom":1,"right":1,"left":1,"color":"BLACK"})");
  // "top" is text where a number belongs; everything else in this record is valid.
  root.write("Ad/Panels/PrivacyPolicy/OPPO.json",
             R"({"content":"坏","panel":"VykPanelLight","close":"VykCloseDark","top":"x",)"
             R"("bottom":1,"right":1,"left":1,"color":"BLACK"})");
  // Replaces the asset source with the temporary folder, so the records written above are read
  // instead of the shipped ones.
  world.provide(std::make_shared<Assets>(root.path().string()));
  registerAdSprites(world);
  VykPanelConfig fallback;
  const auto configs = loadPanelConfigs(world, "PrivacyPolicy", fallback);
  // Still five entries although the folder holds a default and one channel record: channels
  // without a file get an entry too, which keeps the indices fixed.
  ASSERT_EQ(configs.size(), 5u);
  EXPECT_EQ(configs[3].content, "默认");
  EXPECT_EQ(fallback.content, "默认");
  // Counts the lines that name both the file and the field, so the fault has to be reported once
  // and in a single line.
  size_t named = 0;
  for (const auto& l : log.lines)
    named += l.find("OPPO.json") != std::string::npos && l.find("top") != std::string::npos;
  EXPECT_EQ(named, 1u);
}

// startAds() is not called, so there is no tools canvas to open a panel on. The button still gets
// its action, and the press must pass without effect.
TEST_F(ToolsTest, PanelButtonsBeforeTheToolsExistDoNothing) {
  GameObject& obj = world.createObject("b");
  obj.addComponent<RectTransform>();
  obj.addComponent<Image>();
  auto& btn = obj.addComponent<VykBtn>();
  btn.btnType = BtnType::PRIVACY;
  frames(1);
  EXPECT_TRUE(need<Button>(obj).press());
  frames(1);
  // Searches for the common base class, which covers both kinds of panel.
  EXPECT_TRUE(world.findObjectsOfType<VykPanel>().empty());
}

}  // namespace
}  // namespace bs::test
