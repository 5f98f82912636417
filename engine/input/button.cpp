/*
 * Runs a list of callbacks when its node is tapped and tints the node's image to show the held and
 * disabled states. Pointer down and up only switch the held flag and refresh the tint; the tap
 * goes through the same path as a direct click. The tint is also refreshed on every update, so a
 * change of the interactable flag shows without a call.
 */
#include "engine/input/button.h"

#include "engine/core/component_registry.h"
#include "engine/core/json_fields.h"
#include "engine/core/node.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"

#include <algorithm>

namespace engine {

// Ids count up from 1 and are not reused, so removing with an old id does nothing.
int Button::AddListener(std::function<void()> listener) {
  m_listeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

void Button::RemoveListener(int id) {
  std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void Button::RemoveAllListeners() { m_listeners.clear(); }

bool Button::IsInteractable() const { return interactable && IsActiveAndEnabled(); }

void Button::Click() {
  if (!IsInteractable()) return;
  m_clicks++;
  // Copy: a listener may change the listeners (or destroy this node at the end of the frame).
  std::vector<Listener> listeners = m_listeners;
  for (auto& listener : listeners) listener.fn();
}

void Button::OnPointerDown(const PointerEvent&) {
  m_held = true;
  ApplyTint();
}

// Input also calls this when a drag takes the press over, which ends the darkening although no tap
// follows.
void Button::OnPointerUp(const PointerEvent&) {
  m_held = false;
  ApplyTint();
}

void Button::OnTap(const PointerEvent&) { Click(); }

void Button::Update(float) { ApplyTint(); }

void Button::ApplyTint() {
  Image* image = GetNode().GetComponent<Image>();
  if (!image) return;
  float factor = m_held ? pressedTint : 1.0f;
  // The floor of 0.01 keeps the applied alpha above zero, because the next change divides by it:
  // going from 0.5 back to 1 multiplies the image's alpha by 2.
  float alpha = interactable ? 1.0f : std::max(disabledAlpha, 0.01f);
  if (factor == m_appliedFactor && alpha == m_appliedAlpha) return;
  // Undo the previous tint, then apply the new one, so colours set by game code survive.
  image->color.r *= factor / m_appliedFactor;
  image->color.g *= factor / m_appliedFactor;
  image->color.b *= factor / m_appliedFactor;
  image->color.a *= alpha / m_appliedAlpha;
  m_appliedFactor = factor;
  m_appliedAlpha = alpha;
}

void Button::Load(const nlohmann::json& data, const LoadContext& context) {
  ReadField(data, "interactable", interactable, context);
  ReadField(data, "pressedTint", pressedTint, context);
  ReadField(data, "disabledAlpha", disabledAlpha, context);
}

void RegisterInputComponents() { RegisterComponent<Button>("Button"); }

}  // namespace engine
