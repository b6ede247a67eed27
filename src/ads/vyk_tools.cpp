#include "ads/vyk_tools.h"

#include <nlohmann/json.hpp>

#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

namespace {
constexpr const char* kToolsName = "VykTools";
}

float VykTools::matchWeightFor(int width, int height) {
  const int longer = width > height ? width : height;
  if (longer <= 0) return 0;
  return 1.0f - 1920.0f / static_cast<float>(longer);
}

void VykTools::awake() {
  GameObject* existing = world().find(kToolsName);
  if (existing && existing != &gameObject()) world().destroy(gameObject());
  gameObject().setName(kToolsName);
  const auto* platform = world().service<PlatformInfo>();
  matchWidthOrHeight = platform ? matchWeightFor(platform->screenWidth, platform->screenHeight)
                                : matchWeightFor(1920, 1080);
  world().keepAcrossLoads(gameObject());
}

void VykTools::ShowToast(const std::string& msg, int fontSize) {
  lastToast_ = msg;
  lastFontSize_ = fontSize;
  if (auto* out = world().service<VykToastOutput>(); out && out->shown) out->shown(msg);
}

void VykTools::describe(nlohmann::json& out) const {
  out["VykTools"] = {{"matchWidthOrHeight", matchWidthOrHeight},
                     {"lastToast", lastToast_},
                     {"fontSize", lastFontSize_}};
}

}  // namespace bs
