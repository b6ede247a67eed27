// Data assets: by name, by folder in file-name order, and errors naming file and field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/assets/assets.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// Writes small files into a scratch folder, loads them through Assets and checks the values, the
// order and the errors reported. The folder's name holds the process id and the test's name, so
// tests running side by side do not share it, and it is cleared before as well as after. The
// recording log lets tests count the lines logged. The field reader test needs none of this and
// parses its JSON from strings.
class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    root = fs::temp_directory_path() /
           ("bs-assets-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "Ad" / "Init" / "OPPO");
  }
  ~AssetsTest() override { fs::remove_all(root); }
  // Folders are not created here, so the path has to lie in one the constructor made. The stream
  // closes at the end of the statement, before any load.
  void write(const fs::path& rel, const std::string& text) {
    std::ofstream(root / rel) << text;
  }
  fs::path root;
  test::RecordingLog log;
};

TEST_F(AssetsTest, LoadsByNameAndByFolderInFileNameOrder) {
  write("Level data.json", R"({"levels": [1, 2]})");
  write("Ad/Init/OPPO/b.json", R"({"key": "b"})");
  write("Ad/Init/OPPO/a.json", R"({"key": "a"})");
  write("Ad/Init/OPPO/10.json", R"({"key": "10"})");
  write("Ad/Init/OPPO/notes.txt", "ignored");
  Assets assets(root.string());
  auto level = assets.load("Level data");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->data["levels"].size(), 2u);
  auto folder = assets.loadFolder("Ad/Init/OPPO");
  std::vector<std::string> keys;
  for (auto& a : folder) keys.push_back(a.data["key"]);
  // Names sort as text, digits before letters. The files were written in the opposite order, so
  // creation order would not pass, and the .txt file is skipped.
  EXPECT_EQ(keys, (std::vector<std::string>{"10", "a", "b"}));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AssetsTest, BrokenFilesGiveOneErrorEachAndTheRestStillLoad) {
  write("Ad/Init/OPPO/a.json", R"({"key": "a"})");
  write("Ad/Init/OPPO/b.json", R"({"key": )");
  Assets assets(root.string());
  std::vector<AssetError> errors;
  auto folder = assets.loadFolder("Ad/Init/OPPO", &errors);
  ASSERT_EQ(folder.size(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].file.find("b.json"), std::string::npos);
  EXPECT_EQ(log.lines.size(), 1u);
  AssetError missing;
  EXPECT_FALSE(assets.load("Nope", &missing));
  EXPECT_NE(missing.text().find("Nope.json"), std::string::npos);
  // The log adds up over the test: one line for b.json, one for the missing file.
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(FieldReaderTest, NamesTheFirstBadFieldWithItsPath) {
  struct Case {
    const char* json;
    const char* field;
  };
  const Case cases[] = {
      {R"({"coins": "many", "scene": "Forest"})", "levels[2].coins"},
      {R"({"scene": "Forest"})", "levels[2].coins"},
      {R"({"coins": 5, "scene": 3})", "levels[2].scene"},
      {R"({"coins": 5.5, "scene": "Forest"})", "levels[2].coins"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.json);
    const Json root = Json::parse(tc.json);
    FieldReader r("Level data.json", root, "levels[2]");
    // Both fields are read even when the first fails, and the first error is the one kept. The
    // third case has good coins, so there the scene is named. A missing field is reported like one
    // of the wrong type, and 5.5 is not accepted as an integer.
    r.integer("coins");
    r.string("scene");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, tc.field);
    EXPECT_NE(r.error().text().find("Level data.json"), std::string::npos);
  }
  const Json good = Json::parse(R"({"coins": 5, "grid": true})");
  FieldReader r("x.json", good);
  EXPECT_EQ(r.integer("coins"), 5);
  EXPECT_TRUE(r.boolean("grid"));
  EXPECT_EQ(r.number("speed", 1.5), 1.5);  // optional fields fall back
  EXPECT_TRUE(r.ok());
}

}  // namespace
}  // namespace bs
