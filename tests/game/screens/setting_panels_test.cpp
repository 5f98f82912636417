// The settings' screens on their real scenes: the name checks, the review request, the terms and
// the notification preference.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/app/app.h"
#include "engine/services/key_value_store.h"
#include "engine/services/platform.h"
#include "engine/services/services.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"
#include "engine/widgets/input_field.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/game_data.h"
#include "game/catalogue/message_database.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/game_boot.h"
#include "game/screens/setting_panels.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"
#include "game/state/save_data.h"

namespace {

namespace fs = std::filesystem;

// Notes down requests that would otherwise leave the game, so the tests can check which address
// was opened and no browser appears. Opening reports success, and the language is fixed so that
// results do not depend on the machine.
class RecordingPlatform : public engine::Platform {
 public:
  bool OpenAddress(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  void Quit() override { ++quits; }
  std::string DeviceLanguage() const override { return "ja"; }
  std::string PlatformName() const override { return "Linux"; }
  std::vector<std::string> opened;
  int quits = 0;
};

// Runs the panels on the real scene files against a temporary save folder and an in-memory store.
// The store and platform are declared before the app and are handed to the services by address, so
// they must outlive it.
class SettingPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataError error;
    ASSERT_TRUE(LoadGameData(DefaultGameDataFolder(), error)) << error.message;
    // A random suffix gives each test its own folder, so runs side by side do not touch each
    // other's saves.
    dir = fs::temp_directory_path() / ("setting_panels_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // SaveData is a singleton that survives from test to test, so it is pointed at this test's
    // folder and store before anything reads it.
    SaveData::Instance().Setup(dir.string(), store, BuildSettings::Instance().EncryptKey(),
                               BuildSettings::Instance().PasswordChars());
    SaveData::Instance().InitializeAndSave();
    engine::Services services;
    services.store = &store;
    services.platform = &platform;
    // The services are put in place before the app starts, so the scenes and panels find them from
    // the beginning.
    engine::SetCurrentServices(services);
    app = std::make_unique<engine::App>(engine::AppOptions{.headless = true});
    ASSERT_TRUE(app->Init());
    // The component types are registered before the scenes that contain them are loaded.
    RegisterScreensComponents();
    ASSERT_TRUE(app->Scenes().Load("base"));
    // Loading additively keeps the base scene, where a second single load would replace it.
    ASSERT_TRUE(app->Scenes().Load("setting_shuts", engine::LoadMode::Additive));
    ShutManager::Instance()->isLoadingFinished = [] { return true; };
    app->RunFrames(2);
  }
  void TearDown() override {
    // The app goes first, while the services and the save folder still exist, so anything it does
    // on the way out can still use them.
    app.reset();
    engine::SetCurrentServices({});
    fs::remove_all(dir);
  }
  void Settle() { app->RunFrames(20); }
  // An empty stack has no top shut and gives false.
  bool Top(SHUT_TYPE type) {
    ShutCanvas* top = ShutManager::Instance()->TopShut();
    return top && top->shutType == type;
  }

