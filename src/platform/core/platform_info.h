#pragma once
// Queries of the running platform: Android or not, the system language, the screen size.
#include <string>

namespace bs {

/// What the game runs on. A world service; headless runs fill it from the command line.
struct PlatformInfo {
  bool android = false;
  /// The system language by name: "English", "ChineseSimplified", "Chinese", ...
  std::string language = "English";
  int screenWidth = 1280;
  int screenHeight = 720;
  /// Touch screen (phones, tablets) rather than keyboard and mouse.
  bool touch = false;

  /// The language named by a locale such as "zh_CN.UTF-8" ("ChineseSimplified"), or English.
  static std::string languageFromLocale(const std::string& locale);
};

}  // namespace bs
