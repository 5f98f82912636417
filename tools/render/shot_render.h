#pragma once
// Renders one shot view with its caption, headless, through the same view the game shows: the
// content team's contact sheets, the caption tests' golden pictures and the caption benchmark.
#include "engine/render/pixel_image.h"

#include <optional>
#include <string>

namespace engine {
class App;
class Node;
}  // namespace engine
class ShotController;

namespace tools {

struct ShotRenderRequest {
  std::string genre;
  std::string shot;
  std::optional<std::string> caption;  // drawn as the caption editor draws it
  int mode = 0;                        // ShotController::TEXT_MODE
  std::optional<int> fontSize;         // clamped like the player's changes
  int show = 9999999;                  // typing position
};

struct ShotRenderResult {
  bool ok = false;
  std::string error;
  engine::PixelImage image;  // the view's square, at its own size
  std::string speech;        // the text drawn, breaks and full-width spaces included
};

// A headless app with one canvas that shot views are placed on. The catalogue must be installed
// (LoadGameData, or a test's own).
class ShotStage {
 public:
  ShotStage();
  ~ShotStage();
  ShotStage(const ShotStage&) = delete;
  ShotStage& operator=(const ShotStage&) = delete;

  bool Ok() const { return m_ok; }
  engine::App& App() { return *m_app; }
  engine::Node& Canvas() { return *m_canvas; }

  // A new view with its top-left corner at `position` (reference pixels).
  ShotController* AddView(float x, float y);
  // Builds the request's view, draws a frame and cuts the view's square out of it; the view is
  // released and removed again afterwards.
  ShotRenderResult Render(const ShotRenderRequest& request);
  // Draws one frame and returns it whole.
  const engine::PixelImage& DrawFrame();

 private:
  std::unique_ptr<engine::App> m_app;
  engine::Node* m_canvas = nullptr;
  bool m_ok = false;
};

// Installs the shots, parameters and shared pictures from assets/data; false with the first error.
bool LoadGameData(std::string& error);

// The part of an image inside a rectangle (clipped to the image).
engine::PixelImage Crop(const engine::PixelImage& image, int x, int y, int w, int h);

}  // namespace tools
