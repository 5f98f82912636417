#pragma once
// Small helpers the screens share: sounds by name, catalogue texts, child look-ups, quitting.
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Node;
class Text;
class Button;
}  // namespace engine

namespace Screens {

// Plays an effect through the sound manager when one exists.
void PlaySe(const std::string& name);
// Starts a music track with its beat clock when a sound manager exists.
void PlayBgm(const std::string& name, int bpm);
// The catalogue text of a key (the key itself when the catalogue lacks it).
std::string Message(const std::string& key);
// Ends the application (the platform's quit, or the running app's).
void QuitApplication();
// Opens an address in the device's browser or store; false when nothing could open it.
bool OpenAddress(const std::string& address);

// The component on the node at `path` below `root` (nullptr when either is missing).
template <class T>
T* Child(engine::Node* root, const std::string& path);
engine::Text* ChildText(engine::Node* root, const std::string& path);
engine::Button* ChildButton(engine::Node* root, const std::string& path);
// Sets the text of the Text at `path` below `root`; false when there is none.
bool SetChildText(engine::Node* root, const std::string& path, const std::string& text);

// Makes a scroll view's content node as tall as its text (at least as tall as the view), from its top.
void FitScrollContent(engine::Node* view, engine::Text* text);

// "$$key" texts of every Text below the node become the catalogue's texts.
void ApplyUIText(engine::Node& root);

}  // namespace Screens

#include "engine/core/node.h"

template <class T>
T* Screens::Child(engine::Node* root, const std::string& path) {
  if (!root) return nullptr;
  engine::Node* node = path.empty() ? root : root->Find(path);
  return node ? node->GetComponent<T>() : nullptr;
}
