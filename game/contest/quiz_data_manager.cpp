/*
 * Moves contest entries, verdicts and counters between the save and the backend through one
 * attached client. The list and result fetches run under the loading panel, turn the JSON into
 * records through ContestObjects, store them in SaveData and only then call back, so callers read
 * the data from the save and not from the callback. Sends build a BackendChange and write it to a
 * class whose live or dev name mostly hangs on isDebugBuild. Attach therefore comes first: it sets
 * both the client and that flag.
 */
#include "game/contest/quiz_data_manager.h"

#include <cstdio>
#include <random>

#include "engine/core/log.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/contest_object_reader.h"
#include "game/contest/diamond_manager.h"
#include "game/contest/ncmb_keys.h"
#include "game/state/game_setup.h"
#include "game/state/save_data.h"

// 0 means not worked out yet; getBuildVersion fills it on first use.
int QuizDataManager::buildVersion = 0;
// The list fetches only raise this flag; a later reply that does not ask for an update leaves it
// raised.
bool QuizDataManager::isUpdatingNecessary = false;
bool QuizDataManager::isDebugBuild = false;
// Counts only together with isDebugBuild. A debug build then reads entries from the live class and
// sends its verdicts there, while SendQuizData still writes to the dev class.
bool QuizDataManager::isForceReceiveProductContestData = false;
std::optional<QuizData> QuizDataManager::TutorialAnswerQuizData;

