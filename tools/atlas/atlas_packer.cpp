/*
 * Packs the PNG and SVG files of one folder into shared page images and writes a JSON index saying
 * where each sprite lies. PackAtlas loads all sources first, with sizes and borders from optional
 * sidecar files, then assigns positions on shelves, and only then draws the pages and writes the
 * index. Positions are worked out before any page image exists, so a page can be cut to the area
 * it uses. The first error ends the run, with its text in the result and ok left false.
 */
#include "tools/atlas/atlas_packer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace tools {
namespace {

namespace fs = std::filesystem;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// One picture on its way into the atlas. w and h are the size after scaling, set by the loaders;
// border is in those same scaled pixels. The surface is owned, so a Source can be moved but not
// copied.
struct Source {
  std::string name;
  fs::path file;
  Surface surface;
  int w = 0, h = 0;
  int border[4] = {0, 0, 0, 0};
  double scale = 1;
};

// Both keys are optional and keep the defaults of Source when absent; other keys are ignored. A
// file that cannot be read gives empty text, which fails as "not a JSON object".
bool ReadSidecar(const fs::path& file, Source& source, std::string& error) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    error = file.string() + ": not a JSON object";
    return false;
  }
  if (auto it = data.find("border"); it != data.end()) {
    if (!it->is_array() || it->size() != 4) {
      error = file.string() + ": \"border\" must be [left, top, right, bottom]";
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      // Only JSON integers pass, so 2.0 is refused as well as -1.
      if (!(*it)[i].is_number_integer() || (*it)[i].get<int>() < 0) {
        error = file.string() + ": border values must be whole numbers >= 0";
        return false;
      }
      source.border[i] = (*it)[i].get<int>();
    }
  }
  if (auto it = data.find("scale"); it != data.end()) {
    if (!it->is_number() || it->get<double>() <= 0) {
      error = file.string() + ": \"scale\" must be a positive number";
      return false;
    }
    source.scale = it->get<double>();
  }
  return true;
}

bool LoadPng(Source& source, std::string& error) {
  Surface png(cairo_image_surface_create_from_png(source.file.c_str()));
  // Cairo reports a failed load through the status of the surface it returns, not through a null
  // pointer.
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
    error = source.file.string() + ": cannot read PNG (" + cairo_status_to_string(cairo_surface_status(png.get())) + ")";
    return false;
  }
  int w = cairo_image_surface_get_width(png.get());
  int h = cairo_image_surface_get_height(png.get());
  // Copy into ARGB32 so every source has one pixel format.
  source.w = std::max(1, static_cast<int>(std::lround(w * source.scale)));
  source.h = std::max(1, static_cast<int>(std::lround(h * source.scale)));
  source.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source.w, source.h));
  cairo_t* cr = cairo_create(source.surface.get());
  // Uses the ratio of the rounded size, not the requested scale, so the picture fills its surface:
  // 5 pixels at 0.5 become 3, a factor of 0.6. It must come before the source is set, because
  // cairo fixes a source to the transform in force at that moment.
  cairo_scale(cr, static_cast<double>(source.w) / w, static_cast<double>(source.h) / h);
  cairo_set_source_surface(cr, png.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return true;
}

bool LoadSvg(Source& source, std::string& error) {
  GError* gerror = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(source.file.c_str(), &gerror);
  if (!handle) {
    error = source.file.string() + ": cannot read SVG (" + (gerror ? gerror->message : "unknown error") + ")";
    if (gerror) g_error_free(gerror);
    return false;
  }
  gdouble w = 0, h = 0;
  // Without a size that can be worked out in pixels there is nothing to scale, so such a file is
  // refused.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    error = source.file.string() + ": SVG needs a width and height (or a viewBox) in pixels";
    g_object_unref(handle);
    return false;
  }
  // Rounds up so that a fraction of a pixel is not cut off. The small subtraction absorbs
  // floating-point noise: 100 * 1.1 gives 110.00000000000001, which would otherwise become 111.
  source.w = std::max(1, static_cast<int>(std::ceil(w * source.scale - 1e-6)));
  source.h = std::max(1, static_cast<int>(std::ceil(h * source.scale - 1e-6)));
  source.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source.w, source.h));
  cairo_t* cr = cairo_create(source.surface.get());
  // The viewport keeps the unrounded size, so the drawing is not stretched: a width of 10.5 covers
  // half of the eleventh column.
  RsvgRectangle viewport{0, 0, w * source.scale, h * source.scale};
  bool rendered = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  // The context and the handle are released before the result is tested, so the failure path does
  // not leak them.
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!rendered) {
    error = source.file.string() + ": cannot render SVG (" + (gerror ? gerror->message : "unknown error") + ")";
    if (gerror) g_error_free(gerror);
    return false;
  }
  return true;
}

