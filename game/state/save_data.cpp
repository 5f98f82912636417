/*
 * Keeps the player's state in memory and moves it to and from six files through a SaveManager. A
 * save of the main record first matches it to the catalogue and turns its times into strings; each
 * file is then written with one retry. Loading reads the main file, the works lists, the theme
 * collection and the deck, then parses the times back and repairs short fields; with no main file
 * it creates and saves a new game. Setup has to come before any of this. Operations such as
 * AddWork change memory alone, so a save must follow them.
 */
#include "game/state/save_data.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "game/catalogue/game_random.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/state/save_json.h"

namespace {

constexpr const char* kFailedToSave = "error_failed_to_save";

const Parameters& Params() { return Parameters::Entity(); }


}  // namespace

SaveData& SaveData::Instance() {
  static SaveData instance;
  return instance;
}

SaveData::SaveData() {
  showError = [](const std::string& key) { engine::log::Error("SaveData: " + key); };
  // The store has to exist before the manager that is given it. The pair only keeps m_manager from
  // being null: m_isSetup stays false, so Load and the save methods refuse to work until Setup
  // replaces the manager.
  m_fallbackStore = std::make_unique<engine::MemoryKeyValueStore>();
  m_manager = std::make_unique<SaveManager>(".", *m_fallbackStore, std::string(32, ' '), "a");
}

void SaveData::Setup(const std::string& data_folder, engine::KeyValueStore& store, const std::string& encrypt_key,
                     const std::string& password_chars) {
  m_manager = std::make_unique<SaveManager>(data_folder, store, encrypt_key, password_chars);
  m_isSetup = true;
}

std::mt19937& SaveData::Rng() const { return random ? *random : GameRandom(); }

// Prints 16 random bytes as 32 lower-case hex digits in groups of 8-4-4-4-12. When OpenSSL reports
// a failure the bytes come from the game's generator, so the call still yields a GUID.
std::string SaveData::NewGuid() const {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) {
    for (auto& byte : b) byte = static_cast<unsigned char>(Rng()() & 0xFF);
  }
  // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xA7 turns into 0x47 and 0xFF into 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

int SaveData::DateIntOf(DateTime moment) {
  // Local wall-clock difference, so a change of summer time does not move the 04:00 boundary.
  DateTime local = FromUtcCivil(ToLocalCivil(moment));
  // 1 February 2019 at 03:59 local time gives 0 and 04:00 gives 1. The result is cut towards zero,
  // so a moment less than a day before this origin gives 0 as well.
  DateTime origin = FromUtcCivil(CivilDateTime{2019, 1, 31, 4, 0, 0, 0});
  return static_cast<int>((local - origin) / std::chrono::days{1});
}

int SaveData::TodayDateInt() const { return DateIntOf(clock()); }

// ----- new save, buffers, reconciliation ---------------------------------------------------------

void SaveData::BufferSetup() {
  // Resets part of data too, the tutorials included. Load therefore calls this before it moves the
  // parsed record into data; the other way round would wipe the loaded progress.
  resultQuizData = QuizData{};
  resultQuizZuraArray.clear();
  waitSlotBirthDateTime.assign(static_cast<size_t>(std::max(Params().waitSlotNum, 0)), clock());
  randomBokenetaData = RandomBokenetaData{};
  themeCollectionData = ThemeCollectionData{};
  data.zuraOpenInfo = 1;
  data.toridaCollectionLevelNeedRefresh = true;
  data.toridaCollectionLevelRefreshDate = TodayDateInt();
  data.tutorials.assign(kTutorialCount, false);
  isBufferSetup = true;
}

GenreStatus SaveData::CreateNewGenreStatus(const std::string& genreName) {
  return GenreStatus::CreateNewGenreStatus(genreName, Rng());
}

