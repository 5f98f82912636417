// The game from its first frame, played headless through the test driver: start-up, the terms,
// the settings pages, the name panel, the loading cover and the back key on the real screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/input/button.h"
#include "engine/render/pixel_image.h"
#include "engine/services/platform.h"
#include "engine/services/services.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"
#include "engine/widgets/input_field.h"
#include "game/app/sushi_app.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/message_database.h"
#include "game/contest/quiz_data_manager.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/error_panel.h"
#include "game/screens/room_manager.h"
#include "game/screens/scene_loader.h"
#include "game/screens/setting_panels.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"
#include "game/state/game_setup.h"
#include "game/state/save_data.h"
#include "game/toolkit/sound_manager.h"

namespace {

namespace fs = std::filesystem;

// Records what the game asks of the platform instead of opening a browser or quitting.
class RecordingPlatform : public engine::Platform {
 public:
  bool OpenAddress(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  void Quit() override { ++quits; }
  std::string DeviceLanguage() const override { return "en"; }
  std::string PlatformName() const override { return "Linux"; }
  std::vector<std::string> opened;
  int quits = 0;
};

class ScreensE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir = fs::temp_directory_path() / ("screens_e2e_" + std::to_string(std::random_device{}()));
    fs::create_directories(dataDir);
  }
  void TearDown() override {
    driver.reset();
    app.reset();
    fs::remove_all(dataDir);
  }

  void Start() {
    driver.reset();
    app.reset();
    SushiOptions options;
    options.headless = true;
    options.dataDir = dataDir.string();
    app = std::make_unique<SushiApp>(options);
    ASSERT_TRUE(app->Setup());
    engine::Services services = engine::CurrentServices();
    services.platform = &platform;
    engine::SetCurrentServices(services);
    driver = std::make_unique<engine::TestDriver>(*app);
  }

  // Runs frames until the condition holds; false when it never does within the limit.
  template <class F>
  bool RunUntil(F condition, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      driver->RunFrames(1);
    }
    return condition();
  }
  bool Loaded() { return SceneLoader::HasInstance() && SceneLoader::Instance()->IsLoadingFinished(); }
  ShutManager& Shuts() { return *ShutManager::Instance(); }
  bool Top(SHUT_TYPE type) { return Shuts().TopShut() && Shuts().TopShut()->shutType == type; }
  // Settled: no shut moving.
  void Settle() { driver->RunFrames(20); }

  void AcceptTerms() {
    ASSERT_TRUE(RunUntil([this] { return Loaded() && Top(SHUT_TYPE::CONFIRM_POLICY); }));
    Settle();
    ASSERT_TRUE(driver->Tap("ConfirmPolicyShut/SlidePanel/AgreeButton"));
    Settle();
  }

  // A save left during the tutorial is replaced at the next start; these players are past it.
  void FinishTutorial() {
    SaveData::Data().hasTutorialFinished = true;
    SaveData::Instance().SaveMain();
  }

  // Compares the frame with tests/e2e/golden/<name>.png (SUSHI_UPDATE_GOLDEN=1 rewrites it).
  void ExpectGolden(const std::string& name) {
    fs::path out = dataDir / (name + ".png");
    ASSERT_TRUE(driver->Capture(out));
    fs::path golden = fs::path(SUSHI_E2E_DIR) / "golden" / ("screens_" + name + ".png");
    if (std::getenv("SUSHI_UPDATE_GOLDEN")) {
      fs::copy_file(out, golden, fs::copy_options::overwrite_existing);
      return;
    }
    engine::PixelImage frame, expected;
    ASSERT_TRUE(engine::LoadPng(out, frame));
    ASSERT_TRUE(engine::LoadPng(golden, expected)) << golden;
    engine::ImageDiff diff = engine::CompareImages(frame, expected, 24);
    ASSERT_TRUE(diff.sameSize);
    EXPECT_LT(diff.badFraction, 0.004) << name << ": worst channel difference " << diff.worst;
  }

  fs::path dataDir;
  RecordingPlatform platform;
  std::unique_ptr<SushiApp> app;
  std::unique_ptr<engine::TestDriver> driver;
};

