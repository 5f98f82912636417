/*
 * Draws a DrawList through an SDL renderer. Draw clears the target and walks the commands in
 * order, setting the clip and fetching the texture before a single geometry call. TextureFor keeps
 * one SDL texture per handle and uploads the pixels again when the store's version differs from
 * the one it recorded.
 */
#include "engine/sdl/sdl_drawer.h"

#include "engine/core/log.h"

#include <cmath>
#include <cstddef>

namespace engine {

// Draw casts the vertex array straight to SDL_Vertex, so a change to either layout has to stop the
// build here.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must match SDL_Vertex");
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color), "Vertex colour offset");
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord), "Vertex texture offset");

// The renderer must still exist at this point, since SDL frees a renderer's textures along with
// it.
SdlDrawer::~SdlDrawer() {
  for (auto& [id, uploaded] : m_textures) {
    if (uploaded.texture) SDL_DestroyTexture(uploaded.texture);
  }
}

SDL_Texture* SdlDrawer::TextureFor(TextureId id, TextureStore& textures) {
  if (id == 0) return nullptr;
  Uploaded& uploaded = m_textures[id];
  uint64_t version = textures.Version(id);
  if (uploaded.texture && uploaded.version == version) return uploaded.texture;
  const PixelImage* image = textures.Get(id);
  // A released or empty image has nothing to upload, so the old SDL texture goes too.
  if (!image || image->width == 0) {
    if (uploaded.texture) SDL_DestroyTexture(uploaded.texture);
    uploaded = {};
    return nullptr;
  }
  int w = 0, h = 0;
  if (uploaded.texture) SDL_QueryTexture(uploaded.texture, nullptr, nullptr, &w, &h);
  // An SDL texture can't be resized, so a new one is made when the image's size changed. With the
  // same size only the pixels are replaced.
  if (!uploaded.texture || w != image->width || h != image->height) {
    if (uploaded.texture) SDL_DestroyTexture(uploaded.texture);
    uploaded.texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image->width, image->height);
    if (!uploaded.texture) {
      log::Error(std::string("SDL: cannot create texture: ") + SDL_GetError());
      // The entry holds no texture now, so the next command using this handle tries again.
      return nullptr;
    }
    SDL_SetTextureBlendMode(uploaded.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(uploaded.texture, SDL_ScaleModeLinear);
  }
  SDL_UpdateTexture(uploaded.texture, nullptr, image->rgba.data(), image->width * 4);
  uploaded.version = version;
  return uploaded.texture;
}

void SdlDrawer::Draw(const DrawList& list, TextureStore& textures, SDL_Color background) {
  SDL_RenderSetClipRect(m_renderer, nullptr);
  SDL_SetRenderDrawColor(m_renderer, background.r, background.g, background.b, background.a);
  SDL_RenderClear(m_renderer);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  m_drawCalls = 0;
  const auto* vertices = reinterpret_cast<const SDL_Vertex*>(list.Vertices().data());
  const int* indices = list.Indices().data();
  for (const DrawCommand& command : list.Commands()) {
    if (command.clip.enabled) {
      SDL_Rect clip{static_cast<int>(std::floor(command.clip.rect.x)), static_cast<int>(std::floor(command.clip.rect.y)),
                    static_cast<int>(std::ceil(command.clip.rect.w)), static_cast<int>(std::ceil(command.clip.rect.h))};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(m_renderer, &clip);
    } else {
      SDL_RenderSetClipRect(m_renderer, nullptr);
    }
    SDL_Texture* texture = TextureFor(command.texture, textures);
    // A null texture would make SDL draw the quads in plain colour, so a command whose texture
    // can't be had is left out, and not counted.
    if (command.texture != 0 && !texture) continue;
    // Indices count from the command's first vertex, so the vertex pointer is moved there: index 0
    // of a command with firstVertex 8 means vertex 8.
    SDL_RenderGeometry(m_renderer, texture, vertices + command.firstVertex, static_cast<int>(command.vertexCount),
                       indices + command.firstIndex, static_cast<int>(command.indexCount));
    m_drawCalls++;
  }
  SDL_RenderSetClipRect(m_renderer, nullptr);
}

}  // namespace engine