// Fills the whole new game in memory first and then writes all six files. A failed write is
// reported by SaveWithRetry but does not stop the writes after it.
void SaveData::InitializeAndSave() {
  const Parameters& p = Params();
  BufferSetup();
  data.guid = NewGuid();
  data.playerLevel = data.playerGrade = data.playerGradeRecord = data.playerEXP = data.unArchivedPlayerEXP = 0;
  data.coinNum = data.paidCoinNum = 0;
  data.cushionNum = 1;
  data.specialNum = 0;
  data.diamond.objectId = "";
  data.diamond.Set(0, 0);
  data.diamond.isDataSended = false;
  data.diamond.hasFalsified = false;
  data.isAnswerThemeCached = false;
  data.hasTutorialFinished = false;
  data.lastLaunchedVersion = 0;
  data.lastDailyBonusDate = "";
  data.currentThemeSeedIndex = RandomRange(Rng(), 0, 2147483647);
  data.shuffleCount = 0;
  data.isAgreePrivacy = false;
  data.freeThemeTicket = data.freeBokenetaTicket = 0;
  data.toridaCollectionExp = data.toridaCollectionLevel = 0;
  data.playerName = "";
  data.honorificTitleIndex = 0;
  // One character per title, '1' meaning opened. The length is at least 1 even with an empty title
  // list, so index 0 can be set on the next line.
  data.honorificTitleOpend = std::string(std::max<size_t>(HonorificTitleDatabase::Entity().titles.size(), 1), '0');
  data.honorificTitleOpend[0] = '1';
  data.additionalShariStockNum = data.additionalFineWorkNum = data.additionalFavariteNum = 0;
  data.additionalPastWorkNum = data.todaysFineWorkSelectedCount = data.todaysFineWorkHittedCount = 0;
  data.zuraIndex = data.dailyBonusIndex = data.lastTodaysFineWorksFetchDateInt = 0;
  data.rankRegistered = false;
  data.zuraOpenInfo = 1;
  data.totalOgiriCount = data.totalJudgeCount = data.totalSendShatihokoCount = 0;
  data.totalGoodCount = data.totalFineWorkCount = data.totalLoginCount = 0;
  data.dailyQuestLevels.assign(Parameters::MaxQuestKind, 0);
  data.normalQuestLevels.assign(Parameters::MaxQuestKind, 0);
  data.dailyToriColleLevelUp = data.dailyOgiriCount = data.dailySendShatihokoCount = data.dailySNSShareCount = 0;

  DateTime now = clock();
  lastQuizFetchTime = lastThemeRefleshTime = lastOldestQuizCreatedTime = now - std::chrono::days{1};
  syariStackIncreasedTime = now;

  favoriteData = fineWorkData = pastWorkData = WorksData{};
  randomBokenetaData = RandomBokenetaData{};
  themeCollectionData = ThemeCollectionData{};
  data.cachedQuizData.clear();
  data.cachedTodaysFineWorks.clear();
  data.favoriteObjIdInTwoDays.clear();
  data.judgedData.clear();
  data.uploadedObjectId.clear();

  data.waitSlotData.clear();
  for (int i = 0; i < p.waitSlotNum; ++i) {
    WaitSlotData slot;
    slot.state = static_cast<int>(i < p.initialOpenSlotNum ? WAIT_SLOT_STATE::NONE : WAIT_SLOT_STATE::CLOSE);
    data.waitSlotData.push_back(std::move(slot));
  }

  // Exactly initialOpenShotNum non-prime shots over the whole catalogue start opened.
  const auto& genres = ShotDatabase::Entity().genreInfos;
  // The flags must match the non-prime shots in number, because the second pass takes one flag for
  // each such shot in the same catalogue order. Prime shots use up no flag.
  size_t non_prime = 0;
  for (const auto& g : genres) {
    for (const auto& s : g.shotInfos) non_prime += s.IsPrimeShot() ? 0 : 1;
  }
  std::vector<int> flags = ShuffledOpenFlags(non_prime, p.initialOpenShotNum, Rng());
  size_t next = 0;
  data.genreStatus.clear();
  for (const auto& g : genres) {
    GenreStatus status;
    status.genreName = g.genreName;
    for (const auto& shot : g.shotInfos) {
      ShotStatus s = ShotStatus::CreateNewShotStatus(shot.shotName);
      if (!shot.IsPrimeShot()) s.isOpened = flags[next++] != 0;
      status.shotStatuses.push_back(std::move(s));
    }
    data.genreStatus.push_back(std::move(status));
  }

  SaveMain();
  SaveWorks(WORK_DATA_TYPE::FINE_WORK);
  SaveWorks(WORK_DATA_TYPE::FAVORITE);
  SaveWorks(WORK_DATA_TYPE::PAST_WORK);
  SaveRandomBokenetaData();
  // SaveThemeCollectionData rebuilds its record from this set, so without the clear the old themes
  // would be written back.
  themeCollection.clear();
  SaveThemeCollectionData();
  // SaveMain clears this flag before it writes, so setting it any earlier would be undone.
  data.isInitialized = true;
}

