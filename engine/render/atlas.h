#pragma once
// Sprite atlases made at build time (tools/atlas): "<name>.json" plus page PNGs, found by
// resource name ("SpriteAtlas/comedy0"); a sprite is found by its file stem inside its atlas.
#include "engine/core/math.h"
#include "engine/render/texture_store.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Sprite {
  std::string name;
  std::string atlas;     // resource name of the atlas it belongs to (empty for made-up sprites)
  TextureId texture = 0;
  Rect pixels;           // where it sits on its page, in pixels
  Vec2 pageSize;         // size of the page, for texture coordinates
  float border[4] = {};  // 9-slice borders in pixels: left, top, right, bottom

  Vec2 Size() const { return pixels.Size(); }
  bool HasBorder() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
  // Texture coordinate (0..1) of a point given in sprite pixels.
  Vec2 Uv(Vec2 p) const { return {(pixels.x + p.x) / pageSize.x, (pixels.y + p.y) / pageSize.y}; }
};

class Atlas {
 public:
  const std::string& Name() const { return m_name; }
  const Sprite* Find(std::string_view sprite) const;
  const std::map<std::string, Sprite, std::less<>>& Sprites() const { return m_sprites; }

 private:
  friend class AtlasStore;
  std::string m_name;
  std::map<std::string, Sprite, std::less<>> m_sprites;
  std::vector<TextureId> m_pages;
};

class AtlasStore {
 public:
  static AtlasStore& Shared();

  // Loads once and keeps it; null (one error line the first time) when missing or broken.
  const Atlas* Load(const std::string& name);
  bool IsLoaded(std::string_view name) const;
  // Null when the atlas or the sprite is missing; the caller writes the log line it wants.
  const Sprite* FindSprite(const std::string& atlas, std::string_view sprite);
  // Drops the atlas and frees its pages. Sprite pointers taken from it die with it; images that
  // picked their sprite by name look it up again (loading the atlas again if still shown).
  void Unload(const std::string& name);
  // Changes whenever an atlas is unloaded, so holders of sprite pointers know to look again.
  uint64_t Generation() const { return m_generation; }

  explicit AtlasStore(TextureStore& textures) : m_textures(textures) {}

 private:
  TextureStore& m_textures;
  uint64_t m_generation = 0;
  std::map<std::string, std::unique_ptr<Atlas>, std::less<>> m_atlases;  // null entry: failed before
};

}  // namespace engine
