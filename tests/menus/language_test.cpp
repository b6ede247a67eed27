// The language choice: Chinese until the player picks English in the settings' general tab;
// then every text of the menu, the settings and a level is English at once, the choice is
// stored, and the next run starts in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/script_runner.h"
#include "platform/core/world.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "support/text_fit.h"

namespace bs::test {
namespace {

namespace fs = std::filesystem;

// A Chinese character is found by its first UTF-8 byte alone: 战 is E6 88 98, so E6 answers true.
// Continuation bytes lie in 80..BF and can't match by accident. The loop variable has to be
// unsigned, because with a signed char these bytes would be negative and the range test would
// never hold.
bool hasChinese(const std::string& text) {
  // UTF-8 lead bytes of U+3000..U+9FFF (CJK marks and ideographs).
  for (unsigned char c : text)
    if (c >= 0xE3 && c <= 0xE9) return true;
  return false;
}

class Language : public ::testing::Test {
 protected:
  // The process id and the test's name go into the file name, so tests running side by side don't
  // share a store. Removing the file first makes the test begin as a first start even if an
  // earlier run left one behind.
  Language() {
    store = fs::temp_directory_path() /
            ("bs_language_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    fs::remove(store);
  }
  ~Language() override {
    // The store can leave two side files next to the database, so all three names are removed. A
    // name that doesn't exist is no error for remove.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix);
  }
  // Calling it again within a test plays the next run of the game: the store path stays the same,
  // so what the previous session saved is read back. The runner is built from the session and has
  // to be replaced along with it.
  void open(glm::ivec2 screen = {1280, 720}) {
    LaunchOptions o;
    o.headless = true;
    o.screenWidth = screen.x;
    o.screenHeight = screen.y;
    o.prefsPath = store.string();
    o.assetsRoot = BS_SOURCE_DIR "/assets";
    session = std::make_unique<GameSession>(o, nullptr);
    session->start();
    runner = std::make_unique<ScriptRunner>(*session);
  }
  void run(const std::string& script) {
    std::istringstream in(script);
    // A failing script is reported with its text but doesn't stop the test, so the checks after it
    // still run.
    EXPECT_EQ(runner->run(in), 0) << script;
  }
  std::string textAt(const std::string& path) {
    GameObject* o = session->world().find(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    // A missing object or text gives a message holding the path instead of a null, so the failed
    // comparison shows which path was wrong.
    return t ? t->text : "(no text at " + path + ")";
  }
  /// Every shown text of the scene that is still Chinese.
  std::vector<std::string> chineseTexts() {
    std::vector<std::string> out;
    // Texts under an inactive parent are skipped, so a closed panel is covered only once a test
    // has opened it.
    for (Text* t : session->world().findObjectsOfType<Text>())
      if (t->gameObject().activeInHierarchy() && hasChinese(t->text)) out.push_back(t->text);
    return out;
  }

  fs::path store;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<ScriptRunner> runner;
};

constexpr const char* kLanguageDropdown =
    "Canvas/Settings menu content/General panel/Language dropdown";

TEST_F(Language, ChineseUntilChosenThenEnglishEverywhereAndKept) {
  open();
  run("until scene menu 10\nframes 30\n");
  EXPECT_EQ(textAt("Canvas/Start panel/Campaign button/Text"), "战役");
  run("click Canvas/Start panel/Options button\nwait 1\n");
  EXPECT_EQ(textAt(std::string(kLanguageDropdown) + "/Label"), "中文");
  EXPECT_FALSE(session->world().service<Prefs>()->hasKey("language"))
      << "the first start seeds only the settings' own keys";

  // Option 1 is English and option 0 is Chinese; the pause menu's dropdown further down uses the
  // same order.
  run(std::string("dropdown ") + kLanguageDropdown + " 1\nframes 1\n");
  EXPECT_EQ(session->world().service<Prefs>()->getString("language"), "en");
  EXPECT_EQ(textAt("Canvas/Settings menu content/Title"), "Settings");
  EXPECT_EQ(textAt("Canvas/Settings menu content/General panel/Anti-aliasing dropdown/Label"),
            "2x");
  EXPECT_EQ(textAt(std::string(kLanguageDropdown) + "/Label"), "English");
  // The streamed message is evaluated only when the expectation fails, so front() isn't called on
  // an empty list.
  EXPECT_TRUE(chineseTexts().empty()) << chineseTexts().front();
  run("click Canvas/Settings menu content/Close button\nwait 1\nquit\n");

  // The next run starts in English, the menu and a level alike.
  open();
  run("until scene menu 10\nframes 30\n");
  EXPECT_EQ(textAt("Canvas/Start panel/Campaign button/Text"), "Campaign");
  EXPECT_TRUE(chineseTexts().empty()) << chineseTexts().front();
  run("click Canvas/Start panel/Campaign button\nframes 30\n");
  EXPECT_EQ(textAt("Canvas/Level select/Title"), "Forest");
  // Level buttons are named from zero while the shown number starts at one, so button 0 opens
  // "Level 1".
  run("click Canvas/Level select/Levels/Page 1/0\nuntil scene Forest 5\nframes 5\n");
  EXPECT_EQ(textAt("Canvas/Level Info"), "Level 1 - Forest");
  EXPECT_EQ(textAt("Canvas/Set-up Buttons/Grid Button/Text"), "Grid layout");
  EXPECT_TRUE(chineseTexts().empty()) << chineseTexts().front();

  // The pause menu and the settings it opens speak the same language, and switching there
  // changes the level's texts at once.
  const std::string pausedLanguage = "Pause/Settings menu content/General panel/Language dropdown";
  // The key is held for one frame before its release, so the game gets a frame in which it is
  // down.
  run("key down escape\nframes 1\nkey up escape\nframes 20\n");
  EXPECT_EQ(textAt("Pause/Pause panel/Title"), "Paused");
  EXPECT_EQ(textAt("Pause/Pause panel/Quit button/Text"), "Quit game");
  run("click Pause/Pause panel/Settings button\nframes 2\n");
  EXPECT_EQ(textAt(pausedLanguage + "/Label"), "English");
  EXPECT_TRUE(chineseTexts().empty()) << chineseTexts().front();
  run("dropdown " + pausedLanguage + " 0\nframes 1\n");
  EXPECT_EQ(textAt("Pause/Settings menu content/Title"), "设置");
  EXPECT_EQ(textAt("Canvas/Set-up Buttons/Start/Text"), "开始战斗");
  EXPECT_EQ(session->world().service<Prefs>()->getString("language"), "zh");
  run("click Pause/Settings menu content/Close button\nframes 5\n");
  EXPECT_EQ(textAt("Pause/Pause panel/Title"), "游戏暂停");
}

// The braces end the temporary Prefs before open() starts a session on the same file. The code
// "xx" is none the game knows, so the start panel must come up in Chinese as if nothing were
// stored.
TEST_F(Language, AnUnknownStoredLanguageLeavesTheGameChinese) {
  { Prefs(store.string()).setString("language", "xx"); }
  open();
  run("until scene menu 10\nframes 30\n");
  EXPECT_EQ(textAt("Canvas/Start panel/Campaign button/Text"), "战役");
}

// Every screen of the menu and each settings tab, in both languages on a 16:9 monitor, a wide
// phone and a 4:3 screen: every shown text fits its control.
TEST_F(Language, EveryMenuTextFitsItsControlOnEveryScreenShape) {
  const TextFit fit(Assets(BS_SOURCE_DIR "/assets"));
  const char* kSettings = "Canvas/Settings menu content/";
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2400, 1080), glm::ivec2(800, 600)})
    for (const char* language : Strings::kLanguages) {
      SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " " + language);
      open(size);
      run("until scene menu 10\nframes 2\n");
      // All passes share one store, so the language is set explicitly after each start rather than
      // relying on what an earlier pass left there.
      Strings::of(session->world()).setLanguage(language);
      // Two more frames run after the last click before anything is measured. Comparing with an
      // empty list, not just testing for emptiness, makes a failure print each problem found.
      auto check = [&](const std::string& where) {
        run("frames 2\n");
        EXPECT_EQ(fit.problems(session->world()), std::vector<std::string>{}) << where;
      };
      run("frames 30\n");
      check("start panel");
      run("click Canvas/Start panel/How to play button\nwait 1.5\n");
      check("how to play");
      run("click Canvas/How to play/Close button\nwait 1\n");
      run("click Canvas/Start panel/Credits button\nwait 1.5\n");
      check("credits");
      run("click Canvas/Credits/Close button\nwait 1\n");
      run("click Canvas/Start panel/Options button\nwait 1\n");
      for (const char* tab :
           {"General button", "Music button", "Lighting button", "Camera button"}) {
        run(std::string("click ") + kSettings + tab + "\n");
        check(tab);
      }
      // The settings have to be closed before the next click, which needs the start panel's
      // campaign button.
      run(std::string("click ") + kSettings + "Close button\nwait 1\n");
      run("click Canvas/Start panel/Campaign button\nwait 1.5\n");
      check("level select");
    }
}

}  // namespace
}  // namespace bs::test
