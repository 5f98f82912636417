#pragma once
// The yes/no dialog (shut DIALOG): a text, a yes action, and a no button shown on request.
#include <functional>
#include <string>

#include "game/toolkit/singletons.h"

namespace engine {
class Text;
class Node;
}  // namespace engine
class ShutCanvas;

class DialogPanel : public Zuno::SceneSingleton<DialogPanel> {
 public:
  // Fills the dialog and opens it; opening it again replaces the action.
  void Setup(const std::string& main_text, std::function<void()> yes_callback, bool is_enable_no);
  void YesButtonOnClick();
  void NoButtonOnClick();

  const std::string& MainText() const;
  bool IsNoButtonShown() const;

  void Start() override;

 protected:
  void doAwake() override;

 private:
  engine::Text* mainText = nullptr;
  engine::Node* noButton = nullptr;
  engine::Node* yesButton = nullptr;
  float m_yesX = 0.0f;
  std::function<void()> yesCallback;
};