// Copies a sprite into the page and repeats its outermost pixels one step into the padding, so
// filtering at the sprite's edge never picks up a neighbour.
void Blit(cairo_surface_t* page, const Source& source, int x, int y, int extrude) {
  // Cairo requires a flush before the pixels are touched directly, and mark_dirty afterwards so
  // that it does not rely on stale contents.
  cairo_surface_flush(page);
  cairo_surface_flush(source.surface.get());
  unsigned char* dst = cairo_image_surface_get_data(page);
  const int dstStride = cairo_image_surface_get_stride(page);
  const int pageW = cairo_image_surface_get_width(page);
  const int pageH = cairo_image_surface_get_height(page);
  const unsigned char* src = cairo_image_surface_get_data(source.surface.get());
  const int srcStride = cairo_image_surface_get_stride(source.surface.get());
  // Runs extrude pixels beyond the sprite on each side. The clamp maps these to the nearest edge:
  // with h = 20, dy = -1 reads row 0 and dy = 20 reads row 19.
  for (int dy = -extrude; dy < source.h + extrude; ++dy) {
    int ty = y + dy;
    // Padding pixels that would fall outside the page are skipped.
    if (ty < 0 || ty >= pageH) continue;
    int sy = std::clamp(dy, 0, source.h - 1);
    for (int dx = -extrude; dx < source.w + extrude; ++dx) {
      int tx = x + dx;
      if (tx < 0 || tx >= pageW) continue;
      int sx = std::clamp(dx, 0, source.w - 1);
      std::memcpy(dst + ty * dstStride + tx * 4, src + sy * srcStride + sx * 4, 4);
    }
  }
  cairo_surface_mark_dirty(page);
}

// A row of sprites sharing the top edge y. height is fixed when the shelf is opened, and cursor is
// the x at which the next sprite starts, padding included.
struct Shelf {
  int y, height, cursor;
};

// Side of the opaque white patch every page carries at (padding, padding): the engine draws
// plain-colour rectangles with it, so they batch with the page's sprites.
constexpr int kWhite = 4;

void PaintWhite(cairo_surface_t* page, int x, int y) {
  cairo_surface_flush(page);
  unsigned char* data = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  // All bytes 0xff give opaque white in ARGB32 whatever the byte order. The page must reach beyond
  // the patch; PackAtlas ensures this with its minimum page size.
  for (int dy = 0; dy < kWhite; ++dy) std::memset(data + (y + dy) * stride + x * 4, 0xff, kWhite * 4);
  cairo_surface_mark_dirty(page);
}

}  // namespace

