#pragma once
// Renderers: what draws an object, with its shared materials and private copies of them.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace bs {

/// Base of everything that draws with materials. Shared materials are used as they are;
/// material()/materials() swap in this renderer's own copies on first use, so a change to them
/// shows on this renderer only. Copying the renderer (templates) copies its own copies too.
/// Clips can drive "alpha" and "color.r|g|b|a" of its own first material.
class Renderer : public Component, public Animatable {
 public:
  Renderer() = default;
  Renderer(const Renderer& other);

  /// The first material slot as shared (or this renderer's own copy once made).
  MaterialPtr sharedMaterial() const;
  void setSharedMaterial(MaterialPtr material);
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<MaterialPtr> materials);

  /// This renderer's own copy of the first material (made on first use); a default material
  /// is made when there is none.
  Material& material();
  /// Own copies of every material slot.
  std::vector<Material*> materials();
  /// Whether slot `i` holds this renderer's own copy.
  bool ownsMaterial(size_t i = 0) const { return i < owned_.size() && owned_[i]; }

  bool setAnimatedProperty(std::string_view property, float value) override;
  std::optional<float> animatedProperty(std::string_view property) const override;
  void describe(nlohmann::json& out) const override;

 private:
  Material& ownCopy(size_t i);
  std::vector<MaterialPtr> materials_;
  std::vector<bool> owned_;
};

/// Draws a mesh with its materials.
class MeshRenderer : public Renderer {
  BS_COMPONENT(MeshRenderer)

 public:
  MeshRenderer() = default;
  explicit MeshRenderer(MeshPtr m, MaterialPtr shared = nullptr);
  MeshPtr mesh;
  bool castShadows = true;
  bool receiveShadows = true;
  /// Set by the renderer on the parts of a figure (see Impostor): drawn with their figure.
  bool figurePart = false;
};

}  // namespace bs
