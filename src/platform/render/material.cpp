/*
 * Builds materials and keeps a by-name table of shared ones. Shader names are resolved through
 * Shader::find when a material is made or switched, and Materials hands out shared pointers, so a
 * change made through one holder shows for the others.
 */
#include "platform/render/material.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bs {

Material::Material(std::string name, std::string_view shader, Vec4 c)
    : color(c), name_(std::move(name)), shader_(Shader::find(shader)) {
  if (!shader_) {
    // Uses name_ because the parameter was moved from above.
    engineLog().warning("Material '" + name_ + "': unknown shader '" + std::string(shader) +
                        "', using Standard");
    shader_ = Shader::find("Standard");
  }
}

bool Material::setShader(std::string_view name) {
  const Shader* s = Shader::find(name);
  if (!s) {
    engineLog().warning("Material '" + name_ + "': unknown shader '" + std::string(name) + "'");
    return false;
  }
  shader_ = s;
  return true;
}

Materials& Materials::of(World& world) { return world.serviceOrCreate<Materials>(); }

MaterialPtr Materials::add(std::string name, std::string_view shader, Vec4 color) {
  auto m = std::make_shared<Material>(name, shader, color);
  // A replaced material lives on for its holders. The key stays as given here, even after a later
  // setName.
  byName_[std::move(name)] = m;
  return m;
}

MaterialPtr Materials::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

MaterialPtr Materials::get(std::string_view name) {
  if (auto m = find(name)) return m;
  return add(std::string(name), "Standard");
}

}  // namespace bs
