// The contest service and the wallet against a live backend: uploads, the judge set, yesterday's
// best, results, verdicts, counters, wallet reports and gift codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/services/key_value_store.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/backend_client.h"
#include "game/contest/diamond_guard.h"
#include "game/contest/diamond_manager.h"
#include "game/contest/gift_code_window.h"
#include "game/contest/quiz_data_manager.h"
#include "game/state/game_setup.h"
#include "game/state/save_data.h"
#include "tests/game/contest/backend_server.h"

using nlohmann::json;

namespace {

// An upper limit for waiting on the backend, not a fixed delay.
constexpr auto kWait = std::chrono::seconds(20);
constexpr const char* kGenre = "samurai";

// Gives each test its own BackendServer, save folder and client. The managers and SaveData are
// process-wide, so SetUp puts them into a known state and TearDown unhooks what points into the
// fixture. A request is only queued by the call that makes it; tests then use Deliver to run the
// callbacks and check the results after it.
class ContestServiceTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and the test body is not run, so tests may rely on a started
  // server and loaded data.
  void SetUp() override {
    m_server = std::make_unique<BackendServer>();
    ASSERT_TRUE(m_server->Started()) << m_server->Failure();
    DataError error;
    ASSERT_TRUE(Parameters::Load(std::string(SUSHI_SOURCE_ASSETS) + "/data/parameters.json", error)) << error.message;
    ASSERT_TRUE(ShotDatabase::Load(std::string(SUSHI_SOURCE_ASSETS) + "/data/shots.json", error)) << error.message;
    // Pinned after loading, so the expected numbers do not depend on the parameters file: five is
    // the total reached in the top-up test, and 10520 is the build that entries are compared with.
    Parameters::Entity().resultSushiNumMin = 5;
    Parameters::Entity().preferedVersion = 10520;
    Parameters::Entity().isPreferedBuild = false;

    char pattern[] = "/tmp/contest-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_saveFolder = pattern;
    SaveData& save = SaveData::Instance();
    // SaveData is a singleton and another test may have replaced its clock, so the real one is put
    // back before the save is set up.
    save.clock = SystemNow;
    save.Setup(m_saveFolder, m_saveStore, BuildSettings::Instance().EncryptKey(),
               BuildSettings::Instance().PasswordChars());
    save.InitializeAndSave();
    // Uploads and wallet reports are later looked up by this guid, and the judge fetch uses it to
    // tell the player's own entry from others.
    save.data.guid = "me-0000";
    save.data.playerName = "tester";
    DiamondGuard::SetKey("contest-test-guard-key");

    m_client = MakeClient(m_store);
    // The manager is handed a raw pointer while the fixture keeps ownership, so TearDown has to
    // detach it before m_client is destroyed.
    QuizDataManager::Attach(m_client.get());
    QuizDataManager::SetSlotCountSource([] { return 3; });
    // Static flags outlive a test; clearing them keeps one test's update notice or forced release
    // fetch out of the next.
    QuizDataManager::isUpdatingNecessary = false;
    QuizDataManager::isForceReceiveProductContestData = false;
    DiamondManager::Instance().ResetForTest();
  }

  // Runs before the members are destroyed, so the statics let go of the client and of the sources
  // set by a test. The uniform source in particular may capture a test's local variable.
  void TearDown() override {
    QuizDataManager::Attach(nullptr);
    QuizDataManager::SetUniformSource(nullptr);
    QuizDataManager::SetSlotCountSource(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_saveFolder, ignored);
  }

  // The store is passed by reference and must outlive the client. The debug flag is true, which is
  // why the tests look in the _Dev classes.
  std::unique_ptr<BackendClient> MakeClient(engine::KeyValueStore& store) const {
    return std::make_unique<BackendClient>(m_server->ClientSettings(true), store);
  }

  // The ASSERT leaves only this helper, not the calling test, so callers check their own result
  // flags afterwards.
  void Deliver(BackendClient* client = nullptr) {
    ASSERT_TRUE((client ? client : m_client.get())->DeliverUntilIdle(kWait));
  }

  // An entry of another player, written by an operator so that tests may choose every field.
  std::string OtherEntry(const std::string& speech, int answers, json extra = json::object()) {
    json entry = {{"Guid", "other-" + speech}, {"ThemeWord", "theme"}, {"Speech", speech},  {"ShotGenre", kGenre},
                  {"ShotName", "samurai_01"},  {"Grade", 2},           {"PlayerLevel", 4},  {"FontSize", 24},
                  {"IsBold", false},           {"ZuraIndex", 0},       {"PlayerName", "p"}, {"NumAnswer", answers},
                  {"BuildVersion", 10520},     {"IsPreferedBuild", false}};
    // update replaces fields of the same name, so `extra` can override the defaults above, for
    // example BuildVersion 10600 instead of 10520.
    entry.update(extra);
    std::string body;
    EXPECT_EQ(m_server->Operator("POST", "/classes/ContestData_Dev", entry.dump(), &body), 201) << body;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // distinct creation times
    return json::parse(body, nullptr, false).value("objectId", "");
  }

