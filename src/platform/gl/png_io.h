#pragma once
// PNG files of frame images (screenshots, and their checks in tests).
#include <optional>
#include <string>

#include "platform/gl/gl_renderer.h"

namespace bs {

/// Writes an RGBA image as a PNG file; returns an error text on failure.
std::optional<std::string> writePng(const std::string& path, const FrameImage& image);
/// Reads a PNG file as RGBA (rows top to bottom); nullopt when it cannot be read.
std::optional<FrameImage> readPng(const std::string& path);

}  // namespace bs
