/*
 * Fills a modal yes/no box and turns its two buttons into closing calls on the screen stack.
 * doAwake caches the child nodes and Start attaches the listeners; Setup writes through those
 * cached pointers, so it has to come after doAwake. Either button closes the box, and only the yes
 * button goes on to run the stored action.
 */
#include "game/screens/dialog_panel.h"

#include "engine/input/button.h"
#include "engine/text/text.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_manager.h"

void DialogPanel::doAwake() {
  mainText = Screens::ChildText(&GetNode(), "SlidePanel/MainText");
  noButton = GetNode().Find("SlidePanel/NoButton");
  yesButton = GetNode().Find("SlidePanel/YesButton");
  // Kept because Setup overwrites the x with 0 when the no button is hidden and needs this value
  // for the next two-button dialog.
  if (yesButton) m_yesX = yesButton->Rect().anchoredPosition.x;
}

void DialogPanel::Start() {
  if (auto* yes = Screens::ChildButton(&GetNode(), "SlidePanel/YesButton")) yes->AddListener([this] { YesButtonOnClick(); });
  if (auto* no = Screens::ChildButton(&GetNode(), "SlidePanel/NoButton")) no->AddListener([this] { NoButtonOnClick(); });
}

void DialogPanel::Setup(const std::string& main_text, std::function<void()> yes_callback, bool is_enable_no) {
  if (mainText) mainText->SetText(main_text);
  yesCallback = std::move(yes_callback);
  if (noButton) noButton->SetActive(is_enable_no);
  // A lone yes button stands in the middle.
  if (yesButton) yesButton->Rect().anchoredPosition.x = is_enable_no ? m_yesX : 0.0f;
  ShutManager::Instance()->ShutEnter(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::NORMAL);
}

void DialogPanel::YesButtonOnClick() {
  Screens::PlaySe("click");
  // Closing comes before the action, so a dialog opened by the action is not shut by this call.
  ShutManager::Instance()->ShutOut(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::NORMAL);
  // A copy: the action may open the dialog again with an action of its own.
  auto action = yesCallback;
  if (action) action();
}

void DialogPanel::NoButtonOnClick() {
  Screens::PlaySe("slide");
  ShutManager::Instance()->ShutOut(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::NORMAL);
}

const std::string& DialogPanel::MainText() const {
  static const std::string empty;
  return mainText ? mainText->GetText() : empty;
}

bool DialogPanel::IsNoButtonShown() const { return noButton && noButton->ActiveSelf(); }
