#pragma once
// An on/off toggle with a checkmark, and a slider over a range with a fill and a handle.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

class Toggle : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Node* graphic = nullptr;  // shown while on
  std::function<void(bool)> onValueChanged;

  bool IsOn() const { return m_isOn; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  bool IsInteractable() const override { return interactable; }
  void OnTap(const PointerEvent&) override { SetIsOn(!m_isOn); }
  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void Awake() override;

 private:
  bool m_isOn = false;
  std::string m_graphicPath;
};

class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  bool interactable = true;
  Node* fillRect = nullptr;    // stretched from the left edge to the value
  Node* handleRect = nullptr;  // anchored at the value
  std::function<void(float)> onValueChanged;
  // The finger left the slider after pressing or dragging it.
  std::function<void()> onPointerUp;

  float Value() const { return m_value; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float NormalizedValue() const;
  void SetNormalizedValue(float normalized) { SetValue(minValue + (maxValue - minValue) * normalized); }

  bool IsInteractable() const override { return interactable; }
  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& event) override { MoveTo(event.position); }
  void OnDrag(const PointerEvent& event) override { MoveTo(event.position); }
  void OnPointerUp(const PointerEvent&) override;
  // A drag ends without a pointer-up of its own: the finger leaves here too.
  void OnEndDrag(const PointerEvent& event) override {
    MoveTo(event.position);
    OnPointerUp(event);
  }

  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void Awake() override;

 private:
  void MoveTo(Vec2 world);
  float Clamp(float value) const;
  void Refresh();
  float m_value = 0.0f;
  std::string m_fillPath, m_handlePath;
};

}  // namespace engine
