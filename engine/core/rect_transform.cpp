/*
 * Works out a node's rectangle and matrix on demand by climbing through its parents, with the
 * screen rectangle standing in as the parent of a root. The setters go the other way: they add the
 * gap between the wanted and the current value to anchoredPosition or sizeDelta, leaving the
 * anchors alone.
 */
#include "engine/core/rect_transform.h"

#include "engine/core/node.h"

#include <algorithm>

namespace engine {
namespace {
Vec2 g_screenSize{1080, 1920};
}

Rect RectTransform::ScreenRect() { return {0, 0, g_screenSize.x, g_screenSize.y}; }
void RectTransform::SetScreenSize(Vec2 size) { g_screenSize = size; }

Vec2 RectTransform::LocalPositionIn(const engine::Rect& parentRect) const {
  Vec2 lo{parentRect.x + anchorMin.x * parentRect.w, parentRect.y + anchorMin.y * parentRect.h};
  Vec2 hi{parentRect.x + anchorMax.x * parentRect.w, parentRect.y + anchorMax.y * parentRect.h};
  // The pivot picks a point between the two anchor corners. In a 1080x1920 parent at 0,0, both
  // anchors at 0.5 give (540, 960), and an anchoredPosition of (10, -20) moves that to (550, 940).
  return Vec2{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y} + anchoredPosition;
}

Affine RectTransform::LocalMatrixIn(const engine::Rect& parentRect) const {
  return Affine::Translate(LocalPositionIn(parentRect)) * Affine::Rotation(rotation) * Affine::Scale(scale);
}

engine::Rect RectTransform::ParentRect() const {
  Node* parent = m_node.Parent();
  if (!parent) return ScreenRect();
  return parent->Rect().LocalRect();
}

Affine RectTransform::ParentWorld() const {
  Node* parent = m_node.Parent();
  if (!parent) return Affine{};
  return parent->Rect().WorldMatrix();
}

Vec2 RectTransform::Size() const { return SizeIn(ParentRect().Size()); }
engine::Rect RectTransform::LocalRect() const { return LocalRectIn(ParentRect().Size()); }
Vec2 RectTransform::LocalPosition() const { return LocalPositionIn(ParentRect()); }

void RectTransform::SetLocalPosition(Vec2 position) {
  anchoredPosition += position - LocalPosition();
}

void RectTransform::SetSize(Vec2 size) { sizeDelta += size - Size(); }

Affine RectTransform::WorldMatrix() const { return ParentWorld() * LocalMatrixIn(ParentRect()); }

void RectTransform::SetWorldPosition(Vec2 position) {
  Vec2 inParent = ParentWorld().Inverse().Apply(position);
  SetLocalPosition(inParent);
}

void RectTransform::WorldCorners(Vec2 out[4]) const {
  Affine world = WorldMatrix();
  engine::Rect r = LocalRect();
  out[0] = world.Apply({r.x, r.y});
  out[1] = world.Apply({r.x + r.w, r.y});
  out[2] = world.Apply({r.x + r.w, r.y + r.h});
  out[3] = world.Apply({r.x, r.y + r.h});
}

engine::Rect RectTransform::WorldBounds() const {
  Vec2 c[4];
  WorldCorners(c);
  // Starts from a real corner, as starting from zero would stretch the bounds to the origin.
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    y0 = std::min(y0, c[i].y);
    x1 = std::max(x1, c[i].x);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsWorldPoint(Vec2 point) const {
  Affine world = WorldMatrix();
  // A zero determinant makes Inverse return all zeros, which would map every point to local (0, 0)
  // and report a hit whenever the rectangle contains its origin.
  if (world.Determinant() == 0) return false;
  return LocalRect().Contains(world.Inverse().Apply(point));
}

}  // namespace engine
