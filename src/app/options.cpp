#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace bs {

namespace {
template <class T>
bool parseNumber(std::string_view s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

std::optional<std::string> parseLaunchOptions(int argc, char** argv, int first,
                                              LaunchOptions& out) {
  for (int i = first; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string& dst) -> bool {
      if (i + 1 >= argc) return false;
      dst = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--gles") {
      out.gles = true;
    } else if (a == "--android") {
      out.android = true;
    } else if (a == "--mobile") {
      out.mobile = true;
    } else if (a == "--script") {
      if (!value(out.script)) return "--script needs a file or -";
    } else if (a == "--scene") {
      if (!value(out.scene)) return "--scene needs a name";
    } else if (a == "--prefs") {
      if (!value(out.prefsPath)) return "--prefs needs a file";
    } else if (a == "--seed") {
      if (!value(v) || !parseNumber(v, out.seed)) return "--seed needs a non-negative integer";
      out.seedGiven = true;
    } else if (a == "--channel") {
      if (!value(out.channel)) return "--channel needs a name";
    } else if (a == "--ad-records") {
      if (!value(out.adRecords)) return "--ad-records needs a folder";
    } else if (a == "--ad-editor") {
      if (!value(out.adEditor)) return "--ad-editor needs a file";
    } else if (a == "--assets") {
      if (!value(out.assetsRoot)) return "--assets needs a folder";
    } else if (a == "--screen") {
      if (!value(v)) return "--screen needs WxH";
      const size_t x = v.find('x');
      if (x == std::string::npos ||
          !parseNumber(std::string_view(v).substr(0, x), out.screenWidth) ||
          !parseNumber(std::string_view(v).substr(x + 1), out.screenHeight) ||
          out.screenWidth <= 0 || out.screenHeight <= 0)
        return "--screen needs WxH, e.g. 1280x720";
    } else if (a == "--frame-ms") {
      if (!value(v) || !parseNumber(v, out.frameMs) || !(out.frameMs > 0))
        return "--frame-ms needs a positive number";
    } else {
      return "unknown option " + std::string(a);
    }
  }
  return std::nullopt;
}

}  // namespace bs