  json OperatorGet(const std::string& path) {
    std::string body;
    EXPECT_EQ(m_server->Operator("GET", path, "", &body), 200) << path << " " << body;
    return json::parse(body, nullptr, false);
  }

  // Uploads through the game's own path and returns the id the backend gave. The callback fills
  // `id` during Deliver, so the return must come after it; a failed upload is reported there and
  // `id` is not to be relied on.
  std::string SendOwn(const std::string& speech) {
    std::string id;
    QuizDataManager::SendQuizData("theme", speech, 26, true, kGenre, "samurai_02", 3,
                                  [&](bool success, const std::string& object_id, QuizDataManager::ErrorRef error) {
                                    EXPECT_TRUE(success) << (error ? error->message + " " + error->code : "");
                                    id = object_id;
                                  });
    Deliver();
    return id;
  }

  // A verdict from another install (each install may vote once on an entry).
  void VerdictFromAnotherInstall(const std::string& id, int star, int zura, bool discard) {
    engine::MemoryKeyValueStore store;
    auto judge = MakeClient(store);
    QuizDataManager::Attach(judge.get());
    QuizDataManager::SendJudgeData(id, star, zura, discard);
    Deliver(judge.get());
    // Restores the fixture's client before `judge` goes out of scope; otherwise the manager would
    // keep a dangling pointer.
    QuizDataManager::Attach(m_client.get());
  }

  // Members are destroyed in reverse order: the client goes first, while its store and the server
  // still exist.
  std::unique_ptr<BackendServer> m_server;
  engine::MemoryKeyValueStore m_store;
  engine::MemoryKeyValueStore m_saveStore;
  std::string m_saveFolder;
  std::unique_ptr<BackendClient> m_client;
};

// Reads the record back with an operator request, so the check covers what the backend stored and
// not only what the client believed it sent.
TEST_F(ContestServiceTest, UploadWritesEveryFieldAndRefusesUnknownGenres) {
  std::string id = SendOwn("my caption");
  ASSERT_FALSE(id.empty());
  json object = OperatorGet("/classes/ContestData_Dev/" + id);
  EXPECT_EQ(object["Guid"], "me-0000");
  EXPECT_EQ(object["Speech"], "my caption");
  EXPECT_EQ(object["ShotName"], "samurai_02");
  EXPECT_EQ(object["FontSize"], 26);
  EXPECT_EQ(object["IsBold"], true);
  EXPECT_EQ(object["ZuraIndex"], 3);
  EXPECT_EQ(object["NumAnswer"], 0);
  EXPECT_EQ(object["BuildVersion"], 10520);
  EXPECT_EQ(object["PlayerName"], SaveData::Instance().GetHonorificTitle() + " tester");

  bool called = false;
  // An empty genre is refused inside the call itself. The callback has run before SendQuizData
  // returns, which is why no Deliver follows and no request is pending.
  QuizDataManager::SendQuizData("theme", "x", 20, false, "", "samurai_01", 0,
                                [&](bool success, const std::string& object_id, QuizDataManager::ErrorRef error) {
                                  called = true;
                                  EXPECT_FALSE(success);
                                  EXPECT_EQ(object_id, "");
                                  ASSERT_TRUE(error.has_value());
                                  EXPECT_EQ(error->message, "genre name is not exist.");
                                });
  EXPECT_TRUE(called) << "answered at once, nothing sent";
  EXPECT_EQ(m_client->PendingCount(), 0);
}

