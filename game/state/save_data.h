#pragma once
// The player's whole state: the main record, the works lists, the theme collection and the deal
// deck, plus the values that live only in memory. Reached as one process-wide instance
// (SaveData::Instance(), SaveData::Data()); tests make their own.
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/services/key_value_store.h"
#include "game/catalogue/date_time.h"
#include "game/state/save_manager.h"
#include "game/state/save_records.h"

class SaveData {
 public:
  static constexpr const char* MainDataFileName = "moimoi";
  static constexpr const char* FineWorkDataFileName = "nienie";
  static constexpr const char* FavoriteDataFileName = "hoahoa";
  static constexpr const char* PastWorkDataFileName = "emoemo";
  static constexpr const char* RandomBokenetaDataFileName = "wakwak";
  static constexpr const char* ThemeCollectionDataFileName = "toktok";
  static constexpr const char* WorksDataFileNames[3] = {"nienie", "hoahoa", "emoemo"};
  static constexpr int kTutorialCount = static_cast<int>(TUTORIALS::max);
  // Saves last started with this build number or earlier get an empty theme collection.
  static constexpr int kThemeCollectionResetVersion = 10409;

  static SaveData& Instance();
  static SaveMainData& Data() { return Instance().data; }

  SaveData();
  SaveData(const SaveData&) = delete;
  SaveData& operator=(const SaveData&) = delete;

  // Where the files go: the platform's private data folder, the key-value store and the cipher
  // settings. Must be called before any load or save.
  void Setup(const std::string& data_folder, engine::KeyValueStore& store, const std::string& encrypt_key,
             const std::string& password_chars);
  SaveManager& Manager() { return *m_manager; }

  // ----- fields, in order --------------------------------------------------------------------
  SaveMainData data;
  WorksData favoriteData;
  WorksData pastWorkData;
  WorksData fineWorkData;
  ThemeCollectionData themeCollectionData;
  RandomBokenetaData randomBokenetaData;
  QuizData resultQuizData;
  DateTime resultQuizCreatedData{};
  std::vector<int> resultQuizZuraArray;
  std::vector<DateTime> waitSlotBirthDateTime;
  DateTime syariStackIncreasedTime{};
  DateTime lastThemeRefleshTime{};
  DateTime lastQuizFetchTime{};
  DateTime lastOldestQuizCreatedTime{};
  bool isBufferSetup = false;
  std::set<std::string> themeCollection;

  // ----- injectable sources ------------------------------------------------------------------
  GameClock clock = SystemNow;
  std::mt19937* random = nullptr;  // nullptr: the game's shared generator
  // Shows the error box with a message key (the screens set it; by default the key is logged).
  std::function<void(const std::string& message_key)> showError;

  // ----- state -------------------------------------------------------------------------------
  bool IsBufferSetup() const { return isBufferSetup; }
  void InitializeAndSave();
  void BufferSetup();
  void DataFormatChangeToSave();
  void DataFormatChangeToLoad();
  static bool TryParseDateTime(const std::string& date_str, DateTime& date);
  // Whole days from 31 January 2019, 04:00 local time, to now (the game's day changes at 04:00).
  int TodayDateInt() const;
  static int DateIntOf(DateTime moment);

  // ----- saving (each write is retried once, then "error_failed_to_save" is shown) ------------
  void SaveMain();
  void SaveWorks(WORK_DATA_TYPE data_type);
  void SaveRandomBokenetaData();
  void SaveThemeCollectionData();
  int Load(bool is_read_old);
  // found is false (and out untouched) when the file is missing.
  int LoadWorks(WORK_DATA_TYPE data_type, bool is_read_old, WorksData& out_work_data, bool& found);
  int LoadThemeCollection(bool is_read_old, ThemeCollectionData& out_data, bool& found);
  RandomBokenetaData LoadRandomBokenetaData();
  void CopyToNewSavePath();
  std::string GenerateJson() const;

  // ----- operations --------------------------------------------------------------------------
  void AddFineWork(const QuizData& quizData);
  void AddPastWork(const QuizData& quizData);
  void AddFavorite(const QuizData& quizData);
  // Puts `work` first and trims the list to `limit`, dropping the oldest entries not locked in
  // `category` (when every older entry is locked the new work is the one dropped).
  static void AddWork(std::vector<BokenetaData>& list, const BokenetaData& work, int limit,
                      COLLECTION_CATEGORY category);

  int TotalCoin() const { return data.coinNum + data.paidCoinNum; }
  void OpenZura(const std::string& name);
  void openZura(int zura_index);
  bool IsZuraOpened(int zura_index) const;
  bool IsUseCharazushi() const { return data.zuraIndex != 0; }
  // False when the genre or shot has no status (a caller error, logged).
  bool IncrementShotUseNum(const std::string& genre_name, const std::string& shot_name);
  bool IsNoName() const { return data.playerName.empty(); }
  const std::string& GetPlayerName() const { return data.playerName; }
  std::string GetPlayerNameWithNanashi() const;
  std::string GetHonorificTitle() const;
  bool IsHonorificTitleOpened(int index) const;
  void SetHonorificTitleOpened(int index, bool open);
  void ClearDailyCount();
  bool AddThemeCollection(const std::string& theme);
  bool ContainsInThemeCollection(const std::string& theme) const { return themeCollection.count(theme) != 0; }
  WorksData& WorksOf(WORK_DATA_TYPE data_type);
  // Debug operations: add num generated entries.
  void DebugAddFavorite(int num);
  void DebugAddFineWork(int num);
  void DebugAddPastWork(int num);

  // New genre record: one status per catalogue shot, newTitleShotOpenNum non-prime shots opened at random.
  GenreStatus CreateNewGenreStatus(const std::string& genreName);

 private:
  std::mt19937& Rng() const;
  std::string NewGuid() const;
  // Writes with one retry; shows "error_failed_to_save" when both attempts failed.
  void SaveWithRetry(const std::string& file_name, const std::function<std::string()>& json);
  void ReconcileGenres(bool drop_unknown);
  void LoadTimeRepairs(bool main_file_read);
  void FitWaitSlots();

  std::unique_ptr<engine::MemoryKeyValueStore> m_fallbackStore;
  std::unique_ptr<SaveManager> m_manager;
  bool m_isSetup = false;
};
