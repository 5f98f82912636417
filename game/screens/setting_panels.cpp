/*
 * Drives the settings pages, the notification switch, the terms, the player's name and title, the
 * review request and the gift code entry. The panels share a pattern: the child nodes are looked
 * up by path, Start wires the buttons, and an opening method fills the panel before asking the
 * shut manager to show it. Small flags go to the key-value store, while the name, the title and
 * the acceptance of the terms go to the save and are written at once. Most child nodes are
 * optional and tested before use, but a shut manager has to exist before a panel is opened or
 * closed.
 */
#include "game/screens/setting_panels.h"

#include <cmath>

#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/image.h"
#include "engine/services/key_value_store.h"
#include "engine/services/services.h"
#include "engine/text/text.h"
#include "engine/widgets/input_field.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/ng_word_database.h"
#include "game/catalogue/parameters.h"
#include "game/contest/diamond_manager.h"
#include "game/contest/gift_code_window.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/error_panel.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"
#include "game/state/save_data.h"
#include "game/toolkit/small_controls.h"

namespace {

using DETAIL_TYPE = SettingDetailWindow::DETAIL_TYPE;

struct PageRow {
  const char* name;
  const char* titleKey;
  const char* contentKey;
};

// Rows are found by DETAIL_TYPE value, so they must keep the enumeration's order and cover every
// value below NUM. The names are those that scene files write in detailType.
constexpr PageRow kPages[] = {
    {"HELP", "title_help", "content_help"},
    {"TERMS_OF_SERVICE", "title_tos", "content_tos"},
    {"CT_LAW", "title_ct_law", "content_ct_law"},
    {"FS_LAW", "title_fs_law", "content_fs_law"},
    {"PRIVACY_POLICY", "title_privacy_policy", "content_privacy_policy"},
    {"LICENSE", "title_license", "content_license"},
    {"CREDITS", "title_credits", "content_credits"},
    {"SUPPORT", "title_support", "content_support"},
    {"GIFT_CODE", "title_gift_code", "content_gift_code"},
};

// Without a store service all callers share one static object, so a flag set by one panel can
// still be read by another during the same run.
engine::KeyValueStore& Store() {
  if (auto* store = engine::CurrentServices().store) return *store;
  static engine::MemoryKeyValueStore fallback;
  return fallback;
}

// The pointer is followed untested, so callers need a ShutManager in the scene.
ShutManager& Shuts() { return *ShutManager::Instance(); }

}  // namespace

// ----- page window -----------------------------------------------------------------------------

std::string SettingDetailWindow::GetTitleText(DETAIL_TYPE t) {
  int i = static_cast<int>(t);
  return i >= 0 && i < static_cast<int>(DETAIL_TYPE::NUM) ? Screens::Message(kPages[i].titleKey) : "";
}

std::string SettingDetailWindow::GetContentKey(DETAIL_TYPE t) {
  int i = static_cast<int>(t);
  return i >= 0 && i < static_cast<int>(DETAIL_TYPE::NUM) ? kPages[i].contentKey : "";
}

// Only exact names match, unlike the parsers for shuts and rooms, which also take numbers. On
// failure out is left as it was.
bool SettingDetailWindow::ParseDetailType(const std::string& name, DETAIL_TYPE& out) {
  for (int i = 0; i < static_cast<int>(DETAIL_TYPE::NUM); ++i) {
    if (name == kPages[i].name) {
      out = static_cast<DETAIL_TYPE>(i);
      return true;
    }
  }
  return false;
}

void SettingDetailWindow::doAwake() {
  engine::Node* root = &GetNode();
  titleText = Screens::ChildText(root, "SlidePanel/TitleBar/Title");
  contentText = Screens::ChildText(root, "SlidePanel/Body/Viewport/Content/ContentText");
  supportLine = root->Find("SlidePanel/SupportLine");
  supportText = Screens::ChildText(root, "SlidePanel/SupportLine/Text");
  abjMark = root->Find("SlidePanel/AbjMark");
}

void SettingDetailWindow::Start() {
  if (auto* close = Screens::ChildButton(&GetNode(), "SlidePanel/CloseButton")) close->AddListener([this] { Close(); });
}

