#pragma once
// The facade through which game code reaches the ad framework. Every call forwards to the one
// live ad manager; while there is none, calls do nothing.
//
//   VykGlobal::StartAds().CallRefreshBanner("ban", false).CallAds("cpat");
#include <functional>
#include <string>

#include "ads/vyk_type.h"

namespace bs {

class World;

/// A request object without state; its operations return it for chaining.
class VykResolve {
 public:
  /// Raises the placement key `key`; `callBack` runs when the ad is done (or at once with ads off).
  VykResolve& CallAds(const std::string& key, AdCallback callBack = {},
                      AdCallback failCallBack = {});
  /// The banner wish: true shows the banner of `key`, false closes the current banner.
  VykResolve& CallRefreshBanner(const std::string& key, bool isShow);
};

/// Static operations for game code.
class VykGlobal {
 public:
  static VykResolve StartAds();
  /// The manager's channel; NONE without a manager.
  static VykType::Channel GetChannel();
  static void MoreGame();
  static bool IsRewardAdAvaliable(const std::string& key);
  static void ShowToast(const std::string& msg);
};

/// Creates the single ad manager at program start.
class VykInit {
 public:
  /// The resource name of the manager template (and of the manager's object).
  static constexpr const char* kManagerTemplate = "VykAdManager";
  /// Whether the running game's manager was created (once per world).
  static bool isInit(const World& world);
  /// The start-up hook: creates the manager from its template once.
  static void AdManageInit(World& world);
  /// The same for the running world.
  static void AdManageInit();
};

/// Hears every call that game code makes into the facade and the older ad script, in order,
/// as text ("CallAds(\"nat\")", "CallRefreshBanner(\"ban\", true)", "ReklamScript.ShowAd");
/// a world service for tracing a session and for tests.
struct VykCallTrace {
  std::function<void(const std::string&)> call;
  /// Reports `text` to the running world's trace, if it has one.
  static void report(const std::string& text);
};

/// Where the ad framework's build data comes from; a world service (launch options fill it).
struct VykAdSettings {
  std::string channel;        // overrides the editor record's channel when set
  std::string recordsFolder;  // folder of the per-channel record folders; empty: assets Ad/Init
  std::string editorFile;     // editor record file; empty: the asset "Ad/VykAdEditor"
};

/// Registers the templates "VykAdBridge", "VykTools" and the manager template (which carries
/// the editor record read through VykAdSettings). Templates already registered stay.
void registerAdTemplates(World& world);

}  // namespace bs