// Brings genreStatus into line with the shot catalogue. Missing genres and shots are appended,
// while known ones keep their place and state. Saving only adds; loading also removes what the
// catalogue does not have.
void SaveData::ReconcileGenres(bool drop_unknown) {
  const auto& genres = ShotDatabase::Entity().genreInfos;
  for (const auto& g : genres) {
    auto it = std::find_if(data.genreStatus.begin(), data.genreStatus.end(),
                           [&](const GenreStatus& s) { return s.genreName == g.genreName; });
    if (it == data.genreStatus.end()) {
      data.genreStatus.push_back(CreateNewGenreStatus(g.genreName));
      continue;
    }
    for (const auto& shot : g.shotInfos) {
      bool known = std::any_of(it->shotStatuses.begin(), it->shotStatuses.end(),
                               [&](const ShotStatus& s) { return s.shotName == shot.shotName; });
      if (!known) it->shotStatuses.push_back(ShotStatus::CreateNewShotStatus(shot.shotName));
    }
  }
  if (!drop_unknown) return;
  const ShotDatabase& db = ShotDatabase::Entity();
  // Unknown genres have to go before the shot pass below, which relies on FindGenre finding each
  // genre that is left.
  std::erase_if(data.genreStatus, [&](const GenreStatus& s) { return db.FindGenre(s.genreName) == nullptr; });
  for (auto& status : data.genreStatus) {
    const GenreInfo* genre = db.FindGenre(status.genreName);
    std::erase_if(status.shotStatuses, [&](const ShotStatus& s) {
      return std::none_of(genre->shotInfos.begin(), genre->shotInfos.end(),
                          [&](const ShotInfo& i) { return i.shotName == s.shotName; });
    });
  }
}

void SaveData::FitWaitSlots() {
  const Parameters& p = Params();
  size_t count = static_cast<size_t>(std::max(p.waitSlotNum, 0));
  while (data.waitSlotData.size() < count) {
    WaitSlotData slot;
    // The current size is the index of the slot about to be added: with 2 initially open slots, a
    // list of size 1 gains an open slot and a list of size 2 a closed one.
    bool open = static_cast<int>(data.waitSlotData.size()) < p.initialOpenSlotNum;
    slot.state = static_cast<int>(open ? WAIT_SLOT_STATE::NONE : WAIT_SLOT_STATE::CLOSE);
    data.waitSlotData.push_back(std::move(slot));
  }
  if (data.waitSlotData.size() > count) data.waitSlotData.resize(count);
  // Keeps the times as long as the slot list, since the conversions to and from strings use one
  // index for both. Added entries count as born now.
  if (waitSlotBirthDateTime.size() != count) waitSlotBirthDateTime.resize(count, clock());
}

void SaveData::DataFormatChangeToSave() {
  ReconcileGenres(false);
  FitWaitSlots();
  for (size_t i = 0; i < data.waitSlotData.size(); ++i) {
    data.waitSlotData[i].birthDateTimeString = FormatDateTime(waitSlotBirthDateTime[i]);
  }
  data.syariStackIncreasedTimeString = FormatDateTime(syariStackIncreasedTime);
  data.lastThemeRefleshTimeString = FormatDateTime(lastThemeRefleshTime);
  data.lastQuizFetchTimeString = FormatDateTime(lastQuizFetchTime);
  data.lastOldestQuizCreatedTimeString = FormatDateTime(lastOldestQuizCreatedTime);
}

void SaveData::DataFormatChangeToLoad() {
  ReconcileGenres(true);
  FitWaitSlots();
  // TryParseDateTime overwrites its output even on failure, so it writes to this local and only a
  // success is copied. An unreadable string leaves the time as it was; for a slot during Load,
  // that is the moment BufferSetup ran.
  DateTime parsed;
  for (size_t i = 0; i < data.waitSlotData.size(); ++i) {
    if (TryParseDateTime(data.waitSlotData[i].birthDateTimeString, parsed)) waitSlotBirthDateTime[i] = parsed;
  }
  if (TryParseDateTime(data.syariStackIncreasedTimeString, parsed)) syariStackIncreasedTime = parsed;
  if (TryParseDateTime(data.lastThemeRefleshTimeString, parsed)) lastThemeRefleshTime = parsed;
  if (TryParseDateTime(data.lastQuizFetchTimeString, parsed)) lastQuizFetchTime = parsed;
  if (TryParseDateTime(data.lastOldestQuizCreatedTimeString, parsed)) lastOldestQuizCreatedTime = parsed;
}

