// Fuzzes the reader of the Android side's callback messages and the bridge and manager handlers
// behind it. The first byte picks the callback method, the rest is the message text.
//
//   fuzz_ad_message -max_total_time=60 fuzz/corpus/ad_message
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ads/callback_info.h"
#include "ads/vyk_ad_manager.h"
#include "ads/vyk_global.h"
#include "platform/android/android_bridge.h"
#include "platform/core/object.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace {

using namespace bs;

// One world with the manager and its bridge, kept across inputs as a game keeps it.
struct Harness {
  Harness() {
    auto platform = std::make_shared<PlatformInfo>();
    platform->android = true;
    world.provide(platform);
    world.provide<AndroidBridge>(makeRecordingAndroidBridge([](const std::string&) {}));
    world.addScene("Fuzz", [](World&) {});
    world.start();
    GameObject& t = world.createTemplate(VykInit::kManagerTemplate);
    auto& m = t.addComponent<VykAdManager>();
    m.adEditor.channel = VykType::Channel::OPPO;
    m.recordsRoot = "/nonexistent";
    registerAdTemplates(world);
    VykInit::AdManageInit(world);
    manager = world.findObjectOfType<VykAdManager>();
  }
  World world{1};
  VykAdManager* manager = nullptr;
};

constexpr std::string_view kMethods[] = {"onAdReady", "onAdShow",   "onAdClick",
                                         "onAdClose", "onAdFailed", "onAdComplete"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static Harness h;
  const std::string_view method = kMethods[data[0] % std::size(kMethods)];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto info = readCallBackInfo(text);
  if (info) {
    // A message that was read always carries a usable slot number.
    const auto slot = parseSlotNumber(info->param);
    if (!slot) __builtin_trap();
    // Give the handlers something to find for that slot.
    h.manager->interstitialCloseDict[*slot] = [] {};
    h.manager->nativeInterstitialClosePauseDict[*slot] = [] {};
    h.manager->rewardCompleteDict[*slot] = [] {};
  }
  h.world.sendMessage("SDKManager", method, text);
  // Inputs stay independent of each other's slots.
  for (auto* table : {&h.manager->interstitialCloseDict, &h.manager->nativeInterstitialClosePauseDict,
                      &h.manager->rewardCompleteDict, &h.manager->rewardFailDict})
    table->clear();
  h.manager->rewardReadyDict.clear();
  return 0;
}
