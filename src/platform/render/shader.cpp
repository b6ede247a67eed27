/*
 * Holds the process-wide list of shaders, filled with the built-ins before the first lookup or
 * addition. Finding and adding scan it linearly by exact name, and both return pointers into the
 * list that stay valid as it grows.
 */
#include "platform/render/shader.h"

#include <deque>

namespace bs {

namespace {

struct Registry {
  std::deque<Shader> shaders;  // deque: pointers stay valid as shaders are added
  Registry() {
    shaders.push_back({"Standard", RenderQueue::kGeometry, false, false});
    shaders.push_back({"Transparent", RenderQueue::kTransparent, true, false});
    shaders.push_back({"Unlit/Color", RenderQueue::kGeometry, false, true});
    shaders.push_back({"Unlit/Texture", RenderQueue::kGeometry, false, true});
    shaders.push_back({"Unlit/Transparent", RenderQueue::kTransparent, true, true});
    shaders.push_back({"Unlit/UnlitAlphaWithFade", RenderQueue::kTransparent, true, true});
    shaders.push_back({"Particles", RenderQueue::kTransparent, true, true});
    shaders.push_back({"UI/Default", RenderQueue::kOverlay, true, true});
  }
};

// Building the list on first use lets static initialisers elsewhere look up shaders without
// depending on initialisation order.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

const Shader* Shader::find(std::string_view name) {
  for (const Shader& s : registry().shaders)
    if (s.name == name) return &s;
  return nullptr;
}

// A known name is overwritten in place, so pointers handed out earlier see the new settings; a new
// name goes to the end.
const Shader* Shader::add(Shader shader) {
  for (Shader& s : registry().shaders)
    if (s.name == shader.name) {
      s = std::move(shader);
      return &s;
    }
  return &registry().shaders.emplace_back(std::move(shader));
}

std::vector<std::string> Shader::names() {
  std::vector<std::string> out;
  for (const Shader& s : registry().shaders) out.push_back(s.name);
  return out;
}

}  // namespace bs
