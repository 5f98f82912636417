#pragma once
// Fonts by style and pixel size, shaped with HarfBuzz and rasterised with FreeType into a shared
// glyph atlas (white glyphs with coverage in alpha, so vertex colours tint them).
#include "engine/core/math.h"
#include "engine/render/texture_store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace engine {

enum class FontStyle { Regular = 0, Bold = 1 };

struct GlyphImage {
  TextureId texture = 0;  // 0 for glyphs without pixels (spaces)
  Rect pixels;            // where it sits on the atlas page
  Vec2 pageSize{1, 1};
  Vec2 bearing;           // offset of the bitmap's top-left from the pen on the baseline (y down)
};

// A shelf-packed set of RGBA pages holding rasterised glyphs.
class GlyphAtlas {
 public:
  explicit GlyphAtlas(TextureStore& textures, int pageSize = 2048) : m_textures(textures), m_pageSize(pageSize) {}
  // Copies an 8-bit coverage bitmap in; returns its place.
  GlyphImage Add(const uint8_t* coverage, int width, int height, int pitch);
  void Flush();  // marks changed pages for upload
  size_t PageCount() const { return m_pages.size(); }

 private:
  struct Page {
    TextureId texture;
    int shelfY = 1, shelfHeight = 0, cursorX = 1;
    bool dirty = false;
  };
  TextureStore& m_textures;
  int m_pageSize;
  std::vector<Page> m_pages;
};

class Font {
 public:
  ~Font();
  int PixelSize() const { return m_pixelSize; }
  float Ascender() const { return m_ascender; }    // above the baseline, positive
  float Descender() const { return m_descender; }  // below the baseline, positive
  float LineHeight() const { return m_lineHeight; }
  hb_font_t* Harfbuzz() const { return m_hb; }
  // The rasterised glyph (made on first use).
  const GlyphImage& Glyph(uint32_t glyphIndex);

 private:
  friend class FontLibrary;
  Font() = default;
  FT_FaceRec_* m_face = nullptr;
  hb_font_t* m_hb = nullptr;
  GlyphAtlas* m_atlas = nullptr;
  int m_pixelSize = 0;
  float m_ascender = 0, m_descender = 0, m_lineHeight = 0;
  std::unordered_map<uint32_t, GlyphImage> m_glyphs;
};

class FontLibrary {
 public:
  static FontLibrary& Shared();
  explicit FontLibrary(TextureStore& textures);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Which file (and face inside a collection) a style uses. Set before the first text draws.
  void SetFontFile(FontStyle style, std::string path, int faceIndex = 0);
  // Null (one error line) when the font file cannot be opened.
  Font* Get(FontStyle style, int pixelSize);
  // Changes when fonts are replaced (SetFontFile): texts holding a Font* shape again.
  uint64_t Generation() const { return m_generation; }
  GlyphAtlas& Atlas() { return m_atlas; }

 private:
  struct FileEntry {
    std::string path;
    int faceIndex = 0;
    std::vector<uint8_t> bytes;  // the whole file, shared by every size's face
    bool failed = false;
  };
  FT_LibraryRec_* m_ft = nullptr;
  uint64_t m_generation = 0;
  FileEntry m_files[2];
  std::map<std::pair<int, int>, std::unique_ptr<Font>> m_fonts;
  GlyphAtlas m_atlas;
};

}  // namespace engine
