#pragma once
// The start of the game: the save-loading sequence with its timed retries, the build's version
// constants, the language setting, the loading-cover counter, the forced-update confirm and the
// checks the home room makes when it first starts.
#include <functional>
#include <string>

#include "engine/core/node.h"
#include "engine/core/sequence.h"
#include "game/state/save_data.h"

class GameSetupManager {
 public:
  static GameSetupManager& Instance();

  int LoadResult = SaveManager::UNDEFINED;
  bool IsFinishedLoadingSaveData = false;
  // Prepares the forbidden-word lists once the save is ready (NGWordDatabase::Init by default).
  std::function<void()> prepareWordFilters;

  // Loads the save over several frames: the newer copies, then up to 3 retries after 1, 2 and 3
  // seconds, then up to 3 tries of the older copies after 1, 2 and 3 seconds; then replaces a save
  // whose tutorial was left unfinished by a new one. The waits let the game keep drawing.
  engine::Sequence LoadSaveData(SaveData& save);
  // Starts LoadSaveData on the set-up node (the sequence ends with the node).
  engine::SequenceId StartOn(engine::Node& node, SaveData& save);
};

// The version of this build, from the build settings ("BundleVersion", "BundleBuildTime",
// "BundlePlatform").
struct CurrentBundleVersion {
  static std::string version();
  static std::string buildTime();
  static std::string platform();
  // Each dot-separated part in turn: number × 100 + part ("1.5.20" → 10520).
  static int BuildNumber(const std::string& version_text);
};

// The system-language values the game compares (the platform's numbering).
enum class SystemLanguage { English = 10, Japanese = 22, Unknown = 42 };

class Config {
 public:
  // The device's system language, before the scene loader forces Japanese.
  static void Initialize(SystemLanguage device_language) { s_language = device_language; }
  static SystemLanguage Language() { return s_language; }
  static void ChangeLanguage(SystemLanguage lang) { s_language = lang; }
  static bool IsJP() { return s_language == SystemLanguage::Japanese; }
  static bool IsUseCircleCorrect() { return IsJP(); }

 private:
  static inline SystemLanguage s_language = SystemLanguage::English;
};

// The counted loading cover: nested requests show one cover, closed when the last one ends. The
// cover only shows once the scene "base" is loaded.
class LoadingPanel {
 public:
  static void LoadIn();
  static void LoadOut();
  static int LoadCount() { return s_loadCount; }

  // Set by the screens: whether "base" is loaded, and opening / closing the LOADING screen.
  static inline std::function<bool()> isBaseSceneLoaded;
  static inline std::function<void()> openCover;
  static inline std::function<void()> closeCover;

 private:
  static inline int s_loadCount = 0;
};

class MustUpdatePanel {
 public:
  // Opens the game's page in the application store (the deep link of the build settings).
  static void UpdateConfirm(const std::function<void(const std::string& address)>& open_address);
};

// What the home room does at its first start: the first check that applies opens the error box
// with `messageKey`; closing it runs `onClose`.
struct HomeRoomStartCheck {
  enum class CloseAction { NONE, QUIT, COPY_SAVE };
  std::string messageKey;  // "" when every check passed
  CloseAction onClose = CloseAction::NONE;
};

HomeRoomStartCheck RunHomeRoomStartChecks(bool network_reachable, SaveManager& manager, int load_result);
