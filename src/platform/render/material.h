#pragma once
// Materials: a shader, a colour, an optional texture and a draw order; shared by name.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/shader.h"

namespace bs {

class World;

/// The look of a surface. Renderers share materials; Renderer::material() makes a private copy.
class Material {
 public:
  /// A material with the named shader ("Standard" when that name is unknown, with a warning).
  explicit Material(std::string name, std::string_view shader = "Standard",
                    Vec4 color = Vec4(1.0f));
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  const Shader& shader() const { return *shader_; }
  /// Switches to the named shader; an unknown name logs a warning and keeps the current one.
  bool setShader(std::string_view name);

  /// Red, green, blue, alpha in 0..1.
  Vec4 color{1.0f};
  /// Texture by asset name; empty for none.
  std::string texture;

  /// The draw order: the set value, else the shader's.
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue; }
  /// Overrides the draw order; -1 goes back to the shader's.
  void setRenderQueue(int queue) { renderQueue_ = queue; }

 private:
  std::string name_;
  const Shader* shader_;
  int renderQueue_ = -1;
};

using MaterialPtr = std::shared_ptr<Material>;

/// The world's shared materials by name (a world service, made on first use).
class Materials {
 public:
  static Materials& of(World& world);
  /// Adds (or replaces) a shared material and returns it.
  MaterialPtr add(std::string name, std::string_view shader, Vec4 color = Vec4(1.0f));
  /// The shared material with that name, or nullptr.
  MaterialPtr find(std::string_view name) const;
  /// The shared material with that name, made with the "Standard" shader when missing.
  MaterialPtr get(std::string_view name);

 private:
  std::map<std::string, MaterialPtr, std::less<>> byName_;
};

}  // namespace bs
