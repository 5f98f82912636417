#pragma once
// The game's only road to the contest classes of the backend: uploads a caption, fetches captions
// to judge, sends verdicts, fetches one's own result, sends and fetches today's fine works and
// keeps the usage counters. Every request is asynchronous; callbacks run on the main thread when
// the backend client delivers its completions.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/contest/backend_client.h"
#include "game/contest/quiz_data.h"

struct JudgeData;

class QuizDataManager {
 public:
  using ErrorRef = const std::optional<BackendError>&;
  using SendCallback = std::function<void(bool success, const std::string& object_id, ErrorRef error)>;
  using CompleteCallback = std::function<void(bool success, ErrorRef error)>;
  using ObjectCallback = std::function<void(const nlohmann::json& object)>;

  static int buildVersion;
  static bool isUpdatingNecessary;
  static bool isDebugBuild;
  static bool isForceReceiveProductContestData;
  // The tutorial's local caption: shown as a result, never uploaded. Empty when none.
  static std::optional<QuizData> TutorialAnswerQuizData;

  // Wiring, done once at start-up: the client (whose settings give the debug switch), the source
  // of the number of wait-slot views (the judge fetch asks for ten per slot) and the draw in [0, 1)
  // of the device-only judgements. Tests replace them.
  static void Attach(BackendClient* client);
  static BackendClient* Client();
  static void SetSlotCountSource(std::function<int()> slot_count);
  static void SetUniformSource(std::function<double()> uniform01);

  static int getBuildVersion();
  static std::string UsingContestData();
  static std::string UsingTodaysFineData();
  static std::string UsingTitleDiamondCounter();

  static void SendQuizData(const std::string& themeWord, const std::string& speechText, int fontSize, bool isBold,
                           const std::string& genreName, const std::string& shotName, int zuraIndex,
                           SendCallback complete_callback);
  static void ReceiveJudgeQuizData(CompleteCallback complete_callback, bool is_request_older_data);
  static void ReceiveTodaysTodaysFineQuizData(CompleteCallback complete_callback, bool is_date_designated,
                                              int max_receives);
  static void ReceiveResultQuizData(const std::string& receiveObjectId, CompleteCallback complete_callback);
  static void SendJudgeData(const JudgeData& judgeData, bool isDiscard);
  static void SendJudgeData(const std::string& objectId, int starNum, int zura_index, bool isDiscard);
  static void SendTodaysFineData(const QuizData& quiz, CompleteCallback complete_callback);

  static std::string UsingCounterFieldName();
  static void IncrementUsingCounter(const std::string& title);
  static void AddTitleDiamondCounter(const std::string& title, int amount);
  static void GetUsingCounter(const std::string& title, ObjectCallback callback);
  static int GetTodayDateInt();

 private:
  // The contest class of fetches and verdicts: the release one when forced in a debug build.
  static std::string ReceivingContestData();
};
