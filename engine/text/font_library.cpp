/*
 * Opens fonts per style and pixel size and packs their glyph bitmaps into shared texture pages.
 * FontLibrary::Get reads a style's file once and builds a FreeType face and a HarfBuzz font over
 * those bytes for each size. Font::Glyph rasterises a glyph on first use and stores it through
 * GlyphAtlas::Add, which only flags the page; Flush then reports each changed page once, so call
 * it after a batch of glyphs. A Font pointer lives until SetFontFile replaces its style, which the
 * generation number announces.
 */
#include "engine/text/font_library.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>

namespace engine {

// ---------------------------------------------------------------- GlyphAtlas

GlyphImage GlyphAtlas::Add(const uint8_t* coverage, int width, int height, int pitch) {
  GlyphImage image;
  if (width <= 0 || height <= 0) return image;
  const int gap = 1;
  Page* page = m_pages.empty() ? nullptr : &m_pages.back();
  // Moves to a new shelf as a side effect before testing the height. On a 2048 page, cursorX 2000
  // and width 60 need 2061, so the glyph starts the next shelf at x 1.
  auto fits = [&](Page& p) {
    if (p.cursorX + width + gap > m_pageSize) {
      p.shelfY += p.shelfHeight + gap;
      p.shelfHeight = 0;
      p.cursorX = gap;
    }
    return p.shelfY + height + gap <= m_pageSize && width + 2 * gap <= m_pageSize;
  };
  if (!page || !fits(*page)) {
    PixelImage blank(m_pageSize, m_pageSize);
    // A 4x4 white patch in the corner lets plain-colour quads batch with the text.
    for (int y = 1; y < 5; ++y) {
      for (int x = 1; x < 5; ++x) std::memset(blank.At(x, y), 255, 4);
    }
    TextureId texture = m_textures.Add(std::move(blank));
    // Pixels 1 to 4 are white, so 3.0 is the centre of the patch, two pixels from its edges, and
    // filtering there reads only white.
    m_textures.SetWhiteTexel(texture, {3.0f / m_pageSize, 3.0f / m_pageSize});
    m_pages.push_back({texture});
    // push_back may have moved the pages, so the pointer is taken again.
    page = &m_pages.back();
    page->cursorX = 6;
    page->shelfHeight = 5;
    // Too large even for an empty page: the glyph stays without an image.
    if (!fits(*page)) return image;
  }
  PixelImage* pixels = m_textures.Edit(page->texture);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels->At(page->cursorX + x, page->shelfY + y);
      p[0] = p[1] = p[2] = 255;
      // Rows are `pitch` bytes apart, which can be more than the width.
      p[3] = coverage[y * pitch + x];
    }
  }
  image.texture = page->texture;
  image.pixels = {static_cast<float>(page->cursorX), static_cast<float>(page->shelfY), static_cast<float>(width),
                  static_cast<float>(height)};
  image.pageSize = {static_cast<float>(m_pageSize), static_cast<float>(m_pageSize)};
  page->cursorX += width + gap;
  page->shelfHeight = std::max(page->shelfHeight, height);
  page->dirty = true;
  return image;
}

void GlyphAtlas::Flush() {
  for (auto& page : m_pages) {
    if (page.dirty) {
      page.dirty = false;
      m_textures.Touch(page.texture);
    }
  }
}

// ---------------------------------------------------------------- Font

Font::~Font() {
  if (m_hb) hb_font_destroy(m_hb);
  if (m_face) FT_Done_Face(m_face);
}

const GlyphImage& Font::Glyph(uint32_t glyphIndex) {
  auto it = m_glyphs.find(glyphIndex);
  if (it != m_glyphs.end()) return it->second;
  GlyphImage image;
  if (FT_Load_Glyph(m_face, glyphIndex, FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    FT_Bitmap& bitmap = m_face->glyph->bitmap;
    image = m_atlas->Add(bitmap.buffer, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), bitmap.pitch);
    image.bearing = {static_cast<float>(m_face->glyph->bitmap_left), -static_cast<float>(m_face->glyph->bitmap_top)};
  }
  // A glyph that failed is stored empty as well, so it is not tried again. References stay valid
  // as the map grows.
  return m_glyphs.emplace(glyphIndex, image).first->second;
}

// ---------------------------------------------------------------- FontLibrary

FontLibrary& FontLibrary::Shared() {
  static FontLibrary library(TextureStore::Shared());
  return library;
}

FontLibrary::FontLibrary(TextureStore& textures) : m_atlas(textures) {
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) log::Error("Text: FreeType did not start");
  m_ft = ft;
  m_files[0].path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  m_files[1].path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
}

FontLibrary::~FontLibrary() {
  // Each font closes its face, which needs the FreeType library still open.
  m_fonts.clear();
  if (m_ft) FT_Done_FreeType(m_ft);
}

void FontLibrary::SetFontFile(FontStyle style, std::string path, int faceIndex) {
  FileEntry& entry = m_files[static_cast<int>(style)];
  // The fresh entry also clears `failed`, so a style that could not load is tried again.
  entry = FileEntry{std::move(path), faceIndex, {}, false};
  m_generation++;
  for (auto it = m_fonts.begin(); it != m_fonts.end();) {
    it = it->first.first == static_cast<int>(style) ? m_fonts.erase(it) : std::next(it);
  }
}

Font* FontLibrary::Get(FontStyle style, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  auto key = std::make_pair(static_cast<int>(style), pixelSize);
  if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second.get();
  FileEntry& file = m_files[static_cast<int>(style)];
  if (file.failed || !m_ft) return nullptr;
  if (file.bytes.empty()) {
    std::string text;
    if (!ReadFile(file.path, text) || text.empty()) {
      file.failed = true;
      log::Error("Text: cannot read font file " + file.path);
      return nullptr;
    }
    file.bytes.assign(text.begin(), text.end());
  }
  FT_Face face = nullptr;
  // The face reads from this buffer for as long as it lives, so the bytes must stay in place.
  if (FT_New_Memory_Face(m_ft, file.bytes.data(), static_cast<FT_Long>(file.bytes.size()), file.faceIndex, &face) != 0) {
    file.failed = true;
    log::Error("Text: " + file.path + " face " + std::to_string(file.faceIndex) + " is not a font");
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  auto font = std::unique_ptr<Font>(new Font());
  font->m_face = face;
  font->m_hb = hb_ft_font_create_referenced(face);
  // The same flags as in Font::Glyph, so the advances match the bitmaps drawn.
  hb_ft_font_set_load_flags(font->m_hb, FT_LOAD_DEFAULT);
  font->m_atlas = &m_atlas;
  font->m_pixelSize = pixelSize;
  // FreeType metrics are in 1/64 pixel: 1408 is 22 pixels. Its descender is negative below the
  // baseline, hence the sign change.
  font->m_ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
  font->m_descender = -static_cast<float>(face->size->metrics.descender) / 64.0f;
  font->m_lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
  Font* raw = font.get();
  m_fonts.emplace(key, std::move(font));
  return raw;
}

}  // namespace engine
