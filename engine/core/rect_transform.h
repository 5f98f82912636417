#pragma once
// Where a node sits inside its parent's rectangle. Reference space is 1080x1920 with the origin at
// the top-left corner and y growing downwards; anchors and pivots use the same orientation, so
// anchor (0,0) is the parent's top-left corner and (1,1) its bottom-right one.
#include "engine/core/math.h"

namespace engine {

class Node;

class RectTransform {
 public:
  // Anchors are fractions of the parent rectangle; equal anchors pin a point, spread ones stretch.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  // The node's own origin as a fraction of its rectangle.
  Vec2 pivot{0.5f, 0.5f};
  // Offset of the pivot from the anchor reference point.
  Vec2 anchoredPosition{0, 0};
  // Size added to the span of the anchors (the whole size when the anchors meet).
  Vec2 sizeDelta{100, 100};
  // Euler angles in degrees (see Affine::Rotation).
  Vec3 rotation{0, 0, 0};
  Vec2 scale{1, 1};

  explicit RectTransform(Node& node) : m_node(node) {}

  // Size of this rectangle for a given parent size.
  Vec2 SizeIn(Vec2 parentSize) const {
    return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
  }
  // The local rectangle around the pivot (the pivot is the local origin).
  Rect LocalRectIn(Vec2 parentSize) const {
    Vec2 size = SizeIn(parentSize);
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  }
  // Pivot position in the parent's local space (the parent's pivot is its origin).
  Vec2 LocalPositionIn(const Rect& parentRect) const;
  // Map from this node's local space to the parent's local space.
  Affine LocalMatrixIn(const Rect& parentRect) const;

  // Computed from the current parent chain on each call (no caching, always up to date).
  Vec2 Size() const;
  Rect LocalRect() const;
  Vec2 LocalPosition() const;
  void SetLocalPosition(Vec2 position);  // moves anchoredPosition so the pivot lands there
  void SetSize(Vec2 size);               // adjusts sizeDelta so the rectangle gets this size
  Affine WorldMatrix() const;            // local space → reference space
  Vec2 WorldPosition() const { return WorldMatrix().Apply({0, 0}); }
  void SetWorldPosition(Vec2 position);
  // The four corners in reference space: top-left, top-right, bottom-right, bottom-left.
  void WorldCorners(Vec2 out[4]) const;
  // Axis-aligned bounds of the world corners.
  Rect WorldBounds() const;
  bool ContainsWorldPoint(Vec2 point) const;

  // Shorthand setters used by code that builds nodes.
  RectTransform& Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
    return *this;
  }
  RectTransform& Anchor(Vec2 both) { anchorMin = anchorMax = both; return *this; }
  RectTransform& Position(Vec2 p) { anchoredPosition = p; return *this; }
  RectTransform& SizeDelta(Vec2 s) { sizeDelta = s; return *this; }
  RectTransform& Pivot(Vec2 p) { pivot = p; return *this; }

  // The rectangle a parentless node lays out in: the reference screen.
  static Rect ScreenRect();
  static void SetScreenSize(Vec2 size);

 private:
  Rect ParentRect() const;
  Affine ParentWorld() const;
  Node& m_node;
};

}  // namespace engine
