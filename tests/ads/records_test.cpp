// Ad configuration records: defaults, the registration-type mapping, loading from JSON files and
// slot numbers.
#include <set>

#include "ad_fixture.h"
#include "ads/ad_records.h"

namespace bs::test {
namespace {

using VykType::Channel;
using VykType::InitAdType;
using VykType::ShowAdType;

// Checks the path from a JSON file to a usable ad record. Reading fills in the members that are
// present and leaves the others at their defaults; the folder loader then sets the channel and
// gives a number to records whose slot is 0. A single reader reports failure through its result
// and an AssetError, while the loader logs the problem and goes on with the next file. GetTyep
// gives the action for a record's show or close key.
TEST(AdRecords, NewRecordsHaveTheirDefaults) {
  const AdData d;
  EXPECT_TRUE(d.isFirst);
  EXPECT_EQ(d.limit, -1);
  EXPECT_EQ(d.adType, InitAdType::initNativeBanner);
  EXPECT_EQ(d.channel, Channel::NONE);
  EXPECT_EQ(d.alignAdType, VykType::AlignAdType::TOP_LEFT);
  const VykShowAD e;
  EXPECT_TRUE(e.isFirst);
  EXPECT_FALSE(e.isClose);
  EXPECT_EQ(e.param, 0);
  EXPECT_EQ(VykConfig::Version, "Version-3.1.2");
  EXPECT_EQ(OPPOData{}.channel, Channel::OPPO);
  EXPECT_EQ(XMData{}.channel, Channel::XIAOMI);
  EXPECT_EQ(P_4399Data{}.channel, Channel::P_4399);
}

TEST(AdRecords, GetTyepGivesTheActionOfShowAndCloseEntries) {
  struct Case {
    InitAdType init;
    ShowAdType show, close;
  };
  const Case cases[] = {
      {InitAdType::initBanner, ShowAdType::showBanner, ShowAdType::closeBanner},
      {InitAdType::initInterstitialAd, ShowAdType::showInterstitialAd,
       ShowAdType::showInterstitialAd},
      {InitAdType::initNativeBanner, ShowAdType::showNativeBanner, ShowAdType::closeNativeBanner},
      {InitAdType::initNativeInterstitialAd, ShowAdType::showNativeInterstitialAd,
       ShowAdType::showNativeInterstitialAd},
      {InitAdType::initRewardVideo, ShowAdType::showRewardVideo, ShowAdType::showRewardVideo},
      {InitAdType::initNativePatch, ShowAdType::showNativePatch, ShowAdType::closeNativePatch},
      {InitAdType::initNativeInterstitialTemplate, ShowAdType::showNativeInterstitialTemplate,
       ShowAdType::showNativeInterstitialTemplate},
      {InitAdType::initNativeBannerTemplate, ShowAdType::showNativeBannerTemplate,
       ShowAdType::closeNativeBannerTemplate},
      {InitAdType::initIcon, ShowAdType::showIcon, ShowAdType::showIcon},
      {InitAdType::initFullVideo, ShowAdType::showFullVideo, ShowAdType::showFullVideo},
      {InitAdType::initInterstitialVideoAd, ShowAdType::showInterstitialVideoAd,
       ShowAdType::showInterstitialVideoAd},
      {static_cast<InitAdType>(42), ShowAdType::showBanner, ShowAdType::showBanner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VykType::nameOf(c.init));
    EXPECT_EQ(VykEditorTools::GetTyep(c.init, 1), c.show);
    EXPECT_EQ(VykEditorTools::GetTyep(c.init, 0), c.close);
    EXPECT_EQ(VykEditorTools::GetTyep(c.init, 7), c.close);
  }
}

// JSON records may give an enumeration by number, so a changed number would silently turn an
// existing record into another type.
TEST(AdRecords, EnumerationsKeepTheirNumbers) {
  EXPECT_EQ(static_cast<int>(Channel::P_4399), 7);
  EXPECT_EQ(static_cast<int>(InitAdType::initInterstitialVideoAd), 10);
  EXPECT_EQ(static_cast<int>(ShowAdType::showFullVideo), 15);
  EXPECT_EQ(static_cast<int>(ShowAdType::showSplashAd), 10);
  EXPECT_EQ(static_cast<int>(VykType::AlignAdType::BOTTOM_CENTER), 5);
  EXPECT_EQ(static_cast<int>(VykType::EditorAdType::NATIVEPATCH), 2);
  EXPECT_EQ(VykType::fromName<Channel>("P_233"), Channel::P_233);
  EXPECT_EQ(VykType::nameOf(InitAdType::initIcon), "initIcon");
}

// The two texts describe the same record: 4 stands for initRewardVideo and 3 for BOTTOM_LEFT.
TEST(AdRecords, ReadsFieldsByNameWithEnumerationsByNameOrNumber) {
  const Json byName = Json::parse(R"({"adType":"initRewardVideo","showKey":"reward","adId":"rv",
      "isFirst":false,"interval":3,"CDTime":30,"alignAdType":"BOTTOM_LEFT","sceneName":"menu"})");
  const Json byNumber = Json::parse(R"({"adType":4,"showKey":"reward","adId":"rv",
      "isFirst":false,"interval":3,"CDTime":30,"alignAdType":3,"sceneName":"menu"})");
  AdData a, b;
  AssetError err;
  ASSERT_TRUE(readAdData("a.json", byName, a, err)) << err.text();
  ASSERT_TRUE(readAdData("b.json", byNumber, b, err)) << err.text();
  for (const AdData* d : {&a, &b}) {
    EXPECT_EQ(d->adType, InitAdType::initRewardVideo);
    EXPECT_EQ(d->alignAdType, VykType::AlignAdType::BOTTOM_LEFT);
    EXPECT_FALSE(d->isFirst);
    EXPECT_EQ(d->interval, 3);
    EXPECT_EQ(d->CDTime, 30);
    EXPECT_EQ(d->limit, -1);  // absent members keep the new-record values
    EXPECT_EQ(d->sceneName, "menu");
  }
}