// One own entry plus 29 others makes thirty. The own one may not be offered for judging, yet its
// creation time must still become the oldest time seen, or the next request for older entries
// would start from the wrong place.
TEST_F(ContestServiceTest, JudgeFetchOfThirtyWhoseOldestIsOwn) {
  std::string own = SendOwn("my own, the oldest");
  // Keeps the own entry strictly older than the first of the others at millisecond resolution.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  // (i * 7) % 5 runs 0, 2, 4, 1, 3 and repeats, so the creation order is not the answer order and
  // the sort has something to do.
  for (int i = 0; i < 29; ++i) OtherEntry("caption " + std::to_string(i), (i * 7) % 5);
  json own_object = OperatorGet("/classes/ContestData_Dev/" + own);
  auto own_created = ReadBackendDate(own_object, "createdAt");
  ASSERT_TRUE(own_created.has_value());

  SaveData& save = SaveData::Instance();
  int load_count_while_running = -1;
  bool result = false;
  QuizDataManager::ReceiveJudgeQuizData(
      [&](bool success, QuizDataManager::ErrorRef error) {
        result = success;
        EXPECT_FALSE(error.has_value());
      },
      false);
  // Read before Deliver, while the request is still open: the panel must count one load now and
  // none after the callback.
  load_count_while_running = LoadingPanel::LoadCount();
  Deliver();
  EXPECT_EQ(load_count_while_running, 1);
  EXPECT_EQ(LoadingPanel::LoadCount(), 0);
  ASSERT_TRUE(result);
  ASSERT_EQ(save.data.cachedQuizData.size(), 29u);
  for (const auto& quiz : save.data.cachedQuizData) EXPECT_NE(quiz.ObjectId, own);
  for (size_t i = 1; i < 29; ++i) {
    // Fewest answers first. Ties are expected, since 29 entries share five values, so the
    // comparison allows equality.
    EXPECT_LE(save.data.cachedQuizData[i - 1].NumAnswer, save.data.cachedQuizData[i].NumAnswer);
  }
  EXPECT_EQ(save.lastOldestQuizCreatedTime, std::chrono::time_point_cast<std::chrono::milliseconds>(*own_created));

  // Nothing is older than the player's own entry: no error, and the set stays as it was.
  bool older_result = true;
  // The last argument asks for entries older than the oldest time recorded. older_result starts as
  // true, so seeing false also proves that the callback ran.
  QuizDataManager::ReceiveJudgeQuizData(
      [&](bool success, QuizDataManager::ErrorRef error) {
        older_result = success;
        EXPECT_FALSE(error.has_value());
      },
      true);
  Deliver();
  EXPECT_FALSE(older_result);
  EXPECT_EQ(save.data.cachedQuizData.size(), 29u);
}

// Three entries go in and two come out, because of two equal captions the older one stays. A
// higher build number alone must not raise the update flag; the entry also has to be marked as
// preferred.
TEST_F(ContestServiceTest, JudgeFetchDropsDuplicateCaptionsAndNoticesNewerPreferredBuilds) {
  std::string older = OtherEntry("same words", 0);
  OtherEntry("same words", 0);
  OtherEntry("newer build, not preferred", 1, {{"BuildVersion", 10600}, {"IsPreferedBuild", false}});
  auto fetch = [&] {
    QuizDataManager::ReceiveJudgeQuizData([](bool success, QuizDataManager::ErrorRef) { EXPECT_TRUE(success); },
                                          false);
    Deliver();
  };
  fetch();
  // A reference to the live vector, so the second fetch shows up here without reading it again.
  auto& cached = SaveData::Data().cachedQuizData;
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[0].ObjectId, older);
  EXPECT_FALSE(QuizDataManager::isUpdatingNecessary);

  // 10600 is above the pinned 10520 and marked preferred, so the flag is raised. With two answers
  // the entry sorts behind those with 0 and 1, at index 2.
  std::string preferred = OtherEntry("newer preferred build", 2, {{"BuildVersion", 10600}, {"IsPreferedBuild", true}});
  fetch();
  EXPECT_TRUE(QuizDataManager::isUpdatingNecessary);
  ASSERT_EQ(cached.size(), 3u);
  EXPECT_EQ(cached[2].ObjectId, preferred) << "the entry is still used";
}

// Author A has three candidates from yesterday with themes X, Y, X. By score "first" (900) takes X
// and "second" (800) brings a new theme, while "third" (700) repeats X and is dropped. B's 999 is
// dated today and must not count as yesterday's.
TEST_F(ContestServiceTest, YesterdaysBestKeepsAnAuthorsWorkWithANewTheme) {
  int today = QuizDataManager::GetTodayDateInt();
  auto candidate = [&](const std::string& guid, const std::string& theme, const std::string& shot,
                       const std::string& speech, int score, int day) {
    json fine = {{"Guid", guid},   {"ThemeWord", theme}, {"ShotGenre", kGenre}, {"ShotName", shot},
                 {"Speech", speech}, {"FontSize", 22},   {"NumAnswer", 10},     {"NumWin2", 2},
                 {"NumWin3", 3},   {"NumWin4", 1},       {"DateInt", day},      {"Score", score},
                 {"ObjId", "c-" + speech}};
    EXPECT_EQ(m_server->Operator("POST", "/classes/VeryFineData_Dev", fine.dump()), 201);
  };
  candidate("A", "X", "samurai_01", "first", 900, today - 1);
  candidate("A", "Y", "samurai_02", "second", 800, today - 1);
  candidate("A", "X", "samurai_02", "third", 700, today - 1);
  candidate("B", "Z", "samurai_03", "today's", 999, today);
  // Filled with four blank entries so that the check before Deliver can show the list being
  // emptied by the call itself.
  SaveData::Data().cachedTodaysFineWorks.resize(4);
  bool result = false;
  QuizDataManager::ReceiveTodaysTodaysFineQuizData([&](bool success, QuizDataManager::ErrorRef) { result = success; },
                                                   true, 10);
  EXPECT_TRUE(SaveData::Data().cachedTodaysFineWorks.empty()) << "emptied before the request";
  Deliver();
  ASSERT_TRUE(result);
  const auto& works = SaveData::Data().cachedTodaysFineWorks;
  ASSERT_EQ(works.size(), 2u);
  EXPECT_EQ(works[0].Speech, "first");
  EXPECT_EQ(works[1].Speech, "second");
  EXPECT_EQ(works[0].ObjectId, "c-first");
  // The expected score is worked out from the tally of the record, not taken from its stored Score
  // of 900.
  EXPECT_EQ(works[0].score, QuizData::CalcScore(10, 0, 2, 3, 1));
  EXPECT_EQ(SaveData::Data().lastTodaysFineWorksFetchDateInt, today);
}