// Help, the two web pages and the gift code have screens of their own and return early, leaving
// this window and m_shown untouched. The remaining pages fill this window and then open it.
void SettingDetailWindow::OpenDetail(DETAIL_TYPE t) {
  Screens::PlaySe("click");
  switch (t) {
    case DETAIL_TYPE::HELP:
      Shuts().ShutEnter(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::NORMAL);
      return;
    case DETAIL_TYPE::TERMS_OF_SERVICE:
      Screens::OpenAddress(BuildSettings::Instance().GetString("TermsOfServiceUrl"));
      return;
    case DETAIL_TYPE::PRIVACY_POLICY:
      Screens::OpenAddress(BuildSettings::Instance().GetString("PrivacyPolicyUrl"));
      return;
    case DETAIL_TYPE::GIFT_CODE:
      if (GiftCodeScreen::HasInstance()) GiftCodeScreen::Instance()->Open();
      return;
    default:
      break;
  }
  m_shown = t;
  if (titleText) titleText->SetText(GetTitleText(t));
  if (contentText) contentText->SetText(Screens::Message(GetContentKey(t)));
  // Both extras are set on every opening, because the window is reused: after LICENSE, opening
  // CREDITS has to hide the mark again.
  if (abjMark) abjMark->SetActive(t == DETAIL_TYPE::LICENSE);
  if (supportLine) supportLine->SetActive(t == DETAIL_TYPE::SUPPORT);
  if (t == DETAIL_TYPE::SUPPORT && supportText) supportText->SetText(SupportDiamondInfoText::Compose());
  // Comes after the body text is set, as the content height is measured from it; it also takes the
  // reader back to the top.
  Screens::FitScrollContent(GetNode().Find("SlidePanel/Body"), contentText);
  Shuts().ShutEnter(SHUT_TYPE::SETTING_DETAIL, SHUT_MOVE_TYPE::NORMAL);
}

void SettingDetailWindow::Close() {
  Screens::PlaySe("slide");
  Shuts().ShutOut(SHUT_TYPE::SETTING_DETAIL, SHUT_MOVE_TYPE::NORMAL);
}

void SettingDetailWindow::EnableNotification() {
  Store().SetInt(kNotificationKey, 1);
  Store().Save();
}

void SettingDetailWindow::DisableNotification() {
  Store().SetInt(kNotificationKey, 0);
  Store().Save();
}

// A missing key reads as 1, so notifications count as on until the player switches them off.
bool SettingDetailWindow::IsNotificationOn() { return Store().GetInt(kNotificationKey, 1) == 1; }

std::string SettingDetailWindow::TitleText() const { return titleText ? titleText->GetText() : ""; }
std::string SettingDetailWindow::ContentText() const { return contentText ? contentText->GetText() : ""; }
std::string SettingDetailWindow::SupportText() const { return supportText ? supportText->GetText() : ""; }
bool SettingDetailWindow::IsSupportLineShown() const { return supportLine && supportLine->ActiveSelf(); }
bool SettingDetailWindow::IsBadgeShown() const { return abjMark && abjMark->ActiveSelf(); }

void SettingItem::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  std::string type;
  // An unknown name gives a warning and the item keeps the detailType it had.
  if (engine::ReadField(data, "detailType", type, context) && !SettingDetailWindow::ParseDetailType(type, detailType)) {
    context.Warn("unknown detailType \"" + type + "\"");
  }
}

void SettingItem::Start() {
  Screens::SetChildText(&GetNode(), "Label", SettingDetailWindow::GetTitleText(detailType));
  auto* button = GetNode().GetComponent<engine::Button>();
  if (!button) button = GetNode().AddComponent<engine::Button>();
  button->AddListener([this] {
    // The window is looked up at the click, not in Start, so it may belong to a scene that is
    // loaded later.
    if (SettingDetailWindow::HasInstance()) SettingDetailWindow::Instance()->OpenDetail(detailType);
  });
}

void NotificationSwitch::Start() {
  auto* toggle = GetNode().GetComponent<Zuno::ToggleSwitchController>();
  if (!toggle) return;
  // The stored state is shown before the listeners are added, so placing the switch cannot write
  // the setting back.
  if (SettingDetailWindow::IsNotificationOn()) {
    toggle->GoToOnImmediately();
  } else {
    toggle->GoToOffImmediately();
  }
  toggle->onEvent.AddListener([] { SettingDetailWindow::EnableNotification(); });
  toggle->offEvent.AddListener([] { SettingDetailWindow::DisableNotification(); });
}

