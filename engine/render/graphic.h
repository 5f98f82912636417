#pragma once
// Something a canvas draws: an image, a text. It draws in its node's rectangle with its colour,
// faded by the canvas groups above it, and may be the target of taps.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

// Where and how a graphic is drawn this frame, worked out by the canvas walk.
struct DrawItem {
  class Graphic* graphic = nullptr;
  Node* node = nullptr;
  Affine world;        // the node's local space → reference space
  Rect localRect;      // the node's rectangle in its local space
  float alpha = 1;     // product of the canvas groups above
  ClipRect clip;       // from rect masks above
  bool blocksRaycasts = true;
  bool interactable = true;
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Taps that land on it stop here (and reach the handlers on its node and above).
  bool raycastTarget = true;

  void Load(const nlohmann::json& data, const LoadContext& context) override;
  // Appends this graphic's triangles.
  virtual void Emit(DrawList& list, const DrawItem& item) = 0;
  // Called for every active graphic before the frame is drawn (text shapes here when it must).
  virtual void PrepareFrame(const DrawItem& item) { (void)item; }
  // Whether a reference-space point falls on it.
  virtual bool HitTest(const DrawItem& item, Vec2 point) const;

 protected:
  Color32 VertexColor(const DrawItem& item) const {
    Color c = color;
    c.a *= item.alpha;
    return Color32::From(c);
  }
};

// Reads "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] (0..1) into a colour; false when neither.
bool ReadColor(const nlohmann::json& value, Color& out);
bool ReadVec2(const nlohmann::json& value, Vec2& out);

}  // namespace engine

namespace engine {
// Registers Canvas, CanvasGroup, RectMask and Image with the component registry.
void RegisterRenderComponents();
}  // namespace engine
