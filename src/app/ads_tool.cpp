// `battlesim ads list [--channel C] [--ad-records DIR]`: the placement table a build would use,
// made by the ad manager's own set-up (without a Java side), one line per entry.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "ads/vyk_ad_manager.h"
#include "ads/vyk_global.h"
#include "app/command_line.h"
#include "app/tools.h"
#include "platform/assets/assets.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

namespace {

// Hides the stored number of a switched-off setting: (true, 30) gives "30s", (false, 30) gives
// "off".
std::string seconds(bool on, int value) { return on ? std::to_string(value) + "s" : "off"; }

}  // namespace

// Each optional number prints only when its own flag is set. With isCD true and CDTime 30 the line
// has "cooldown=30s"; an interval of 3 prints as a bare "3", without a unit.
std::string placementLine(const VykShowAD& e) {
  std::ostringstream line;
  line << e.key << ' ' << VykType::nameOf(e.showAdType)
       << " entry=" << (e.isClose ? "close" : "show") << " slot=" << e.param
       << " first=" << (e.isFirst ? "shows" : "locked")
       << " interval=" << (e.isInterval ? std::to_string(e.interval) : "off")
       << " cooldown=" << seconds(e.isCD, e.CDTime)
       << " delay=" << seconds(e.isDealyTime, e.delayTime)
       << " pause=" << (e.isPause ? "yes" : "no")
       << " refresh=" << seconds(e.isRefresh, e.refreshTime);
  return line.str();
}

// Starts a small world with the same templates and start-up hook, then prints the list the manager
// built. Returns the parser's status if it ends the run, 1 if there is no manager or a record
// failed, otherwise 0.
int runAdsTool(int argc, char** argv, int first) {
  VykAdSettings settings;
  CommandLine line("battlesim ads", "Shows what the ad manager makes of the ad records.");
  line.verb("list", "Prints the placement table a build of a channel would use, an entry a line")
      .value("--channel", "C", "The channel (default: the editor record's)",
             [&settings](std::string_view v) -> std::optional<std::string> {
               // A returned text rejects the value and nullopt accepts it. The valid names come
               // from the enumeration's own table, so the message follows changes to it.
               if (!VykType::fromName<VykType::Channel>(v)) {
                 std::string valid;
                 for (std::string_view name : VykType::names<VykType::Channel>())
                   valid += (valid.empty() ? "" : ", ") + std::string(name);
                 return "one of the ad channels " + valid;
               }
               settings.channel = std::string(v);
               return std::nullopt;
             })
      .folder("--ad-records", settings.recordsFolder, "DIR",
              "The folder of per-channel record folders (default: assets/Ad/Init)");
  if (auto status = line.parse(argc, argv, first)) return *status;

  World world;
  world.provide(std::make_shared<Assets>(Assets::defaultRoot()));
  world.provide(std::make_shared<PlatformInfo>());  // off Android: the manager calls no Java
  // Copied after parsing, so it carries the options, and provided before the templates are
  // registered, because the manager's builder reads it.
  world.provide(std::make_shared<VykAdSettings>(settings));
  world.addScene("Ads", [](World&) {});
  registerAdTemplates(world);
  // Has to be added before start(), which leads to the manager searched for below.
  world.addStartupHook([](World& w) { VykInit::AdManageInit(w); });
  world.start();
  const VykAdManager* manager = world.findObjectOfType<VykAdManager>();
  if (!manager) {
    std::fprintf(stderr, "ads: no ad manager could be made\n");
    return 1;
  }
  if (manager->channel == VykType::Channel::NONE) {
    std::cout << "channel NONE shows no ads" << std::endl;
    // An editor record that could not be read is what left the channel at NONE.
    for (const AssetError& err : manager->recordErrors)
      std::fprintf(stderr, "error: %s\n", err.text().c_str());
    return manager->recordErrors.empty() ? 0 : 1;
  }
  for (const VykShowAD& entry : manager->showAdList) std::cout << placementLine(entry) << '\n';
  // Flushed before the errors are written, so the table comes first when both streams go to one
  // terminal. Entries that could be read are printed even when the exit status is 1.
  std::cout.flush();
  for (const AssetError& err : manager->recordErrors)
    std::fprintf(stderr, "error: %s\n", err.text().c_str());
  return manager->recordErrors.empty() ? 0 : 1;
}

}  // namespace bs