void ChangeNameButton::Start() {
  auto* button = GetNode().GetComponent<engine::Button>();
  if (!button) button = GetNode().AddComponent<engine::Button>();
  button->AddListener([] {
    if (ChangePlayerNamePanel::HasInstance()) ChangePlayerNamePanel::Instance()->Setup();
  });
}

// ----- terms -----------------------------------------------------------------------------------

void ConfirmPolicyPanel::Start() {
  engine::Node* root = &GetNode();
  if (auto* agree = Screens::ChildButton(root, "SlidePanel/AgreeButton")) agree->AddListener([this] { OnClickAgreeButton(); });
  if (auto* no = Screens::ChildButton(root, "SlidePanel/DisagreeButton")) no->AddListener([this] { OnClickDisagreeButton(); });
  if (auto* tos = Screens::ChildButton(root, "SlidePanel/TosButton")) {
    tos->AddListener([] { Screens::OpenAddress(BuildSettings::Instance().GetString("TermsOfServiceUrl")); });
  }
  if (auto* privacy = Screens::ChildButton(root, "SlidePanel/PrivacyButton")) {
    privacy->AddListener([] { Screens::OpenAddress(BuildSettings::Instance().GetString("PrivacyPolicyUrl")); });
  }
  // CONFIRM_POLICY leaves the back key to the screen, and here it counts as disagreeing, so it
  // cannot be used to pass the terms.
  if (auto* shut = root->GetComponent<ShutCanvas>()) shut->onBackKey = [this] { OnClickDisagreeButton(); };
}

void ConfirmPolicyPanel::Setup(std::function<void()> complete_callback) {
  completeCallback = std::move(complete_callback);
  Shuts().ShutEnter(SHUT_TYPE::CONFIRM_POLICY, SHUT_MOVE_TYPE::NORMAL);
}

void ConfirmPolicyPanel::OnClickAgreeButton() {
  Screens::PlaySe("click");
  // The copy keeps the running function alive even if it calls Setup and replaces
  // completeCallback. It runs before the acceptance is stored, so it still sees the old
  // isAgreePrivacy.
  auto action = completeCallback;
  if (action) action();
  SaveData::Data().isAgreePrivacy = true;
  SaveData::Instance().SaveMain();
  Shuts().ShutOut(SHUT_TYPE::CONFIRM_POLICY, SHUT_MOVE_TYPE::NORMAL);
}

// Nothing is stored here, so isAgreePrivacy stays false and the home room asks again at the next
// start if the player quits.
void ConfirmPolicyPanel::OnClickDisagreeButton() {
  Screens::PlaySe("click");
  Shuts().AskQuit();
}

// ----- name and title --------------------------------------------------------------------------

void ChangePlayerNamePanel::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "ngWordGenre", ngWordGenre, context);
}

void ChangePlayerNamePanel::doAwake() {
  engine::Node* root = &GetNode();
  text = Screens::ChildText(root, "SlidePanel/Preview");
  inputField = Screens::Child<engine::InputField>(root, "SlidePanel/NameField");
  checkerText = Screens::ChildText(root, "SlidePanel/Checker");
  honorificTitleRoot = root->Find("SlidePanel/TitleSection");
  honorificTitlesContentsRoot = root->Find("SlidePanel/TitleSection/List/Viewport/Content");
  honorificSelection = honorificTitlesContentsRoot ? honorificTitlesContentsRoot->Find("Selection") : nullptr;
}

