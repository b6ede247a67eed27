// Script commands of the ad framework, and the launch services that point it at the run's
// options and output.
//
//   raise KEY                      VykGlobal::StartAds().CallAds(KEY, cb); cb prints `callback KEY`
//   banner KEY on|off              VykGlobal::StartAds().CallRefreshBanner(KEY, true|false)
//   reward KEY                     prints `reward KEY true|false` (VykGlobal::IsRewardAdAvaliable)
//   message OBJECT METHOD TEXT     the Android side sends TEXT (rest of the line) to METHOD of
//                                  the scene object OBJECT
//   print ads                      prints `ads {...}`: the ad debugger's state of every
//                                  placement and the last calls and callbacks
#include <memory>
#include <nlohmann/json.hpp>

#include "ads/vyk_ad_manager.h"
#include "ads/vyk_global.h"
#include "ads/vyk_tools.h"
#include "app/script_runner.h"
#include "app/words.h"
#include "platform/android/android_bridge.h"
#include "platform/android/jni_android_bridge.h"

namespace bs {

void provideAdServices(World& world, const LaunchOptions& options, RunOutput& output) {
  world.provide(std::make_shared<VykAdSettings>(
      VykAdSettings{options.channel, options.adRecords, options.adEditor}));
  world.provide(std::make_shared<VykToastOutput>(
      VykToastOutput{[&output](const std::string& text) { output.line("toast " + text); }}));
  if (options.android)
    world.provide<AndroidBridge>(
        makeRecordingAndroidBridge([&output](const std::string& line) { output.line(line); }));
#if BS_HAVE_JNI && defined(__ANDROID__)
  // On a device the Java side is real: the VM and the activity come from SDL's Android glue.
  else
    world.provide<AndroidBridge>(makeDeviceAndroidBridge(world));
#endif
}

void registerAdsCommands(ScriptRunner& runner) {
  GameSession& session = runner.session();

  runner.addCommand("raise", [&session](const auto& a, const auto&) -> std::optional<std::string> {
    if (a.size() != 1) return "usage: raise KEY";
    const std::string key = a[0];
    RunOutput& out = session.output();
    VykGlobal::StartAds().CallAds(key, [&out, key] { out.line("callback " + key); });
    return std::nullopt;
  });

  runner.addCommand("banner", [](const auto& a, const auto&) -> std::optional<std::string> {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return "usage: banner KEY on|off";
    VykGlobal::StartAds().CallRefreshBanner(a[0], a[1] == "on");
    return std::nullopt;
  });

  runner.addCommand("reward", [&session](const auto& a, const auto&) -> std::optional<std::string> {
    if (a.size() != 1) return "usage: reward KEY";
    const bool ready = VykGlobal::IsRewardAdAvaliable(a[0]);
    session.output().line("reward " + a[0] + (ready ? " true" : " false"));
    return std::nullopt;
  });

  runner.addCommand(
      "print ads", [&session](const auto& a, const auto&) -> std::optional<std::string> {
        if (!a.empty()) return "usage: print ads";
        auto* manager = session.world().findObjectOfType<VykAdManager>();
        if (!manager) return "no ad manager is running";
        const auto state = manager->debugState();
        session.output().line("ads " +
                              state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return std::nullopt;
      });

  runner.addCommand(
      "message", [&session](const auto& a, const std::string& rest) -> std::optional<std::string> {
        if (a.size() < 2) return "usage: message OBJECT METHOD TEXT";
        // Delivered now, on the main thread, as the engine delivers the Android
        // side's queued messages. TEXT is the line after OBJECT and METHOD, inner
        // blanks kept.
        const std::string text = restAfter(rest, 2);
        GameObject* target = session.world().find(a[0]);
        if (!target) return "no active object named \"" + a[0] + "\"";
        if (!target->sendMessage(a[1], text))
          return "no behaviour of \"" + a[0] + "\" handles " + a[1];
        return std::nullopt;
      });
}

}  // namespace bs
