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
#include "app/tools.h"
#include "platform/assets/assets.h"
#include "platform/core/platform_info.h"
#include "platform/core/world.h"

namespace bs {

namespace {

// Runs the ad set-up in a small world of its own and prints the resulting entries to standard
// output, with problems going to standard error. runAdsTool() checks the arguments, provides the
// services and the start-up hook, starts the world, and then reads the finished list from the
// manager it finds there. The exit code is 2 for a bad command line, 1 for a missing manager or
// record errors, and 0 otherwise.
int usage() {
  std::fprintf(stderr, "usage: battlesim ads list [--channel C] [--ad-records DIR]\n");
  return 2;
}

// The switch decides, not the number: a value of 30 prints "30s" when on and "off" when not.
std::string seconds(bool on, int value) { return on ? std::to_string(value) + "s" : "off"; }

}  // namespace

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

int runAdsTool(int argc, char** argv, int first) {
  if (first >= argc || std::string_view(argv[first]) != "list") return usage();
  VykAdSettings settings;
  for (int i = first + 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option without a value after it falls through to the usage text. If an option is
    // repeated, its last value wins.
    if ((arg == "--channel" || arg == "--ad-records") && i + 1 < argc) {
      (arg == "--channel" ? settings.channel : settings.recordsFolder) = argv[++i];
    } else {
      return usage();
    }
  }
  // An empty channel means none was asked for. The match is exact, so "oppo" is refused while
  // "OPPO" passes.
  if (!settings.channel.empty() && !VykType::fromName<VykType::Channel>(settings.channel)) {
    std::fprintf(stderr, "ads: unknown channel \"%s\"\n", settings.channel.c_str());
    return 2;
  }

  // The services, scene, templates and hook must be in place before start(), because the set-up in
  // the hook draws on them.
  World world;
  world.provide(std::make_shared<Assets>(Assets::defaultRoot()));
  world.provide(std::make_shared<PlatformInfo>());  // off Android: the manager calls no Java
  world.provide(std::make_shared<VykAdSettings>(settings));
  world.addScene("Ads", [](World&) {});
  registerAdTemplates(world);
  world.addStartupHook([](World& w) { VykInit::AdManageInit(w); });
  world.start();
  const VykAdManager* manager = world.findObjectOfType<VykAdManager>();
  if (!manager) {
    std::fprintf(stderr, "ads: no ad manager could be made\n");
    return 1;
  }
  // Entries are printed and flushed before the errors, so a partly bad record set still shows what
  // was loaded.
  for (const VykShowAD& entry : manager->showAdList) std::cout << placementLine(entry) << '\n';
  std::cout.flush();
  for (const AssetError& err : manager->recordErrors)
    std::fprintf(stderr, "error: %s\n", err.text().c_str());
  return manager->recordErrors.empty() ? 0 : 1;
}

}  // namespace bs