void ChangePlayerNamePanel::Start() {
  if (inputField) {
    // Typing only updates the preview; the name is checked and saved when editing ends.
    inputField->onValueChanged = [this](const std::string& value) { UpdateName(value); };
    inputField->onEndEdit = [this](const std::string&) { CheckName(); };
  }
  if (auto* close = Screens::ChildButton(&GetNode(), "SlidePanel/CloseButton")) {
    close->AddListener([] {
      Screens::PlaySe("slide");
      ShutManager::Instance()->ShutOut(SHUT_TYPE::CHANGE_PLAYER_NAME, SHUT_MOVE_TYPE::NORMAL);
    });
  }
  // Without the list no rows exist, and FillRows and SelectHonorificTitle then find an empty
  // honorificTitleTexts and skip their row work.
  if (!honorificTitlesContentsRoot) return;
  // One row a catalogue title, two columns.
  const auto& titles = HonorificTitleDatabase::Entity().titles;
  constexpr float kRowWidth = 400, kRowHeight = 96, kGap = 16;
  for (size_t i = 0; i < titles.size(); ++i) {
    engine::Node* row = honorificTitlesContentsRoot->CreateChild("Title" + std::to_string(i));
    // Integer division gives the row and the remainder the column: title 3 lies at x = 1 × 416 and
    // y = 1 × 112.
    float x = (i % 2) * (kRowWidth + kGap), y = (i / 2) * (kRowHeight + kGap);
    row->Rect().Anchor({0, 0}).SizeDelta({kRowWidth, kRowHeight}).Position({x, y});
    row->Rect().pivot = {0, 0};
    auto* image = row->AddComponent<engine::Image>();
    image->SetSprite("ui/buttons", "tab_off");
    image->type = engine::Image::Type::Sliced;
    engine::Node* label = row->CreateChild("Label");
    label->Rect().Stretch();
    auto* t = label->AddComponent<engine::Text>();
    t->SetFontSize(34);
    t->alignment = engine::TextAlignment::MiddleCenter;
    t->color = engine::Color{0.23f, 0.18f, 0.16f, 1};
    auto* button = row->AddComponent<engine::Button>();
    // A copy for the listener, which runs long after the loop variable is gone. It equals the
    // title's catalogue index, the value the save keeps.
    int index = static_cast<int>(i);
    button->AddListener([this, index] {
      Screens::PlaySe("click");
      SelectHonorificTitle(index);
    });
    honorificTitleTexts.push_back(row);
  }
  // An odd count still needs its last row: 5 titles give ceil(2.5) = 3 rows and a height of 3 ×
  // 112 = 336, the gap after the last row included.
  float rows = std::ceil(titles.size() / 2.0f);
  honorificTitlesContentsRoot->Rect().sizeDelta.y = rows * (kRowHeight + kGap);
  // The marker was there before the rows, so it is moved behind them in sibling order.
  if (honorificSelection) honorificSelection->SetAsLastSibling();
  FillRows();
}

void ChangePlayerNamePanel::FillRows() {
  const auto& titles = HonorificTitleDatabase::Entity().titles;
  SaveData& save = SaveData::Instance();
  for (size_t i = 0; i < honorificTitleTexts.size() && i < titles.size(); ++i) {
    engine::Node* row = honorificTitleTexts[i];
    // Row 0 is the title of the player's grade and is always open: at grade 3 its label is the
    // text of "grade_name_3". Other rows stay masked and cannot be pressed until the save marks
    // them as opened.
    bool opened = i == 0 || save.IsHonorificTitleOpened(static_cast<int>(i));
    std::string label = i == 0 ? Screens::Message("grade_name_" + std::to_string(save.data.playerGrade))
                               : (opened ? titles[i].name : "？？？");
    Screens::SetChildText(row, "Label", label);
    if (auto* button = row->GetComponent<engine::Button>()) button->interactable = opened;
  }
}

std::string ChangePlayerNamePanel::TitleOfPlayer() const { return SaveData::Instance().GetHonorificTitle(); }

// Brings the panel in line with the save at each opening. The title section appears only from
// honorificTitleOpenGrade on, and prevName becomes the name to fall back to.
void ChangePlayerNamePanel::Setup() {
  SaveData& save = SaveData::Instance();
  const bool titles = save.data.playerGrade >= Parameters::Entity().honorificTitleOpenGrade;
  if (honorificTitleRoot) honorificTitleRoot->SetActive(titles);
  // Without the title section the box ends under the name field.
  if (engine::Node* box = GetNode().Find("SlidePanel")) box->Rect().sizeDelta.y = titles ? kFullHeight : kNameOnlyHeight;
  prevName = save.data.playerName;
  name = prevName;
  m_typed = false;
  // Filled without notifying, so UpdateName does not run and m_typed stays false; ending an edit
  // without typing then changes nothing.
  if (inputField) inputField->SetTextWithoutNotify(prevName);
  // Selecting the saved title again moves the marker and rebuilds the preview. It also writes the
  // save, even when nothing has changed.
  SelectHonorificTitle(save.data.honorificTitleIndex);
  Screens::PlaySe("click");
  // Repeated here because the grade and the opened titles may have changed since Start built the
  // rows.
  FillRows();
  Shuts().ShutEnter(SHUT_TYPE::CHANGE_PLAYER_NAME, SHUT_MOVE_TYPE::NORMAL);
}

