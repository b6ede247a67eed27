// Data assets read from a zip archive as from a folder: the same names, listings and errors,
// with the archive named in every message.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ads/ad_records.h"
#include "app/sim.h"
#include "platform/assets/assets.h"
#include "support/files.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Each test builds its source in a scratch directory of its own, through `folder` or `zip`, and
// opens an Assets on the path they return. `log` records what is logged meanwhile.
class AssetArchiveTest : public ::testing::Test {
 protected:
  AssetArchiveTest() {
    // The process id separates test runs going on at once, and the test name separates tests
    // within one process.
    scratch = fs::temp_directory_path() /
              ("bs-archive-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id would otherwise mix its files into
    // this test.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }
  ~AssetArchiveTest() override { fs::remove_all(scratch); }

  // Writes `files` (path -> content) into a new archive, entries under `inner`.
  std::string zip(const std::string& name, const Files& files, const std::string& inner = "") {
    const std::string path = (scratch / name).string();
    int code = 0;
    // ZIP_TRUNCATE drops the content of an archive already there, so reusing a name starts from
    // empty.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_NE(z, nullptr) << code;
    for (const auto& [file, text] : files) {
      // The last argument 0 leaves the bytes with the caller: libzip doesn't copy them and reads
      // them only in zip_close, so `files` must stay unchanged until then. It does, because the
      // loop binds references into the caller's map.
      zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
      EXPECT_GE(zip_file_add(z, (inner + file).c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written to disk here; until this succeeds there is nothing for Assets to
    // open.
    EXPECT_EQ(zip_close(z), 0);
    return path;
  }
  std::string folder(const Files& files) {
    for (const auto& [file, text] : files) {
      // An ofstream creates no directories, so the parents of nested names must exist first.
      fs::create_directories((scratch / "tree" / file).parent_path());
      std::ofstream(scratch / "tree" / file) << text;
    }
    return (scratch / "tree").string();
  }

  fs::path scratch;
  test::RecordingLog log;
};

// The text file sits beside the two records to show that a folder listing takes in only the JSON
// files.
const Files kTree = {
    {"Level data.json", R"({"levels": [1, 2]})"},
    {"Ad/Init/OPPO/b.json", R"({"key": "b"})"},
    {"Ad/Init/OPPO/a.json", R"({"key": "a"})"},
    {"Ad/Init/OPPO/notes.txt", "ignored"},
};

// Joins name and content, as in "OPPO/a=a", so one comparison checks the order, the names and that
// each name got its own data.
std::vector<std::string> keysOf(const std::vector<Asset>& assets) {
  std::vector<std::string> keys;
  for (const Asset& a : assets) keys.push_back(a.name + "=" + a.data["key"].get<std::string>());
  return keys;
}

TEST_F(AssetArchiveTest, AnArchiveReadsAsTheFolderItWasMadeFrom) {
  // The third root keeps its entries under "assets/", yet the expected names below are the same,
  // without that prefix.
  const std::string roots[] = {folder(kTree), zip("assets.zip", kTree),
                               zip("game.apk", kTree, "assets/")};
  for (const std::string& root : roots) {
    SCOPED_TRACE(root);
    const Assets assets(root);
    EXPECT_TRUE(assets.mountError().empty());
    auto level = assets.load("Level data");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->data["levels"].size(), 2u);
    EXPECT_EQ(keysOf(assets.loadFolder("Ad/Init/OPPO")),
              (std::vector<std::string>{"Ad/Init/OPPO/a=a", "Ad/Init/OPPO/b=b"}));
    // A sub-tree of the same source, as the ad manager reads its channel folders.
    const Assets records = assets.sub("Ad/Init");
    EXPECT_TRUE(records.hasFolder("OPPO"));
    EXPECT_FALSE(records.hasFolder("VIVO"));
    // Names are relative to the sub-tree: "OPPO/a" here, "Ad/Init/OPPO/a" from the full root.
    EXPECT_EQ(keysOf(records.loadFolder("OPPO")),
              (std::vector<std::string>{"OPPO/a=a", "OPPO/b=b"}));
    // An optional asset that is absent gives an empty result and, as the next check shows, no log
    // line.
    EXPECT_FALSE(assets.loadIfPresent("placements/level-00"));
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST_F(AssetArchiveTest, ErrorsNameTheArchiveTheFileAndTheField) {
  Files broken = kTree;
  // The JSON stops after the colon, so b.json fails to parse while a.json beside it still loads:
  // one asset, one error.
  broken["Ad/Init/OPPO/b.json"] = R"({"key": )";
  // This is valid JSON, but the number in `adId` is refused when the record is read, so the error
  // also carries a field.
  broken["Ad/Init/VIVO/01_ban.json"] = R"({"adType": "banner", "adId": 7})";
  const std::string archive = zip("assets.zip", broken);
  const Assets assets(archive);

  std::vector<AssetError> errors;
  EXPECT_EQ(assets.loadFolder("Ad/Init/OPPO", &errors).size(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, archive + ":Ad/Init/OPPO/b.json");

  errors.clear();
  EXPECT_TRUE(loadChannelRecords(assets.sub("Ad/Init"), VykType::Channel::VIVO, &errors).empty());
  ASSERT_EQ(errors.size(), 1u);
  // Though read through a sub-tree, the file is named by its full path inside the archive.
  EXPECT_EQ(errors[0].file, archive + ":Ad/Init/VIVO/01_ban.json");
  EXPECT_FALSE(errors[0].field.empty()) << errors[0].text();

  AssetError missing;
  EXPECT_FALSE(assets.load("Nope", &missing));
  EXPECT_EQ(missing.text(), archive + ":Nope.json: missing or unreadable");
}

TEST_F(AssetArchiveTest, AnArchiveThatCannotBeOpenedFailsEveryReadNamingIt) {
  // Only text.zip is created; none.zip stays absent, which gives the two different reasons below.
  std::ofstream(scratch / "text.zip") << "not an archive";
  const struct {
    std::string root;
    std::string why;
  } cases[] = {{(scratch / "none.zip").string(), "missing"},
               {(scratch / "text.zip").string(), "Not a zip archive"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    // Opening a bad root doesn't stop construction; the reason is kept in mountError and repeated
    // by each read.
    const Assets assets(c.root);
    EXPECT_EQ(assets.mountError(), c.why);
    AssetError error;
    EXPECT_FALSE(assets.load("Level data", &error));
    EXPECT_EQ(error.text(), c.root + ":Level data.json: " + c.why);
    std::vector<AssetError> errors;
    EXPECT_TRUE(assets.loadFolder("Ad/Init/OPPO", &errors).empty());
    // One error for the folder as a whole tells an unreadable archive from a folder that is merely
    // empty.
    EXPECT_EQ(errors.size(), 1u);
  }
}

TEST_F(AssetArchiveTest, TheShippedAssetsPlayTheSameBattleFromTheirArchive) {
  Files shipped;
  const fs::path root = fs::path(BS_SOURCE_DIR) / "assets";
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      shipped[fs::relative(entry.path(), root).generic_string()] =
          test::fileBytes(entry.path().string());
  const std::string archive = zip("assets.zip", shipped);
  std::string error;
  auto placements = loadPlacements((root / "placements/level-03.json").string(), &error);
  ASSERT_TRUE(placements) << error;
  SimRequest fromFolder;
  fromFolder.level = 3;
  fromFolder.placements = *placements;
  fromFolder.assetsRoot = root.string();
  // Copied after level and placements are set, so the two requests differ only in where the assets
  // come from.
  SimRequest fromArchive = fromFolder;
  fromArchive.assetsRoot = archive;
  const SimResult a = runSimBattle(fromFolder);
  const SimResult b = runSimBattle(fromArchive);
  ASSERT_EQ(b.status, SimResult::Status::Played) << b.error;
  EXPECT_EQ(formatSimResult(fromFolder, a), formatSimResult(fromArchive, b));

  // A broken field inside the archive is named by archive, file and field.
  shipped["Level data.json"].replace(shipped["Level data.json"].find("\"playerCoins\""), 13,
                                     "\"playerCoinz\"");
  // The replacement covers 13 characters, the 11 letters of the name and its two quotes, and hits
  // only the first occurrence; hence the message names levels[0].
  fromArchive.assetsRoot = zip("broken.zip", shipped);
  const SimResult refused = runSimBattle(fromArchive);
  EXPECT_EQ(refused.status, SimResult::Status::BadRequest);
  EXPECT_TRUE(
      log.contains(fromArchive.assetsRoot + ":Level data.json: field 'levels[0].playerCoins'"));
}

}  // namespace
}  // namespace bs
