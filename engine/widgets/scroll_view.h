#pragma once
// A view onto a larger content node: dragged vertically and/or horizontally, glides on with inertia
// after release, stops at the content's edges, and clips the content to its own rectangle.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

class ScrollView : public Component, public PointerHandler {
 public:
  Node* content = nullptr;
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  // Share of the velocity kept after one second of gliding.
  float decelerationRate = 0.135f;
  std::function<void(Vec2)> onValueChanged;

  // 0..1 on each axis: x 0 = left edge shown, y 1 = top edge shown (0 = bottom).
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 position);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, NormalizedPosition().y}); }
  void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({NormalizedPosition().x, y}); }
  Vec2 Velocity() const { return m_velocity; }
  void StopMovement() { m_velocity = {0, 0}; }
  bool IsDragging() const { return m_dragging; }

  bool WantsDrag() const override { return true; }
  void OnBeginDrag(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  void OnEndDrag(const PointerEvent& event) override;

  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void Awake() override;
  void Update(float deltaTime) override;

 private:
  // How far the content has been scrolled from its home (its top-left at the view's top-left), and
  // how far it can go, in the view's local space; both are non-negative.
  Vec2 Offset() const;
  Vec2 Range() const;
  void SetOffset(Vec2 offset);
  Vec2 ToLocal(Vec2 world) const;

  Vec2 m_velocity{0, 0};
  bool m_dragging = false;
  Vec2 m_dragStartOffset{0, 0};
  Vec2 m_dragStartPointer{0, 0};
  Vec2 m_lastOffset{0, 0};
  std::string m_contentPath;
};

}  // namespace engine
