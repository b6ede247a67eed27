#pragma once
// Pictures the renderer draws for the UI: object templates (the troop buttons' figures), asked
// for by sprite name and drawn once into the TextureImage of that name, and a map of the scene
// from above, redrawn as the game goes. Headless runs never draw them; the UI then shows the
// sprite's plain panel.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace bs {

class World;

/// The world's portrait requests (a world service, made on first use).
class Portraits {
 public:
  struct Request {
    std::string sprite;
    std::string templateName;
    Vec4 top;     // background colour at the top
    Vec4 bottom;  // and at the bottom
  };
  static Portraits& of(World& world);
  /// Asks for a picture of the template, framed from the front, as the sprite `sprite`.
  void request(std::string sprite, std::string templateName,
               Vec4 top = Vec4(0.93f, 0.91f, 0.84f, 1), Vec4 bottom = Vec4(0.70f, 0.66f, 0.56f, 1));
  /// The requests not drawn yet (the renderer takes them).
  std::vector<Request> take();
  size_t pending() const { return pending_.size(); }

  /// A map: the scene seen from straight above, `size` (x, z) world units round `center`,
  /// redrawn into the sprite every `everyFrames` frames while it is set.
  struct Map {
    std::string sprite;
    Vec3 center{0};
    Vec2 size{100, 100};
    int everyFrames = 15;
  };
  void setMap(Map map) { map_ = std::move(map); }
  void clearMap() { map_.sprite.clear(); }
  /// The map to draw; its sprite is empty when there is none.
  const Map& map() const { return map_; }

 private:
  std::vector<Request> pending_;
  Map map_;
};

}  // namespace bs
