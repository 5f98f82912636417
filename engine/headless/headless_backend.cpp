/*
 * Runs the drawing code without a window, painting into a memory surface through SDL's software
 * renderer. Present only stores the latest draw list; Frame does the painting and copies the
 * pixels out, and CaptureFrame and LastDrawCalls go through it. Input comes from Inject and waits
 * in a queue until the next PollEvents.
 */
#include "engine/headless/headless_backend.h"

#include "engine/core/log.h"
#include "engine/core/rect_transform.h"
#include "engine/render/pixel_image.h"
#include "engine/sdl/sdl_drawer.h"

#include <SDL.h>

#include <cstring>

namespace engine {
namespace {

class SoftwareBackend : public HeadlessBackend {
 public:
  ~SoftwareBackend() override {
    // Teardown runs against the order of creation: the drawer uses the renderer, and the renderer
    // paints into the surface.
    m_drawer.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
  }

  bool Open(const HeadlessOptions& options) {
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!m_surface) {
      log::Error(std::string("headless: cannot make a surface: ") + SDL_GetError());
      return false;
    }
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer) {
      log::Error(std::string("headless: cannot make a software renderer: ") + SDL_GetError());
      return false;
    }
    Rect screen = RectTransform::ScreenRect();
    if (options.width != static_cast<int>(screen.w) || options.height != static_cast<int>(screen.h)) {
      // Draw lists use reference coordinates, so SDL scales them to the surface: at 540x960, a
      // 1080x1920 screen is drawn at half size.
      SDL_RenderSetLogicalSize(m_renderer, static_cast<int>(screen.w), static_cast<int>(screen.h));
    }
    m_drawer = std::make_unique<SdlDrawer>(m_renderer);
    m_frame = PixelImage(options.width, options.height);
    return true;
  }

  void PollEvents(std::vector<InputEvent>& out) override {
    out.insert(out.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
  }
  void Inject(const InputEvent& event) override { m_pending.push_back(event); }

  // Rasterising a full frame in software is the slow part of a headless run, so a presented
  // frame is only kept, and drawn when someone looks at it.
  void Present(const DrawList& list, TextureStore& textures) override {
    m_last = list;
    // Only the address is kept, so the store must live until the frame is drawn, and texture
    // changes made before then show up in it.
    m_textures = &textures;
    m_dirty = true;
  }

  const PixelImage& Frame() override {
    // True from the start, so a call before any Present paints the empty list on black.
    if (m_dirty) {
      m_dirty = false;
      m_drawer->Draw(m_last, *m_textures, SDL_Color{0, 0, 0, 255});
      SDL_RenderPresent(m_renderer);
      SDL_LockSurface(m_surface);
      for (int y = 0; y < m_surface->h; ++y) {
        // Copied row by row because the surface's pitch may be wider than its width times 4 bytes.
        std::memcpy(m_frame.At(0, y), static_cast<uint8_t*>(m_surface->pixels) + y * m_surface->pitch,
                    static_cast<size_t>(m_surface->w) * 4);
      }
      SDL_UnlockSurface(m_surface);
      // The frame is opaque whatever the surface's alpha channel was left at.
      for (size_t i = 3; i < m_frame.rgba.size(); i += 4) m_frame.rgba[i] = 255;
    }
    return m_frame;
  }

  bool CaptureFrame(const std::filesystem::path& path, std::string* error) override {
    return WritePng(path, Frame(), error);
  }

  int LastDrawCalls() override {
    // Paints a waiting frame first, so the count belongs to the latest one presented.
    Frame();
    return m_drawer->LastDrawCalls();
  }
  const char* Name() const override { return "headless"; }

 private:
  SDL_Surface* m_surface = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  std::unique_ptr<SdlDrawer> m_drawer;
  std::vector<InputEvent> m_pending;
  PixelImage m_frame;
  DrawList m_last;
  TextureStore* m_textures = &TextureStore::Shared();
  bool m_dirty = true;
};

}  // namespace

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const HeadlessOptions& options) {
  auto backend = std::make_unique<SoftwareBackend>();
  // If opening fails halfway, the destructor frees whatever was already made.
  if (!backend->Open(options)) return nullptr;
  return backend;
}

}  // namespace engine
