// The system language as the platform reports it.
#include <gtest/gtest.h>

#include "platform/core/platform_info.h"

namespace bs {
namespace {

TEST(PlatformInfoTest, SystemLanguageFromTheLocale) {
  struct Case {
    const char* locale;
    const char* language;
  };
  // The empty, "C" and "POSIX" locales read as English. The region decides between the two Chinese
  // variants, an encoding suffix is optional, as "de_DE" shows, and an unrecognised language gives
  // "Unknown".
  const Case cases[] = {
      {"", "English"},           {"C.UTF-8", "English"},       {"POSIX", "English"},
      {"en_US.UTF-8", "English"}, {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_TW.UTF-8", "ChineseTraditional"}, {"fr_FR.UTF-8", "French"}, {"de_DE", "German"},
      {"xx_YY", "Unknown"},
  };
  for (const Case& tc : cases)
    EXPECT_EQ(PlatformInfo::languageFromLocale(tc.locale), tc.language) << tc.locale;
}

}  // namespace
}  // namespace bs
