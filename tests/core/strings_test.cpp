// The string tables: both languages carry the same keys, a broken table is refused, and texts
// fall back from the chosen language to Chinese.
#include "platform/assets/strings.h"

#include <gtest/gtest.h>

namespace bs::test {
namespace {

TEST(StringTables, BothLanguagesHaveTheSameKeysAndNoEmptyText) {
  Assets assets(BS_SOURCE_DIR "/assets");
  auto zh = StringTable::load(assets, "zh");
  auto en = StringTable::load(assets, "en");
  // Stops here if either table failed to load, since the loops below dereference both.
  ASSERT_TRUE(zh && en);
  // Without this, an empty Chinese table would let the first loop pass without checking anything.
  EXPECT_FALSE(zh->entries().empty());
  // Each loop proves one direction only: every Chinese key is in English here, every English key
  // in Chinese below. Together they make the key sets equal.
  for (const auto& [key, text] : zh->entries()) {
    EXPECT_TRUE(en->find(key)) << "en lacks " << key;
    EXPECT_FALSE(text.empty()) << "zh " << key;
  }
  for (const auto& [key, text] : en->entries()) {
    EXPECT_TRUE(zh->find(key)) << "zh lacks " << key;
    EXPECT_FALSE(text.empty()) << "en " << key;
  }
}

TEST(StringTables, ABrokenTableIsRefusedWithItsField) {
  const struct {
    const char* json;
    const char* field;
  } cases[] = {{R"(["a"])", ""}, {R"({"ok": "x", "bad": 3})", "bad"}, {R"({"n": null})", "n"}};
  for (const auto& c : cases) {
    std::string why;
    auto data = parseDataJson(c.json, why);
    // All three samples are well-formed JSON, so the refusal below comes from the table's own
    // checks and not from the parser.
    ASSERT_TRUE(data) << why;
    AssetError error;
    EXPECT_FALSE(StringTable::fromAsset({"i18n/xx", "xx.json", *data}, &error)) << c.json;
    EXPECT_EQ(error.field, c.field) << c.json;
  }
}

TEST(Strings, ChosenLanguageFallsBackToChineseThenToTheKey) {
  std::string why;
  auto zh =
      StringTable::fromAsset({"zh", "zh.json",
                              *parseDataJson(R"({"a": "甲", "b": "乙", "t": "第 {n} 关 - {theme}",
                                           "forest": "森林"})",
                                             why)});
  // This table has no "b", which is what drives the fallback checked below.
  auto en = StringTable::fromAsset(
      {"en", "en.json",
       *parseDataJson(R"({"a": "A", "t": "Level {n} - {theme}", "forest": "Forest"})", why)});
  ASSERT_TRUE(zh && en);
  Strings s({{"zh", *zh}, {"en", *en}});
  EXPECT_EQ(s.language(), "zh");
  EXPECT_EQ(s.text("a"), "甲");
  // An argument that is itself a key is translated too: "forest" becomes 森林, while "3" has no
  // entry and goes in as it stands.
  EXPECT_EQ(s.format("t", {{"n", "3"}, {"theme", "forest"}}), "第 3 关 - 森林");
  // The generation must stay put when a language is refused and move when one is accepted, so a
  // holder of old text can tell when to fetch it again.
  const uint32_t before = s.generation();
  EXPECT_FALSE(s.setLanguage("fr"));
  EXPECT_EQ(s.generation(), before);
  EXPECT_TRUE(s.setLanguage("en"));
  EXPECT_NE(s.generation(), before);
  // The index follows the order of the list given to the constructor, where "en" comes second.
  EXPECT_EQ(s.languageIndex(), 1);
  EXPECT_EQ(s.text("a"), "A");
  EXPECT_EQ(s.text("b"), "乙");
  EXPECT_EQ(s.text("nothing"), "nothing");
  EXPECT_EQ(s.format("t", {{"n", "3"}, {"theme", "forest"}}), "Level 3 - Forest");
}

}  // namespace
}  // namespace bs::test
