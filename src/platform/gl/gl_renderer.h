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
};

/// A frame image: 8-bit RGBA, rows from top to bottom.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// The GL renderer of a window. Honours the world's QualitySettings (multisampling, texture
/// limit, anisotropic filtering, shadow cascades, projection and distance) and RenderSettings
/// (ambient light, fog) every frame.
class GlRenderer {
 public:
  /// Compiles the shaders for the API in use; ok() tells whether that worked.
  explicit GlRenderer(bool gles);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  bool ok() const;
  const std::string& error() const;

  /// Draws one frame of `world` into the frame image of `width` x `height` pixels.
  void render(World& world, int width, int height);
  /// Copies the frame image to the window's framebuffer.
  void present();
  /// The last frame as the player sees it.
  FrameImage readFrame();
  const GlRenderStats& stats() const;

  /// Waits until the GPU has drawn everything asked of it.
  void finish();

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
