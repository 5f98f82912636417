#pragma once
// Walks the loaded scenes the way they are drawn: canvases by sorting order, and inside each one
// its graphics in tree order. Drawing and tap hit-testing both use this one walk.
#include "engine/render/graphic.h"

#include <vector>

namespace engine {

class SceneManager;

struct CanvasLayer {
  int sortingOrder = 0;
  int discovery = 0;  // tree order of the canvas, to keep equal orders stable
  std::vector<DrawItem> items;
};

class CanvasWalk {
 public:
  // Recomputes the layers from the current scenes; storage is reused between frames.
  void Collect(SceneManager& scenes);
  // Layers in drawing order (bottom first).
  const std::vector<CanvasLayer*>& Layers() const { return m_ordered; }
  size_t ItemCount() const;

 private:
  std::vector<CanvasLayer> m_layers;
  std::vector<CanvasLayer*> m_ordered;
  size_t m_used = 0;
};

// Builds the frame's draw list from the scenes (prepare, then emit, in drawing order).
class FrameRenderer {
 public:
  void Build(SceneManager& scenes, DrawList& list);
  const CanvasWalk& Walk() const { return m_walk; }

 private:
  CanvasWalk m_walk;
};

}  // namespace engine