bool SaveData::TryParseDateTime(const std::string& date_str, DateTime& date) {
  if (ParseDateTimeLenient(date_str, date)) return true;
  // The exact fallback form "dd/mm/yyyy HH:mm::ss": its second field is minutes, as is its fifth.
  int day = 0, minute = 0, year = 0, hour = 0, minute2 = 0, second = 0;
  char tail = 0;
  // A count of 6 means the final %c found nothing, so text after the seconds is rejected. The
  // month is fixed to January: "07/15/2020 09:15::30" gives 7 January 2020 09:15:30 local time,
  // while "07/16/2020 09:15::30" fails because 16 and 15 differ.
  if (std::sscanf(date_str.c_str(), "%2d/%2d/%4d %2d:%2d::%2d%c", &day, &minute, &year, &hour, &minute2, &second,
                  &tail) == 6 &&
      minute == minute2 && day >= 1 && day <= 31 && minute >= 0 && minute < 60 && year >= 1 && hour >= 0 &&
      hour < 24 && second >= 0 && second < 60) {
    date = FromLocalCivil(CivilDateTime{year, 1, day, hour, minute, second, 0});
    return true;
  }
  date = MinDateTime();
  return false;
}

void SaveData::LoadTimeRepairs(bool main_file_read) {
  const Parameters& p = Params();
  // A list that is too short is replaced as a whole, not extended, so the tutorials it held as
  // finished count as unfinished again.
  if (data.tutorials.size() < static_cast<size_t>(kTutorialCount)) data.tutorials.assign(kTutorialCount, false);
  size_t titles = HonorificTitleDatabase::Entity().titles.size();
  if (data.honorificTitleOpend.size() < titles) data.honorificTitleOpend.resize(titles, '0');
  if (data.honorificTitleOpend.empty()) data.honorificTitleOpend = "0";
  data.honorificTitleOpend[0] = '1';
  // When playerGrade differs from MaxGradeNum(), a cushion count equal to gradeUpCushionNum is set
  // to 4; other counts stay as loaded.
  if (data.playerGrade != p.MaxGradeNum() && data.cushionNum == p.gradeUpCushionNum) data.cushionNum = 4;
  if (data.dailyQuestLevels.size() < static_cast<size_t>(Parameters::MaxQuestKind)) {
    data.dailyQuestLevels.resize(Parameters::MaxQuestKind, 0);
  }
  if (data.normalQuestLevels.size() < static_cast<size_t>(Parameters::MaxQuestKind)) {
    data.normalQuestLevels.resize(Parameters::MaxQuestKind, 0);
  }
  if (main_file_read) data.zuraOpenInfo |= 1;
}

// ----- saving and loading ------------------------------------------------------------------------

void SaveData::SaveWithRetry(const std::string& file_name, const std::function<std::string()>& json) {
  // Until Setup the manager is the constructor's placeholder, which points at the current
  // directory, so the write is refused here.
  if (!m_isSetup) {
    engine::log::Error("SaveData: save before Setup; nothing written");
    if (showError) showError(kFailedToSave);
    return;
  }
  // json is called again for the second attempt, so the text is built afresh. showError is tested
  // before use because calling an empty std::function throws.
  m_manager->SaveJson(file_name, json());
  if (!m_manager->IsSafeWritten()) m_manager->SaveJson(file_name, json());
  if (!m_manager->IsSafeWritten() && showError) showError(kFailedToSave);
}

void SaveData::SaveMain() {
  data.isInitialized = false;
  // The record stores its times as strings, so this has to run before ToJson. It can also add
  // missing genres, shots and wait slots to data.
  DataFormatChangeToSave();
  data.saveDateTimeString = FormatUtcDateTime(clock());
  SaveWithRetry(MainDataFileName, [this] { return SaveJson::ToJson(data); });
}

