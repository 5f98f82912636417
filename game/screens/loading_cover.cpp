/*
 * Links the loading counter and the update notice to the screens that show them. LoadingCover
 * installs three hooks on LoadingPanel when it starts and clears them when destroyed; between the
 * two, the counter can open and close the LOADING shut without knowing the screen stack.
 */
#include "game/screens/loading_cover.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/input/button.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_manager.h"
#include "game/state/game_setup.h"

void LoadingCover::Connect() {
  LoadingPanel::isBaseSceneLoaded = [] {
    engine::SceneManager* scenes = engine::SceneManager::Current();
    // The scene alone is not enough: the manager must exist and the LOADING shut must have
    // registered before the cover can be opened.
    return scenes && scenes->Get(kBaseScene) != nullptr && ShutManager::HasInstance() &&
           ShutManager::Instance()->HasRegistered(SHUT_TYPE::LOADING);
  };
  LoadingPanel::openCover = [] { ShutManager::Instance()->ShutEnter(SHUT_TYPE::LOADING, SHUT_MOVE_TYPE::NORMAL); };
  LoadingPanel::closeCover = [] { ShutManager::Instance()->ShutOut(SHUT_TYPE::LOADING, SHUT_MOVE_TYPE::NORMAL); };
}

void LoadingCover::Start() {
  Connect();
  m_spinner = GetNode().Find("SlidePanel/Spinner");
}

void LoadingCover::OnDestroy() {
  LoadingPanel::isBaseSceneLoaded = nullptr;
  LoadingPanel::openCover = nullptr;
  LoadingPanel::closeCover = nullptr;
}

void LoadingCover::Update(float deltaTime) {
  // Scaled by frame time, so one turn takes 1.5 s at any frame rate; a 1/60 s frame turns it 4
  // degrees.
  if (m_spinner) m_spinner->Rect().rotation.z -= kSpinDegreesPerSecond * deltaTime;
}

void MustUpdateScreen::Start() {
  if (auto* button = Screens::ChildButton(&GetNode(), "SlidePanel/UpdateButton")) button->AddListener([this] { UpdateConfirm(); });
}

void MustUpdateScreen::UpdateConfirm() {
  Screens::PlaySe("click");
  MustUpdatePanel::UpdateConfirm([](const std::string& address) { Screens::OpenAddress(address); });
}
