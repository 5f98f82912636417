/*
 * Scrolls by moving the content node, whose position is the only record of the offset: Offset
 * reads it back each time. Dragging, gliding and SetNormalizedPosition all go through SetOffset,
 * which clamps, moves the content and raises onValueChanged. While a drag lasts, Update measures
 * the speed of the content; after release it uses that speed to glide.
 */
#include "engine/widgets/scroll_view.h"

#include <cmath>

#include "engine/core/json_fields.h"
#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/render/canvas.h"

namespace engine {

void ScrollView::Load(const nlohmann::json& data, const LoadContext& context) {
  ReadField(data, "horizontal", horizontal, context);
  ReadField(data, "vertical", vertical, context);
  ReadField(data, "inertia", inertia, context);
  ReadField(data, "decelerationRate", decelerationRate, context);
  ReadField(data, "content", m_contentPath, context);
}

void ScrollView::Awake() {
  if (!content && !m_contentPath.empty()) content = GetNode().Find(m_contentPath);
  if (!GetNode().GetComponent<RectMask>()) GetNode().AddComponent<RectMask>();
}

Vec2 ScrollView::Offset() const {
  if (!content) return {0, 0};
  Rect view = GetNode().Rect().LocalRect();
  Vec2 contentMin = content->Rect().LocalPosition() + content->Rect().LocalRect().Min();
  // Content whose top-left lies at y -120 in a view starting at 0 has been scrolled by 120.
  return view.Min() - contentMin;
}

Vec2 ScrollView::Range() const {
  if (!content) return {0, 0};
  Vec2 view = GetNode().Rect().LocalRect().Size();
  Vec2 size = content->Rect().LocalRect().Size();
  // Content smaller than the view gives 0, not a negative range, which std::clamp in SetOffset
  // could not take.
  return {std::max(0.0f, size.x - view.x), std::max(0.0f, size.y - view.y)};
}

void ScrollView::SetOffset(Vec2 offset) {
  if (!content) return;
  Vec2 range = Range();
  Vec2 clamped{std::clamp(offset.x, 0.0f, range.x), std::clamp(offset.y, 0.0f, range.y)};
  // A locked axis keeps its present offset, even one outside the range.
  if (!horizontal) clamped.x = Offset().x;
  if (!vertical) clamped.y = Offset().y;
  Vec2 current = Offset();
  if (clamped == current) return;
  content->Rect().SetLocalPosition(content->Rect().LocalPosition() - (clamped - current));
  if (onValueChanged) onValueChanged(NormalizedPosition());
}

Vec2 ScrollView::NormalizedPosition() const {
  Vec2 range = Range(), offset = Offset();
  float x = range.x > 0 ? offset.x / range.x : 0.0f;
  // Offsets grow downwards but y 1 means the top: an offset of 100 in a range of 400 gives 0.75.
  // Content that cannot scroll counts as at the top.
  float y = range.y > 0 ? 1.0f - offset.y / range.y : 1.0f;
  return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
  Vec2 range = Range();
  // A glide still running would carry the content away from the position set here.
  m_velocity = {0, 0};
  SetOffset({std::clamp(position.x, 0.0f, 1.0f) * range.x, (1.0f - std::clamp(position.y, 0.0f, 1.0f)) * range.y});
}

Vec2 ScrollView::ToLocal(Vec2 world) const {
  // Into the parent's space of the content, where offsets are measured.
  return GetNode().Rect().WorldMatrix().Inverse().Apply(world);
}

void ScrollView::OnBeginDrag(const PointerEvent& event) {
  m_dragging = true;
  m_velocity = {0, 0};
  m_dragStartOffset = Offset();
  // Measured from where the press began, so movement made before the drag was recognised counts
  // too.
  m_dragStartPointer = ToLocal(event.pressPosition);
  m_lastOffset = m_dragStartOffset;
}

void ScrollView::OnDrag(const PointerEvent& event) {
  if (!m_dragging) return;
  Vec2 moved = ToLocal(event.position) - m_dragStartPointer;
  // Dragging the content down shows what is above it: the offset shrinks.
  SetOffset(m_dragStartOffset - moved);
}

void ScrollView::OnEndDrag(const PointerEvent& event) {
  // The last movement is applied first, because OnDrag ignores events once m_dragging is false.
  OnDrag(event);
  m_dragging = false;
}

void ScrollView::Update(float deltaTime) {
  if (deltaTime <= 0) return;
  Vec2 offset = Offset();
  if (m_dragging) {
    // The glide after release keeps the speed the finger had, smoothed over the last frames.
    Vec2 speed = (offset - m_lastOffset) / deltaTime;
    // At 60 frames a second each frame moves the velocity about a sixth of the way to the new
    // speed; the cap stops a long frame from overshooting.
    m_velocity = Vec2::Lerp(m_velocity, speed, std::min(1.0f, deltaTime * 10.0f));
    m_lastOffset = offset;
    return;
  }
  if (!inertia || (m_velocity.x == 0 && m_velocity.y == 0)) return;
  SetOffset(offset + m_velocity * deltaTime);
  Vec2 now = Offset();
  Vec2 range = Range();
  // The power makes the slowdown independent of frame rate: at 0.135, two half-second steps keep
  // about 0.367 each, together 0.135.
  float keep = std::pow(decelerationRate, deltaTime);
  m_velocity = m_velocity * keep;
  // At an edge the glide ends on that axis.
  if (now.x <= 0 || now.x >= range.x) m_velocity.x = 0;
  if (now.y <= 0 || now.y >= range.y) m_velocity.y = 0;
  // The decay alone would only creep towards zero, so speeds under 1 unit per second are cut off.
  if (std::abs(m_velocity.x) < 1.0f) m_velocity.x = 0;
  if (std::abs(m_velocity.y) < 1.0f) m_velocity.y = 0;
}

}  // namespace engine
