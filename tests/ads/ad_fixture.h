#pragma once
// A world with the ad framework on a recording Java bridge: records are written to a temporary
// folder, the manager is made from an in-memory editor record, and every Java call and toast is
// kept in order.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/vyk_ad_manager.h"
#include "ads/vyk_global.h"
#include "ads/vyk_tools.h"
#include "platform/android/android_bridge.h"
#include "support/components.h"
#include "support/numbered.h"
#include "support/world_fixture.h"

namespace bs::test {

/// A folder under the system's temporary folder, removed with this object.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("bs_ads_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// Writes `text` to the file at `relative` (folders made as needed).
  void write(const std::string& relative, const std::string& text) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

 private:
  std::filesystem::path path_;
};

class AdFixture : public WorldFixture {
 protected:
  AdFixture() {
    platform->android = true;
    world.provide<AndroidBridge>(
        makeRecordingAndroidBridge([this](const std::string& line) { calls.push_back(line); }));
    world.provide(std::make_shared<VykToastOutput>(
        VykToastOutput{[this](const std::string& t) { toasts.push_back(t); }}));
    editor.channel = VykType::Channel::OPPO;
    editor.isLog = true;
  }

  /// Adds one record file to the OPPO folder (file names keep the order records are added in).
  void record(const Json& fields, std::string name = {}) {
    if (name.empty()) name = numbered("r", 100 + records_++);
    folder.write(VykType::nameOf(editor.channel) + "/" + name + ".json", fields.dump());
  }

  /// Creates the manager (with bridge and tools) from `editor` and the records written so far.
  VykAdManager& startAds() {
    GameObject& t = world.createTemplate(VykInit::kManagerTemplate);
    auto& m = t.addComponent<VykAdManager>();
    m.adEditor = editor;
    m.recordsRoot = folder.path().string();
    registerAdTemplates(world);
    VykInit::AdManageInit(world);
    return need(manager());
  }

  VykAdManager* manager() { return world.findObjectOfType<VykAdManager>(); }
  VykBridge* bridge() { return world.findObjectOfType<VykBridge>(); }

  /// Raises `key` through the facade and runs one frame so that its request is made.
  void raise(const std::string& key, AdCallback cb = {}) {
    VykGlobal::StartAds().CallAds(key, std::move(cb));
    frames(1);
  }

  /// The calls made since the last take, then forgets them.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  /// A message of the Android side to "SDKManager".
  void message(const std::string& method, const std::string& type, const std::string& param) {
    world.sendMessage("SDKManager", method,
                      Json{{"type", type}, {"param", param}, {"msg", ""}}.dump());
  }

  TempFolder folder;
  VykAdEditor editor;
  std::vector<std::string> calls;
  std::vector<std::string> toasts;

 private:
  int records_ = 0;
};

}  // namespace bs::test
