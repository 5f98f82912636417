#pragma once
// What the frame loop needs of a platform: input events, showing a frame, capturing it.
// Implementations live in engine/sdl (window) and engine/headless (software, no devices).
#include "engine/core/input_event.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture_store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Backend {
 public:
  virtual ~Backend() = default;
  // Appends the events that arrived since the last call.
  virtual void PollEvents(std::vector<InputEvent>& out) = 0;
  // Draws the frame (reference coordinates, scaled to the output) and shows it.
  virtual void Present(const DrawList& list, TextureStore& textures) = 0;
  // Writes the last presented frame to a PNG at the output's resolution.
  virtual bool CaptureFrame(const std::filesystem::path& path, std::string* error) = 0;
  // Typed text is reported only while asked for (a focused input field).
  virtual void SetTextInput(bool on) { (void)on; }
  virtual const char* Name() const = 0;
};

}  // namespace engine