WorksData& SaveData::WorksOf(WORK_DATA_TYPE data_type) {
  switch (data_type) {
    case WORK_DATA_TYPE::FAVORITE: return favoriteData;
    case WORK_DATA_TYPE::PAST_WORK: return pastWorkData;
    default: return fineWorkData;
  }
}

void SaveData::SaveWorks(WORK_DATA_TYPE data_type) {
  // The enum value doubles as the index into the three file names, so its order has to stay fine
  // works, favourites, past works.
  int index = static_cast<int>(data_type);
  if (index < 0 || index >= static_cast<int>(WORK_DATA_TYPE::NUM)) return;
  const WorksData& works = WorksOf(data_type);
  SaveWithRetry(WorksDataFileNames[index], [&works] { return SaveJson::ToJson(works); });
}

void SaveData::SaveRandomBokenetaData() {
  SaveWithRetry(RandomBokenetaDataFileName, [this] { return SaveJson::ToJson(randomBokenetaData); });
}

void SaveData::SaveThemeCollectionData() {
  themeCollectionData.themes.assign(themeCollection.begin(), themeCollection.end());
  SaveWithRetry(ThemeCollectionDataFileName, [this] { return SaveJson::ToJson(themeCollectionData); });
}

namespace {

// Reads one record file; a deciphered text that is not a record counts as undecipherable.
template <class T>
int LoadRecord(SaveManager& manager, const std::string& file_name, bool is_read_old, T& out, bool& found) {
  std::string json;
  bool has_json = false;
  found = false;
  int result = manager.LoadJson(file_name, is_read_old, json, has_json);
  if (result != SaveManager::SUCCESS) return result;
  // Parsing goes into a local first, so text that fails part-way leaves out as it was.
  T parsed{};
  if (!SaveJson::FromJson(json, parsed)) return SaveManager::FAILED_TO_DECRYPT;
  out = std::move(parsed);
  found = true;
  return SaveManager::SUCCESS;
}

}  // namespace

int SaveData::LoadWorks(WORK_DATA_TYPE data_type, bool is_read_old, WorksData& out_work_data, bool& found) {
  int index = static_cast<int>(data_type);
  found = false;
  if (index < 0 || index >= static_cast<int>(WORK_DATA_TYPE::NUM)) return SaveManager::UNDEFINED;
  return LoadRecord(*m_manager, WorksDataFileNames[index], is_read_old, out_work_data, found);
}

int SaveData::LoadThemeCollection(bool is_read_old, ThemeCollectionData& out_data, bool& found) {
  return LoadRecord(*m_manager, ThemeCollectionDataFileName, is_read_old, out_data, found);
}

RandomBokenetaData SaveData::LoadRandomBokenetaData() {
  RandomBokenetaData deck;
  bool found = false;
  // The result code is not passed on: a deck that cannot be read becomes an empty one and does not
  // make Load fail.
  LoadRecord(*m_manager, RandomBokenetaDataFileName, false, deck, found);
  return found ? deck : RandomBokenetaData{};
}

// A failure in the main file leaves data unchanged. A failure in a works or theme file returns
// with data already replaced but without the final conversion and repairs, so the state is
// complete only when the result is SUCCESS.
int SaveData::Load(bool is_read_old) {
  if (!m_isSetup) {
    engine::log::Error("SaveData: load before Setup");
    return SaveManager::UNDEFINED;
  }
  std::string json;
  bool has_json = false;
  int result = m_manager->LoadJson(MainDataFileName, is_read_old, json, has_json);
  // These results end the load at once. Going on without text would reach the branch that creates
  // a new game and write it over a save that exists but could not be read.
  if (result == SaveManager::FAILED_TO_READ || result == SaveManager::FAILED_TO_DECRYPT ||
      result == SaveManager::UNDEFINED) {
    return result;
  }
  if (has_json) {
    SaveMainData parsed;
    if (!SaveJson::FromJson(json, parsed)) return SaveManager::FAILED_TO_DECRYPT;
    BufferSetup();
    data = std::move(parsed);
    for (WORK_DATA_TYPE type : {WORK_DATA_TYPE::FINE_WORK, WORK_DATA_TYPE::FAVORITE, WORK_DATA_TYPE::PAST_WORK}) {
      bool found = false;
      int works = LoadWorks(type, is_read_old, WorksOf(type), found);
      if (works != SaveManager::SUCCESS) return works;
    }
    // Build numbers weigh version parts by 100: 1.4.9 is (1 × 100 + 4) × 100 + 9 = 10409 and loses
    // its themes, while 1.5.0, or 10500, keeps them. The empty collection is written first because
    // the read below would otherwise bring the old themes back.
    if (data.lastLaunchedVersion <= kThemeCollectionResetVersion) {
      themeCollection.clear();
      SaveThemeCollectionData();
    }
    bool found = false;
    int themes = LoadThemeCollection(false, themeCollectionData, found);
    if (themes != SaveManager::SUCCESS) return themes;
    themeCollection = std::set<std::string>(themeCollectionData.themes.begin(), themeCollectionData.themes.end());
    randomBokenetaData = LoadRandomBokenetaData();
    data.zuraOpenInfo |= 1;
  } else {
    InitializeAndSave();
  }
  DataFormatChangeToLoad();
  LoadTimeRepairs(has_json);
  return SaveManager::SUCCESS;
}

