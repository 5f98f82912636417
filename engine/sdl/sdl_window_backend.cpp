/*
 * Runs the engine in an SDL window. Open builds the window, the renderer and the drawer, and has
 * to succeed before any other call, because those use the renderer unchecked. PollEvents then
 * turns SDL's queue into InputEvents, and Present draws a frame and keeps a copy of its list.
 * CaptureFrame draws that copy again to read the pixels back.
 */
#include "engine/sdl/sdl_window_backend.h"

#include "engine/core/log.h"
#include "engine/core/rect_transform.h"
#include "engine/render/pixel_image.h"
#include "engine/sdl/sdl_drawer.h"

#include <SDL.h>

namespace engine {
namespace {

class SdlWindowBackend : public Backend {
 public:
  // Goes from the dependent to what it depends on: the drawer's textures belong to the renderer,
  // and the renderer to the window. The null checks cover an Open that stopped halfway.
  ~SdlWindowBackend() override {
    m_drawer.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Returns false at the first step that fails and leaves what was already made to the destructor.
  bool Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      log::Error(std::string("SDL: cannot start video: ") + SDL_GetError());
      return false;
    }
    // With high-DPI allowed, the renderer's output can have more pixels than the window size asked
    // for here, which is why CaptureFrame asks the renderer for its size.
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
      log::Error(std::string("SDL: cannot open a window: ") + SDL_GetError());
      return false;
    }
    if (!options.forceSoftware) {
      Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
      m_renderer = SDL_CreateRenderer(m_window, -1, flags);
    }
    // Reached without a renderer in two cases: software was forced, or the accelerated one could
    // not be made. Only the second is logged.
    if (!m_renderer) {
      if (!options.forceSoftware) log::Info("SDL: no accelerated renderer, drawing in software");
      m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
      log::Error(std::string("SDL: cannot create a renderer: ") + SDL_GetError());
      return false;
    }
    Rect screen = RectTransform::ScreenRect();
    m_logicalW = static_cast<int>(screen.w);
    m_logicalH = static_cast<int>(screen.h);
    // From here on SDL scales and centres drawing from logical units. With a 1080x1920 screen
    // rectangle in a 540x960 output the scale is 0.5, and another aspect ratio leaves bars.
    SDL_RenderSetLogicalSize(m_renderer, m_logicalW, m_logicalH);
    m_drawer = std::make_unique<SdlDrawer>(m_renderer);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(m_renderer, &info);
    log::Info(std::string("SDL: window renderer ") + info.name);
    // SDL may switch text input on by itself when video starts. Left on, PollEvents would report
    // editing keys with no text field asking for them; SetTextInput turns it on when needed.
    SDL_StopTextInput();
    return true;
  }

