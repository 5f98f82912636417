/*
 * Flattens the active node trees of the scenes into layers of draw items, sorted for drawing, and
 * turns them into a draw list. The walk goes depth first and hands each node's transform, clip,
 * alpha and input flags down to its children. Every canvas that is a layer of its own opens a new
 * one, and graphics are added to the layer in force at their node. The frame renderer then goes
 * through the sorted layers from the bottom up.
 */
#include "engine/render/canvas_walk.h"

#include "engine/core/scene.h"
#include "engine/render/canvas.h"

#include <algorithm>

namespace engine {
namespace {

// What a node inherits from above. Each visit changes its own copy, so a group or mask affects its
// subtree but not its siblings.
struct WalkState {
  Affine world;
  Rect rect;  // the node's local rect
  float alpha = 1;
  bool blocks = true;
  bool interactable = true;
  ClipRect clip;
  CanvasLayer* layer = nullptr;
};

}  // namespace

class CanvasWalker {
 public:
  CanvasWalker(std::vector<CanvasLayer>& layers, size_t& used) : m_layers(layers), m_used(used) {}

  void Visit(Node& node, const WalkState& parent) {
    if (!node.ActiveSelf() || node.IsDestroyPending()) return;
    WalkState state = parent;
    const RectTransform& t = node.Rect();
    state.world = parent.world * t.LocalMatrixIn(parent.rect);
    state.rect = t.LocalRectIn(parent.rect.Size());
    const auto& components = node.Components();
    for (auto& component : components) {
      if (!component->IsEnabled()) continue;
      Component* c = component.get();
      if (auto* canvas = dynamic_cast<Canvas*>(c)) {
        // The outermost canvas opens a layer whatever its overrideSorting says, as there is no
        // parent layer to draw into.
        if (!state.layer || canvas->overrideSorting) state.layer = NewLayer(canvas->sortingOrder);
      } else if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A group that ignores its parents
        // starts afresh from its own values, so it can be opaque and tappable inside a faded,
        // blocked one.
        if (group->ignoreParentGroups) {
          state.alpha = group->alpha;
          state.blocks = group->blocksRaycasts;
          state.interactable = group->interactable;
        } else {
          state.alpha *= group->alpha;
          state.blocks = state.blocks && group->blocksRaycasts;
          state.interactable = state.interactable && group->interactable;
        }
      } else if (dynamic_cast<RectMask*>(c)) {
        Rect bounds = Bounds(state.world, state.rect);
        state.clip.rect = state.clip.enabled ? state.clip.rect.Intersect(bounds) : bounds;
        state.clip.enabled = true;
      }
    }
    // A second pass, so that a canvas, group or mask applies to the graphics of its own node
    // wherever it stands in the component list. Without a canvas at or above the node its graphics
    // are dropped, but the children are still visited.
    if (state.layer) {
      for (auto& component : components) {
        if (!component->IsEnabled()) continue;
        if (auto* graphic = dynamic_cast<Graphic*>(component.get())) {
          state.layer->items.push_back({graphic, &node, state.world, state.rect, state.alpha, state.clip,
                                        state.blocks, state.interactable});
        }
      }
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) Visit(*node.Child(i), state);
  }

 private:
  // The axis-aligned box around the four transformed corners. A mask turned by 45 degrees
  // therefore clips to the larger box around it: 100 by 100 becomes about 141 by 141.
  static Rect Bounds(const Affine& world, const Rect& r) {
    Vec2 c[4] = {world.Apply({r.x, r.y}), world.Apply({r.x + r.w, r.y}), world.Apply({r.x + r.w, r.y + r.h}),
                 world.Apply({r.x, r.y + r.h})};
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (auto& p : c) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  CanvasLayer* NewLayer(int order) {
    // Layers from earlier frames are used again before the vector grows; clearing the items keeps
    // their storage.
    if (m_used == m_layers.size()) m_layers.emplace_back();
    CanvasLayer* layer = &m_layers[m_used];
    layer->sortingOrder = order;
    layer->discovery = static_cast<int>(m_used);
    layer->items.clear();
    m_used++;
    return layer;
  }
  std::vector<CanvasLayer>& m_layers;
  size_t& m_used;
};

void CanvasWalk::Collect(SceneManager& scenes) {
  m_used = 0;
  CanvasWalker walker(m_layers, m_used);
  WalkState root;
  root.rect = RectTransform::ScreenRect();
  // Parentless nodes lay out in the screen rectangle, whose origin is its top-left corner.
  for (Scene* scene : scenes.Scenes()) {
    for (size_t i = 0; i < scene->Roots().size(); ++i) walker.Visit(*scene->Roots()[i], root);
  }
  // The pointers go in by order of discovery and the sort is stable, so sorting orders 5, 0, 5
  // come out as 0, then the first 5, then the second.
  m_ordered.clear();
  for (size_t i = 0; i < m_used; ++i) m_ordered.push_back(&m_layers[i]);
  std::stable_sort(m_ordered.begin(), m_ordered.end(),
                   [](const CanvasLayer* a, const CanvasLayer* b) { return a->sortingOrder < b->sortingOrder; });
}

size_t CanvasWalk::ItemCount() const {
  size_t count = 0;
  for (auto* layer : m_ordered) count += layer->items.size();
  return count;
}

void FrameRenderer::Build(SceneManager& scenes, DrawList& list) {
  m_walk.Collect(scenes);
  list.Clear();
  for (CanvasLayer* layer : m_walk.Layers()) {
    // The whole layer is prepared before any of it is emitted. Fully transparent items are
    // prepared too, but add nothing to the list.
    for (const DrawItem& item : layer->items) item.graphic->PrepareFrame(item);
    for (const DrawItem& item : layer->items) {
      if (item.alpha <= 0) continue;
      item.graphic->Emit(list, item);
    }
  }
}

}  // namespace engine