void SaveData::CopyToNewSavePath() {
  // The setting is on only while loading and is turned off before the writes, so the state is read
  // under one setting and saved under the other.
  m_manager->SetIsEnablePlayerPrefsPersistentDataPath(true);
  // Stops at the first success: the newer copies, the same once more, then the older copies.
  if (Load(false) != SaveManager::SUCCESS && Load(false) != SaveManager::SUCCESS) Load(true);
  m_manager->SetIsEnablePlayerPrefsPersistentDataPath(false);
  for (int pass = 0; pass < 2; ++pass) {
    SaveMain();
    SaveWorks(WORK_DATA_TYPE::FINE_WORK);
    SaveWorks(WORK_DATA_TYPE::FAVORITE);
    SaveWorks(WORK_DATA_TYPE::PAST_WORK);
    SaveRandomBokenetaData();
    SaveThemeCollectionData();
  }
  m_manager->UpdeatePlayerPrefsPersistentDataPath();
}

// Serialises data as it stands. DataFormatChangeToSave is not run, so changes to the DateTime
// members since the last save are missing from the text.
std::string SaveData::GenerateJson() const { return SaveJson::ToJson(data); }

// ----- operations --------------------------------------------------------------------------------

void SaveData::AddWork(std::vector<BokenetaData>& list, const BokenetaData& work, int limit,
                       COLLECTION_CATEGORY category) {
  // Example with limit 3 where B and C are locked: adding N to [A, B, C] gives [N, A, B, C], an
  // excess of 1. The walk from the end passes C and B and drops A, leaving [N, B, C].
  list.insert(list.begin(), work);
  if (limit < 0) limit = 0;
  if (list.size() <= static_cast<size_t>(limit)) return;
  size_t excess = list.size() - static_cast<size_t>(limit);
  std::vector<bool> keep(list.size(), true);
  for (size_t i = list.size(); i-- > 0 && excess > 0;) {
    if (!list[i].IsLocked(category)) {
      keep[i] = false;
      --excess;
    }
  }
  // When more entries are locked than the limit allows, the newest of them go (never happens in play:
  // a list never holds more than its limit before an addition).
  std::vector<BokenetaData> kept;
  for (size_t i = 0; i < list.size(); ++i) {
    if (keep[i]) kept.push_back(std::move(list[i]));
  }
  // The list is still too long only when the locked entries alone exceed the limit: with limit 1
  // and three locked entries, the first two go and the oldest stays.
  if (kept.size() > static_cast<size_t>(limit)) kept.erase(kept.begin(), kept.begin() + (kept.size() - limit));
  list = std::move(kept);
}

void SaveData::AddFineWork(const QuizData& quizData) {
  // The limit depends on the player's additional count for this list, so it is worked out anew for
  // each addition.
  AddWork(fineWorkData.shotDatas, QuizData::CreateBokenetaData(quizData), Params().FineWorkNumMax(data.additionalFineWorkNum),
          COLLECTION_CATEGORY::FINE_WORK);
}

void SaveData::AddPastWork(const QuizData& quizData) {
  AddWork(pastWorkData.shotDatas, QuizData::CreateBokenetaData(quizData), Params().PastWorkNumMax(data.additionalPastWorkNum),
          COLLECTION_CATEGORY::PAST_WORK);
}

