/*
 * Walks the node trees of loaded scenes and swaps marked screen texts for their catalogue texts,
 * parents before children.
 */
#include "game/catalogue/scene_texts.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/text/text.h"
#include "game/catalogue/message_database.h"

namespace {

void ApplyToNode(const MessageDatabase& messages, engine::Node& node) {
  for (engine::Text* text : node.GetComponents<engine::Text>()) {
    std::string value = text->GetText();
    // value is a copy, and it is written back only when it was replaced, so SetText is not called
    // on elements with ordinary text.
    if (messages.ApplyUIText(value)) text->SetText(std::move(value));
  }
  for (const auto& child : node.Children()) ApplyToNode(messages, *child);
}

}  // namespace

void ApplyAllUIText(const MessageDatabase& messages, engine::Scene& scene) {
  for (const auto& root : scene.Roots()) ApplyToNode(messages, *root);
}

void ApplyAllUIText(const MessageDatabase& messages, engine::SceneManager& scenes) {
  for (engine::Scene* scene : scenes.Scenes()) ApplyAllUIText(messages, *scene);
}