  fs::path dir;
  engine::MemoryKeyValueStore store;
  RecordingPlatform platform;
  std::unique_ptr<engine::App> app;
};

// Refusal returns an empty text for an accepted name and otherwise the message to show. Characters
// are checked before length, which is why ten half-width letters are reported as wrong characters
// and not as too long.
TEST_F(SettingPanelsTest, NameChecksInTheirOrder) {
  ChangePlayerNamePanel* panel = ChangePlayerNamePanel::Instance();
  struct Case {
    const char* name;
    const char* refusal;
  };
  const Case cases[] = {
      {"すしたろう", ""},
      {"あいうえおかきく", ""},                                       // 8 full-width: the longest accepted
      {"あいうえおかきくけ", ChangePlayerNamePanel::kTooLong},         // 9
      {"寿司職人", ""},                                                // kanji are full-width too
      {"すしA", ChangePlayerNamePanel::kWrongCharacter},               // a half-width letter
      {"ｽｼ", ChangePlayerNamePanel::kWrongCharacter},                  // half-width kana
      {"AAAAAAAAAA", ChangePlayerNamePanel::kWrongCharacter},          // characters first, then length
      {"すし\nたろう", ""},                                            // line breaks do not count
      {"死ねたろう", ChangePlayerNamePanel::kForbiddenWord},           // the common list
      {"切腹しろ", ChangePlayerNamePanel::kForbiddenWord},             // the names' genre list
      {"猫鍋", ""},                                                    // another genre's list does not apply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel->Refusal(c.name), c.refusal);
  }
}

// UpdateName takes the typed text and CheckName decides on it, so the saved name changes only in
// the second step.
TEST_F(SettingPanelsTest, ARefusedOrClearedNameKeepsThePreviousOne) {
  SaveData::Data().playerName = "まえのな";
  ChangePlayerNamePanel* panel = ChangePlayerNamePanel::Instance();
  panel->Setup();
  Settle();
  auto* field = app->Scenes().Find("ChangePlayerNameShut/SlidePanel/NameField")->GetComponent<engine::InputField>();
  EXPECT_EQ(field->GetText(), "まえのな");

  panel->UpdateName("すしA");
  panel->CheckName();
  EXPECT_EQ(SaveData::Data().playerName, "まえのな");
  ASSERT_TRUE(Top(SHUT_TYPE::DIALOG));
  EXPECT_EQ(DialogPanel::Instance()->MainText(), ChangePlayerNamePanel::kWrongCharacter);
  EXPECT_FALSE(DialogPanel::Instance()->IsNoButtonShown());
  // After the refusal the preview goes back to the name that was kept.
  EXPECT_NE(panel->PreviewText().find(" まえのな"), std::string::npos) << panel->PreviewText();
  // The dialog is closed at once so that the next check for one on top cannot see this old one.
  ShutManager::Instance()->ShutOut(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::IMMEDIATE);

  // An empty name is not an error: the old one is kept without any message.
  panel->UpdateName("");
  panel->CheckName();
  EXPECT_EQ(SaveData::Data().playerName, "まえのな");
  EXPECT_FALSE(Top(SHUT_TYPE::DIALOG));

  int redrawn = 0;
  // The callback is static and refers to a local counter, so it is removed at the end of the test.
  ChangePlayerNamePanel::invalidateOverlay = [&redrawn] { ++redrawn; };
  panel->UpdateName("あたらしい");
  panel->CheckName();
  EXPECT_EQ(SaveData::Data().playerName, "あたらしい");
  EXPECT_EQ(redrawn, 1) << "the header shows the new name";
  ChangePlayerNamePanel::invalidateOverlay = nullptr;
}

// Two things are needed before asking: a counter of at least 20 and a condition that returns true.
// After 19 steps the answer is still no, and the next one makes it yes.
TEST_F(SettingPanelsTest, TheReviewIsAskedFromTheTwentiethCaptionUntilTheNeverChoice) {
  AskReviewPanel* review = AskReviewPanel::Instance();
  for (int i = 0; i < 19; ++i) review->IncrementAskCounter();
  EXPECT_FALSE(review->IsAskTiming());
  review->IncrementAskCounter();
  EXPECT_TRUE(review->IsAskTiming());
  review->IsAskReviewCondition = [] { return false; };
  EXPECT_FALSE(review->IsAskTiming());
  review->IsAskReviewCondition = [] { return true; };

  review->AskToReview();
  Settle();
  // Putting it off sets the counter back to 0 and leaves the never key unset, so another 20
  // captions bring the request back.
  review->Later();
  EXPECT_EQ(review->Counter(), 0);
  EXPECT_FALSE(review->IsAskTiming());
  EXPECT_FALSE(ShutManager::Instance()->Contains(SHUT_TYPE::ASK_REVIEW));
  EXPECT_EQ(store.GetInt(AskReviewPanel::kNeverKey, 0), 0);

  for (int i = 0; i < 20; ++i) review->IncrementAskCounter();
  review->AskToReview();
  Settle();
  // Going to the review opens the store address once and sets the never key.
  review->GoToReview();
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0], BuildSettings::Instance().GetString("StoreReviewUrl"));
  EXPECT_EQ(store.GetInt(AskReviewPanel::kNeverKey, 0), 1);
  // Forty steps are twice the threshold, so the counter cannot be what keeps the request away.
  for (int i = 0; i < 40; ++i) review->IncrementAskCounter();
  EXPECT_FALSE(review->IsAskTiming()) << "never again once reviewed";
}

