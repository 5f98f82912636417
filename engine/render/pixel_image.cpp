/*
 * Reads and writes PNG files through libpng's simplified API, with PixelImage as the buffer on
 * both sides. Both functions ask for 8-bit RGBA, so libpng converts other colour types on reading.
 */
#include "engine/render/pixel_image.h"

#include <png.h>

#include <cstring>

namespace engine {

bool LoadPng(const std::filesystem::path& path, PixelImage& out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = path.string() + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  PixelImage result(static_cast<int>(image.width), static_cast<int>(image.height));
  // A row stride of 0 means tightly packed rows, which is how PixelImage stores them.
  if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
    if (error) *error = path.string() + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // Assigned only after a complete decode, so a failed load leaves the caller's image as it was.
  out = std::move(result);
  return true;
}

bool WritePng(const std::filesystem::path& path, const PixelImage& source, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(source.width);
  image.height = static_cast<png_uint_32>(source.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, source.rgba.data(), 0, nullptr)) {
    if (error) *error = path.string() + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace engine
