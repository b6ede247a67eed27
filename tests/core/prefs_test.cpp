// Stored settings: types, missing keys, durability and recovery from a broken file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/storage/prefs.h"
#include "support/world_fixture.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  PrefsTest() {
    dir = fs::temp_directory_path() /
          ("bs-prefs-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "prefs.db").string();
  }
  ~PrefsTest() override { fs::remove_all(dir); }
  fs::path dir;
  std::string file;
};

TEST_F(PrefsTest, ValuesReadBackByTypeAndMissingKeysReadZero) {
  Prefs p(":memory:");
  p.setInt("level", 7);
  p.setFloat("volume", 0.25f);
  p.setString("name", "骑士");
  EXPECT_EQ(p.getInt("level"), 7);
  EXPECT_FLOAT_EQ(p.getFloat("volume"), 0.25f);
  EXPECT_EQ(p.getString("name"), "骑士");
  EXPECT_EQ(p.getInt("missing"), 0);
  EXPECT_EQ(p.getFloat("missing"), 0.0f);
  EXPECT_EQ(p.getString("missing"), "");
  EXPECT_EQ(p.getInt("volume"), 0);  // another type reads as missing
  EXPECT_EQ(p.getInt("missing", 3), 3);
  p.setInt("level", -2147483647 - 1);
  EXPECT_EQ(p.getInt("level"), -2147483647 - 1);
}

TEST_F(PrefsTest, HasDeleteAndDeleteAll) {
  Prefs p(":memory:");
  p.setInt("a", 1);
  p.setInt("b", 2);
  EXPECT_TRUE(p.hasKey("a"));
  p.deleteKey("a");
  EXPECT_FALSE(p.hasKey("a"));
  EXPECT_TRUE(p.hasKey("b"));
  p.deleteAll();
  EXPECT_TRUE(p.all().empty());
}

TEST_F(PrefsTest, KeysAreDataNeverSql) {
  Prefs p(file);
  const std::string evil = "x'); DROP TABLE prefs; --";
  p.setInt(evil, 5);
  p.setInt("safe", 1);
  EXPECT_EQ(p.getInt(evil), 5);
  EXPECT_EQ(p.getInt("safe"), 1);
  p.deleteKey("' OR 1=1 --");
  EXPECT_EQ(p.all().size(), 2u);
}

TEST_F(PrefsTest, ValuesSurviveReopening) {
  {
    Prefs p(file);
    p.setInt("level", 3);
    p.setFloat("Music", 0.5f);
  }
  Prefs again(file);
  EXPECT_EQ(again.getInt("level"), 3);
  EXPECT_FLOAT_EQ(again.getFloat("Music"), 0.5f);
}

TEST_F(PrefsTest, AWriteJustBeforeSigkillIsKept) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prefs p(file);
    p.setInt("level", 12);
    p.setString("last", "written");
    raise(SIGKILL);  // no destructor, no close: only what the write itself made durable
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  Prefs p(file);
  EXPECT_EQ(p.getInt("level"), 12);
  EXPECT_EQ(p.getString("last"), "written");
}

TEST_F(PrefsTest, ABrokenFileIsSetAsideAndReplaced) {
  {
    std::ofstream out(file, std::ios::binary);
    out << "this is not a database, just some bytes that a crash left behind";
  }
  test::RecordingLog log;
  Prefs p(file);
  EXPECT_TRUE(p.ok());
  EXPECT_EQ(p.getInt("level"), 0);
  ASSERT_FALSE(p.setAsidePath().empty());
  EXPECT_TRUE(fs::exists(p.setAsidePath()));  // kept, never deleted
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(p.setAsidePath()), std::string::npos);
  p.setInt("level", 2);
  EXPECT_EQ(Prefs(file).getInt("level"), 2);
}

}  // namespace
}  // namespace bs
