/*
 * Handles start-up: loads the save with retries, reads the build's version fields, counts
 * overlapping loads for one loading cover and picks the first problem to report. LoadSaveData
 * leaves its outcome in LoadResult, the kind of value RunHomeRoomStartChecks takes as load_result.
 */
#include "game/state/game_setup.h"

#include <charconv>

#include "game/catalogue/build_settings.h"
#include "game/catalogue/ng_word_database.h"

GameSetupManager& GameSetupManager::Instance() {
  static GameSetupManager instance;
  return instance;
}

// The save is held by reference across the waits, so it must outlive the sequence.
// IsFinishedLoadingSaveData turns true even after a failure; LoadResult tells which.
engine::Sequence GameSetupManager::LoadSaveData(SaveData& save) {
  IsFinishedLoadingSaveData = false;
  LoadResult = save.Load(false);
  // Three retries wait 1, 2 and 3 seconds, then three more use Load(true) after the same waits: at
  // most seven loads and 12 seconds of waiting.
  for (int i = 0; i < 3 && LoadResult != SaveManager::SUCCESS; ++i) {
    co_await engine::WaitSeconds(i + 1);
    LoadResult = save.Load(false);
  }
  for (int i = 0; i < 3 && LoadResult != SaveManager::SUCCESS; ++i) {
    co_await engine::WaitSeconds(i + 1);
    LoadResult = save.Load(true);
  }
  // A player who left during the tutorial starts again. Not after a failed load: a new save
  // would be written over the files that could not be read, and the home room quits on that
  // result anyway, so the player's record stays on disk for a later start.
  if (LoadResult == SaveManager::SUCCESS && !save.data.hasTutorialFinished && !save.data.isInitialized) {
    save.InitializeAndSave();
  }
  if (prepareWordFilters) {
    prepareWordFilters();
  } else {
    NGWordDatabase::Entity().Init();
  }
  IsFinishedLoadingSaveData = true;
}

engine::SequenceId GameSetupManager::StartOn(engine::Node& node, SaveData& save) {
  return node.StartSequence(LoadSaveData(save));
}

std::string CurrentBundleVersion::version() { return BuildSettings::Instance().GetString("BundleVersion"); }
std::string CurrentBundleVersion::buildTime() { return BuildSettings::Instance().GetString("BundleBuildTime"); }
std::string CurrentBundleVersion::platform() { return BuildSettings::Instance().GetString("BundlePlatform"); }

// Each part takes two decimal digits: "1.2.3" gives 1, then 102, then 10203. Order holds only
// while parts after the first stay below 100. A part without leading digits counts as 0.
int CurrentBundleVersion::BuildNumber(const std::string& version_text) {
  int number = 0;
  size_t start = 0;
  while (start <= version_text.size()) {
    size_t dot = version_text.find('.', start);
    if (dot == std::string::npos) dot = version_text.size();
    int part = 0;
    std::from_chars(version_text.data() + start, version_text.data() + dot, part);
    number = number * 100 + part;
    start = dot + 1;
  }
  return number;
}

void LoadingPanel::LoadIn() {
  if (s_loadCount == 0 && isBaseSceneLoaded && isBaseSceneLoaded() && openCover) openCover();
  ++s_loadCount;
}

// Only the call that brings the count back to 0 closes the cover, so overlapping loads share one.
void LoadingPanel::LoadOut() {
  --s_loadCount;
  if (s_loadCount < 0) {
    engine::log::Error("LoadingPanel: LoadOut without LoadIn");
    s_loadCount = 0;
    return;
  }
  if (s_loadCount == 0 && isBaseSceneLoaded && isBaseSceneLoaded() && closeCover) closeCover();
}

void MustUpdatePanel::UpdateConfirm(const std::function<void(const std::string& address)>& open_address) {
  if (open_address) open_address(BuildSettings::Instance().StoreDeepLink());
}

// The first failed check decides the message, so the save path is not examined without a network.
HomeRoomStartCheck RunHomeRoomStartChecks(bool network_reachable, SaveManager& manager, int load_result) {
  using Action = HomeRoomStartCheck::CloseAction;
  if (!network_reachable) return {"error_no_network", Action::QUIT};
  if (!manager.CheckSavePath()) return {"error_persistent_path", Action::COPY_SAVE};
  if (load_result != SaveManager::SUCCESS) return {"error_failed_to_load_save_data", Action::QUIT};
  return {};
}