// One real vote with a minimum of five leaves four judgements to be made up on the device, one for
// each prepared draw.
TEST_F(ContestServiceTest, ResultBelowTheMinimumIsToppedUpOnTheDevice) {
  std::string id = SendOwn("waiting for votes");
  VerdictFromAnotherInstall(id, 1, 6, false);
  // Fixed draws replace the random source. They are popped as used, so an empty queue at the end
  // shows that exactly four were taken.
  std::deque<double> draws = {0.1, 0.5, 0.9, 0.2};
  QuizDataManager::SetUniformSource([&draws] {
    double r = draws.front();
    draws.pop_front();
    return r;
  });
  bool result = false;
  QuizDataManager::ReceiveResultQuizData(id, [&](bool success, QuizDataManager::ErrorRef) { result = success; });
  Deliver();
  ASSERT_TRUE(result);
  const QuizData& quiz = SaveData::Instance().resultQuizData;
  EXPECT_EQ(quiz.ObjectId, id);
  // The real vote has star 1 and counts in NumWin2; the four draws add one more there, two in
  // NumLose1 and one in NumWin3. Together 2 + 2 + 1 = 5 answers.
  EXPECT_EQ(quiz.NumAnswer, 5);
  EXPECT_EQ(quiz.NumWin2, 2);
  EXPECT_EQ(quiz.NumLose1, 2);
  EXPECT_EQ(quiz.NumWin3, 1);
  EXPECT_EQ(quiz.fontSize, 26);
  EXPECT_TRUE(quiz.isBold);
  // Only the real vote's costume 6 is listed; made-up judgements add none.
  EXPECT_EQ(SaveData::Instance().resultQuizZuraArray, (std::vector<int>{6}));
  EXPECT_TRUE(draws.empty());
  // The added judgements exist only on the device.
  EXPECT_EQ(OperatorGet("/classes/ContestData_Dev/" + id)["NumAnswer"], 1);

  // Starts as true so that the final check fails if the callback never runs.
  bool missing = true;
  QuizDataManager::ReceiveResultQuizData("NoSuchId00", [&](bool success, QuizDataManager::ErrorRef error) {
    missing = success;
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, "E404001");
  });
  Deliver();
  EXPECT_FALSE(missing);
}

// Star 0 counts in NumLose1, 1 in NumWin2, 2 in NumWin3 and 3 in NumWin4. The discarded verdict
// raises NumDiscard instead of its star's counter, so NumWin3 stays at 1, but it is still one of
// the six answers.
TEST_F(ContestServiceTest, VerdictsCountTheirRatingAndCostume) {
  std::string id = SendOwn("judge me");
  struct Verdict {
    int star, zura;
    bool discard;
  };
  // Costumes 5 (star 2) and 9 (star 1) are kept. 7 and 4 come with stars 3 and 0 and are dropped,
  // and the 0 sent with star 1 leaves no entry either.
  const Verdict verdicts[] = {{1, 0, false}, {2, 5, false}, {1, 9, false}, {3, 7, false}, {0, 4, false}, {2, 0, true}};
  // Each verdict is delivered before the next is sent, which fixes the order in ZuraArray.
  for (const auto& v : verdicts) VerdictFromAnotherInstall(id, v.star, v.zura, v.discard);
  json object = OperatorGet("/classes/ContestData_Dev/" + id);
  EXPECT_EQ(object["NumAnswer"], 6);
  EXPECT_EQ(object["NumWin2"], 2);
  EXPECT_EQ(object["NumWin3"], 1);
  EXPECT_EQ(object["NumWin4"], 1);
  EXPECT_EQ(object["NumLose1"], 1);
  EXPECT_EQ(object["NumDiscard"], 1);
  EXPECT_EQ(object["ZuraArray"], json::array({5, 9})) << "only ratings 1 and 2 carry a costume";
}

