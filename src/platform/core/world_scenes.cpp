/*
 * Keeps the list of scenes and replaces one scene's objects with another's. The first load happens
 * on the spot; once the world has started, a load is only noted as a request. A load tells the
 * systems, destroys the roots not kept, runs the builder as one batch, then tells systems and
 * listeners.
 */
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

// ---- scenes ----

void World::addScene(std::string name, SceneBuilder builder) {
  // Adding a name again replaces its builder but keeps its build index.
  if (!scenes_.count(name)) buildOrder_.push_back(name);
  scenes_[std::move(name)] = std::move(builder);
}

bool World::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

bool World::loadScene(std::string_view name) {
  if (!hasScene(name))
    engineLog().error("Scene '" + std::string(name) + "' is not in the build list");
  BS_ASSERT(hasScene(name), "a scene load names a scene outside the build list", false);
  if (!started_) {
    WorldScope scope(*this);
    // Set before the load, so that a load asked for while this scene is being built becomes a
    // request instead of nesting.
    started_ = true;
    performSceneLoad(std::string(name));
    return true;
  }
  // A later request overwrites an earlier one.
  requestedScene_ = std::string(name);
  sceneRequested_ = true;
  return true;
}

bool World::loadScene(int buildIndex) {
  const bool listed = buildIndex >= 0 && static_cast<size_t>(buildIndex) < buildOrder_.size();
  if (!listed)
    engineLog().error("Scene index " + std::to_string(buildIndex) + " is not in the build list");
  BS_ASSERT(listed, "a scene load names a build index outside the build list", false);
  return loadScene(buildOrder_[static_cast<size_t>(buildIndex)]);
}

int World::onSceneLoaded(std::function<void(const std::string&)> fn) {
  sceneLoadedListeners_.emplace_back(nextListener_, std::move(fn));
  return nextListener_++;
}

void World::removeSceneLoaded(int id) {
  std::erase_if(sceneLoadedListeners_, [id](auto& p) { return p.first == id; });
}

void World::addStartupHook(std::function<void(World&)> hook) {
  startupHooks_.push_back(std::move(hook));
}

void World::start(std::string_view scene) {
  WorldScope scope(*this);
  // Taken out first, so a hook may add hooks without disturbing the loop; those added are not run
  // here.
  auto hooks = std::move(startupHooks_);
  startupHooks_.clear();
  for (auto& h : hooks) h(*this);
  if (!scene.empty())
    loadScene(scene);
  else if (!buildOrder_.empty())
    loadScene(0);
  started_ = true;
}

void World::buildScene(const std::string& name) {
  activeScene_ = name;
  time_.timeSinceLevelLoad = 0;
  // Holds back activation until the builder has made the whole scene; endBatch then releases it.
  ++batchDepth_;
  scenes_.find(name)->second(*this);
  endBatch();
  for (auto& s : systems_) s->sceneBuilt(*this);
  // A copy, so that listeners may add or remove listeners while being called.
  auto listeners = sceneLoadedListeners_;
  for (auto& [id, fn] : listeners) fn(name);
}

void World::performSceneLoad(const std::string& name) {
  for (auto& s : systems_) s->sceneUnloading(*this);
  // Gathered first, so that destroying does not change rootsList_ under the loop.
  std::vector<GameObject*> doomed;
  for (GameObject* r : rootsList_)
    if (!r->keepAcrossLoads_) doomed.push_back(r);
  for (GameObject* r : doomed) destroyNow(*r);
  delayedDestroy_.clear();
  buildScene(name);
}

}  // namespace bs
