#pragma once
// Build-time atlas packer: a folder of PNG and SVG files becomes atlas pages plus a JSON index.
// SVGs are rasterised at their intrinsic size (one SVG unit = one reference pixel) unless a
// sidecar "<stem>.slice.json" says otherwise: {"border": [left, top, right, bottom], "scale": 1}.
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct PackOptions {
  int pageSize = 2048;  // pages are at most this wide and high
  int padding = 2;      // transparent gap between sprites; the edge pixels are extruded into it
};

struct PackedSprite {
  std::string name;
  int page = 0;
  int x = 0, y = 0, w = 0, h = 0;
  int border[4] = {0, 0, 0, 0};  // left, top, right, bottom (9-slice)
};

struct PackResult {
  bool ok = false;
  std::string error;  // one line naming the file at fault
  std::vector<std::filesystem::path> pages;
  std::vector<PackedSprite> sprites;
};

// Every page also carries a small opaque white patch, listed under "white" in the index, with
// which plain-colour rectangles are drawn in the same batch as the page's sprites.
// Packs every .png/.svg directly inside `input` and writes "<output>.json" plus pages
// "<output>.png", "<output>.1.png", ... The index is written last, so its presence means success.
PackResult PackAtlas(const std::filesystem::path& input, const std::filesystem::path& output,
                     const PackOptions& options = {});

}  // namespace tools
