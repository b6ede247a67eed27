/*
 * Cross-checks the registered templates and scenes against the troop catalogue and the level data,
 * and gathers the mismatches as lines of text. The checks run from the troops over the level file
 * to the scenes. A level file that fails to load or parse ends the run early, because the
 * remaining checks read its levels. An empty result means that no check found a problem.
 */
#include "content/content_check.h"

#include "battle/level_data.h"
#include "content/level_scenes.h"
#include "content/troop_catalogue.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

std::vector<std::string> validateContent(World& world) {
  std::vector<std::string> problems;
  // Logs before storing, since the text is moved into the list.
  const auto note = [&](std::string text) {
    engineLog().error(text);
    problems.push_back(std::move(text));
  };
  const Assets* assets = world.service<Assets>();
  const Assets fallback(Assets::defaultRoot());
  const Assets& source = assets ? *assets : fallback;

  const std::vector<TroopSpec>& troops = troopSpecs(world);
  // With no troops the loop below has nothing to check, so the catalogue is loaded here for its
  // messages alone; the result is dropped.
  if (troops.empty()) loadTroopSpecs(source, &problems);  // says why no troop was registered
  for (const TroopSpec& t : troops)
    for (const std::string& name : {t.name, enemyTemplateName(t)})
      if (!world.hasTemplate(name)) note("troop \"" + t.name + "\": no template \"" + name + "\"");

  AssetError error;
  auto asset = source.load(kLevelDataName, &error);
  if (!asset) {
    problems.push_back(error.text());
    return problems;
  }
  auto data = parseLevelData(world, asset->file, asset->data, &problems);
  // Unless level data was installed already, this is the world's own: every reader shares the
  // record, so a broken file is reported once.
  if (assets && !levelDataLoaded(world)) useLevelData(world, data);
  if (!data) return problems;
  const size_t needed = static_cast<size_t>(requiredCatalogueSize(data->levels.size()));
  if (troops.size() < needed)
    note(asset->file + ": the troop catalogue holds " + std::to_string(troops.size()) +
         " troops, its levels offer up to " + std::to_string(needed));
  for (size_t l = 0; l < data->levels.size(); ++l) {
    const std::string& scene = data->levels[l].scene;
    if (!world.hasScene(scene)) {
      // Lists the level scenes that are registered: with both present it reads "Forest", "Desert".
      std::string valid;
      for (std::string_view name : kLevelSceneNames)
        if (world.hasScene(name))
          valid += (valid.empty() ? "\"" : ", \"") + std::string(name) + "\"";
      note(asset->file + ": field 'levels[" + std::to_string(l) + "].scene': no scene named \"" +
           scene + "\"; valid: " + valid);
    }
  }
  if (!world.hasScene(kEndScreenScene))
    note("no scene named \"" + std::string(kEndScreenScene) + "\" for the end of the game");
  return problems;
}

}  // namespace bs
