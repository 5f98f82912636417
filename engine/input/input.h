#pragma once
// Input of one frame: taps hit the top-most raycast target of the highest canvas whose groups let
// input through, and go to the first pointer handler on that node or above it; the back key is
// one event for its listeners; typed text goes to the focused receiver.
#include "engine/core/input_event.h"
#include "engine/core/math.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;
class SceneManager;
class CanvasWalk;

struct PointerEvent {
  Vec2 position;       // reference space
  Vec2 pressPosition;  // where the pointer went down
  Vec2 delta;          // movement since the last event
};

// Mixed into components that react to the pointer (Button, scroll views, sliders...).
class PointerHandler {
 public:
  PointerHandler();
  virtual ~PointerHandler();
  PointerHandler(const PointerHandler&) = delete;
  PointerHandler& operator=(const PointerHandler&) = delete;

  virtual bool IsInteractable() const { return true; }
  // Handlers that scroll or slide take over a press once it moves past the drag threshold.
  virtual bool WantsDrag() const { return false; }
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // Down and up on the same handler without a drag in between.
  virtual void OnTap(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}

  static bool IsAlive(const PointerHandler* handler);
};

// Receives typed text while focused (input fields). A press on anything else takes the focus away.
class TextInputReceiver {
 public:
  virtual ~TextInputReceiver();
  virtual void OnTextInput(const std::string& text) = 0;
  virtual void OnTextEditing(const std::string& composition, int cursor) { (void)composition, (void)cursor; }
  virtual void OnTextKey(InputEvent::Key key) { (void)key; }
  virtual void OnFocusLost() {}
};

class Input {
 public:
  using BackListener = std::function<void()>;

  // Handles this frame's events against the scenes as they stand.
  void Process(const std::vector<InputEvent>& events, SceneManager& scenes);

  // True during a frame whose input had a back press.
  bool BackPressed() const { return m_backPressed; }
  // Every listener runs once per back press, newest first. Returns an id for RemoveBackListener.
  int AddBackListener(BackListener listener);
  void RemoveBackListener(int id);

  void SetFocus(TextInputReceiver* receiver);
  TextInputReceiver* Focus() const { return m_focus; }
  bool WantsTextInput() const { return m_focus != nullptr; }

  // The node a tap at this point would hit, before handlers are looked for (null: nothing).
  Node* HitTest(Vec2 point, SceneManager& scenes, bool* interactable = nullptr);
  bool PointerIsDown() const { return m_down; }
  Vec2 PointerPosition() const { return m_position; }
  float dragThreshold = 12;  // reference pixels

  static Input* Current();
  Input();
  ~Input();

 private:
  PointerHandler* HandlerFor(Node* node, bool interactable, bool wantsDrag);
  void PointerDown(Vec2 p, SceneManager& scenes);
  void PointerMove(Vec2 p);
  void PointerUp(Vec2 p, SceneManager& scenes);

  bool m_backPressed = false;
  struct Listener {
    int id;
    BackListener fn;
  };
  std::vector<Listener> m_backListeners;
  int m_nextListener = 1;
  TextInputReceiver* m_focus = nullptr;

  bool m_down = false;
  bool m_dragging = false;
  Vec2 m_position, m_pressPosition;
  PointerHandler* m_pressed = nullptr;        // checked with IsAlive before use
  PointerHandler* m_dragCandidate = nullptr;  // likewise
};

}  // namespace engine
