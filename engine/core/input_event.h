#pragma once
// What a backend reports of the player's input, already in reference coordinates.
#include "engine/core/math.h"

#include <string>

namespace engine {

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    Back,         // the back key: Escape on desktop
    Text,         // committed text (UTF-8)
    TextEditing,  // IME composition in progress
    TextKey,      // an editing key while text input is on: see `key`
    Quit,
  };
  enum class Key { None, Backspace, Delete, Return };
  Type type = Type::PointerDown;
  Vec2 position;  // pointer events
  std::string text;
  int cursor = 0;  // TextEditing: cursor inside the composition
  Key key = Key::None;  // TextKey
};

}  // namespace engine
