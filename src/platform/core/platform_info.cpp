/*
 * Turns a locale string into a language name: default locales first, then Chinese by script or
 * region, then a table of two-letter codes.
 */
#include "platform/core/platform_info.h"

#include <array>
#include <string_view>
#include <utility>

namespace bs {

std::string PlatformInfo::languageFromLocale(const std::string& locale) {
  // The C and POSIX locales (and none at all) are the system default: English.
  if (locale.empty() || locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX")
    return "English";
  // "de_DE.UTF-8" is cut at "_" to "de"; without a separator the whole string is the code.
  const std::string_view code = std::string_view(locale).substr(0, locale.find_first_of("_.@-"));
  if (code == "zh") {
    // "zh_TW" gives ChineseTraditional, while "zh_CN" and plain "zh" fall through to
    // ChineseSimplified.
    if (locale.find("TW") != std::string::npos || locale.find("HK") != std::string::npos ||
        locale.find("Hant") != std::string::npos)
      return "ChineseTraditional";
    return "ChineseSimplified";
  }
  static constexpr std::array<std::pair<std::string_view, const char*>, 16> kLanguages{{
      {"en", "English"},
      {"fr", "French"},
      {"de", "German"},
      {"es", "Spanish"},
      {"it", "Italian"},
      {"pt", "Portuguese"},
      {"ru", "Russian"},
      {"ja", "Japanese"},
      {"ko", "Korean"},
      {"ar", "Arabic"},
      {"nl", "Dutch"},
      {"pl", "Polish"},
      {"tr", "Turkish"},
      {"vi", "Vietnamese"},
      {"th", "Thai"},
      {"id", "Indonesian"},
  }};
  for (const auto& [prefix, name] : kLanguages)
    if (code == prefix) return name;
  // The comparison is exact and case-sensitive, so "EN_US" also ends here.
  return "Unknown";
}

}  // namespace bs
