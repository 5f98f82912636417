/*
 * Runs the start-up as sequences that meet through polled flags. The set-up object starts the save
 * load; the scene loader waits for that load, then opens the listed scenes additively one at a
 * time, translates their texts, starts the logo's fade and the music and raises its finished flag.
 * The home room's sequence waits for that flag before it checks the network and the save, so its
 * checks can rely on a load result being there. A failed check ends that sequence; otherwise it
 * goes on to the terms and then waits for a forced update.
 */
#include "game/screens/scene_loader.h"

#include <set>

#include "engine/app/app.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/services/platform.h"
#include "engine/services/services.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/scene_texts.h"
#include "game/contest/diamond_manager.h"
#include "game/contest/quiz_data_manager.h"
#include "game/screens/error_panel.h"
#include "game/screens/shut_manager.h"
#include "game/screens/screen_util.h"
#include "game/screens/setting_panels.h"
#include "game/state/game_setup.h"
#include "game/toolkit/curve_animator.h"

// ----- set-up ----------------------------------------------------------------------------------

void GameSetupBehaviour::Awake() {
  // At 30 frames a second, each WaitFrame in the sequences below lasts about 33 ms.
  if (engine::App* app = engine::App::Current()) app->Timer().SetTargetFrameRate(kTargetFrameRate);
#ifdef NDEBUG
  engine::log::SetLevel(engine::log::Level::Info);
#endif
}

void GameSetupBehaviour::Start() { GetNode().StartSequence(GameSetupManager::Instance().LoadSaveData(SaveData::Instance())); }

// ----- scene loader ----------------------------------------------------------------------------

void SceneLoader::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  // The list is replaced only when the field is an array. Entries that are not strings are
  // dropped: ["A", 3, "B"] gives A and B, and an empty array leaves no scenes to load.
  if (auto it = data.find("scenes"); it != data.end() && it->is_array()) {
    scenes.clear();
    for (auto& name : *it) {
      if (name.is_string()) scenes.push_back(name.get<std::string>());
    }
  }
  engine::ReadField(data, "bgm", bgmName, context);
  engine::ReadField(data, "logoCanvas", m_logoPath, context);
  engine::ReadField(data, "fadeAnimator", m_fadePath, context);
}

void SceneLoader::doAwake() {
  Config::ChangeLanguage(SystemLanguage::Japanese);
  MessageDatabase::Entity().Init(&TagProcessor::Instance());
  logoCanvas = GetNode().Find(m_logoPath);
  // The fade is optional: without the node or its animator the pointer stays null and LoadScenes
  // hides the logo at once.
  if (engine::Node* fade = GetNode().Find(m_fadePath)) fadeAnimator = fade->GetComponent<Zuno::CurveAnimator>();
  if (logoCanvas) logoCanvas->SetActive(true);
}

void SceneLoader::Start() { GetNode().StartSequence(LoadScenes()); }

engine::Sequence SceneLoader::LoadScenes() {
  engine::SceneManager* manager = engine::SceneManager::Current();
  std::set<std::string> loaded;
  // Scenes that are already open, such as the one holding this loader, are skipped by name below.
  // Names loaded here join the set too, so a repeated entry is not opened twice.
  for (engine::Scene* scene : manager->Scenes()) loaded.insert(scene->Name());
  while (!GameSetupManager::Instance().IsFinishedLoadingSaveData) co_await engine::WaitFrame();
  // The wallet checks its guard against the loaded total and resends a report left pending.
  if (GameSetupManager::Instance().LoadResult == SaveManager::SUCCESS) DiamondManager::Instance().Start();
  for (const std::string& name : scenes) {
    if (loaded.count(name)) continue;
    bool done = false;
    engine::Scene* result = nullptr;
    // The callback writes into this sequence's own locals, so the wait below must not be left
    // before done is set. A null scene means failure; it is logged and the next name is tried.
    manager->RequestLoad(name, engine::LoadMode::Additive, [&done, &result](engine::Scene* scene) {
      result = scene;
      done = true;
    });
    while (!done) co_await engine::WaitFrame();
    if (!result) {
      engine::log::Error("SceneLoader: scene '" + name + "' could not be loaded");
      continue;
    }
    loaded.insert(name);
    ApplyAllUIText(MessageDatabase::Entity(), *result);
  }
  co_await engine::WaitFrame();
  // This pass over all open scenes also reaches those that were open before the loop and so were
  // not translated in it.
  ApplyAllUIText(MessageDatabase::Entity(), *manager);
  if (fadeAnimator) {
    fadeAnimator->isReverse = true;
    // The listener is added before Play, so that the end of the fade finds it. Until then the logo
    // canvas must stay active, since the fade lies below it by default.
    fadeAnimator->OnComplete.AddListener([this] {
      if (logoCanvas) logoCanvas->SetActive(false);
    });
    fadeAnimator->Play();
  } else if (logoCanvas) {
    logoCanvas->SetActive(false);
  }
  Screens::PlayBgm(bgmName, kBgmBpm);
  // Set without waiting for the fade, so the home room's checks may begin while the logo is still
  // fading.
  isLoadingFinished = true;
}

// ----- logo ------------------------------------------------------------------------------------

void LaunchLogoController::Awake() {
  float side = engine::RectTransform::ScreenRect().w * kScreenShare;
  GetNode().Rect().sizeDelta = {side, side};
}

// ----- home room checks ------------------------------------------------------------------------

void HomeRoomStart::Start() { GetNode().StartSequence(Run()); }

engine::Sequence HomeRoomStart::Run() {
  while (!(SceneLoader::HasInstance() && SceneLoader::Instance()->IsLoadingFinished())) co_await engine::WaitFrame();
  // Without a reachability service the network counts as reachable, so the check does not fail for
  // that reason.
  bool reachable = true;
  if (auto* reach = engine::CurrentServices().reachability) {
    reachable = reach->Reachability() != engine::NetworkReachability::NotReachable;
  }
  SaveData& save = SaveData::Instance();
  HomeRoomStartCheck check = RunHomeRoomStartChecks(reachable, save.Manager(), GameSetupManager::Instance().LoadResult);
  m_checked = true;
  m_failed = check.messageKey;
  if (!check.messageKey.empty()) {
    engine::log::Warning("Home room start check failed: " + check.messageKey);
    std::function<void()> action;
    if (check.onClose == HomeRoomStartCheck::CloseAction::QUIT) {
      action = [] { Screens::QuitApplication(); };
    } else if (check.onClose == HomeRoomStartCheck::CloseAction::COPY_SAVE) {
      action = [] { SaveData::Instance().CopyToNewSavePath(); };
    }
    // With any other close action the box gets an empty function. The return after it means that
    // neither the terms nor the update notice follows a failed check.
    ErrorPanel::Instance()->Setup(Screens::Message(check.messageKey), action, false);
    co_return;
  }
  if (!save.data.isAgreePrivacy && ConfirmPolicyPanel::HasInstance()) ConfirmPolicyPanel::Instance()->Setup({});
  // A fetch that met an entry of a newer preferred build: the fetched cache goes, and the player
  // is sent to the store.
  while (!QuizDataManager::isUpdatingNecessary) co_await engine::WaitFrame();
  // The caches are emptied and saved before the notice opens, so quitting at the notice does not
  // bring the old entries back at the next start.
  save.data.cachedQuizData.clear();
  save.data.cachedTodaysFineWorks.clear();
  save.SaveMain();
  ShutManager::Instance()->ShutEnter(SHUT_TYPE::MUST_UPDATE, SHUT_MOVE_TYPE::NORMAL);
}