// Used by the row buttons and by Setup. The choice is stored and saved immediately, so closing the
// panel does not undo it.
void ChangePlayerNamePanel::SelectHonorificTitle(int index) {
  SaveData& save = SaveData::Instance();
  save.data.honorificTitleIndex = index;
  // An index without a row leaves the marker where it is.
  if (honorificSelection && index >= 0 && index < static_cast<int>(honorificTitleTexts.size())) {
    engine::RectTransform& target = honorificTitleTexts[static_cast<size_t>(index)]->Rect();
    honorificSelection->Rect().anchoredPosition = target.anchoredPosition;
  }
  if (text) text->SetText(TitleOfPlayer() + "\n" + save.data.playerName);
  if (invalidateOverlay) invalidateOverlay();
  save.SaveMain();
}

void ChangePlayerNamePanel::UpdateName(const std::string& value) {
  name = value;
  m_typed = true;
  if (text) text->SetText(TitleOfPlayer() + " " + name);
}

// Returns the message for the first rule the name breaks, or an empty string when it is accepted.
// The order matters: a name that is too long and also holds a narrow letter is refused for the
// letter.
std::string ChangePlayerNamePanel::Refusal(const std::string& value) {
  // Line breaks are left out here just as in CheckName, so the text judged is the text that would
  // be stored.
  std::string clean;
  for (char c : value) {
    if (c != '\n' && c != '\r') clean += c;
  }
  // Counts characters, not bytes: "あい" is 2, though it takes 6 bytes in UTF-8. The length limit
  // below uses this count.
  size_t count = engine::Utf8Length(clean);
  if (checkerText && count > 0) {
    // Each character on its own against one "あ": pair kerning between kana would make a whole
    // name of full-width characters narrower than the same number of "あ".
    checkerText->SetText("あ");
    const float expected = checkerText->PreferredWidth();
    std::string rest = clean;
    while (!rest.empty()) {
      std::string one = engine::Utf8Prefix(rest, 1);
      // Removes all bytes of the character just taken, 3 for "あ", so the rest still begins at a
      // character.
      rest.erase(0, one.size());
      checkerText->SetText(one);
      // If "あ" measures 34, a character of 34.05 passes and one of 20 is refused. The result
      // depends on checkerText's font and size, so changing either can change which names are
      // allowed.
      if (std::fabs(checkerText->PreferredWidth() - expected) >= 0.1f) return kWrongCharacter;
    }
  }
  if (count > static_cast<size_t>(kMaxNameLength)) return kTooLong;
  if (NGWordDatabase::Entity().Contains(clean, ngWordGenre)) return kForbiddenWord;
  return "";
}

// Ends an edit by either storing the typed name or going back to prevName. The field, the preview
// and the member name have to agree afterwards, because a later edit starts from them.
void ChangePlayerNamePanel::CheckName() {
  if (!m_typed) return;
  std::string refusal = Refusal(name);
  SaveData& save = SaveData::Instance();
  if (!refusal.empty()) {
    DialogPanel::Instance()->Setup(refusal, {}, false);
    if (text) text->SetText(TitleOfPlayer() + " " + prevName);
    // Put back without notifying, as UpdateName would otherwise treat the old name as newly typed.
    if (inputField) inputField->SetTextWithoutNotify(prevName);
    name = prevName;
    return;
  }
  std::string kept;
  for (char c : name) {
    if (c != '\n' && c != '\r') kept += c;
  }
  // An empty name skips the width test in Refusal, so it can get this far: typing only a line
  // break gives an empty kept, and the previous name stays.
  if (kept.empty()) kept = prevName;
  save.data.playerName = kept;
  // From here on a refused edit returns to this name, not to the one the panel was opened with.
  prevName = kept;
  if (inputField) inputField->SetTextWithoutNotify(kept);
  if (text) text->SetText(TitleOfPlayer() + " " + kept);
  if (invalidateOverlay) invalidateOverlay();
  // The name is written with the next save; the panel's close saves it too so it survives a quit.
  save.SaveMain();
}

