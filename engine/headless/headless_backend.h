#pragma once
// No window, no video or audio device: the frame is drawn by SDL's software renderer into a
// surface of the reference size (or another fixed size), with the same drawing code as the window.
#include "engine/render/backend.h"

#include <memory>

namespace engine {

struct HeadlessOptions {
  int width = 1080;
  int height = 1920;
};

class HeadlessBackend : public Backend {
 public:
  // Events the test driver feeds in are handed out at the next poll.
  virtual void Inject(const InputEvent& event) = 0;
  // The last presented frame (RGBA), rasterised on first request.
  virtual const class PixelImage& Frame() = 0;
  // Draw calls of the last presented frame (draws it if it was not yet).
  virtual int LastDrawCalls() = 0;
};

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const HeadlessOptions& options = {});

}  // namespace engine
