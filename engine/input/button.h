#pragma once
// A tappable control: listeners run when it is tapped while interactable (its own flag and every
// canvas group above). A pressed button darkens its image while held.
#include "engine/core/component.h"
#include "engine/input/input.h"

#include <functional>
#include <vector>

namespace engine {

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  // Colour multiplied into the node's image while pressed / not interactable.
  float pressedTint = 0.8f;
  float disabledAlpha = 0.5f;

  int AddListener(std::function<void()> listener);
  void RemoveListener(int id);
  void RemoveAllListeners();
  // Runs the listeners as a tap would (when interactable).
  void Click();
  int ClickCount() const { return m_clicks; }

  bool IsInteractable() const override;
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnTap(const PointerEvent&) override;
  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void Update(float) override;

 private:
  void ApplyTint();
  struct Listener {
    int id;
    std::function<void()> fn;
  };
  std::vector<Listener> m_listeners;
  int m_nextId = 1;
  int m_clicks = 0;
  bool m_held = false;
  float m_appliedFactor = 1, m_appliedAlpha = 1;
};

// Registers Button with the component registry.
void RegisterInputComponents();

}  // namespace engine
