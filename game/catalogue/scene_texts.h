#pragma once
// Fills the screen texts of loaded scenes: a text element whose text is "$$<key>" gets the
// catalogue text of the key (MessageDatabase.ApplyAllUIText).
namespace engine {
class Scene;
class SceneManager;
}  // namespace engine

class MessageDatabase;

// Every text element of the scene, roots and all descendants depth first, active or not.
void ApplyAllUIText(const MessageDatabase& messages, engine::Scene& scene);
// The same for every loaded scene.
void ApplyAllUIText(const MessageDatabase& messages, engine::SceneManager& scenes);
