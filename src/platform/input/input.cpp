#include "platform/input/input.h"

#include "platform/core/world.h"

namespace bs {

std::optional<Key> keyFromName(std::string_view) { return std::nullopt; }
std::string_view keyName(Key) { return {}; }
std::optional<MouseButton> mouseButtonFromName(std::string_view) { return std::nullopt; }

const Input& Input::of(const World& world) {
  static const Input idle;
  const Input* in = world.system<Input>();
  return in ? *in : idle;
}
void Input::post(const InputEvent& event) { queue_.push_back(event); }
void Input::beginFrame(World&) {}
bool Input::getKey(Key) const { return false; }
bool Input::getKeyDown(Key) const { return false; }
bool Input::getKeyUp(Key) const { return false; }
bool Input::getKey(std::string_view) const { return false; }
bool Input::getKeyDown(std::string_view) const { return false; }
bool Input::getKeyUp(std::string_view) const { return false; }
bool Input::anyKey() const { return false; }
bool Input::anyKeyDown() const { return false; }
bool Input::getMouseButton(int) const { return false; }
bool Input::getMouseButtonDown(int) const { return false; }
bool Input::getMouseButtonUp(int) const { return false; }
float Input::getAxis(std::string_view) const { return 0; }
const Touch* Input::touchById(int) const { return nullptr; }

}  // namespace bs
