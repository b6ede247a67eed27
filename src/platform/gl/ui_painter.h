#pragma once
// Draws the retained UI (screen-space canvases) with Dear ImGui's draw lists and font atlas;
// internal to the GL renderer.
#include <memory>
#include <string>

namespace bs {

class World;

/// The UI font file: $BATTLESIM_FONT when set, else the first CJK font found among the
/// usual Debian font paths; empty when there is none.
std::string findUiFont();

/// Paints every screen-space canvas of a world, in sorting order, into the bound framebuffer.
class UiPainter {
 public:
  explicit UiPainter(bool gles);
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;
  bool ok() const;
  const std::string& error() const;
  /// Draws the UI of a `width` x `height` pixel frame; returns the draw calls made.
  int draw(World& world, int width, int height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bs
