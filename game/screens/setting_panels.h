#pragma once
// The settings room's pages and the boxes around the player's profile: the page buttons and the
// page window, the notification switch, the terms screen, the name and title panel, the review
// request and the gift-code screen.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/toolkit/singletons.h"

namespace engine {
class Text;
class Node;
class InputField;
class Button;
}  // namespace engine
class GiftCodeWindow;

class SettingDetailWindow : public Zuno::SceneSingleton<SettingDetailWindow> {
 public:
  enum class DETAIL_TYPE : int32_t {
    HELP = 0,
    TERMS_OF_SERVICE = 1,
    CT_LAW = 2,
    FS_LAW = 3,
    PRIVACY_POLICY = 4,
    LICENSE = 5,
    CREDITS = 6,
    SUPPORT = 7,
    GIFT_CODE = 8,
    NUM = 9,
  };
  static constexpr const char* kNotificationKey = "IsNotificationOn";

  static std::string GetTitleText(DETAIL_TYPE t);
  static std::string GetContentKey(DETAIL_TYPE t);
  static bool ParseDetailType(const std::string& name, DETAIL_TYPE& out);

  // What a page button does (after "click").
  void OpenDetail(DETAIL_TYPE t);
  void Close();
  static void EnableNotification();
  static void DisableNotification();
  static bool IsNotificationOn();

  DETAIL_TYPE ShownType() const { return m_shown; }
  std::string TitleText() const;
  std::string ContentText() const;
  std::string SupportText() const;
  bool IsSupportLineShown() const;
  bool IsBadgeShown() const;

  void Start() override;

 protected:
  void doAwake() override;

 private:
  engine::Text* titleText = nullptr;
  engine::Text* contentText = nullptr;
  engine::Node* supportLine = nullptr;
  engine::Text* supportText = nullptr;
  engine::Node* abjMark = nullptr;
  DETAIL_TYPE m_shown = DETAIL_TYPE::HELP;
};

// One page button of the settings room, labelled with its page's title.
class SettingItem : public engine::Behaviour {
 public:
  SettingDetailWindow::DETAIL_TYPE detailType = SettingDetailWindow::DETAIL_TYPE::HELP;
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;
};

// The notification switch of the settings room ("IsNotificationOn", 1 by default).
class NotificationSwitch : public engine::Behaviour {
 public:
  void Start() override;
};

// The settings room's button that opens the name and title panel.
class ChangeNameButton : public engine::Behaviour {
 public:
  void Start() override;
};

// The terms screen shown before the first play.
class ConfirmPolicyPanel : public Zuno::SceneSingleton<ConfirmPolicyPanel> {
 public:
  void Setup(std::function<void()> complete_callback);
  void OnClickAgreeButton();
  void OnClickDisagreeButton();
  void Start() override;

 private:
  std::function<void()> completeCallback;
};

// The player's name and honorific title.
class ChangePlayerNamePanel : public Zuno::SceneSingleton<ChangePlayerNamePanel> {
 public:
  static constexpr int kMaxNameLength = 8;
  static constexpr float kFullHeight = 1500, kNameOnlyHeight = 600;
  static constexpr const char* kWrongCharacter = "使用できない文字が含まれています";
  static constexpr const char* kTooLong = "ごめんなさい。最大8文字までです。";
  static constexpr const char* kForbiddenWord = "使用できない言葉が含まれています";
  // Redraws the header's name and title (the header sets it).
  static inline std::function<void()> invalidateOverlay;
  // The genre whose forbidden-word list applies to names (besides the common list).
  std::string ngWordGenre = "samurai";

  void Setup();
  void SelectHonorificTitle(int index);
  void UpdateName(const std::string& name);
  // The end of editing: the checks, then the name is kept (or the refusal shown).
  void CheckName();
  // "" when the name passes, else the refusal's text.
  std::string Refusal(const std::string& name);

  std::string PreviewText() const;
  bool IsTitleSectionShown() const;
  int RowCount() const { return static_cast<int>(honorificTitleTexts.size()); }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;

 protected:
  void doAwake() override;

 private:
  std::string TitleOfPlayer() const;
  void FillRows();
  engine::Text* text = nullptr;
  engine::InputField* inputField = nullptr;
  engine::Text* checkerText = nullptr;
  engine::Node* honorificTitleRoot = nullptr;
  engine::Node* honorificSelection = nullptr;
  engine::Node* honorificTitlesContentsRoot = nullptr;
  std::vector<engine::Node*> honorificTitleTexts;
  std::string prevName;
  std::string name;
  bool m_typed = false;
};

// Asks for a store review after enough captions.
class AskReviewPanel : public Zuno::SceneSingleton<AskReviewPanel> {
 public:
  static constexpr const char* kNeverKey = "isNeverReview";
  int askReviewCount = 20;
  std::function<bool()> IsAskReviewCondition = [] { return true; };

  void IncrementAskCounter() { ++askReviewCounter; }
  bool IsAskTiming() const;
  void AskToReview();
  void Later();
  void GoToReview();
  void NeverAsk();
  int Counter() const { return askReviewCounter; }
  bool IsNever() const { return isNever; }

  void Start() override;

 protected:
  void doAwake() override;

 private:
  void Close();
  bool isNever = false;
  int askReviewCounter = 0;
};

// The gift-code screen: its field and button drive the contest client's redeeming.
class GiftCodeScreen : public Zuno::SceneSingleton<GiftCodeScreen> {
 public:
  void Open();
  void Send();
  void Start() override;

 private:
  engine::InputField* Field() const;
};
