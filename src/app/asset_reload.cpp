/*
 * Applies saved data files to the running game. start() records the normalised paths to watch,
 * update() polls them and hands each saved file to reload(), which tells the files apart by path.
 * A failed check leaves a message in errors_ under that file, and showErrors() draws these
 * messages on a panel. Level data, troops and placements ask for a level restart, while ad records
 * are taken over by the live manager without one.
 */
#include "app/asset_reload.h"

#include <nlohmann/json.hpp>

#include "ads/vyk_ad_manager.h"
#include "app/level_opening.h"
#include "app/sim.h"
#include "battle/character_placement.h"
#include "battle/level_data.h"
#include "content/troop_catalogue.h"
#include "content/unit_templates.h"
#include "platform/assets/assets.h"
#include "platform/assets/file_watcher.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/localized.h"
#include "platform/ui/rect_transform.h"

namespace bs {

namespace {

const Vec4 kErrorColor{0.45f, 0.08f, 0.08f, 0.92f};

}  // namespace

AssetReload::AssetReload() = default;
// A copy watches nothing until it starts.
AssetReload::AssetReload(const AssetReload& other) : Behaviour(other) {}
AssetReload::~AssetReload() = default;

// The object outlives scene loads, so a newly started one may find another already there; it then
// destroys its own object and watches nothing.
void AssetReload::start() {
  World& w = world();
  for (AssetReload* other : w.findObjectsOfType<AssetReload>())
    if (other != this) {
      w.destroy(gameObject());
      return;
    }
  w.keepAcrossLoads(gameObject());
  const Assets* assets = w.service<Assets>();
  // Without assets watcher_ stays null, which makes update() return at once.
  if (!assets) return;
  watcher_ = std::make_unique<FileWatcher>();
  const auto watch = [this](const std::string& file, std::string& slot) {
    if (file.empty()) return;
    // Normalised so that the paths poll() returns can be compared with the slots in reload(). An
    // empty path leaves its slot empty.
    slot = FileWatcher::normalPath(file);
    if (!watcher_->watchFile(slot)) engineLog().warning("reload: cannot watch " + file);
  };
  watch(assets->diskFileOf(kLevelDataName), levelData_);
  watch(assets->diskFileOf(kTroopsAsset), troops_);
  if (const auto* opening = w.service<LevelOpening>()) watch(opening->file, placements_);
  if (const auto* manager = w.findObjectOfType<VykAdManager>()) {
    // The folder is named after the manager's channel at this moment, so channel OPPO watches the
    // folder of that name. records_ is set only once the watch succeeds.
    const std::string folder =
        manager->recordsAssets().diskFolderOf(VykType::nameOf(manager->channel));
    if (!folder.empty() && watcher_->watchFolder(folder))
      records_ = FileWatcher::normalPath(folder);
  }
}

void AssetReload::update() {
  if (!watcher_) return;
  const std::vector<std::string> saved = watcher_->poll(world().time().realtimeSinceStartup);
  if (saved.empty()) return;
  bool restart = false;
  // reload() stands left of the ||, so each saved file is handled. The other way round, the first
  // true would skip the files after it.
  for (const std::string& file : saved) restart = reload(file) || restart;
  // Called after successes too, since that is when the panel has to be hidden again.
  showErrors();
  World& w = world();
  // A level restarts with the new data; elsewhere the next level reads it.
  if (restart && w.findObjectOfType<CharacterPlacement>()) w.loadScene(w.activeScene());
}

// True means the level must restart to use the new data. Failures return false, and so do ad
// records.
bool AssetReload::reload(const std::string& file) {
  World& w = world();
  const auto fail = [&](const std::string& why) {
    engineLog().error("not reloaded: " + why);
    errors_[file] = why;
    return false;
  };
  if (file == levelData_ || file == troops_) {
    const Assets* assets = w.service<Assets>();
    // Checked in a world of their own, so that a broken save leaves this one as it was.
    const std::vector<std::string> problems = contentErrors(assets ? assets->root() : "");
    if (!problems.empty()) {
      // One check covers both files, so old messages of the pair are dropped and the first problem
      // is filed under the file just saved.
      errors_.erase(levelData_);
      errors_.erase(troops_);
      return fail(problems.front());
    }
    // A troop save rebuilds the unit templates first; the held level data is dropped for either
    // file.
    if (file == troops_) reloadTroopTemplates(w);
    forgetLevelData(w);
  } else if (!placements_.empty() && file == placements_) {
    std::string error;
    auto army = loadPlacements(file, &error);
    if (!army) return fail(error);
    const Assets* assets = w.service<Assets>();
    // The army is also checked against the troops before it is stored, so a bad save leaves the
    // previous army in place.
    if (std::string index = troopIndexError(assets ? assets->root() : "", file, *army);
        !index.empty())
      return fail(index);
    if (auto* opening = w.service<LevelOpening>()) opening->army = std::move(*army);
  } else {
    // Whatever matches none of the three slots is taken for an ad record, as the records folder is
    // the one other thing watched.
    auto* manager = w.findObjectOfType<VykAdManager>();
    if (!manager) return false;
    std::vector<AssetError> errors;
    // Relies on reloadRecords adding at least one error whenever it returns false.
    if (!manager->reloadRecords(errors)) return fail(errors.front().text());
    // The records stand or fall together: a good save clears every record's error.
    for (auto it = errors_.begin(); it != errors_.end();)
      it = it->first.rfind(records_, 0) == 0 ? errors_.erase(it) : std::next(it);
    engineLog().info("reloaded " + file);
    return false;
  }
  errors_.erase(file);
  engineLog().info("reloaded " + file);
  return true;
}

void AssetReload::showErrors() {
  World& w = world();
  // The panel is built at the first error and then reused. Its canvas is a child of this object,
  // so it stays through the level restarts.
  GameObject* panel = errorPanel.get();
  if (!panel && !errors_.empty()) {
    GameObject& canvas = w.createObject("Canvas", &gameObject());
    canvas.addComponent<Canvas>().sortingOrder = 1900;  // over the scene, under the debugger
    auto& scaler = canvas.addComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = Vec2(1920, 1080);
    scaler.matchWidthOrHeight = 0.5f;
    canvas.addComponent<RectTransform>();
    panel = &w.createObject("Error", &canvas);
    auto& rt = panel->addComponent<RectTransform>();
    // Anchors and pivot sit at the top centre, so the offset of -120 puts the panel's top edge 120
    // units below the screen's top and its bottom edge at 290.
    rt.anchorMin = rt.anchorMax = rt.pivot = Vec2(0.5f, 1);
    rt.sizeDelta = Vec2(1700, 170);
    rt.anchoredPosition = Vec2(0, -120);
    panel->addComponent<Image>().color = kErrorColor;
    GameObject& label = w.createObject("Text", panel);
    auto& lr = label.addComponent<RectTransform>();
    lr.stretchToParent();
    // Relative to the stretched parent: the text area is 1660 by 146 units inside the 1700 by 170
    // panel.
    lr.sizeDelta = Vec2(-40, -24);
    auto& text = label.addComponent<Text>();
    text.fontSize = 26;
    text.alignment = TextAnchor::MiddleLeft;
    text.raycastTarget = false;
    errorPanel = panel->handle();
  }
  if (!panel) return;
  panel->setActive(!errors_.empty());
  if (GameObject* label = panel->findChild("Text"))
    if (Text* text = label->getComponent<Text>()) {
      // Rebuilt from the whole map each time, so a file that has been repaired loses its line
      // while the others keep theirs.
      text->text = tr(*text, "reload.failed");
      for (const auto& [file, why] : errors_) text->text += "\n" + why;
    }
}

void AssetReload::describe(nlohmann::json& out) const {
  nlohmann::json errors = nlohmann::json::object();
  for (const auto& [file, why] : errors_) errors[file] = why;
  out["AssetReload"] = {{"watching", static_cast<bool>(watcher_)},
                        {"notified", watcher_ && watcher_->notified()},
                        {"errors", std::move(errors)}};
}

// Does nothing when the assets have no folder on disk, or when a watcher object already exists, so
// calling it again is harmless.
void installAssetReload(World& world) {
  const Assets* assets = world.service<Assets>();
  if (!assets || assets->diskFolderOf("").empty()) return;
  if (world.findObjectOfType<AssetReload>()) return;
  world.createObject(AssetReload::kObjectName).addComponent<AssetReload>();
}

}  // namespace bs