  void PollEvents(std::vector<InputEvent>& out) override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT: out.push_back({InputEvent::Type::Quit, {}, {}, 0}); break;
        case SDL_MOUSEBUTTONDOWN:
          // SDL also makes mouse events out of touches, marked with SDL_TOUCH_MOUSEID. The finger
          // cases below report those touches, so without this test one tap would arrive twice.
          if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            out.push_back({InputEvent::Type::PointerDown, ToLogical(event.button.x, event.button.y), {}, 0});
          }
          break;
        case SDL_MOUSEMOTION:
          // Movement counts only while the left button is held, so plain hovering produces no
          // events.
          if ((event.motion.state & SDL_BUTTON_LMASK) && event.motion.which != SDL_TOUCH_MOUSEID) {
            out.push_back({InputEvent::Type::PointerMove, ToLogical(event.motion.x, event.motion.y), {}, 0});
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            out.push_back({InputEvent::Type::PointerUp, ToLogical(event.button.x, event.button.y), {}, 0});
          }
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          // Touch positions are fractions of the window: map them through window pixels.
          int w = 0, h = 0;
          SDL_GetWindowSize(m_window, &w, &h);
          Vec2 p = ToLogical(static_cast<int>(event.tfinger.x * w), static_cast<int>(event.tfinger.y * h));
          auto type = event.type == SDL_FINGERDOWN   ? InputEvent::Type::PointerDown
                      : event.type == SDL_FINGERUP   ? InputEvent::Type::PointerUp
                                                     : InputEvent::Type::PointerMove;
          out.push_back({type, p, {}, 0});
          break;
        }
        case SDL_KEYDOWN:
          // Key repeats are ignored, so holding Escape goes back one step only.
          if ((event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) && !event.key.repeat) {
            out.push_back({InputEvent::Type::Back, {}, {}, 0});
          }
          if (SDL_IsTextInputActive()) {
            // Editing keys reach the focused text field; the IME keeps them while it composes.
            SDL_Keycode sym = event.key.keysym.sym;
            InputEvent::Key key = sym == SDLK_BACKSPACE                        ? InputEvent::Key::Backspace
                                  : sym == SDLK_DELETE                         ? InputEvent::Key::Delete
                                  : sym == SDLK_RETURN || sym == SDLK_KP_ENTER ? InputEvent::Key::Return
                                                                               : InputEvent::Key::None;
            // Repeats are let through here, unlike for Back, so holding Backspace goes on
            // deleting. Other keys are dropped, since typed characters arrive as SDL_TEXTINPUT.
            if (key != InputEvent::Key::None) out.push_back({InputEvent::Type::TextKey, {}, {}, 0, key});
          }
          break;
        case SDL_TEXTINPUT: out.push_back({InputEvent::Type::Text, {}, event.text.text, 0}); break;
        case SDL_TEXTEDITING:
          // Text still being composed, with the cursor's place in it; the finished string comes
          // later as SDL_TEXTINPUT.
          out.push_back({InputEvent::Type::TextEditing, {}, event.edit.text, event.edit.start});
          break;
        default: break;
      }
    }
  }

  void Present(const DrawList& list, TextureStore& textures) override {
    m_drawer->Draw(list, textures, SDL_Color{0, 0, 0, 255});
    SDL_RenderPresent(m_renderer);
    // CaptureFrame needs the frame after the caller may have rebuilt its list, so the list is
    // copied. The texture store is only pointed to and has to stay alive until the next Present or
    // the last capture.
    m_last = list;
    m_textures = &textures;
  }

  bool CaptureFrame(const std::filesystem::path& path, std::string* error) override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    PixelImage image(w, h);
    // The back buffer's content is undefined after presenting: draw the last frame again first.
    m_drawer->Draw(m_last, *m_textures, SDL_Color{0, 0, 0, 255});
    // With the logical size off, the read covers the whole output, bars included, and matches the
    // w by h buffer. It is set back before the result is checked, so a failed read doesn't leave
    // later frames unscaled.
    SDL_RenderSetLogicalSize(m_renderer, 0, 0);
    int rc = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4);
    SDL_RenderSetLogicalSize(m_renderer, m_logicalW, m_logicalH);
    if (rc != 0) {
      if (error) *error = std::string("cannot read the frame: ") + SDL_GetError();
      return false;
    }
    return WritePng(path, image, error);
  }

  // Also decides whether PollEvents reports editing keys, as it asks SDL whether text input is
  // active.
  void SetTextInput(bool on) override {
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
  }

  const char* Name() const override { return "window"; }

 private:
  Vec2 ToLogical(int x, int y) const {
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(m_renderer, x, y, &lx, &ly);
    return {lx, ly};
  }
  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  std::unique_ptr<SdlDrawer> m_drawer;
  DrawList m_last;
  // Set before any Present, so an early capture has a store to pass along; the list is still empty
  // then, and the picture is black.
  TextureStore* m_textures = &TextureStore::Shared();
  int m_logicalW = 1080, m_logicalH = 1920;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlWindowBackend(const WindowOptions& options) {
  auto backend = std::make_unique<SdlWindowBackend>();
  // Dropping the half-opened backend runs its destructor, which releases whatever Open had made.
  if (!backend->Open(options)) return nullptr;
  return backend;
}

}  // namespace engine
