/*
 * Brings up what the screens rely on, in dependency order: game data, then desktop services, then
 * the save data that uses their folder and store, and last the contest client with its frame hook.
 * The GameBoot object owns the services and the client, so it must live as long as the game uses
 * them. Component registration is separate and binds the type names in scene files to classes.
 */
#include "game/screens/game_boot.h"

#include "engine/app/app.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/services/desktop_services.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/game_data.h"
#include "game/contest/backend_client.h"
#include "game/contest/contest_backend.h"
#include "game/contest/diamond_manager.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/error_panel.h"
#include "game/screens/loading_cover.h"
#include "game/screens/room_canvas.h"
#include "game/screens/room_manager.h"
#include "game/screens/scene_loader.h"
#include "game/screens/screen_util.h"
#include "game/screens/setting_panels.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"
#include "game/screens/ui_blocker.h"
#include "game/state/save_data.h"
#include "game/toolkit/sound_controls.h"

GameBoot::GameBoot() = default;

// The frame hook goes first because it was given a reference to the client, which is freed only
// after this body ends. Members are then destroyed in reverse order of declaration, so the client
// goes before the services whose store it was started with.
GameBoot::~GameBoot() {
  if (m_client) {
    if (m_app && m_hook) m_app->RemoveFrameHook(m_hook);
    ContestBackend::Stop();
  }
}

bool GameBoot::Setup(engine::App& app, const Options& options) {
  m_app = &app;
  DataError error;
  // A failure here returns before any service or client exists, which leaves the destructor
  // nothing to undo.
  if (!LoadGameData(DefaultGameDataFolder(), error)) {
    engine::log::Error("Game data: " + error.message);
    return false;
  }
  engine::DesktopServiceOptions service;
  if (!options.dataDir.empty()) service.dataDir = options.dataDir;
  service.backendAddress = options.backendAddress.empty() ? BuildSettings::Instance().GetString("BackendAddress")
                                                          : options.backendAddress;
  // This callback and the capture one hold the app by reference, so the app must outlive the
  // services that keep them.
  service.quit = [&app] { app.Quit(0); };
  service.capture = [&app](const std::filesystem::path& path) { return app.CaptureFrame(path); };
  service.audio = options.audio;
  m_services = std::make_unique<engine::DesktopServices>(service);
  engine::SetCurrentServices(m_services->View());

  SaveData& save = SaveData::Instance();
  save.Setup(m_services->Data().Path().string(), m_services->Store(), BuildSettings::Instance().EncryptKey(),
             BuildSettings::Instance().PasswordChars());
  // The panel is looked up when an error occurs, not now, since no scene is loaded yet. An error
  // raised while no panel exists shows nothing.
  save.showError = [](const std::string& key) {
    if (ErrorPanel::HasInstance()) ErrorPanel::Instance()->Setup(Screens::Message(key), {}, false);
  };
  if (options.backend) {
    m_client = ContestBackend::Start(m_services->Store(), options.backendAddress);
    // Start may give no client. Setup still succeeds then, m_hook stays 0 and the destructor skips
    // its contest clean-up.
    if (m_client) m_hook = ContestBackend::DeliverEveryFrame(app, *m_client);
  }
  return true;
}

void RegisterScreensComponents() {
  using engine::RegisterComponent;
  RegisterComponent<ShutCanvas>("ShutCanvas");
  RegisterComponent<ShutManager>("ShutManager");
  RegisterComponent<ShutEnterButton>("ShutEnterButton");
  RegisterComponent<ShutCloseButton>("ShutCloseButton");
  RegisterComponent<RoomCanvas>("RoomCanvas");
  RegisterComponent<RoomManager>("RoomManager");
  RegisterComponent<RoomChangeButton>("RoomChangeButton");
  RegisterComponent<RoomBar>("RoomBar");
  RegisterComponent<DialogPanel>("DialogPanel");
  RegisterComponent<ErrorPanel>("ErrorPanel");
  // The string is the name scene files use and need not match the class: "LoadingPanel" creates a
  // LoadingCover, and "MustUpdatePanel" below creates a MustUpdateScreen. Renaming a class must
  // leave its string alone, or scenes that use it no longer find the component.
  RegisterComponent<LoadingCover>("LoadingPanel");
  RegisterComponent<MustUpdateScreen>("MustUpdatePanel");
  RegisterComponent<GameSetupBehaviour>("GameSetupManager");
  RegisterComponent<SceneLoader>("SceneLoader");
  RegisterComponent<LaunchLogoController>("LaunchLogoController");
  RegisterComponent<HomeRoomStart>("HomeRoomStart");
  RegisterComponent<SettingDetailWindow>("SettingDetailWindow");
  RegisterComponent<SettingItem>("SettingItem");
  RegisterComponent<NotificationSwitch>("NotificationSwitch");
  RegisterComponent<ChangeNameButton>("ChangeNameButton");
  RegisterComponent<ConfirmPolicyPanel>("ConfirmPolicyPanel");
  RegisterComponent<ChangePlayerNamePanel>("ChangePlayerNamePanel");
  RegisterComponent<AskReviewPanel>("AskReviewPanel");
  RegisterComponent<UIBlocker>("UIBlocker");
  RegisterComponent<GiftCodeScreen>("GiftCodeWindow");
  Zuno::RegisterToolkitComponents();
}