TEST_F(ScreensE2E, FirstStartShowsTheLogoThenTheHomeRoomWithTheTermsAndAcceptingThemIsKept) {
  Start();
  driver->RunFrames(3);
  ExpectGolden("launch_logo");
  EXPECT_TRUE(Config::IsJP()) << "the device says English; the game runs in Japanese";
  ASSERT_TRUE(RunUntil([this] { return Loaded(); }));
  EXPECT_EQ(GameSetupManager::Instance().LoadResult, SaveManager::SUCCESS);
  EXPECT_EQ(app->Timer().TargetFrameRate(), 30);
  ASSERT_NE(app->Scenes().Get("base"), nullptr);
  EXPECT_EQ(RoomManager::Instance()->CurrentRoomType(), ROOM_TYPE::STUDIO);
  // The in-game music with its beat clock, and the logo fading away.
  Zuno::SoundManager* sound = Zuno::SoundManager::Instance();
  EXPECT_EQ(sound->CurrentBgmIndex(), sound->GetBgmIndex("Davadiv_01_ingame"));
  EXPECT_FLOAT_EQ(sound->BeatUnitTime(), 60.0f / 144.0f);
  engine::Node* logo = driver->Find("SceneLoader/LogoCanvas");
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(logo->ActiveSelf()) << "still fading";
  ASSERT_TRUE(RunUntil([logo] { return !logo->ActiveSelf(); }, 60));
  // Every "$$" text has been replaced.
  EXPECT_EQ(driver->Find("BottomBar/Bar/Buttons/Button_SETTING/Label")->GetComponent<engine::Text>()->GetText(),
            MessageDatabase::Entity().GetText("ui_room_setting"));

  ASSERT_TRUE(RunUntil([this] { return Top(SHUT_TYPE::CONFIRM_POLICY); }));
  Settle();
  ExpectGolden("terms");
  AcceptTerms();
  EXPECT_EQ(Shuts().ShutStackSize(), 0);
  EXPECT_TRUE(SaveData::Data().isAgreePrivacy);
  driver->RunFrames(30);
  ExpectGolden("home_room");

  // The choice survives a restart (for a player past the tutorial: a save left during the
  // tutorial starts again from new), so the terms are not asked again.
  FinishTutorial();
  Start();
  ASSERT_TRUE(RunUntil([this] { return Loaded(); }));
  driver->RunFrames(10);
  EXPECT_TRUE(SaveData::Data().isAgreePrivacy);
  EXPECT_EQ(Shuts().ShutStackSize(), 0);
}

TEST_F(ScreensE2E, AnUnreadableSaveEndsInTheLoadErrorWhoseCloseQuits) {
  for (const char* name : {"zmoimoil", "zmoimoir"}) std::ofstream(dataDir / name) << "not a save at all";
  Start();
  // Four tries of the newer copies and three of the older ones take about 12 seconds.
  ASSERT_TRUE(RunUntil([this] { return Loaded() && Top(SHUT_TYPE::ERROR); }, 30 * 16));
  EXPECT_NE(GameSetupManager::Instance().LoadResult, SaveManager::SUCCESS);
  Settle();
  EXPECT_EQ(ErrorPanel::Instance()->MainText(), MessageDatabase::Entity().GetText("error_failed_to_load_save_data"));
  EXPECT_EQ(ErrorPanel::Instance()->Title(), "Error");
  ExpectGolden("error_box");
  // The back key is the close button here: the game does not go on without its save.
  driver->PressBack();
  driver->RunFrames(1);
  EXPECT_EQ(platform.quits, 1);
}

