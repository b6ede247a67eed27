#include "platform/core/platform_info.h"

namespace bs {

std::string PlatformInfo::languageFromLocale(const std::string& locale) {
  if (locale.rfind("zh", 0) == 0) {
    if (locale.find("TW") != std::string::npos || locale.find("HK") != std::string::npos ||
        locale.find("Hant") != std::string::npos)
      return "ChineseTraditional";
    return "ChineseSimplified";
  }
  return "English";
}

}  // namespace bs