// Queues a verdict, counters and a fetch together and delivers them once, so their answers may
// interleave. The fetch must still succeed, the load count must return to zero and nothing may be
// logged as an error.
TEST_F(ContestServiceTest, VerdictsAndCountersInFlightDoNotDisturbAFetch) {
  engine::log::LogCapture capture;
  std::string first = OtherEntry("judged now", 0);
  OtherEntry("still to judge", 1);
  SaveData::Data().cachedQuizData.clear();
  QuizDataManager::SendJudgeData(first, 2, 5, false);
  QuizDataManager::IncrementUsingCounter(kGenre);
  QuizDataManager::AddTitleDiamondCounter(kGenre, 30);
  bool result = false;
  QuizDataManager::ReceiveJudgeQuizData([&](bool success, QuizDataManager::ErrorRef) { result = success; }, false);
  QuizDataManager::IncrementUsingCounter(kGenre);
  Deliver();
  EXPECT_TRUE(result);
  // The entry judged a moment ago is still in the set, so both are expected.
  EXPECT_EQ(SaveData::Data().cachedQuizData.size(), 2u);
  EXPECT_EQ(LoadingPanel::LoadCount(), 0);
  EXPECT_FALSE(capture.Contains("error"));
  EXPECT_EQ(OperatorGet("/classes/ContestData_Dev/" + first)["NumWin3"], 1);

  const GenreInfo* genre = ShotDatabase::Entity().FindGenre(kGenre);
  ASSERT_NE(genre, nullptr);
  std::string month = QuizDataManager::UsingCounterFieldName();
  // The record ids come from the shot database and the field is named after the month. The two
  // increments, one on each side of the fetch, must add up to 2, so neither may overwrite the
  // other.
  EXPECT_EQ(OperatorGet("/classes/UsingCounter/" + genre->usingCounterObjectId)[month], 2);
  EXPECT_EQ(OperatorGet("/classes/TitleDiamond_Dev/" + genre->usingTitleDiamondCounterObjectId_Dev)[month], 30);
  json counter;
  QuizDataManager::GetUsingCounter(kGenre, [&](const json& object) { counter = object; });
  Deliver();
  EXPECT_EQ(counter[month], 2);

  // An unknown genre is only logged, and at once: the check needs no Deliver.
  QuizDataManager::IncrementUsingCounter("no such genre");
  EXPECT_TRUE(capture.Contains("increment using counter error : no such genre"));
}

// Sends a quiz that was never uploaded, which lets the test choose the whole tally, then finds the
// candidate again by its day number.
TEST_F(ContestServiceTest, TodaysFineCandidateCarriesTheTallyAndItsScore) {
  QuizData quiz;
  quiz.ObjectId = "entry-1";
  quiz.ThemeWord = "theme";
  quiz.Speech = "fine";
  quiz.ShotGenre = kGenre;
  quiz.ShotName = "samurai_01";
  quiz.fontSize = 20;
  quiz.NumAnswer = 10;
  quiz.NumWin2 = 2;
  quiz.NumWin3 = 3;
  quiz.NumWin4 = 4;
  quiz.NumLose1 = 1;
  bool result = false;
  QuizDataManager::SendTodaysFineData(quiz, [&](bool success, QuizDataManager::ErrorRef) { result = success; });
  Deliver();
  ASSERT_TRUE(result);
  // The where clause is the percent-encoded JSON {"DateInt":N}. Operator passes the path on
  // unchanged, so the encoding has to be done here.
  std::string query = "/classes/VeryFineData_Dev?where=" + std::string("%7B%22DateInt%22%3A") +
                      std::to_string(QuizDataManager::GetTodayDateInt()) + "%7D";
  json list = OperatorGet(query);
  ASSERT_EQ(list["results"].size(), 1u);
  json fine = list["results"][0];
  // ObjId keeps the id of the contest entry, since the candidate is a record of its own. The quiz
  // was given no Guid in this test, so the expected one is that of the save.
  EXPECT_EQ(fine["ObjId"], "entry-1");
  EXPECT_EQ(fine["Guid"], "me-0000");
  EXPECT_EQ(fine["NumWin4"], 4);
  EXPECT_EQ(fine["Score"], QuizData::CalcScoreForTodaysFine(10, 0, 2, 3, 4));
}

