#pragma once
// The error box (shut ERROR): a title ("Error" or "Success"), a short message or a long scrolled
// text, and an action run when it is closed.
#include <functional>
#include <string>

#include "game/toolkit/singletons.h"

namespace engine {
class Text;
class Node;
}  // namespace engine

class ErrorPanel : public Zuno::SceneSingleton<ErrorPanel> {
 public:
  static constexpr const char* kErrorTitle = "Error";
  static constexpr const char* kSuccessTitle = "Success";

  void Setup(const std::string& main_text, std::function<void()> close_callback, bool is_success = false);
  void SetupLongText(const std::string& text, std::function<void()> close_callback, const std::string& title);
  // The close button (and the back key): plays "slide", closes, then runs the stored action.
  void CloseButtonOnClick();

  std::string Title() const;
  std::string MainText() const;
  std::string LongText() const;
  bool IsLongForm() const;

  void Start() override;

 protected:
  void doAwake() override;

 private:
  static constexpr float kLongExtraHeight = 600;
  void Layout(bool long_form);
  float m_shortHeight = 0, m_closeY = 0, m_longRootHeight = 0;
  engine::Text* titleText = nullptr;
  engine::Text* mainText = nullptr;
  engine::Text* longText = nullptr;
  engine::Node* longTextRoot = nullptr;
  std::function<void()> close_callback;
};
