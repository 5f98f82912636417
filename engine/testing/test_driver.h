#pragma once
// Drives a headless App from tests: runs frames at the fixed step, taps nodes by path, presses
// back, types text and captures the frame to PNG.
#include "engine/app/app.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class TestDriver {
 public:
  // The app must have been made headless and initialised.
  explicit TestDriver(App& app);

  void RunFrames(int frames) { m_app.RunFrames(frames); }
  // Presses and releases at the centre of the node's rectangle, then runs one frame so the tap
  // is handled. False (with a log line) when no active node has this path.
  bool Tap(std::string_view path);
  void TapAt(Vec2 point);
  // Single pointer steps, each followed by one frame.
  void PointerDown(Vec2 point);
  void PointerMove(Vec2 point);
  void PointerUp(Vec2 point);
  // Drags from one point to another over a few frames.
  void Drag(Vec2 from, Vec2 to, int steps = 5);
  void PressBack();
  // Sends committed text to the focused receiver.
  void TypeText(const std::string& text);
  // Sends an IME composition in progress (shown, not yet committed).
  void Compose(const std::string& composition, int cursor = 0);
  // Sends an editing key (Backspace, Delete, Return) to the focused receiver.
  void PressKey(InputEvent::Key key);
  bool Capture(const std::filesystem::path& path) { return m_app.CaptureFrame(path); }
  Node* Find(std::string_view path) { return m_app.Scenes().Find(path); }
  App& GetApp() { return m_app; }

 private:
  void Send(InputEvent event);
  App& m_app;
};

// Compares two images channel by channel: the share of pixels whose largest channel difference
// exceeds `tolerance` must not pass `maxBadFraction`. Sizes must match.
struct ImageDiff {
  bool sameSize = false;
  double badFraction = 1;
  int worst = 255;
};
ImageDiff CompareImages(const class PixelImage& a, const PixelImage& b, int tolerance);

}  // namespace engine
