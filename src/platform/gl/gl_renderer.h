#pragma once
// Draws a world with OpenGL 3.3 core or OpenGL ES 3.0: the main camera's view of the scene
// (sky, lit and unlit meshes with shadows, particles, world-space bars) and the UI on top.
// Needs the window's GL context current; game code never sees GL types.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bs {

class World;

/// What the last frame drew.
struct GlRenderStats {
  int drawCalls = 0;
  size_t triangles = 0;
  size_t instances = 0;
  size_t shadowTriangles = 0;  // of `triangles`, those drawn into the shadow map
  size_t billboards = 0;       // camera-facing quads: particles and world-space bars
};

/// Milliseconds each part of the last frame took until the GPU was done with it (measured only
/// when asked for: the renderer then waits for the GPU after each part): wall-clock time, and
/// the processor time of the whole process (a software rasteriser's threads included), which
/// other programs on a busy machine disturb less.
struct GlPassTimes {
  struct Part {
    double wall = 0, cpu = 0;
  };
  Part shadows, opaque, sky, effects, ui, resolve;
};

/// A frame image: 8-bit RGBA, rows from top to bottom.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// The GL renderer of a window. Honours the world's QualitySettings (multisampling, texture
/// limit, anisotropic filtering, shadow cascades, projection and distance, render scale) and
/// RenderSettings (ambient light, fog) every frame.
class GlRenderer {
 public:
  /// Compiles the shaders for the API in use; ok() tells whether that worked.
  explicit GlRenderer(bool gles);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  bool ok() const;
  const std::string& error() const;
  /// The GL implementation's name for itself (GL_RENDERER), e.g. to tell software drawing.
  const std::string& name() const;

  /// Draws one frame of `world`, `width` x `height` pixels: into the window's back buffer, or
  /// (multisampled) into a frame image that present() copies there.
  void render(World& world, int width, int height);
  /// Copies the frame image to the window's back buffer (when it was not drawn there).
  void present();
  /// The last frame as the player sees it. Call it before the window shows the frame: the
  /// frame may be in the window's back buffer, whose content is undefined after a swap.
  FrameImage readFrame();
  const GlRenderStats& stats() const;

  /// The GL context is lost (or about to be replaced): forgets every GL object without
  /// deleting it. The next render() builds them all again in the context current then, from
  /// what the CPU side keeps (meshes, texture images and portraits, the font atlas, the UI's
  /// pictures), so that the frame looks as before.
  void contextLost();

  /// Waits until the GPU has drawn everything asked of it.
  void finish();

  /// Times each part of the following frames (slower: the GPU is waited for after each).
  void setPassTiming(bool on);
  const GlPassTimes& passTimes() const;

  /// Keeps the triangles of the next frame in world space, so that bareDraw can draw them.
  void captureNextFrame();
  /// Draws the captured triangles again as one buffer per pass with a trivial shader and
  /// waits for the GPU; returns the milliseconds that took (0 without a capture).
  double bareDraw();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bs
