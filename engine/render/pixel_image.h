#pragma once
// RGBA8 pixels in memory order R, G, B, A with straight alpha, plus PNG reading and writing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  PixelImage() = default;
  PixelImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// False (with the reason in `error`) when the file is missing or not a PNG.
bool LoadPng(const std::filesystem::path& path, PixelImage& out, std::string* error = nullptr);
bool WritePng(const std::filesystem::path& path, const PixelImage& image, std::string* error = nullptr);

}  // namespace engine