void SaveData::AddFavorite(const QuizData& quizData) {
  AddWork(favoriteData.shotDatas, QuizData::CreateBokenetaData(quizData), Params().FavoriteNumMax(data.additionalFavariteNum),
          COLLECTION_CATEGORY::FAVORITE);
}

void SaveData::OpenZura(const std::string& name) {
  int index = ShopDatabase::Entity().GetZuraIndex(name);
  if (index < 0) {
    engine::log::Error("SaveData.OpenZura: no costume named \"" + name + "\"");
    return;
  }
  openZura(index);
}

void SaveData::openZura(int zura_index) {
  if (zura_index < 0) return;
  // The mask is 64 bits wide, so bit 31 is an ordinary bit and not the sign. Costume 5 sets bit 5,
  // value 32; IsZuraOpened has to map an index to its bit in the same way.
  data.zuraOpenInfo |= int64_t{1} << (zura_index % 32);
}

bool SaveData::IsZuraOpened(int zura_index) const {
  return zura_index >= 0 && ((data.zuraOpenInfo >> (zura_index % 32)) & 1) != 0;
}

bool SaveData::IncrementShotUseNum(const std::string& genre_name, const std::string& shot_name) {
  for (auto& genre : data.genreStatus) {
    if (genre.genreName != genre_name) continue;
    for (auto& shot : genre.shotStatuses) {
      if (shot.shotName == shot_name) {
        ++shot.useNum;
        return true;
      }
    }
    // Only the first record with this genre name is searched; a shot missing from it ends in the
    // error below.
    break;
  }
  engine::log::Error("SaveData.IncrementShotUseNum: no status for " + genre_name + " / " + shot_name);
  return false;
}

std::string SaveData::GetPlayerNameWithNanashi() const { return IsNoName() ? "名無し" : data.playerName; }

std::string SaveData::GetHonorificTitle() const {
  const auto& titles = HonorificTitleDatabase::Entity().titles;
  // Index 0 and indexes outside the title list mean that no title is chosen. The grade's name is
  // used then, with the key "grade_name_3" for grade 3.
  if (data.honorificTitleIndex != 0 && data.honorificTitleIndex > 0 &&
      data.honorificTitleIndex < static_cast<int>(titles.size())) {
    return titles[static_cast<size_t>(data.honorificTitleIndex)].name;
  }
  return MessageDatabase::Entity().GetText("grade_name_" + std::to_string(data.playerGrade));
}

bool SaveData::IsHonorificTitleOpened(int index) const {
  return index >= 0 && index < static_cast<int>(data.honorificTitleOpend.size()) &&
         data.honorificTitleOpend[static_cast<size_t>(index)] == '1';
}

void SaveData::SetHonorificTitleOpened(int index, bool open) {
  if (index < 0) return;
  // With 3 characters stored, index 5 grows the string to 6 and fills the gap with '0' before the
  // one character is changed. This happens for open = false too.
  if (static_cast<size_t>(index) >= data.honorificTitleOpend.size()) {
    data.honorificTitleOpend.resize(static_cast<size_t>(index) + 1, '0');
  }
  data.honorificTitleOpend = StringExtention::ChangeCharAt(data.honorificTitleOpend, index, open ? '1' : '0');
}

void SaveData::ClearDailyCount() {
  data.dailyToriColleLevelUp = data.dailyOgiriCount = data.dailySendShatihokoCount = data.dailySNSShareCount = 0;
  // The fill keeps the list's length, which LoadTimeRepairs guarantees to be at least
  // MaxQuestKind.
  std::fill(data.dailyQuestLevels.begin(), data.dailyQuestLevels.end(), 0);
}

bool SaveData::AddThemeCollection(const std::string& theme) { return themeCollection.insert(theme).second; }

void SaveData::DebugAddFavorite(int num) {
  // Goes through AddFavorite, so the list's limit holds and a large num pushes out older unlocked
  // entries.
  for (int i = 0; i < num; ++i) AddFavorite(QuizData::GenerateRandomData(Rng()));
}

void SaveData::DebugAddFineWork(int num) {
  for (int i = 0; i < num; ++i) AddFineWork(QuizData::GenerateRandomData(Rng()));
}

void SaveData::DebugAddPastWork(int num) {
  for (int i = 0; i < num; ++i) AddPastWork(QuizData::GenerateRandomData(Rng()));
}