// Spending 5 from 3 free and 10 paid takes the 3 free and 2 paid, leaving 0 and 8. With 5 free no
// paid diamond is touched, and with 4 free and none paid the spend is refused and the wallet stays
// as it was.
TEST_F(ContestServiceTest, SpendingDiamondsTakesFreeFirstAndReportsPaid) {
  struct Case {
    int free, paid, spend;
    DiamondManager::CONSUME_DIAMOND_RESULT result;
    int free_after, paid_after;
  };
  using R = DiamondManager::CONSUME_DIAMOND_RESULT;
  const Case cases[] = {{3, 10, 5, R::USE_PAID, 0, 8}, {5, 10, 5, R::ENOUGH_FREE, 0, 10}, {4, 0, 5, R::LACK_OF_DIAMOND, 4, 0}};
  for (const auto& c : cases) {
    DiamondData& diamond = SaveData::Data().diamond;
    diamond.Set(c.free, c.paid);
    // Each case starts as if already reported, so a pending request can only come from the spend
    // itself.
    diamond.isDataSended = true;
    auto result = DiamondManager::Instance().ConsumeDiamond(DiamondManager::ACTION_TYPE::CONSUME_FOR_SLOT, 0, c.spend);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(diamond.freeDiamondNum, c.free_after);
    EXPECT_EQ(diamond.paidDiamondNum, c.paid_after);
    EXPECT_FALSE(diamond.isFalsified());
    EXPECT_EQ(m_client->PendingCount(), c.result == R::USE_PAID ? 1 : 0) << "only spending paid diamonds reports";
    Deliver();
  }
  const DiamondData& diamond = SaveData::Data().diamond;
  ASSERT_FALSE(diamond.objectId.empty());
  json wallet = OperatorGet("/classes/DiamondDataDev/" + diamond.objectId);
  // Still 8 from the first case: the later cases changed the wallet locally but sent nothing.
  EXPECT_EQ(wallet["PaidDiamond"], 8);
  EXPECT_EQ(wallet["Guid"], "me-0000");
  EXPECT_EQ(wallet["Version"], CurrentBundleVersion::platform() + CurrentBundleVersion::version());
}

// The first report uses an id the backend does not know. Its failure clears the id and leaves the
// wallet marked as unsent, but does not retry; the second call finds no id and so creates a record
// and stores the new one.
TEST_F(ContestServiceTest, WalletRecordThatIsGoneIsCreatedAnewByTheNextReport) {
  engine::log::LogCapture capture;
  DiamondData& diamond = SaveData::Data().diamond;
  diamond.objectId = "Gone000000";
  diamond.Set(0, 12);
  DiamondManager::Instance().sendPaidDiamondNum(12);
  Deliver();
  EXPECT_EQ(diamond.objectId, "");
  EXPECT_FALSE(diamond.isDataSended);
  EXPECT_TRUE(capture.Contains("send paid diamond error"));
  DiamondManager::Instance().sendPaidDiamondNum(12);
  Deliver();
  ASSERT_FALSE(diamond.objectId.empty());
  EXPECT_TRUE(diamond.isDataSended);
  EXPECT_EQ(OperatorGet("/classes/DiamondDataDev/" + diamond.objectId)["PaidDiamond"], 12);
}

// Follows paid coins through spending, buying and the report at start: 25 coins take the 10 free
// and 15 of the 30 paid, leaving 15. The next 16 are more than that, so nothing is taken at all.
TEST_F(ContestServiceTest, CoinsSpendFreeFirstAndPaidCoinsAreReportedAtStart) {
  SaveMainData& data = SaveData::Data();
  data.coinNum = 10;
  data.paidCoinNum = 30;
  data.sendReqPaidCoin = false;
  CoinWallet::ConsumeCoin(25);
  EXPECT_EQ(data.coinNum, 0);
  EXPECT_EQ(data.paidCoinNum, 15);
  EXPECT_TRUE(data.sendReqPaidCoin);
  CoinWallet::ConsumeCoin(16);
  EXPECT_EQ(data.paidCoinNum, 15) << "not enough coins: nothing changes";

  data.diamond.Set(10, 40);
  // Paid coins follow the paid share of the price. Of 30 diamonds the 10 free count first, leaving
  // 20 paid, so 500 * 20 / 30 = 333 coins are paid, rounded down, and the other 167 are free.
  CoinWallet::purchaseCoin(0, 500, 30);
  EXPECT_EQ(data.paidCoinNum, 15 + 333);
  EXPECT_EQ(data.coinNum, 167);
  EXPECT_FALSE(data.diamond.isDataSended);

  data.diamond.hash = "0123456789abcdef0123456789abcdef";  // changed outside the game
  // Start compares the wallet with its hash and records the mismatch at once, but the report still
  // goes out. The two send flags change only when the answer has been delivered.
  DiamondManager::Instance().Start();
  EXPECT_TRUE(data.diamond.hasFalsified);
  Deliver();
  EXPECT_FALSE(data.sendReqPaidCoin);
  EXPECT_TRUE(data.diamond.isDataSended);
  // 348 is the 15 paid coins left after spending plus the 333 bought.
  EXPECT_EQ(OperatorGet("/classes/DiamondDataDev/" + data.diamond.objectId)["PaidCoin"], 348);

  SupportDiamondInfoText line;
  line.Invalidate();
  EXPECT_EQ(line.text, "id:me-0000 f:10 p:40 s:11");
}