std::string ChangePlayerNamePanel::PreviewText() const { return text ? text->GetText() : ""; }
bool ChangePlayerNamePanel::IsTitleSectionShown() const { return honorificTitleRoot && honorificTitleRoot->ActiveSelf(); }

// ----- review ----------------------------------------------------------------------------------

void AskReviewPanel::doAwake() { isNever = Store().GetInt(kNeverKey, 0) == 1; }

void AskReviewPanel::Start() {
  engine::Node* root = &GetNode();
  if (auto* b = Screens::ChildButton(root, "SlidePanel/ReviewButton")) b->AddListener([this] { GoToReview(); });
  if (auto* b = Screens::ChildButton(root, "SlidePanel/LaterButton")) b->AddListener([this] { Later(); });
  if (auto* b = Screens::ChildButton(root, "SlidePanel/NeverButton")) b->AddListener([this] { NeverAsk(); });
}

// An unset IsAskReviewCondition counts as fulfilled. With askReviewCount at 3, a counter of 2 does
// not ask yet and 3 does. Once isNever is set, the counter no longer matters.
bool AskReviewPanel::IsAskTiming() const {
  return !isNever && (!IsAskReviewCondition || IsAskReviewCondition()) && askReviewCounter >= askReviewCount;
}

void AskReviewPanel::AskToReview() { Shuts().ShutEnter(SHUT_TYPE::ASK_REVIEW, SHUT_MOVE_TYPE::NORMAL); }

void AskReviewPanel::Close() {
  Screens::PlaySe("click");
  Shuts().ShutOut(SHUT_TYPE::ASK_REVIEW, SHUT_MOVE_TYPE::NORMAL);
}

void AskReviewPanel::Later() {
  // The counter must climb to askReviewCount again before the next request.
  askReviewCounter = 0;
  Close();
}

void AskReviewPanel::GoToReview() {
  Screens::OpenAddress(BuildSettings::Instance().GetString("StoreReviewUrl"));
  // Going to the store ends the requests for good: the stored key is read back in doAwake at later
  // starts, while isNever covers the rest of this run.
  Store().SetInt(kNeverKey, 1);
  Store().Save();
  askReviewCounter = 0;
  isNever = true;
  Close();
}

// The counter can stay as it is, since isNever alone already makes IsAskTiming false.
void AskReviewPanel::NeverAsk() {
  Store().SetInt(kNeverKey, 1);
  Store().Save();
  isNever = true;
  Close();
}

// ----- gift code -------------------------------------------------------------------------------

engine::InputField* GiftCodeScreen::Field() const { return Screens::Child<engine::InputField>(&GetNode(), "SlidePanel/CodeField"); }

void GiftCodeScreen::Start() {
  if (auto* send = Screens::ChildButton(&GetNode(), "SlidePanel/SendButton")) send->AddListener([this] { Send(); });
}

void GiftCodeScreen::Open() {
  // Clears the code left from the last visit without setting off the field's change callback.
  if (auto* field = Field()) field->SetTextWithoutNotify("");
  Shuts().ShutEnter(SHUT_TYPE::GIFT_CODE, SHUT_MOVE_TYPE::NORMAL);
}

// Joins the gift code logic to this screen through three functions: one supplies the text, one
// shows a result and one closes the screen. They must be set before ReceiveSpecialGift is called.
void GiftCodeScreen::Send() {
  Screens::PlaySe("click");
  GiftCodeWindow window;
  engine::InputField* field = Field();
  // Without a field the code is empty, and the gift logic is still called. The lambda holds its
  // own copy, so later typing does not alter the code being sent.
  std::string code = field ? field->GetText() : "";
  window.inputText = [code] { return code; };
  // The logic hands over a catalogue key, which is turned into text here; success goes on to the
  // error box as its last argument.
  window.showMessage = [](const std::string& key, bool success) {
    if (ErrorPanel::HasInstance()) ErrorPanel::Instance()->Setup(Screens::Message(key), {}, success);
  };
  window.closeScreen = [] {
    // Closes the entry only while it is still among the open shuts, so a screen that has already
    // gone is not closed again.
    if (ShutManager::HasInstance() && ShutManager::Instance()->Contains(SHUT_TYPE::GIFT_CODE)) {
      ShutManager::Instance()->ShutOut(SHUT_TYPE::GIFT_CODE, SHUT_MOVE_TYPE::NORMAL);
    }
  };
  window.ReceiveSpecialGift();
}
