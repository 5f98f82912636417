#include "engine/input/input.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/canvas_walk.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace engine {
namespace {
std::unordered_set<const PointerHandler*>& LiveHandlers() {
  static std::unordered_set<const PointerHandler*> handlers;
  return handlers;
}
Input* g_current = nullptr;
}  // namespace

PointerHandler::PointerHandler() { LiveHandlers().insert(this); }
PointerHandler::~PointerHandler() { LiveHandlers().erase(this); }
bool PointerHandler::IsAlive(const PointerHandler* handler) { return LiveHandlers().count(handler) > 0; }

TextInputReceiver::~TextInputReceiver() {
  // Forget a focused receiver that goes away.
  if (g_current && g_current->Focus() == this) g_current->SetFocus(nullptr);
}

Input::Input() {
  if (!g_current) g_current = this;
}
Input::~Input() {
  if (g_current == this) g_current = nullptr;
}
Input* Input::Current() { return g_current; }

int Input::AddBackListener(BackListener listener) {
  m_backListeners.push_back({m_nextListener, std::move(listener)});
  return m_nextListener++;
}

void Input::RemoveBackListener(int id) {
  std::erase_if(m_backListeners, [id](const Listener& l) { return l.id == id; });
}

void Input::SetFocus(TextInputReceiver* receiver) {
  if (receiver == m_focus) return;
  TextInputReceiver* previous = m_focus;
  m_focus = receiver;
  if (previous) previous->OnFocusLost();
}

Node* Input::HitTest(Vec2 point, SceneManager& scenes, bool* interactable) {
  CanvasWalk walk;
  walk.Collect(scenes);
  const auto& layers = walk.Layers();
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    const auto& items = (*layer)->items;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      if (!item->graphic->raycastTarget || !item->blocksRaycasts) continue;
      if (!item->graphic->HitTest(*item, point)) continue;
      if (interactable) *interactable = item->interactable;
      return item->node;
    }
  }
  return nullptr;
}

PointerHandler* Input::HandlerFor(Node* node, bool interactable, bool wantsDrag) {
  for (Node* n = node; n; n = n->Parent()) {
    for (auto& component : n->Components()) {
      if (!component->IsEnabled()) continue;
      auto* handler = dynamic_cast<PointerHandler*>(component.get());
      if (!handler) continue;
      if (wantsDrag && !handler->WantsDrag()) continue;
      // The first handler takes the press even when it cannot act on it: a disabled button does
      // not let taps through to whatever lies under it.
      return (interactable && handler->IsInteractable()) ? handler : nullptr;
    }
  }
  return nullptr;
}

void Input::PointerDown(Vec2 p, SceneManager& scenes) {
  m_down = true;
  m_dragging = false;
  m_position = m_pressPosition = p;
  bool interactable = true;
  Node* hit = HitTest(p, scenes, &interactable);
  m_pressed = hit ? HandlerFor(hit, interactable, false) : nullptr;
  // Who would take the press over if it turns into a drag; found now, because the node may be
  // gone by the time the pointer moves.
  m_dragCandidate = hit ? HandlerFor(hit, interactable, true) : nullptr;
  // A press anywhere but on the focused receiver ends its editing.
  if (m_focus && dynamic_cast<TextInputReceiver*>(m_pressed) != m_focus) SetFocus(nullptr);
  // A press anywhere but on the focused text field ends its editing, as on a phone.
  if (m_focus && dynamic_cast<TextInputReceiver*>(m_pressed) != m_focus) SetFocus(nullptr);
  if (m_pressed) m_pressed->OnPointerDown({p, p, {0, 0}});
}

void Input::PointerMove(Vec2 p) {
  if (!m_down) return;
  Vec2 delta = p - m_position;
  m_position = p;
  if (m_pressed && !PointerHandler::IsAlive(m_pressed)) m_pressed = nullptr;
  if (!m_dragging) {
    Vec2 moved = p - m_pressPosition;
    if (std::hypot(moved.x, moved.y) < dragThreshold) return;
    m_dragging = true;
    // A drag goes to the handler that wants drags (a scroll view holding the pressed button).
    PointerHandler* dragger = (m_pressed && m_pressed->WantsDrag()) ? m_pressed : nullptr;
    if (!dragger && m_dragCandidate && PointerHandler::IsAlive(m_dragCandidate)) dragger = m_dragCandidate;
    if (m_pressed && m_pressed != dragger) m_pressed->OnPointerUp({p, m_pressPosition, delta});
    m_pressed = dragger;
    if (m_pressed) m_pressed->OnBeginDrag({p, m_pressPosition, delta});
    return;
  }
  if (m_pressed) m_pressed->OnDrag({p, m_pressPosition, delta});
}

void Input::PointerUp(Vec2 p, SceneManager& scenes) {
  if (!m_down) return;
  PointerMove(p);
  m_down = false;
  if (m_pressed && !PointerHandler::IsAlive(m_pressed)) m_pressed = nullptr;
  PointerHandler* pressed = m_pressed;
  m_pressed = nullptr;
  m_dragCandidate = nullptr;
  if (!pressed) return;
  PointerEvent event{p, m_pressPosition, {0, 0}};
  if (m_dragging) {
    pressed->OnEndDrag(event);
    return;
  }
  pressed->OnPointerUp(event);
  // Still over the same handler: a tap.
  bool interactable = true;
  Node* now = HitTest(p, scenes, &interactable);
  if (now && HandlerFor(now, interactable, false) == pressed) pressed->OnTap(event);
}

void Input::Process(const std::vector<InputEvent>& events, SceneManager& scenes) {
  m_backPressed = false;
  for (const InputEvent& event : events) {
    switch (event.type) {
      case InputEvent::Type::PointerDown: PointerDown(event.position, scenes); break;
      case InputEvent::Type::PointerMove: PointerMove(event.position); break;
      case InputEvent::Type::PointerUp: PointerUp(event.position, scenes); break;
      case InputEvent::Type::Back: {
        m_backPressed = true;
        // Copy: a listener may add or remove listeners.
        std::vector<Listener> listeners = m_backListeners;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) it->fn();
        break;
      }
      case InputEvent::Type::Text:
        if (m_focus) m_focus->OnTextInput(event.text);
        break;
      case InputEvent::Type::TextEditing:
        if (m_focus) m_focus->OnTextEditing(event.text, event.cursor);
        break;
      case InputEvent::Type::TextKey:
        if (m_focus) m_focus->OnTextKey(event.key);
        break;
      case InputEvent::Type::Quit: break;
    }
  }
}

}  // namespace engine