// Three tries in turn: a good code, the same code again, and a code without an amount. Only the
// first may change the wallet.
TEST_F(ContestServiceTest, GiftCodePaysOnceAndOnlyAfterTheDelete) {
  ASSERT_EQ(m_server->Operator("POST", "/classes/GiftCode", R"({"Code":"SUSHI100","Amount":100})"), 201);
  ASSERT_EQ(m_server->Operator("POST", "/classes/GiftCode", R"({"Code":"EMPTY"})"), 201);
  struct Seen {
    std::vector<std::pair<std::string, bool>> messages;
    int closed = 0, animations = 0;
  } seen;
  std::string code;
  GiftCodeWindow window;
  // Reads `code` by reference, so assigning it below changes what the window sees as typed input.
  window.inputText = [&] { return code; };
  window.showMessage = [&](const std::string& key, bool success) { seen.messages.emplace_back(key, success); };
  window.closeScreen = [&] { ++seen.closed; };
  window.startDiamondAnimation = [&] { ++seen.animations; };
  DiamondData& diamond = SaveData::Data().diamond;
  diamond.Set(2, 0);

  code = "SUSHI100";
  window.ReceiveSpecialGift();
  EXPECT_EQ(LoadingPanel::LoadCount(), 1);
  EXPECT_EQ(diamond.freeDiamondNum, 2) << "nothing before the backend answers";
  Deliver();
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0], std::make_pair(std::string("success_gift_code"), true));
  EXPECT_EQ(diamond.freeDiamondNum, 102);
  EXPECT_EQ(seen.animations, 1);
  EXPECT_EQ(seen.closed, 1);
  EXPECT_EQ(LoadingPanel::LoadCount(), 0);

  // The first redemption deleted the record, so the same code now counts as wrong and the wallet
  // stays at 2 + 100 = 102.
  window.ReceiveSpecialGift();
  Deliver();
  ASSERT_EQ(seen.messages.size(), 2u);
  EXPECT_EQ(seen.messages[1], std::make_pair(std::string("error_gift_confirm"), false));
  EXPECT_EQ(diamond.freeDiamondNum, 102);

  code = "EMPTY";
  // The record exists but has no Amount, which gives a different message from an unknown code and
  // pays nothing.
  window.ReceiveSpecialGift();
  Deliver();
  ASSERT_EQ(seen.messages.size(), 3u);
  EXPECT_EQ(seen.messages[2], std::make_pair(std::string("error_gift_support"), false));
  // One close per try: the screen is closed after a failure as well as after a success.
  EXPECT_EQ(seen.closed, 3);
  EXPECT_EQ(diamond.freeDiamondNum, 102);
}

