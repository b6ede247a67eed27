// Script commands about what the player sees.
//
//   screenshot FILE.png    writes the current frame as a PNG file (needs the window; headless
//                          runs fail with an error)
//   graphics NAME VALUE    sets one graphics setting as the settings menu would: quality (level
//                          index or name), antiAliasing (0, 2, 4, 8), vSyncCount, textureLimit,
//                          anisotropicFiltering (0 off, 1 per texture, 2 forced), blendWeights
//                          (1, 2, 4), shadowCascades (0, 2, 4), shadowProjection (0 close fit,
//                          1 stable fit), shadowDistance, renderScale (0.5 to 1: the 3D
//                          scene's fraction of the screen's resolution), ambient (R G B in 0..1)
//   print graphics         prints `graphics {...}` with the current values
#include <charconv>
#include <cmath>

#include "app/script_runner.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"

namespace bs {

namespace {

// Shadows farther than this cover more ground than any level holds.
constexpr double kFarthestShadows = 10000;

// Succeeds only when the whole word is one finite number. from_chars stops at the first character
// it can't use, so "12abc" reads as 12 and is turned down by the pointer check. The text "inf" or
// "nan" does parse, which is why isfinite is tested as well. A caller must ignore out after a
// false result, since it may have been written.
bool number(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

std::optional<std::string> setGraphics(World& world, const std::vector<std::string>& a) {
  if (a.size() < 2) return "graphics needs a setting and a value";
  QualitySettings& q = QualitySettings::of(world);
  const std::string& name = a[0];
  if (name == "quality") {
    // By name ("Very High" comes in two words) or by index below.
    std::string level = a[1];
    for (size_t k = 2; k < a.size(); ++k) level += " " + a[k];
    const auto names = q.names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == level) {
        q.setQualityLevel(static_cast<int>(i));
        return std::nullopt;
      }
  }
  if (name == "ambient") {
    double r = 0, g = 0, b = 0;
    auto colour = [](double c) { return c >= 0 && c <= 1; };
    if (a.size() != 4 || !number(a[1], r) || !number(a[2], g) || !number(a[3], b) || !colour(r) ||
        !colour(g) || !colour(b))
      return "graphics ambient needs three colour values R G B from 0 to 1";
    RenderSettings::of(world).ambientLight =
        Vec4(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1);
    return std::nullopt;
  }
  double v = 0;
  if (a.size() != 2 || !number(a[1], v)) return "graphics " + name + " needs a number";
  // Only a value that fits is converted; the checks below compare the number itself.
  const int i = std::fabs(v) < 1e9 ? static_cast<int>(v) : -1;
  auto oneOf = [&](std::initializer_list<int> allowed) {
    for (int x : allowed)
      if (v == x) return true;
    return false;
  };
  if (name == "quality") {
    if (v != i || i < 0 || i >= q.levelCount())
      return "graphics quality takes a level from 0 to " + std::to_string(q.levelCount() - 1) +
             " or its name";
    q.setQualityLevel(i);
  } else if (name == "antiAliasing") {
    if (!oneOf({0, 2, 4, 8})) return "graphics antiAliasing takes 0, 2, 4 or 8";
    q.antiAliasing = i;
  } else if (name == "vSyncCount") {
    if (!oneOf({0, 1, 2, 3, 4})) return "graphics vSyncCount takes 0 to 4";
    q.vSyncCount = i;
  } else if (name == "textureLimit") {
    if (!oneOf({0, 1, 2, 3})) return "graphics textureLimit takes 0 to 3";
    q.textureLimit = i;
  } else if (name == "anisotropicFiltering") {
    if (!oneOf({0, 1, 2})) return "graphics anisotropicFiltering takes 0, 1 or 2";
    q.anisotropicFiltering = static_cast<AnisotropicFiltering>(i);
  } else if (name == "blendWeights") {
    if (!oneOf({1, 2, 4})) return "graphics blendWeights takes 1, 2 or 4";
    q.blendWeights = static_cast<BlendWeights>(i);
  } else if (name == "shadowCascades") {
    if (!oneOf({0, 2, 4})) return "graphics shadowCascades takes 0, 2 or 4";
    q.shadowCascades = i;
  } else if (name == "shadowProjection") {
    if (!oneOf({0, 1})) return "graphics shadowProjection takes 0 (close fit) or 1 (stable fit)";
    q.shadowProjection = static_cast<ShadowProjection>(i);
  } else if (name == "shadowDistance") {
    if (!(v >= 0 && v <= kFarthestShadows))
      return "graphics shadowDistance takes a distance from 0 to " +
             std::to_string(static_cast<int>(kFarthestShadows)) + " metres";
    q.shadowDistance = static_cast<float>(v);
  } else if (name == "renderScale") {
    if (v < kMinRenderScale || v > 1) return "graphics renderScale takes 0.5 to 1";
    q.renderScale = static_cast<float>(v);
  } else {
    return "graphics knows quality, antiAliasing, vSyncCount, textureLimit, "
           "anisotropicFiltering, blendWeights, shadowCascades, shadowProjection, "
           "shadowDistance, renderScale and ambient, not " +
           name;
  }
  return std::nullopt;
}

}  // namespace

void registerRenderCommands(ScriptRunner& runner) {
  runner.addCommand(
      "screenshot",
      [&runner](const auto& args, const std::string& rest) -> std::optional<std::string> {
        if (args.empty()) return "screenshot needs a file name";
        // The file is PNG data whatever it is called: a name must say so.
        if (rest.size() < 5 || rest.compare(rest.size() - 4, 4, ".png") != 0)
          return "screenshot writes PNG files: the name must end in .png, not " + rest;
        const auto& shot = runner.session().screenshot();
        if (!shot) return "screenshot needs the window: this run is headless (drop --headless)";
        return shot(rest);
      });
  runner.addCommand("graphics", [&runner](const auto& args, const auto&) {
    return setGraphics(runner.session().world(), args);
  });
  runner.addCommand(
      "print graphics", [&runner](const auto&, const auto&) -> std::optional<std::string> {
        World& w = runner.session().world();
        const QualitySettings& q = QualitySettings::of(w);
        const Vec4 amb = RenderSettings::of(w).ambientLight;
        Json j;
        j["quality"] = q.qualityLevel();
        j["qualityName"] = q.names()[static_cast<size_t>(q.qualityLevel())];
        j["antiAliasing"] = q.antiAliasing;
        j["vSyncCount"] = q.vSyncCount;
        j["textureLimit"] = q.textureLimit;
        j["anisotropicFiltering"] = static_cast<int>(q.anisotropicFiltering);
        j["blendWeights"] = static_cast<int>(q.blendWeights);
        j["shadowCascades"] = q.shadowCascades;
        j["shadowProjection"] = static_cast<int>(q.shadowProjection);
        j["shadowDistance"] = q.shadowDistance;
        j["renderScale"] = q.renderScale;
        j["ambient"] = {amb.r, amb.g, amb.b};
        if (const auto& m = q.machine()) {
          const int def = q.defaultLevelFor(*m);
          j["machine"] = {{"cores", m->cores},
                          {"softwareRenderer", m->softwareRenderer},
                          {"defaultQuality", q.names()[static_cast<size_t>(def)]},
                          {"defaultRenderScale", QualitySettings::defaultRenderScaleFor(*m)}};
        }
        runner.session().output().line("graphics " + j.dump());
        return std::nullopt;
      });
}

}  // namespace bs
