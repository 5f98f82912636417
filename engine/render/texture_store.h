#pragma once
// Textures as pixels in memory, by handle. Backends upload a texture when they first meet its
// handle and again whenever its version changes (the glyph atlas grows while text appears).
#include "engine/core/math.h"
#include "engine/render/pixel_image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

using TextureId = uint32_t;  // 0 means "no texture": draw in plain colour

class TextureStore {
 public:
  static TextureStore& Shared();

  TextureId Add(PixelImage image);
  const PixelImage* Get(TextureId id) const;
  PixelImage* Edit(TextureId id);  // the caller must call Touch after changing pixels
  void Touch(TextureId id);
  // Frees the pixels; the handle stays invalid from then on (Get returns null).
  void Release(TextureId id);
  uint64_t Version(TextureId id) const;
  size_t Count() const { return m_textures.size(); }
  // A texture that holds an opaque white patch can draw plain-colour quads too (sampling the
  // patch), so they batch with the pictures around them instead of costing a draw call.
  void SetWhiteTexel(TextureId id, Vec2 uv);
  bool WhiteTexel(TextureId id, Vec2& uv) const;

 private:
  struct Entry {
    PixelImage image;
    uint64_t version = 1;
    bool released = false;
    bool hasWhite = false;
    Vec2 white;
  };
  std::vector<std::unique_ptr<Entry>> m_textures;
};

}  // namespace engine
