/*
 * Shows one box in two forms, a short message or a long scrolled text, and runs a stored action
 * when it closes. Both setup methods switch the visible text node, resize the box through Layout,
 * store the action and open the ERROR shut. Each sets everything the other may have changed, so
 * the forms can follow one another in any order.
 */
#include "game/screens/error_panel.h"

#include "engine/input/button.h"
#include "engine/text/text.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"

void ErrorPanel::doAwake() {
  titleText = Screens::ChildText(&GetNode(), "SlidePanel/TitleBar/Title");
  mainText = Screens::ChildText(&GetNode(), "SlidePanel/MainText");
  longTextRoot = GetNode().Find("SlidePanel/LongTextRoot");
  longText = Screens::ChildText(&GetNode(), "SlidePanel/LongTextRoot/Viewport/Content/LongText");
  if (longTextRoot) m_longRootHeight = longTextRoot->Rect().sizeDelta.y;
}

void ErrorPanel::Layout(bool long_form) {
  engine::Node* box = GetNode().Find("SlidePanel");
  engine::Node* close = GetNode().Find("SlidePanel/CloseButton");
  if (!box || !close) return;
  // A height of 0 means the scene's sizes have not been recorded yet. Later calls compute from
  // these recorded values instead of the current ones, so opening the long form twice does not
  // grow the box twice.
  if (m_shortHeight == 0) {
    m_shortHeight = box->Rect().sizeDelta.y;
    m_closeY = close->Rect().anchoredPosition.y;
  }
  // The long text gets a tall box; the close button stays under it.
  const float grow = long_form ? kLongExtraHeight : 0.0f;
  box->Rect().sizeDelta.y = m_shortHeight + grow;
  // The button moves by half the growth: in the long form the box gains 600 in height and the
  // button's y changes by 300. In the short form grow is 0 and both return to their recorded
  // values.
  close->Rect().anchoredPosition.y = m_closeY + grow / 2;
  if (longTextRoot) longTextRoot->Rect().sizeDelta.y = m_longRootHeight + grow;
}

void ErrorPanel::Start() {
  if (auto* close = Screens::ChildButton(&GetNode(), "SlidePanel/CloseButton")) close->AddListener([this] { CloseButtonOnClick(); });
  // The back key takes the same path as the button, so the sound and the stored action are not
  // skipped.
  if (auto* shut = GetNode().GetComponent<ShutCanvas>()) shut->onBackKey = [this] { CloseButtonOnClick(); };
}

void ErrorPanel::Setup(const std::string& main_text, std::function<void()> close, bool is_success) {
  if (titleText) titleText->SetText(is_success ? kSuccessTitle : kErrorTitle);
  if (mainText) {
    mainText->SetText(main_text);
    mainText->GetNode().SetActive(true);
  }
  if (longTextRoot) longTextRoot->SetActive(false);
  Layout(false);
  close_callback = std::move(close);
  ShutManager::Instance()->ShutEnter(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::NORMAL);
}

void ErrorPanel::SetupLongText(const std::string& text, std::function<void()> close, const std::string& title) {
  if (longText) longText->SetText(text);
  if (longTextRoot) longTextRoot->SetActive(true);
  if (mainText) mainText->GetNode().SetActive(false);
  Layout(true);
  // Runs after the text is set and the root has its long height, so the content is fitted to the
  // final values.
  Screens::FitScrollContent(longTextRoot, longText);
  if (titleText) titleText->SetText(title);
  close_callback = std::move(close);
  ShutManager::Instance()->ShutEnter(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::NORMAL);
}

void ErrorPanel::CloseButtonOnClick() {
  Screens::PlaySe("slide");
  ShutManager::Instance()->ShutOut(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::NORMAL);
  // Kept: the box may be closed again with the same action.
  auto action = close_callback;
  if (action) action();
}

std::string ErrorPanel::Title() const { return titleText ? titleText->GetText() : ""; }
std::string ErrorPanel::MainText() const { return mainText ? mainText->GetText() : ""; }
std::string ErrorPanel::LongText() const { return longText ? longText->GetText() : ""; }
bool ErrorPanel::IsLongForm() const { return longTextRoot && longTextRoot->ActiveSelf(); }
