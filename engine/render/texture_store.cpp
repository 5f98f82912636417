/*
 * Keeps textures in memory under numeric handles and counts a version for each, which a drawer
 * compares with the one it uploaded. Add hands out the handle, Edit followed by Touch announces
 * changed pixels, and Release empties the entry.
 */
#include "engine/render/texture_store.h"

namespace engine {

TextureStore& TextureStore::Shared() {
  static TextureStore store;
  return store;
}

TextureId TextureStore::Add(PixelImage image) {
  auto entry = std::make_unique<Entry>();
  entry->image = std::move(image);
  // Entries live on the heap, so pointers from Get and Edit stay valid when the vector grows.
  m_textures.push_back(std::move(entry));
  // Handles are index plus one: the first texture is 1, and 0 stays free for "no texture".
  return static_cast<TextureId>(m_textures.size());
}

const PixelImage* TextureStore::Get(TextureId id) const {
  if (id == 0 || id > m_textures.size() || m_textures[id - 1]->released) return nullptr;
  return &m_textures[id - 1]->image;
}

PixelImage* TextureStore::Edit(TextureId id) {
  if (id == 0 || id > m_textures.size() || m_textures[id - 1]->released) return nullptr;
  return &m_textures[id - 1]->image;
}

void TextureStore::SetWhiteTexel(TextureId id, Vec2 uv) {
  if (id == 0 || id > m_textures.size()) return;
  m_textures[id - 1]->hasWhite = true;
  m_textures[id - 1]->white = uv;
}

bool TextureStore::WhiteTexel(TextureId id, Vec2& uv) const {
  if (id == 0 || id > m_textures.size() || m_textures[id - 1]->released || !m_textures[id - 1]->hasWhite) return false;
  uv = m_textures[id - 1]->white;
  return true;
}

// The slot is kept, because erasing it would shift every later handle. The version rises so that a
// drawer meeting the handle again notices and drops its upload.
void TextureStore::Release(TextureId id) {
  if (id == 0 || id > m_textures.size()) return;
  Entry& entry = *m_textures[id - 1];
  entry.image = PixelImage();
  entry.released = true;
  entry.hasWhite = false;
  entry.version++;
}

void TextureStore::Touch(TextureId id) {
  if (id != 0 && id <= m_textures.size()) m_textures[id - 1]->version++;
}

uint64_t TextureStore::Version(TextureId id) const {
  if (id == 0 || id > m_textures.size()) return 0;
  return m_textures[id - 1]->version;
}

}  // namespace engine