// Each early return leaves ok false and says in error which file or folder was at fault. All
// sources are checked before anything is written, so bad input leaves existing output as it was.
PackResult PackAtlas(const fs::path& input, const fs::path& output, const PackOptions& options) {
  PackResult result;
  std::error_code ec;
  if (!fs::is_directory(input, ec)) {
    result.error = input.string() + ": not a folder";
    return result;
  }
  std::vector<fs::path> files;
  for (auto& entry : fs::directory_iterator(input, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // Lower-cased for the comparison, so "A.PNG" counts as a picture.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".png" || ext == ".svg") files.push_back(entry.path());
  }
  // A folder is listed in no particular order; sorting makes the layout the same on every run over
  // the same files.
  std::sort(files.begin(), files.end());

  std::vector<Source> sources;
  std::map<std::string, fs::path> seen;
  for (auto& file : files) {
    Source source;
    source.name = file.stem().string();
    source.file = file;
    // The stem is the key in the index, so a.png and a.svg cannot both be packed. emplace keeps
    // the first entry, which lets the message name both files.
    if (auto [it, fresh] = seen.emplace(source.name, file); !fresh) {
      result.error = file.string() + ": sprite name '" + source.name + "' is also used by " + it->second.string();
      return result;
    }
    fs::path sidecar = file.parent_path() / (source.name + ".slice.json");
    // Read before the picture, because the loaders need the scale.
    if (fs::exists(sidecar, ec) && !ReadSidecar(sidecar, source, result.error)) return result;
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    bool loaded = ext == ".svg" ? LoadSvg(source, result.error) : LoadPng(source, result.error);
    if (!loaded) return result;
    // Possible only after loading, when w and h are known. The borders are not scaled: a picture
    // 100 wide at scale 0.5 must have left + right <= 50.
    if (source.border[0] + source.border[2] > source.w || source.border[1] + source.border[3] > source.h) {
      result.error = sidecar.string() + ": borders are larger than the sprite";
      return result;
    }
    const int room = options.pageSize - 2 * options.padding;
    if (source.w > room || source.h > room) {
      result.error = file.string() + ": " + std::to_string(source.w) + "x" + std::to_string(source.h) +
                     " does not fit a " + std::to_string(options.pageSize) + " page";
      return result;
    }
    sources.push_back(std::move(source));
  }

  // Shelf packing, tallest first; each page keeps its shelves.
  std::vector<size_t> order(sources.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Tallest first means that a later sprite is no taller than the shelves already open, so little
  // height is wasted. The stable sort keeps file order among equal heights.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sources[a].h > sources[b].h; });
  struct Page {
    std::vector<Shelf> shelves;
    int usedW = 0, usedH = 0;
  };
  std::vector<Page> pages;
  std::vector<PackedSprite> placed(sources.size());
  const int pad = options.padding;
  for (size_t index : order) {
    const Source& s = sources[index];
    bool done = false;
    // Earlier pages are tried first, so a small sprite can still fill a gap on page 0 after later
    // pages were begun. When p reaches the end of the list a new page is added.
    for (size_t p = 0; p <= pages.size() && !done; ++p) {
      if (p == pages.size()) pages.emplace_back();
      Page& page = pages[p];
      for (auto& shelf : page.shelves) {
        // The padding after the sprite has to fit too, so a gap remains at the right edge of the
        // page.
        if (s.h <= shelf.height && shelf.cursor + s.w + pad <= options.pageSize) {
          placed[index] = {s.name, static_cast<int>(p), shelf.cursor, shelf.y, s.w, s.h, {}};
          shelf.cursor += s.w + pad;
          done = true;
          break;
        }
      }
      if (done) break;
      // The first shelf of a page starts after the white patch in its corner.
      const bool first = page.shelves.empty();
      // With padding 2 the first shelf starts at 2 + 4 + 2 = 8 and later shelves, which lie below
      // the patch, at 2.
      const int left = first ? pad + kWhite + pad : pad;
      int top = first ? pad : page.shelves.back().y + page.shelves.back().height + pad;
      // A first sprite lower than the patch still gets a shelf 4 high; otherwise the next shelf
      // would begin beside the patch and overlap it.
      int height = first ? std::max(s.h, kWhite) : s.h;
      if (top + height + pad <= options.pageSize && left + s.w + pad <= options.pageSize) {
        page.shelves.push_back({top, height, left + s.w + pad});
        placed[index] = {s.name, static_cast<int>(p), left, top, s.w, s.h, {}};
        done = true;
      }
    }
    PackedSprite& sprite = placed[index];
    std::copy(std::begin(s.border), std::end(s.border), sprite.border);
    Page& page = pages[sprite.page];
    // Tracks the area in use, so the page image can be smaller than pageSize. With padding 2,
    // sprites of 10x60, 40x30 and 50x20 land at x = 8, 20 and 62, and the page becomes 114x64.
    page.usedW = std::max(page.usedW, sprite.x + sprite.w + pad);
    page.usedH = std::max(page.usedH, sprite.y + sprite.h + pad);
  }
  // A folder without pictures still yields one page with the white patch, 8x8 at padding 2.
  if (pages.empty()) pages.emplace_back();
  for (auto& page : pages) {
    page.usedW = std::max(page.usedW, pad + kWhite + pad);
    page.usedH = std::max(page.usedH, pad + kWhite + pad);
  }

  // A failure here is not tested on its own; it shows when the first page cannot be written.
  fs::create_directories(output.parent_path(), ec);
  nlohmann::ordered_json index;
  index["name"] = output.filename().string();
  index["pages"] = nlohmann::ordered_json::array();
  index["white"] = nlohmann::ordered_json::array();
  for (size_t p = 0; p < pages.size(); ++p) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, pages[p].usedW), std::max(1, pages[p].usedH)));
    for (size_t i = 0; i < sources.size(); ++i) {
      // One pixel is repeated into the padding, or none when there is no padding. At padding 2
      // each of two neighbours has its own pixel of the gap.
      if (placed[i].page == static_cast<int>(p)) Blit(surface.get(), sources[i], placed[i].x, placed[i].y, std::min(1, pad));
    }
    PaintWhite(surface.get(), pad, pad);
    index["white"].push_back({pad, pad, kWhite, kWhite});
    // Page 0 takes the plain name and later pages a number: set.png, set.1.png, set.2.png.
    std::string fileName = output.filename().string() + (p == 0 ? "" : "." + std::to_string(p)) + ".png";
    fs::path pagePath = output.parent_path() / fileName;
    if (cairo_surface_write_to_png(surface.get(), pagePath.c_str()) != CAIRO_STATUS_SUCCESS) {
      result.error = pagePath.string() + ": cannot write atlas page";
      return result;
    }
    index["pages"].push_back(fileName);
    result.pages.push_back(pagePath);
  }
  // The index is listed by name and not by packing order. ordered_json keeps the order of
  // insertion, so a moved sprite changes its own entry without reshuffling the others.
  std::vector<PackedSprite> byName = placed;
  std::sort(byName.begin(), byName.end(), [](auto& a, auto& b) { return a.name < b.name; });
  nlohmann::ordered_json sprites = nlohmann::ordered_json::object();
  for (auto& s : byName) {
    nlohmann::ordered_json entry{{"page", s.page}, {"x", s.x}, {"y", s.y}, {"w", s.w}, {"h", s.h}};
    // A sprite with four zero borders gets no "border" key, so readers must treat its absence as
    // no borders.
    if (s.border[0] || s.border[1] || s.border[2] || s.border[3]) {
      entry["border"] = {s.border[0], s.border[1], s.border[2], s.border[3]};
    }
    sprites[s.name] = entry;
  }
  index["sprites"] = sprites;
  // The suffix is appended, not substituted, so an output named "ui.v2" keeps its ".v2".
  fs::path indexPath = output.parent_path() / (output.filename().string() + ".json");
  // Written under a temporary name and then renamed, so that a reader does not meet a half-written
  // index and an older one stays until the new one is complete.
  fs::path temporary = indexPath;
  temporary += ".tmp";
  {
    std::ofstream out(temporary);
    out << index.dump(1) << "\n";
    if (!out) {
      result.error = indexPath.string() + ": cannot write atlas index";
      return result;
    }
  }
  // Runs after the block above has closed the stream, so the file is flushed before it takes its
  // final name.
  fs::rename(temporary, indexPath, ec);
  if (ec) {
    result.error = indexPath.string() + ": cannot write atlas index";
    return result;
  }
  result.sprites = std::move(byName);
  // Set only after pages and index are in place; until then the result counts as failed.
  result.ok = true;
  return result;
}

}  // namespace tools
