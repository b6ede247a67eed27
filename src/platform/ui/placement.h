#pragma once
// Internal: where a UI object's rectangle lands on the screen, through its parent chain.
#include <optional>
#include <vector>

#include "platform/core/math.h"

namespace bs {

class GameObject;
class Canvas;

/// A rectangle on the screen: its lower-left corner in pixels, pixels per own unit and its size
/// in own units.
struct UiPlacement {
  Vec2 origin{0};
  Vec2 scale{1};
  Vec2 size{0};
  const Canvas* canvas = nullptr;  // the root canvas
  bool overlay = false;            // under a screen-space overlay canvas
};

/// The placement of `obj`, or nullopt when no canvas is above it (or it is one).
std::optional<UiPlacement> placementOf(const GameObject& obj);
/// The placement of a root canvas's object.
UiPlacement canvasPlacement(const Canvas& canvas);
/// The placements of `parent`'s children (in child order), given the parent's own placement;
/// one pass, grid cells included.
std::vector<UiPlacement> childPlacements(const GameObject& parent, const UiPlacement& placement);
/// The canvas at the root of `obj`'s UI tree, or nullptr.
const Canvas* rootCanvasOf(const GameObject& obj);

}  // namespace bs
