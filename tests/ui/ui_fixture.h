#pragma once
// A world with input and the UI step installed, a 1280 x 720 screen and helpers that build
// canvases and controls and press the pointer on them.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/world_fixture.h"

namespace bs::test {

/// A rectangle anchored at its parent's lower-left corner: lower-left `pos`, `size` units.
inline GameObject& uiRect(World& world, GameObject& parent, const std::string& name, Vec2 pos,
                          Vec2 size) {
  GameObject& o = world.createObject(name, &parent);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = rt.pivot = Vec2(0);
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
}

class UiFixture : public WorldFixture {
 protected:
  UiFixture() : input(world.addSystem<Input>()) { world.addSystem<UiSystem>(); }

  GameObject& canvas(const std::string& name = "Canvas", int order = 0) {
    GameObject& o = world.createObject(name);
    o.addComponent<RectTransform>();
    o.addComponent<Canvas>().sortingOrder = order;
    return o;
  }
  GameObject& rect(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size) {
    return uiRect(world, parent, name, pos, size);
  }
  /// An image with a button that counts its clicks in `clicks`.
  Button& button(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size, int& clicks) {
    GameObject& o = rect(parent, name, pos, size);
    o.addComponent<Image>();
    auto& b = o.addComponent<Button>();
    b.onClick.addListener([&clicks] { ++clicks; });
    return b;
  }
  void mouseTo(Vec2 p) { input.post(InputEvent::mouseMove(p)); }
  /// Moves the mouse to `p`, presses in one frame and releases in the next.
  void clickAt(Vec2 p) {
    mouseTo(p);
    input.post(InputEvent::mouseDown(0));
    frames(1);
    input.post(InputEvent::mouseUp(0));
    frames(1);
  }

  Input& input;
};

}  // namespace bs::test