namespace {

// Not owned: nothing here deletes it, so it has to outlive its time as the attached client.
BackendClient* g_client = nullptr;
std::function<int()> g_slotCount;
std::function<double()> g_uniform;

// An injected source takes precedence, which makes the draws repeatable. The built-in generator is
// seeded once and yields values from 0.0 up to, but not including, 1.0.
double DrawUniform() {
  if (g_uniform) return g_uniform();
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

int SlotCount() {
  if (g_slotCount) return g_slotCount();
  return Parameters::Entity().waitSlotNum;
}

bool GenreExists(const std::string& name) { return ShotDatabase::Entity().IsGenreExist(name); }

std::string AuthorName() {
  SaveData& save = SaveData::Instance();
  return save.GetHonorificTitle() + " " + save.GetPlayerNameWithNanashi();
}

std::optional<BackendError> ErrorOf(const BackendStatus& status) { return status.error; }

DateTime ToDateTime(BackendTime time) { return std::chrono::time_point_cast<std::chrono::milliseconds>(time); }

// A request made without a client fails at once, like a network failure, and never blocks a flow.
BackendError NoClientError() { return {"backend client is not attached", "E000000"}; }

}  // namespace

// Null detaches the client and leaves the debug flag as it was. NCMBDiamondQuery keeps its own
// copy of the flag, so it is updated here to keep the diamond and contest classes on the same
// side.
void QuizDataManager::Attach(BackendClient* client) {
  g_client = client;
  if (client) isDebugBuild = client->Settings().isDebugBuild;
  DiamondManager::NCMBDiamondQuery::isDebugBuild = isDebugBuild;
}

BackendClient* QuizDataManager::Client() { return g_client; }

void QuizDataManager::SetSlotCountSource(std::function<int()> slot_count) { g_slotCount = std::move(slot_count); }

void QuizDataManager::SetUniformSource(std::function<double()> uniform01) { g_uniform = std::move(uniform01); }

int QuizDataManager::getBuildVersion() {
  if (buildVersion == 0) buildVersion = CurrentBundleVersion::BuildNumber(CurrentBundleVersion::version());
  return buildVersion;
}

std::string QuizDataManager::UsingContestData() {
  return isDebugBuild ? NCMBQueryKeys::ContestDataDev : NCMBQueryKeys::ContestData;
}

std::string QuizDataManager::UsingTodaysFineData() {
  return isDebugBuild ? NCMBQueryKeys::VeryFineData_Dev : NCMBQueryKeys::VeryFineData;
}

std::string QuizDataManager::UsingTitleDiamondCounter() {
  return isDebugBuild ? NCMBQueryKeys::TitleDiamondCounter_Dev : NCMBQueryKeys::TitleDiamondCounter;
}

// SendJudgeData writes to this class too, so a verdict lands in the class its entry was fetched
// from.
std::string QuizDataManager::ReceivingContestData() {
  return isDebugBuild && isForceReceiveProductContestData ? NCMBQueryKeys::ContestData : UsingContestData();
}

void QuizDataManager::SendQuizData(const std::string& themeWord, const std::string& speechText, int fontSize,
                                   bool isBold, const std::string& genreName, const std::string& shotName,
                                   int zuraIndex, SendCallback complete_callback) {
  const SaveMainData& data = SaveData::Data();
  const Parameters& parameters = Parameters::Entity();
  BackendChange entry;
  // The tally starts as explicit zeros, and SendJudgeData later adds to these fields by
  // increments. Grade, level and author name are taken as they are now; a later change in the save
  // does not reach an entry already sent.
  entry.Set(NCMBKeys::Guid, data.guid)
      .Set(NCMBKeys::ThemeWord, themeWord)
      .Set(NCMBKeys::Speech, speechText)
      .Set(NCMBKeys::ShotGenre, genreName)
      .Set(NCMBKeys::ShotName, shotName)
      .Set(NCMBKeys::Grade, data.playerGrade)
      .Set(NCMBKeys::PlayerLevel, data.playerLevel)
      .Set(NCMBKeys::FontSize, fontSize)
      .Set(NCMBKeys::IsBold, isBold)
      .Set(NCMBKeys::ZuraIndex, zuraIndex)
      .Set(NCMBKeys::PlayerName, AuthorName())
      .Set(NCMBKeys::NumWin1, 0)
      .Set(NCMBKeys::NumWin2, 0)
      .Set(NCMBKeys::NumWin3, 0)
      .Set(NCMBKeys::NumWin4, 0)
      .Set(NCMBKeys::NumLose1, 0)
      .Set(NCMBKeys::NumAnswer, 0)
      .Set(NCMBKeys::BuildVersion, parameters.preferedVersion)
      .Set(NCMBKeys::IsPreferedBuild, parameters.isPreferedBuild);
  // Tested before the client, so an unknown genre gets its own message even when no client is
  // attached.
  if (!GenreExists(genreName)) {
    if (complete_callback) complete_callback(false, "", BackendError{"genre name is not exist.", ""});
    return;
  }
  if (!g_client) {
    if (complete_callback) complete_callback(false, "", NoClientError());
    return;
  }
  // The object id is empty because the entry is new. The id reported back on success is the one
  // ReceiveResultQuizData needs to fetch the tally later.
  g_client->Save(UsingContestData(), "", entry, [complete_callback](const BackendStatus& status) {
    if (!complete_callback) return;
    if (status.success) {
      complete_callback(true, status.objectId, std::nullopt);
    } else {
      complete_callback(false, "", ErrorOf(status));
    }
  });
}

namespace {

// A list fetch under the loading cover: an error or an empty list goes to the caller as it is;
// a non-empty list is taken by `take`, after which the caller hears of the success.
void FetchList(const std::string& class_name, const BackendQuery& query, QuizDataManager::CompleteCallback callback,
               std::function<void(const std::vector<nlohmann::json>&)> take) {
  if (!g_client) {
    if (callback) callback(false, NoClientError());
    return;
  }
  LoadingPanel::LoadIn();
  g_client->Find(class_name, query,
                 [callback, take](const BackendStatus& status, const std::vector<nlohmann::json>& objects) {
                   LoadingPanel::LoadOut();
                   // An empty list is a failure for the caller even though the request worked. The
                   // error may then be absent, so a callback must check it before reading it.
                   if (!status.success || objects.empty()) {
                     if (callback) callback(false, ErrorOf(status));
                     return;
                   }
                   // Storing comes first, so the save already holds the new entries when the
                   // callback runs.
                   take(objects);
                   if (callback) callback(true, std::nullopt);
                 });
}

}  // namespace

void QuizDataManager::ReceiveJudgeQuizData(CompleteCallback complete_callback, bool is_request_older_data) {
  BackendQuery query;
  // Newest first, ten entries per slot: 4 slots ask for at most 40.
  query.Limit(SlotCount() * 10).OrderByDescending(NCMBObjectKeys::CreateDate);
  // The bound is the creation time kept from an earlier fetch, so repeated requests for older data
  // step further back.
  if (is_request_older_data) query.LessThan(NCMBObjectKeys::CreateDate, SaveData::Instance().lastOldestQuizCreatedTime);
  FetchList(ReceivingContestData(), query, std::move(complete_callback), [](const std::vector<nlohmann::json>& objects) {
    SaveData& save = SaveData::Instance();
    auto set = ContestObjects::ReadJudgeSet(objects, save.data.guid, getBuildVersion(), GenreExists);
    // Without a creation time in the set, the earlier bound stays. The cached entries below are
    // replaced, not added to.
    if (set.oldestCreated) save.lastOldestQuizCreatedTime = ToDateTime(*set.oldestCreated);
    if (set.updateNecessary) isUpdatingNecessary = true;
    save.data.cachedQuizData = std::move(set.entries);
    save.lastQuizFetchTime = save.clock();
    save.SaveMain();
  });
}

void QuizDataManager::ReceiveTodaysTodaysFineQuizData(CompleteCallback complete_callback, bool is_date_designated,
                                                      int max_receives) {
  BackendQuery query;
  query.Limit(max_receives).OrderByDescending(NCMBKeys::Score);
  if (is_date_designated) query.EqualTo(NCMBKeys::DateInt, GetTodayDateInt() - 1);
  // The same debug override as in ReceivingContestData, applied to the fine-work class.
  std::string class_name = isDebugBuild && isForceReceiveProductContestData ? NCMBQueryKeys::VeryFineData
                                                                            : UsingTodaysFineData();
  // Cleared before the request goes out, so a failed or empty fetch leaves no older works in the
  // cache.
  SaveData::Data().cachedTodaysFineWorks.clear();
  FetchList(class_name, query, std::move(complete_callback), [](const std::vector<nlohmann::json>& objects) {
    // The reader gets CalcScore, while the Score field that orders the query was written with
    // CalcScoreForTodaysFine. The two weigh judgements differently: a special counts 4.0 there and
    // specialGoodCountForTable here, so they need not rank works alike.
    auto list = ContestObjects::ReadTodaysFineList(objects, getBuildVersion(), GenreExists,
                                                   [](int answers, int win2, int win3, int win4) {
                                                     return QuizData::CalcScore(answers, 0, win2, win3, win4);
                                                   });
    if (list.updateNecessary) isUpdatingNecessary = true;
    SaveMainData& data = SaveData::Data();
    data.cachedTodaysFineWorks = std::move(list.entries);
    data.lastTodaysFineWorksFetchDateInt = GetTodayDateInt();
    SaveData::Instance().SaveMain();
  });
}

void QuizDataManager::ReceiveResultQuizData(const std::string& receiveObjectId, CompleteCallback complete_callback) {
  if (!g_client) {
    if (complete_callback) complete_callback(false, NoClientError());
    return;
  }
  LoadingPanel::LoadIn();
  // Reads from the class SendQuizData writes to, so the forced live class plays no part for the
  // player's own entry.
  g_client->Fetch(UsingContestData(), receiveObjectId,
                  [complete_callback, receiveObjectId](const BackendStatus& status, const nlohmann::json& object) {
                    LoadingPanel::LoadOut();
                    if (!status.success) {
                      if (complete_callback) complete_callback(false, ErrorOf(status));
                      return;
                    }
                    auto result = ContestObjects::ReadResult(object, receiveObjectId);
                    // Works on the local copy before it is stored: the save receives the adjusted
                    // tally, and nothing is written back to the backend.
                    ContestObjects::ApplyMinimumTally(result.quiz, Parameters::Entity().resultSushiNumMin, DrawUniform);
                    SaveData& save = SaveData::Instance();
                    save.resultQuizData = result.quiz;
                    if (result.created) save.resultQuizCreatedData = ToDateTime(*result.created);
                    // A missing array becomes an empty one, so values from an earlier result do
                    // not linger. Unlike the list fetches, this path does not call SaveMain.
                    save.resultQuizZuraArray = result.zuraArray.value_or(std::vector<int>{});
                    if (complete_callback) complete_callback(true, std::nullopt);
                  });
}

void QuizDataManager::SendJudgeData(const JudgeData& judgeData, bool isDiscard) {
  SendJudgeData(judgeData.ObjectId, judgeData.starNum, judgeData.zuraIndex, isDiscard);
}

void QuizDataManager::SendJudgeData(const std::string& objectId, int starNum, int zura_index, bool isDiscard) {
  // Sent as increments and not as totals, so verdicts from several players add up instead of
  // overwriting each other. For example, starNum 2 with zura_index 5 adds 1 to NumAnswer and to
  // NumWin3 and appends 5 to ZuraArray. A discard adds 1 to NumAnswer and to NumDiscard and
  // ignores the stars.
  BackendChange verdict;
  verdict.Increment(NCMBKeys::NumAnswer, 1);
  if (isDiscard) {
    verdict.Increment(NCMBKeys::NumDiscard, 1);
  } else {
    // Field suffixes run one ahead of the stars: 1 star goes to NumWin2, 3 stars to NumWin4. A
    // value outside 0 to 3 still counts in NumAnswer.
    switch (starNum) {
      case 0:
        verdict.Increment(NCMBKeys::NumLose1, 1);
        break;
      case 1:
        verdict.Increment(NCMBKeys::NumWin2, 1);
        // Index 0 is not appended, and ratings 0 and 3 leave the array alone whatever the index
        // is.
        if (zura_index != 0) verdict.Append(NCMBKeys::ZuraArray, zura_index);
        break;
      case 2:
        verdict.Increment(NCMBKeys::NumWin3, 1);
        if (zura_index != 0) verdict.Append(NCMBKeys::ZuraArray, zura_index);
        break;
      case 3:
        verdict.Increment(NCMBKeys::NumWin4, 1);
        break;
      default:
        break;
    }
  }
  if (!g_client) {
    engine::log::Error("send judge error");
    return;
  }
  g_client->Save(ReceivingContestData(), objectId, verdict, [](const BackendStatus& status) {
    if (!status.success) {
      engine::log::Error("send judge error");
    }
  });
}

void QuizDataManager::SendTodaysFineData(const QuizData& quiz, CompleteCallback complete_callback) {
  const SaveMainData& data = SaveData::Data();
  const Parameters& parameters = Parameters::Entity();
  BackendChange candidate;
  // Guid, grade, level and author name come from this player's save, so the record carries this
  // player's name whatever quiz.PlayerName holds. The record is a new object; ObjId keeps the id
  // of the contest entry it was made from.
  candidate.Set(NCMBKeys::Guid, data.guid)
      .Set(NCMBKeys::ThemeWord, quiz.ThemeWord)
      .Set(NCMBKeys::Speech, quiz.Speech)
      .Set(NCMBKeys::ShotGenre, quiz.ShotGenre)
      .Set(NCMBKeys::ShotName, quiz.ShotName)
      .Set(NCMBKeys::Grade, data.playerGrade)
      .Set(NCMBKeys::PlayerLevel, data.playerLevel)
      .Set(NCMBKeys::FontSize, quiz.fontSize)
      .Set(NCMBKeys::IsBold, quiz.isBold)
      .Set(NCMBKeys::ZuraIndex, quiz.zuraIndex)
      .Set(NCMBKeys::NumWin1, quiz.NumWin1)
      .Set(NCMBKeys::NumWin2, quiz.NumWin2)
      .Set(NCMBKeys::NumWin3, quiz.NumWin3)
      .Set(NCMBKeys::NumWin4, quiz.NumWin4)
      .Set(NCMBKeys::NumLose1, quiz.NumLose1)
      .Set(NCMBKeys::NumAnswer, quiz.NumAnswer)
      .Set(NCMBKeys::BuildVersion, parameters.preferedVersion)
      .Set(NCMBKeys::IsPreferedBuild, parameters.isPreferedBuild)
      .Set(NCMBKeys::DateInt, GetTodayDateInt())
      .Set(NCMBKeys::Score, QuizData::CalcScoreForTodaysFine(quiz.NumAnswer, 0, quiz.NumWin2, quiz.NumWin3, quiz.NumWin4))
      .Set(NCMBKeys::ObjId, quiz.ObjectId)
      .Set(NCMBKeys::PlayerName, AuthorName());
  if (!g_client) {
    if (complete_callback) complete_callback(false, NoClientError());
    return;
  }
  g_client->Save(UsingTodaysFineData(), "", candidate, [complete_callback](const BackendStatus& status) {
    if (complete_callback) complete_callback(status.success, status.success ? std::nullopt : ErrorOf(status));
  });
}

// Names the counter field of the current local month, so each month counts in its own field: year
// 2030, month 3 gives "203003". The time comes from the save's clock, like the fetch time of the
// judge entries.
std::string QuizDataManager::UsingCounterFieldName() {
  CivilDateTime now = ToLocalCivil(SaveData::Instance().clock());
  char text[24];
  std::snprintf(text, sizeof text, "%d%02d", now.year, now.month);
  return text;
}

namespace {

void IncrementCounter(const std::string& class_name, const std::string& object_id, const std::string& title,
                      int amount) {
  // An empty id has to stop here, since saving with an empty id is how the sends above create a
  // new object. Callers pass one when the genre is unknown.
  if (!g_client || object_id.empty()) {
    engine::log::Error("increment using counter error : " + title);
    return;
  }
  BackendChange change;
  change.Increment(QuizDataManager::UsingCounterFieldName(), amount);
  g_client->Save(class_name, object_id, change, [title](const BackendStatus& status) {
    if (!status.success) engine::log::Error("increment using counter error : " + title);
  });
}

}  // namespace

void QuizDataManager::IncrementUsingCounter(const std::string& title) {
  const GenreInfo* genre = ShotDatabase::Entity().FindGenre(title);
  IncrementCounter(NCMBQueryKeys::UsingCounter, genre ? genre->usingCounterObjectId : "", title, 1);
}

// A genre has separate counter objects in the live and dev classes. The id is chosen by the same
// flag as UsingTitleDiamondCounter, and the two must agree or the id would point into the wrong
// class.
void QuizDataManager::AddTitleDiamondCounter(const std::string& title, int amount) {
  const GenreInfo* genre = ShotDatabase::Entity().FindGenre(title);
  std::string id;
  if (genre) id = isDebugBuild ? genre->usingTitleDiamondCounterObjectId_Dev : genre->usingTitleDiamondCounterObjectId;
  IncrementCounter(UsingTitleDiamondCounter(), id, title, amount);
}

// The callback hears only of success: without a client, with an unknown genre or after a failed
// fetch it is not called, so a caller must not wait on it. It receives the whole object, in which
// UsingCounterFieldName gives the key of the current month.
void QuizDataManager::GetUsingCounter(const std::string& title, ObjectCallback callback) {
  const GenreInfo* genre = ShotDatabase::Entity().FindGenre(title);
  if (!g_client || !genre) {
    engine::log::Error("get using counter error : " + title);
    return;
  }
  g_client->Fetch(NCMBQueryKeys::UsingCounter, genre->usingCounterObjectId,
                  [callback, title](const BackendStatus& status, const nlohmann::json& object) {
                    if (!status.success) {
                      engine::log::Error("get using counter error : " + title);
                      return;
                    }
                    if (callback) callback(object);
                  });
}

// Dating a candidate and asking for a day's works both go through here, so they follow the same
// idea of today.
int QuizDataManager::GetTodayDateInt() { return SaveData::Instance().TodayDateInt(); }