TEST_F(ScreensE2E, EverySettingsPageOpensAndTheBackKeyClosesIt) {
  Start();
  AcceptTerms();
  ASSERT_TRUE(driver->Tap("BottomBar/Bar/Buttons/Button_SETTING"));
  Settle();
  ASSERT_EQ(RoomManager::Instance()->CurrentRoomType(), ROOM_TYPE::SETTING);
  ExpectGolden("settings_room");

  // The sound card: mute, and the notification switch with its stored preference.
  Zuno::SoundManager* sound = Zuno::SoundManager::Instance();
  ASSERT_FALSE(sound->Volume().mute);
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/SoundCard/MuteButton"));
  EXPECT_TRUE(sound->Volume().mute);
  EXPECT_TRUE(driver->Find("Room_setting/SlidePanel/SoundCard/MuteButton/Off")->ActiveSelf());
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/SoundCard/MuteButton"));
  EXPECT_FALSE(sound->Volume().mute);
  ASSERT_TRUE(SettingDetailWindow::IsNotificationOn());
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/SoundCard/NotificationSwitch"));
  Settle();
  EXPECT_FALSE(SettingDetailWindow::IsNotificationOn());
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/SoundCard/NotificationSwitch"));
  Settle();
  EXPECT_TRUE(SettingDetailWindow::IsNotificationOn());
  using T = SettingDetailWindow::DETAIL_TYPE;
  struct Page {
    const char* item;
    T type;
    const char* golden;
  };
  const Page windows[] = {{"CT_LAW", T::CT_LAW, "page_ct_law"},     {"FS_LAW", T::FS_LAW, "page_fs_law"},
                          {"LICENSE", T::LICENSE, "page_license"},  {"CREDITS", T::CREDITS, "page_credits"},
                          {"SUPPORT", T::SUPPORT, "page_support"}};
  SettingDetailWindow* window = SettingDetailWindow::Instance();
  // The support line shows the install's id, which is random: a fixed one keeps the frame the same.
  SaveData::Data().guid = "5cb52eea-4121-48fc-b801-e49940b5ea6f";
  for (const Page& page : windows) {
    SCOPED_TRACE(page.item);
    ASSERT_TRUE(driver->Tap(std::string("Room_setting/SlidePanel/Item_") + page.item));
    Settle();
    ASSERT_TRUE(Top(SHUT_TYPE::SETTING_DETAIL));
    EXPECT_EQ(window->TitleText(), SettingDetailWindow::GetTitleText(page.type));
    EXPECT_EQ(window->IsBadgeShown(), page.type == T::LICENSE);
    EXPECT_EQ(window->IsSupportLineShown(), page.type == T::SUPPORT);
    ExpectGolden(page.golden);
    driver->PressBack();
    Settle();
    EXPECT_EQ(Shuts().ShutStackSize(), 0);
  }
  EXPECT_EQ(window->SupportText().rfind("id:" + SaveData::Data().guid + " f:", 0), 0u) << window->SupportText();

  // The two pages that live on the web open their addresses.
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/Item_TERMS_OF_SERVICE"));
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/Item_PRIVACY_POLICY"));
  ASSERT_EQ(platform.opened.size(), 2u);
  EXPECT_EQ(platform.opened[0], BuildSettings::Instance().GetString("TermsOfServiceUrl"));
  EXPECT_EQ(platform.opened[1], BuildSettings::Instance().GetString("PrivacyPolicyUrl"));
  EXPECT_EQ(Shuts().ShutStackSize(), 0);

  // The gift code page is the contest client's entry screen.
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/Item_GIFT_CODE"));
  Settle();
  ASSERT_TRUE(Top(SHUT_TYPE::GIFT_CODE));
  ExpectGolden("page_gift_code");
  driver->PressBack();
  Settle();
  EXPECT_EQ(Shuts().ShutStackSize(), 0);

  // Back in the settings room with nothing open: to the studio.
  driver->PressBack();
  Settle();
  EXPECT_EQ(RoomManager::Instance()->CurrentRoomType(), ROOM_TYPE::STUDIO);
}

TEST_F(ScreensE2E, TheBottomBarGoesToEachOfItsRooms) {
  Start();
  AcceptTerms();
  const std::pair<const char*, ROOM_TYPE> tabs[] = {{"COLLECTION", ROOM_TYPE::COLLECTION},
                                                    {"QUEST", ROOM_TYPE::QUEST},
                                                    {"SHOP", ROOM_TYPE::SHOP},
                                                    {"SETTING", ROOM_TYPE::SETTING},
                                                    {"STUDIO", ROOM_TYPE::STUDIO}};
  for (const auto& [tab, room] : tabs) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(driver->Tap(std::string("BottomBar/Bar/Buttons/Button_") + tab));
    Settle();
    EXPECT_EQ(RoomManager::Instance()->CurrentRoomType(), room);
    EXPECT_FALSE(RoomManager::Instance()->RoomButton(room)->interactable);
    if (room == ROOM_TYPE::SHOP) ExpectGolden("shop_room");
  }
  // The rooms the bar does not show are there too.
  EXPECT_NE(RoomManager::Instance()->Room(ROOM_TYPE::SYARI), nullptr);
  EXPECT_NE(RoomManager::Instance()->Room(ROOM_TYPE::THEME), nullptr);
}

