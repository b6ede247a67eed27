#pragma once
// Draws the retained UI (screen-space canvases) with Dear ImGui's draw lists and font atlas;
// internal to the GL renderer.
#include <memory>
#include <string>
#include <vector>

struct ImFont;

namespace bs {

class World;

/// The UI font file: $BATTLESIM_FONT when set, else the first CJK font found among the
/// usual Debian font paths; empty when there is none.
std::string findUiFont();

/// One wrapped line of a text: the bytes [begin, end).
struct TextLine {
  const char* begin;
  const char* end;
};

/// Breaks `text` (UTF-8, "\n" ends a line) into lines at most `width` pixels wide at `px`
/// pixels a line: at spaces (a word longer than a line breaks where it must) and on either side
/// of a CJK character, never putting a closing mark such as "。" at the start of a line (it
/// hangs at the end of the line before) nor an opening one at the end.
std::vector<TextLine> wrapText(const ImFont& font, float px, const std::string& text, float width);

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
  /// The GL context is gone: forgets the painter's GL objects; the next draw() makes them again
  /// in the context current then (the font atlas from the pixels kept on the CPU side).
  void contextLost();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bs