TEST(AdRecords, BadMembersNameTheFileAndField) {
  struct Case {
    const char* json;
    const char* field;
  };
  // Values are not converted: text for a number, a number for text and a fraction for whole
  // seconds are all refused. 4294967296 is 2 to the power 32, one more than 32 bits can hold, so
  // cutting it down would give slot 0. The array at the end has no member to blame, so the field
  // stays empty.
  const Case cases[] = {
      {R"({"adType":"initSplash"})", "adType"},
      {R"({"adType":11})", "adType"},
      {R"({"isPause":"yes"})", "isPause"},
      {R"({"param":"12"})", "param"},
      {R"({"param":4294967296})", "param"},
      {R"({"interval":-1})", "interval"},
      {R"({"CDTime":2.5})", "CDTime"},
      {R"({"showKey":5})", "showKey"},
      {R"([1,2])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    AdData d;
    AssetError err;
    EXPECT_FALSE(readAdData("x.json", Json::parse(c.json), d, err));
    EXPECT_EQ(err.file, "x.json");
    EXPECT_EQ(err.field, c.field);
  }
}

// Three of the five files load. A wrong type in c.json or broken JSON in e.json costs that file,
// while an unknown member in d.json is only logged. b.json is written before a.json, so the order
// must come from the names, and the channel comes from the loader, as no file states it.
TEST(AdRecords, ChannelFolderLoadsInFileNameOrderAndSkipsOnlyTheBadFile) {
  RecordingLog log;
  TempFolder folder;
  folder.write("VIVO/b.json", R"({"adId":"second","showKey":"nat"})");
  folder.write("VIVO/a.json", R"({"adId":"first","showKey":"ban"})");
  folder.write("VIVO/c.json", R"({"adId":"broken","isCD":1})");
  folder.write("VIVO/d.json", R"({"adId":"fourth", "isPuase": true})");
  folder.write("VIVO/e.json", R"({"adId": )");
  const auto records = loadChannelRecords(folder.path().string(), Channel::VIVO);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].adId, "first");
  EXPECT_EQ(records[1].adId, "second");
  EXPECT_EQ(records[2].adId, "fourth");
  for (const AdData& d : records) EXPECT_EQ(d.channel, Channel::VIVO);
  EXPECT_TRUE(log.contains("c.json: field 'isCD': expected true or false"));
  EXPECT_TRUE(log.contains("d.json: field 'isPuase': unknown field, ignored"));
  EXPECT_TRUE(log.contains("e.json: not valid JSON"));
}

