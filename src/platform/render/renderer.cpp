/*
 * Keeps a renderer's material slots in two parallel arrays: the material pointer, and a flag
 * telling whether this renderer owns it. Setting shared materials clears the flags, while asking
 * for a changeable material goes through ownCopy(), which clones the slot once and sets its flag.
 * Animation writes take that same path, so a clip never changes a material other renderers share.
 */
#include "platform/render/renderer.h"

#include <nlohmann/json.hpp>

namespace bs {

// The base copy shares every pointer, then owned slots are cloned again; otherwise two renderers
// would both claim one private material.
Renderer::Renderer(const Renderer& other)
    : Component(other), materials_(other.materials_), owned_(other.owned_) {
  for (size_t i = 0; i < materials_.size(); ++i)
    if (owned_[i] && materials_[i]) materials_[i] = std::make_shared<Material>(*materials_[i]);
}

MaterialPtr Renderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::setSharedMaterial(MaterialPtr material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    owned_.push_back(false);
    return;
  }
  materials_[0] = std::move(material);
  owned_[0] = false;
}

void Renderer::setSharedMaterials(std::vector<MaterialPtr> materials) {
  materials_ = std::move(materials);
  owned_.assign(materials_.size(), false);
}

// Needs i below the slot count. An empty slot gets a new material named "Default"; later calls
// return the same object until the slot is set again.
Material& Renderer::ownCopy(size_t i) {
  if (!owned_[i]) {
    materials_[i] = materials_[i] ? std::make_shared<Material>(*materials_[i])
                                  : std::make_shared<Material>("Default");
    owned_[i] = true;
  }
  return *materials_[i];
}

Material& Renderer::material() {
  if (materials_.empty()) {
    // The two arrays must grow together, since ownCopy() indexes both.
    materials_.push_back(nullptr);
    owned_.push_back(false);
  }
  return ownCopy(0);
}

// The pointers are borrowed from the slots, so replacing a slot can leave one dangling.
std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  for (size_t i = 0; i < materials_.size(); ++i) out.push_back(&ownCopy(i));
  return out;
}

namespace {
int colorChannel(std::string_view property) {
  if (property == "alpha" || property == "color.a") return 3;
  if (property == "color.r") return 0;
  if (property == "color.g") return 1;
  if (property == "color.b") return 2;
  return -1;
}
}  // namespace

bool Renderer::setAnimatedProperty(std::string_view property, float value) {
  const int channel = colorChannel(property);
  if (channel < 0) return false;
  material().color[channel] = value;
  return true;
}

// Reads the slot as it is and makes no private copy, unlike the setter.
std::optional<float> Renderer::animatedProperty(std::string_view property) const {
  const int channel = colorChannel(property);
  if (channel < 0 || materials_.empty() || !materials_.front()) return std::nullopt;
  return materials_.front()->color[channel];
}

void Renderer::describe(nlohmann::json& out) const {
  auto list = nlohmann::json::array();
  for (const MaterialPtr& m : materials_) {
    if (!m) {
      // A null entry keeps list positions equal to slot indexes.
      list.push_back(nullptr);
      continue;
    }
    list.push_back({{"name", m->name()},
                    {"shader", m->shader().name},
                    {"color", {m->color.r, m->color.g, m->color.b, m->color.a}}});
  }
  out["materials"] = list;
}

MeshRenderer::MeshRenderer(MeshPtr m, MaterialPtr shared) : mesh(std::move(m)) {
  if (shared) setSharedMaterial(std::move(shared));
}

}  // namespace bs
