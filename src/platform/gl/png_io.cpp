/*
 * Converts between FrameImage and PNG files through libpng's simplified API, with one png_image
 * struct carrying size, format and error text from call to call. Failures come back as values, not
 * exceptions from libpng.
 */
#include "platform/gl/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace bs {

std::optional<std::string> writePng(const std::string& path, const FrameImage& image) {
  // libpng gets a bare pointer, so the buffer must match the size: 2 x 2 pixels need exactly 16
  // bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return "no image to write";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
    std::string why = png.message;
    png_image_free(&png);
    return "cannot write " + path + ": " + why;
  }
  return std::nullopt;
}

std::optional<FrameImage> readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  // Set between the two read calls: it makes libpng convert to RGBA, and PNG_IMAGE_SIZE below
  // depends on it.
  png.format = PNG_FORMAT_RGBA;
  FrameImage out;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  out.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return out;
}

}  // namespace bs