// The first two files have the same content, so the file name has to play a part in the number.
// Loading twice must give the same result, which rules out random numbers or a counter that runs
// on.
TEST(AdRecords, ZeroSlotNumbersBecomeDistinctStableNumbers) {
  TempFolder folder;
  folder.write("OPPO/1.json", R"({"adId":"a"})");
  folder.write("OPPO/2.json", R"({"adId":"a"})");
  folder.write("OPPO/3.json", R"({"adId":"b","param":77})");
  const auto first = loadChannelRecords(folder.path().string(), Channel::OPPO);
  const auto again = loadChannelRecords(folder.path().string(), Channel::OPPO);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0].param, 0);
  EXPECT_NE(first[1].param, 0);
  EXPECT_NE(first[0].param, first[1].param);
  EXPECT_EQ(first[2].param, 77);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].param, again[i].param);
}

// The lone record shows which number x.json with this text gets. In the second list the record
// holding that number comes after the one that needs it, so the numbers in use have to be gathered
// before the first is generated; going through the list once would give both records the same
// slot.
TEST(AdRecords, SlotNumbersStepPastNumbersAlreadyTaken) {
  std::vector<AdData> records(1);
  const std::vector<std::string> files{"x.json"}, texts{"{}"};
  assignSlotNumbers(records, files, texts);
  const int natural = records[0].param;
  // A record that already holds that number pushes the generated one on by one.
  std::vector<AdData> clash(2);
  clash[1].param = natural;
  assignSlotNumbers(clash, {"x.json", "y.json"}, {"{}", "{}"});
  EXPECT_EQ(clash[1].param, natural);
  EXPECT_EQ(clash[0].param, natural + 1);
}

// Slot 2740 sends a patch ad to the float icon methods, so a generated number must never hit it.
// Record 5 holds it on purpose and is left out of that check, but still takes part in the test for
// duplicates.
TEST(AdRecords, GeneratedSlotNumbersArePositiveDistinctAndNeverTheFloatIconSlot) {
  std::vector<AdData> records(240);
  std::vector<std::string> files, texts;
  for (size_t i = 0; i < records.size(); ++i) {
    files.push_back("slot-" + std::to_string(i) + ".json");
    texts.push_back(R"({"adId":"id)" + std::to_string(i * 7919) + R"("})");
  }
  records[5].param = 2740;  // a record may name the float icon's slot itself
  assignSlotNumbers(records, files, texts);
  std::set<int> seen;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const int slot = records[i].param;
    if (i != 5) {
      EXPECT_GT(slot, 0);
      EXPECT_NE(slot, 2740);
    }
    EXPECT_TRUE(seen.insert(slot).second) << "slot " << slot << " given twice";
  }
}

TEST(AdRecords, ShippedChannelRecordsLoadAndCoverTheGameKeys) {
  RecordingLog log;
  const std::string root = BS_SOURCE_DIR "/assets/Ad/Init";
  for (Channel c : {Channel::OPPO, Channel::VIVO, Channel::XIAOMI, Channel::HUAWEI, Channel::TOPON,
                    Channel::P_233, Channel::P_4399}) {
    SCOPED_TRACE(VykType::nameOf(c));
    const auto records = loadChannelRecords(root, c);
    ASSERT_FALSE(records.empty());
    std::set<std::string> keys;
    for (const AdData& d : records) {
      EXPECT_FALSE(d.adId.empty());
      keys.insert(d.showKey);
      keys.insert(d.closeKey);
    }
    for (const char* k : {"ban", "nat", "pat", "cpat", "pause", "flo"})
      EXPECT_TRUE(keys.count(k)) << k;
  }
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  // The shipped editor record reads cleanly too.
  auto editorAsset = Assets::loadFile(BS_SOURCE_DIR "/assets/Ad/VykAdEditor.json");
  ASSERT_TRUE(editorAsset);
  VykAdEditor editor;
  AssetError err;
  EXPECT_TRUE(readAdEditor(editorAsset->file, editorAsset->data, editor, err)) << err.text();
}

}  // namespace
}  // namespace bs::test