// The action passed to Setup must wait for agreement: disagreeing only opens a question about
// quitting, and answering no leads back to the terms with the action still not run.
TEST_F(SettingPanelsTest, AgreeingToTheTermsRunsTheActionAndSavesDisagreeingAsksToQuit) {
  ConfirmPolicyPanel* policy = ConfirmPolicyPanel::Instance();
  int completed = 0;
  policy->Setup([&completed] { ++completed; });
  Settle();
  policy->OnClickDisagreeButton();
  ASSERT_TRUE(Top(SHUT_TYPE::DIALOG));
  EXPECT_EQ(DialogPanel::Instance()->MainText(), MessageDatabase::Entity().GetText("confirm_quit"));
  DialogPanel::Instance()->NoButtonOnClick();
  Settle();
  ASSERT_TRUE(Top(SHUT_TYPE::CONFIRM_POLICY));
  EXPECT_EQ(completed, 0);

  policy->OnClickAgreeButton();
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(SaveData::Data().isAgreePrivacy);
  EXPECT_FALSE(ShutManager::Instance()->Contains(SHUT_TYPE::CONFIRM_POLICY));
  // The flag is cleared in memory first, so that finding it true after loading proves it came from
  // the save file.
  SaveData::Data().isAgreePrivacy = false;
  ASSERT_EQ(SaveData::Instance().Load(false), SaveManager::SUCCESS);
  EXPECT_TRUE(SaveData::Data().isAgreePrivacy) << "written to the save";
}

// Covers two parts of the settings window: the texts and content height of a page, and the
// notification switch kept in the key-value store.
TEST_F(SettingPanelsTest, PagesShowTheirTextsAndTheNotificationPreferenceDefaultsToOn) {
  using T = SettingDetailWindow::DETAIL_TYPE;
  SettingDetailWindow* window = SettingDetailWindow::Instance();
  window->OpenDetail(T::CREDITS);
  Settle();
  EXPECT_TRUE(Top(SHUT_TYPE::SETTING_DETAIL));
  EXPECT_EQ(window->TitleText(), MessageDatabase::Entity().GetText("title_credits"));
  EXPECT_EQ(window->ContentText(), MessageDatabase::Entity().GetText("content_credits"));
  // The scrolled content is as tall as its text, never shorter than the view.
  engine::Node* body = app->Scenes().Find("SettingDetailShut/SlidePanel/Body");
  engine::Node* content = body->Find("Viewport/Content");
  auto* text = content->Find("ContentText")->GetComponent<engine::Text>();
  EXPECT_GE(content->Rect().sizeDelta.y, text->PreferredHeight());
  EXPECT_GE(content->Rect().sizeDelta.y, body->Rect().Size().y);
  // The upper bound catches a height that adds the view to the text. With a text of 1000 and a
  // view of 600, the content must be at least 1000 and below 1600.
  EXPECT_LT(content->Rect().sizeDelta.y, text->PreferredHeight() + body->Rect().Size().y);
  window->Close();
  Settle();
  EXPECT_EQ(ShutManager::Instance()->ShutStackSize(), 0);

  // Nothing has been stored yet, so this is the default.
  EXPECT_TRUE(SettingDetailWindow::IsNotificationOn());
  SettingDetailWindow::DisableNotification();
  // The fallback passed here is 1, so reading 0 proves that the key was really written and not
  // just missing.
  EXPECT_EQ(store.GetInt(SettingDetailWindow::kNotificationKey, 1), 0);
  EXPECT_FALSE(SettingDetailWindow::IsNotificationOn());
  SettingDetailWindow::EnableNotification();
  EXPECT_TRUE(SettingDetailWindow::IsNotificationOn());
}

}  // namespace