TEST_F(ScreensE2E, TheChangedNameIsKeptAcrossARestart) {
  Start();
  AcceptTerms();
  FinishTutorial();
  ASSERT_TRUE(driver->Tap("BottomBar/Bar/Buttons/Button_SETTING"));
  Settle();
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/NameButton"));
  Settle();
  ASSERT_TRUE(Top(SHUT_TYPE::CHANGE_PLAYER_NAME));
  ASSERT_TRUE(driver->Tap("ChangePlayerNameShut/SlidePanel/NameField"));
  driver->TypeText("すしたろう");
  driver->RunFrames(1);
  auto* field = driver->Find("ChangePlayerNameShut/SlidePanel/NameField")->GetComponent<engine::InputField>();
  field->Submit();  // the Return key
  driver->RunFrames(2);
  EXPECT_EQ(SaveData::Data().playerName, "すしたろう");
  EXPECT_FALSE(ChangePlayerNamePanel::Instance()->IsTitleSectionShown()) << "a beginner has no titles yet";
  driver->PressBack();
  Settle();

  // A player of a higher grade chooses a title too.
  SaveData::Data().playerGrade = 12;
  for (int i : {1, 2, 3, 5, 8}) SaveData::Instance().SetHonorificTitleOpened(i, true);
  ASSERT_TRUE(driver->Tap("Room_setting/SlidePanel/NameButton"));
  Settle();
  ASSERT_TRUE(ChangePlayerNamePanel::Instance()->IsTitleSectionShown());
  ASSERT_TRUE(driver->Tap("ChangePlayerNameShut/SlidePanel/TitleSection/List/Viewport/Content/Title3"));
  EXPECT_EQ(SaveData::Data().honorificTitleIndex, 3);
  EXPECT_EQ(ChangePlayerNamePanel::Instance()->PreviewText(),
            HonorificTitleDatabase::Entity().titles[3].name + "\nすしたろう");
  driver->RunFrames(5);
  ExpectGolden("name_panel");

  // A half-width letter is refused in the dialog and the kept name stays.
  ASSERT_TRUE(driver->Tap("ChangePlayerNameShut/SlidePanel/NameField"));
  driver->TypeText("A");
  field->Submit();
  driver->RunFrames(2);
  ASSERT_TRUE(Top(SHUT_TYPE::DIALOG));
  EXPECT_EQ(DialogPanel::Instance()->MainText(), ChangePlayerNamePanel::kWrongCharacter);
  EXPECT_FALSE(DialogPanel::Instance()->IsNoButtonShown());
  Settle();
  ExpectGolden("dialog");
  driver->PressBack();
  Settle();
  EXPECT_EQ(SaveData::Data().playerName, "すしたろう");
  driver->PressBack();
  Settle();
  EXPECT_EQ(Shuts().ShutStackSize(), 0);

  SaveData::Data().playerName = "";
  Start();
  ASSERT_TRUE(RunUntil([this] { return Loaded(); }));
  EXPECT_EQ(SaveData::Data().playerName, "すしたろう");
}

TEST_F(ScreensE2E, TheErrorBoxInItsThreeFormsRunsItsActionOnEveryClose) {
  Start();
  AcceptTerms();
  ErrorPanel* box = ErrorPanel::Instance();
  int closed = 0;
  box->Setup("ok", [&closed] { ++closed; }, true);
  Settle();
  EXPECT_EQ(box->Title(), "Success");
  EXPECT_FALSE(box->IsLongForm());
  ASSERT_TRUE(driver->Tap("ErrorShut/SlidePanel/CloseButton"));
  Settle();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Shuts().ShutStackSize(), 0);

  const std::string license = MessageDatabase::Entity().GetText("content_license");
  box->SetupLongText(license, [&closed] { closed += 10; }, "Licence");
  Settle();
  EXPECT_TRUE(box->IsLongForm());
  EXPECT_EQ(box->LongText(), license);
  EXPECT_EQ(box->Title(), "Licence");
  ExpectGolden("error_box_long");
  driver->PressBack();
  Settle();
  EXPECT_EQ(closed, 11);

  // The short form again hides the long text.
  box->Setup("again", {}, false);
  Settle();
  EXPECT_FALSE(box->IsLongForm());
  EXPECT_EQ(box->Title(), "Error");
  ASSERT_TRUE(driver->Tap("ErrorShut/SlidePanel/CloseButton"));
  Settle();
  EXPECT_EQ(closed, 11);
}

