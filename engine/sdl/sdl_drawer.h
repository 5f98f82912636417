#pragma once
// Submits a draw list to an SDL renderer with SDL_RenderGeometry. The window and the headless
// backend both draw through this, so what a headless capture shows is what a player sees.
#include "engine/render/draw_list.h"
#include "engine/render/texture_store.h"

#include <SDL.h>

#include <unordered_map>

namespace engine {

class SdlDrawer {
 public:
  explicit SdlDrawer(SDL_Renderer* renderer) : m_renderer(renderer) {}
  ~SdlDrawer();
  SdlDrawer(const SdlDrawer&) = delete;
  SdlDrawer& operator=(const SdlDrawer&) = delete;

  // Clears to the background and draws every command; the caller presents.
  void Draw(const DrawList& list, TextureStore& textures, SDL_Color background);
  int LastDrawCalls() const { return m_drawCalls; }

 private:
  SDL_Texture* TextureFor(TextureId id, TextureStore& textures);
  struct Uploaded {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
  };
  SDL_Renderer* m_renderer;
  std::unordered_map<TextureId, Uploaded> m_textures;
  int m_drawCalls = 0;
};

}  // namespace engine
