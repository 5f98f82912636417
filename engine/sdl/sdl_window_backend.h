#pragma once
// The desktop window: an accelerated SDL renderer (software when none is available), the
// 1080x1920 reference frame letterboxed into the window, mouse and touch taps, Escape as back.
#include "engine/render/backend.h"

#include <memory>
#include <string>

namespace engine {

struct WindowOptions {
  std::string title = "Sushi";
  int width = 540;  // window size in screen pixels; the frame scales into it
  int height = 960;
  bool forceSoftware = false;
  bool vsync = true;
};

// Null (with one error line) when no window can be made.
std::unique_ptr<Backend> CreateSdlWindowBackend(const WindowOptions& options);

}  // namespace engine
