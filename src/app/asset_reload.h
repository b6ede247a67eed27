#pragma once
// Reload on save, for level designers and ad teams: while the game runs from an assets folder,
// saving "Level data.json", "troops.json", the opened level's placements file or one of the
// channel's ad records reloads it and restarts a level scene with the new data. A broken save
// keeps everything as it was and shows its error on screen until the next good save.
#include <map>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace bs {

class FileWatcher;

/// The reloader on its own object, kept across scene loads.
class AssetReload : public Behaviour {
  BS_COMPONENT(AssetReload)
  BS_HANDLES(errorPanel)

 public:
  /// The name of the reloader's object.
  static constexpr const char* kObjectName = "Asset reload";

  AssetReload();
  AssetReload(const AssetReload& other);
  ~AssetReload() override;

  /// Shows the errors of the saves that failed; hidden while there are none.
  Handle errorPanel;

  void start() override;
  void update() override;
  void describe(nlohmann::json& out) const override;

  /// The errors shown, by file.
  const std::map<std::string, std::string>& errors() const { return errors_; }

 private:
  /// Reloads what `file` holds; returns whether a level scene should restart.
  bool reload(const std::string& file);
  void showErrors();

  std::unique_ptr<FileWatcher> watcher_;
  std::string levelData_, troops_, placements_, records_;
  std::map<std::string, std::string> errors_;
};

/// Adds the reloader when the run's assets are a folder on disk (an archive is not watched).
void installAssetReload(World& world);

}  // namespace bs