// Both windows pay into the same SaveData wallet, so a double payment would show as 100 instead of
// 50. Success has to depend on the delete, because both installs can find the code.
TEST_F(ContestServiceTest, GiftCodeRedeemedByTwoInstallsAtOncePaysOnce) {
  ASSERT_EQ(m_server->Operator("POST", "/classes/GiftCode", R"({"Code":"RACE","Amount":50})"), 201);
  engine::MemoryKeyValueStore other_store;
  auto other = MakeClient(other_store);
  std::vector<std::string> messages;
  // Builds a window bound to one client. The message callback keeps a reference to the shared
  // list, so both outcomes end up in `messages`.
  auto window_for = [&](BackendClient* client) {
    GiftCodeWindow window;
    window.client = client;
    window.inputText = [] { return std::string("RACE"); };
    window.showMessage = [&](const std::string& key, bool) { messages.push_back(key); };
    return window;
  };
  GiftCodeWindow first = window_for(m_client.get());
  GiftCodeWindow second = window_for(other.get());
  DiamondData& diamond = SaveData::Data().diamond;
  diamond.Set(0, 0);
  first.ReceiveSpecialGift();
  second.ReceiveSpecialGift();
  // Deletes are only sent from delivered find results: by waiting first, both installs hold the
  // code before either deletes it, and the two deletes race on the backend.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto until = std::chrono::steady_clock::now() + kWait;
  // The clients are served in turn. Delivering one until idle would finish its redemption before
  // the other had sent its delete, and nothing would race.
  while ((m_client->PendingCount() > 0 || other->PendingCount() > 0) && std::chrono::steady_clock::now() < until) {
    m_client->DeliverCompletions();
    other->DeliverCompletions();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(messages.size(), 2u);
  // The install whose delete comes second gets the same message as for a code that does not exist.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "success_gift_code"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "error_gift_confirm"), 1);
  EXPECT_EQ(diamond.freeDiamondNum, 50);
}

// Puts one entry into each class, so the single caption fetched shows which class was read.
// OtherEntry writes only to the development class, hence the direct request for the release entry.
TEST_F(ContestServiceTest, ForceSwitchFetchesTheReleaseContestInADebugBuild) {
  std::string body;
  json release = {{"Guid", "someone"}, {"ThemeWord", "t"}, {"Speech", "released"}, {"ShotGenre", kGenre},
                  {"ShotName", "samurai_01"}, {"FontSize", 20}, {"IsBold", false}, {"Grade", 1}, {"NumAnswer", 0}};
  ASSERT_EQ(m_server->Operator("POST", "/classes/ContestData", release.dump(), &body), 201) << body;
  OtherEntry("development", 0);
  QuizDataManager::isForceReceiveProductContestData = true;
  QuizDataManager::ReceiveJudgeQuizData([](bool success, QuizDataManager::ErrorRef) { EXPECT_TRUE(success); }, false);
  Deliver();
  // Cleared before the ASSERT below, which could otherwise leave the test with the static flag
  // still set.
  QuizDataManager::isForceReceiveProductContestData = false;
  ASSERT_EQ(SaveData::Data().cachedQuizData.size(), 1u);
  EXPECT_EQ(SaveData::Data().cachedQuizData[0].Speech, "released");
  EXPECT_EQ(QuizDataManager::UsingContestData(), "ContestData_Dev") << "uploads stay in the development class";
}

// 03:59 on 1 February 2019 is day 0 and 04:00 is day 1. 31 December lies 333 days after 1
// February, which gives 334. The month does not shift with the day: 03:59 on the first already
// counts for "201902", though its day number is still the earlier one.
TEST_F(ContestServiceTest, DayNumberTurnsAtFourInTheMorningAndCountersAreMonthly) {
  SaveData& save = SaveData::Instance();
  struct Case {
    CivilDateTime local;
    int day;
    const char* month;
  };
  const Case cases[] = {{{2019, 2, 1, 3, 59, 0, 0}, 0, "201902"},
                        {{2019, 2, 1, 4, 0, 0, 0}, 1, "201902"},
                        {{2019, 12, 31, 23, 0, 0, 0}, 334, "201912"}};
  for (const auto& c : cases) {
    // Built from local civil time, so the cases hold in whichever time zone the test runs.
    DateTime moment = FromLocalCivil(c.local);
    save.clock = [moment] { return moment; };
    EXPECT_EQ(QuizDataManager::GetTodayDateInt(), c.day);
    EXPECT_EQ(QuizDataManager::UsingCounterFieldName(), c.month);
  }
  // The clock lives in the singleton, so the real one is put back for whatever runs next.
  save.clock = SystemNow;
}

// The fixture's client is made with the debug flag on, so each class name has its development
// form. The contest classes end in "_Dev", the diamond classes in "Dev" without the underscore.
TEST_F(ContestServiceTest, ClassNamesFollowTheDebugSwitch) {
  EXPECT_EQ(QuizDataManager::UsingContestData(), "ContestData_Dev");
  EXPECT_EQ(QuizDataManager::UsingTodaysFineData(), "VeryFineData_Dev");
  EXPECT_EQ(QuizDataManager::UsingTitleDiamondCounter(), "TitleDiamond_Dev");
  EXPECT_EQ(DiamondManager::NCMBDiamondQuery::DiamondData(), "DiamondDataDev");
  EXPECT_EQ(DiamondManager::NCMBDiamondQuery::DiamondLog(), "DiamondLogDev");
  EXPECT_EQ(QuizDataManager::getBuildVersion(), 10520);
}

}  // namespace

#include "engine/app/app.h"
#include "game/contest/contest_backend.h"

namespace {

// Goes through the start-up path of the game instead of the fixture's client and never calls
// Deliver: the answer has to arrive through the frames alone.
TEST_F(ContestServiceTest, CompletionsArriveDuringTheFrameLoop) {
  engine::MemoryKeyValueStore store;
  auto client = ContestBackend::Start(store, m_server->Address());
  // Start replaces the guard key that SetUp installed with the one from the build settings.
  EXPECT_EQ(DiamondGuard::Key(), BuildSettings::Instance().GetString("DiamondGuardKey"));
  // Declared after the client, so the app is destroyed first and does not outlive what its frames
  // deliver from.
  engine::App app(engine::AppOptions{.headless = true});
  ASSERT_TRUE(app.Init());
  ContestBackend::DeliverEveryFrame(app, *client);
  std::string id = OtherEntry("seen in a frame", 0);
  // -1 means not delivered yet. The callback stores the current frame, which both ends the loop
  // and proves that it ran.
  int frame_of_delivery = -1;
  int frame = 0;
  QuizDataManager::ReceiveResultQuizData(id, [&](bool success, QuizDataManager::ErrorRef) {
    EXPECT_TRUE(success);
    frame_of_delivery = frame;
  });
  // Gives up after 2000 frames. The pause of a millisecond per frame leaves the backend at least
  // two seconds to answer.
  for (; frame < 2000 && frame_of_delivery < 0; ++frame) {
    app.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(frame_of_delivery, 0);
  EXPECT_EQ(SaveData::Instance().resultQuizData.Speech, "seen in a frame");
  // Stop must also detach the client from the manager, or the static pointer would outlast the
  // client made in this test.
  ContestBackend::Stop();
  EXPECT_EQ(QuizDataManager::Client(), nullptr);
}

}  // namespace
