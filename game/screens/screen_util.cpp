/*
 * Gives the screens shared helpers over the message catalogue, the platform services and the node
 * tree. The look-ups and setters accept missing nodes and report them by null or false, so a
 * screen can work with a partly built scene.
 */
#include "game/screens/screen_util.h"

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/input/button.h"
#include "engine/services/platform.h"
#include "engine/services/services.h"
#include "engine/text/text.h"
#include "game/catalogue/message_database.h"

#include <algorithm>

namespace Screens {

std::string Message(const std::string& key) { return MessageDatabase::Entity().GetText(key); }

void QuitApplication() {
  engine::log::Info("Quit requested");
  // The platform's quit comes first; the app's own, with exit code 0, is used only when there is
  // no platform.
  if (auto* platform = engine::CurrentServices().platform) {
    platform->Quit();
  } else if (auto* app = engine::App::Current()) {
    app->Quit(0);
  }
}

bool OpenAddress(const std::string& address) {
  auto* platform = engine::CurrentServices().platform;
  if (!platform) {
    engine::log::Warning("No platform to open " + address);
    return false;
  }
  return platform->OpenAddress(address);
}

engine::Text* ChildText(engine::Node* root, const std::string& path) { return Child<engine::Text>(root, path); }
engine::Button* ChildButton(engine::Node* root, const std::string& path) { return Child<engine::Button>(root, path); }

bool SetChildText(engine::Node* root, const std::string& path, const std::string& text) {
  engine::Text* t = ChildText(root, path);
  if (!t) return false;
  t->SetText(text);
  return true;
}

void FitScrollContent(engine::Node* view, engine::Text* text) {
  if (!view || !text) return;
  engine::Node* content = view->Find("Viewport/Content");
  if (!content) return;
  const float padding = 40.0f;
  // In a view 600 high, a text of 500 gives max(600, 540) = 600 and one of 700 gives 740. Set the
  // text before calling, since its height is measured here.
  float height = std::max(view->Rect().Size().y, text->PreferredHeight() + padding);
  content->Rect().sizeDelta.y = height;
  content->Rect().anchoredPosition = {0, 0};
}

namespace {
void ApplyTexts(engine::Node& node, const MessageDatabase& messages) {
  for (auto& component : node.Components()) {
    if (auto* text = dynamic_cast<engine::Text*>(component.get())) {
      std::string value = text->GetText();
      // SetText is called only when the catalogue changed the value, so other texts are left
      // alone.
      if (messages.ApplyUIText(value)) text->SetText(value);
    }
  }
  for (auto& child : node.Children()) ApplyTexts(*child, messages);
}
}  // namespace

void ApplyUIText(engine::Node& root) { ApplyTexts(root, MessageDatabase::Entity()); }

}  // namespace Screens