TEST_F(ScreensE2E, ANewerPreferredBuildEmptiesTheFetchedCacheAndSendsToTheStore) {
  Start();
  AcceptTerms();
  SaveData::Data().cachedQuizData.resize(3);
  QuizDataManager::isUpdatingNecessary = true;
  driver->RunFrames(2);
  QuizDataManager::isUpdatingNecessary = false;
  Settle();
  ASSERT_TRUE(Top(SHUT_TYPE::MUST_UPDATE));
  EXPECT_TRUE(SaveData::Data().cachedQuizData.empty());
  driver->PressBack();
  Settle();
  EXPECT_TRUE(Top(SHUT_TYPE::MUST_UPDATE)) << "no way around it";
  ASSERT_TRUE(driver->Tap("MustUpdateShut/SlidePanel/UpdateButton"));
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0], BuildSettings::Instance().StoreDeepLink());
  ExpectGolden("must_update");
}

TEST_F(ScreensE2E, NestedLoadingKeepsOneCoverUntilTheLastLoadOut) {
  Start();
  AcceptTerms();
  LoadingPanel::LoadIn();
  LoadingPanel::LoadIn();
  LoadingPanel::LoadOut();
  Settle();
  EXPECT_TRUE(Top(SHUT_TYPE::LOADING));
  EXPECT_EQ(Shuts().ShutStackSize(), 1);
  // The cover takes the back key and gives nothing back.
  driver->PressBack();
  Settle();
  EXPECT_TRUE(Top(SHUT_TYPE::LOADING));
  LoadingPanel::LoadOut();
  Settle();
  EXPECT_EQ(Shuts().ShutStackSize(), 0);
  EXPECT_EQ(LoadingPanel::LoadCount(), 0);
}

TEST_F(ScreensE2E, BackKeyOnTheGamesOwnScreens) {
  Start();
  AcceptTerms();
  struct Row {
    SHUT_TYPE type;
    bool closes;
  };
  // Opened as the game opens them, so the screens' own back actions are the real ones.
  const Row rows[] = {{SHUT_TYPE::DIALOG, true},        {SHUT_TYPE::SETTING_DETAIL, true},
                      {SHUT_TYPE::CHANGE_PLAYER_NAME, true}, {SHUT_TYPE::ASK_REVIEW, true},
                      {SHUT_TYPE::GIFT_CODE, true},     {SHUT_TYPE::MUST_UPDATE, false},
                      {SHUT_TYPE::LOADING, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(ShutTypeName(row.type));
    Shuts().ShutEnter(row.type, SHUT_MOVE_TYPE::NORMAL);
    Settle();
    if (row.type == SHUT_TYPE::ASK_REVIEW) ExpectGolden("ask_review");
    driver->PressBack();
    Settle();
    EXPECT_EQ(Shuts().Contains(row.type), !row.closes);
    if (Shuts().Contains(row.type)) Shuts().ShutOut(row.type, SHUT_MOVE_TYPE::IMMEDIATE);
  }
  // The terms screen's back key asks to quit, and the question's yes quits.
  ConfirmPolicyPanel::Instance()->Setup({});
  Settle();
  driver->PressBack();
  Settle();
  ASSERT_TRUE(Top(SHUT_TYPE::DIALOG));
  EXPECT_EQ(DialogPanel::Instance()->MainText(), MessageDatabase::Entity().GetText("confirm_quit"));
  ASSERT_TRUE(driver->Tap("DialogShut/SlidePanel/YesButton"));
  EXPECT_EQ(platform.quits, 1);
}

}  // namespace
