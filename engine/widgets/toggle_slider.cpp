/*
 * Keeps the state of a toggle and a slider and mirrors it onto other nodes. Load only reads values
 * and node paths; Awake then finds the nodes and pushes the loaded value through the WithoutNotify
 * setter, so the nodes match it without a callback. Later changes through SetIsOn and SetValue
 * reach the callback only when the stored state really changed.
 */
#include "engine/widgets/toggle_slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_fields.h"
#include "engine/core/node.h"

namespace engine {

// ---- Toggle ----

void Toggle::Load(const nlohmann::json& data, const LoadContext& context) {
  ReadField(data, "interactable", interactable, context);
  ReadField(data, "isOn", m_isOn, context);
  ReadField(data, "graphic", m_graphicPath, context);
}

void Toggle::Awake() {
  // A node assigned before Awake wins over the loaded path.
  if (!graphic && !m_graphicPath.empty()) graphic = GetNode().Find(m_graphicPath);
  SetIsOnWithoutNotify(m_isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  m_isOn = on;
  if (graphic) graphic->SetActive(on);
}

void Toggle::SetIsOn(bool on) {
  if (on == m_isOn) return;
  SetIsOnWithoutNotify(on);
  if (onValueChanged) onValueChanged(on);
}

// ---- Slider ----

void Slider::Load(const nlohmann::json& data, const LoadContext& context) {
  ReadField(data, "minValue", minValue, context);
  ReadField(data, "maxValue", maxValue, context);
  ReadField(data, "wholeNumbers", wholeNumbers, context);
  ReadField(data, "interactable", interactable, context);
  ReadField(data, "value", m_value, context);
  ReadField(data, "fillRect", m_fillPath, context);
  ReadField(data, "handleRect", m_handlePath, context);
}

void Slider::Awake() {
  if (!fillRect && !m_fillPath.empty()) fillRect = GetNode().Find(m_fillPath);
  if (!handleRect && !m_handlePath.empty()) handleRect = GetNode().Find(m_handlePath);
  SetValueWithoutNotify(m_value);
}

float Slider::Clamp(float value) const {
  // The bounds may be given in reverse, but std::clamp needs low <= high.
  float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
  value = std::clamp(value, low, high);
  return wholeNumbers ? std::round(value) : value;
}

float Slider::NormalizedValue() const {
  // An empty range would divide by zero below.
  if (maxValue == minValue) return 0.0f;
  // Also works for a reversed range: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75.
  return std::clamp((m_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValueWithoutNotify(float value) {
  m_value = Clamp(value);
  Refresh();
}

void Slider::SetValue(float value) {
  // Compared after clamping, so asking for 5 while already at a maximum of 1 stays silent.
  float before = m_value;
  SetValueWithoutNotify(value);
  if (m_value != before && onValueChanged) onValueChanged(m_value);
}

void Slider::OnPointerUp(const PointerEvent&) {
  if (onPointerUp) onPointerUp();
}

void Slider::MoveTo(Vec2 world) {
  if (!interactable) return;
  Vec2 local = GetNode().Rect().WorldMatrix().Inverse().Apply(world);
  Rect rect = GetNode().Rect().LocalRect();
  if (rect.w <= 0) return;
  // With rect.x = -50 and width 200, a local x of 0 gives 0.25; positions outside the rect stop at
  // the ends.
  SetNormalizedValue(std::clamp((local.x - rect.x) / rect.w, 0.0f, 1.0f));
}

void Slider::Refresh() {
  float t = NormalizedValue();
  if (fillRect) {
    fillRect->Rect().anchorMin = {0, fillRect->Rect().anchorMin.y};
    fillRect->Rect().anchorMax = {t, fillRect->Rect().anchorMax.y};
  }
  if (handleRect) {
    handleRect->Rect().anchorMin.x = t;
    handleRect->Rect().anchorMax.x = t;
  }
}

}  // namespace engine
