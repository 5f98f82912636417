// The local contest of a game without a backend address: the backend and the simulated players
// start on loopback with the store in the data folder, an empty pool is seeded, and a caption the
// player sends is judged by the simulated players.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include <optional>
#include <sqlite3.h>

#include "engine/services/key_value_store.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/game_data.h"
#include "game/contest/backend_client.h"
#include "game/contest/ncmb_keys.h"
#include "game/contest/quiz_data_manager.h"
#include "tools/sim/embedded_backend.h"

namespace {

using namespace std::chrono_literals;

std::string TempDir() {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "sushi-local-contest-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// With WNOHANG, waitpid returns 0 only while a child of this process is still running. The pid > 0
// test matters because 0 and negative values would make it wait for a whole group of children.
bool Alive(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// Captions the local store holds, read from the store file itself.
int StoredCaptions(const std::string& db_path, const std::string& contest_class) {
  sqlite3* db = nullptr;
  // Stays -1 when the file cannot be opened or queried yet, which the polling loop below treats
  // like any count under 200 and tries again.
  int count = -1;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM objects WHERE class = ?", -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(statement, 1, contest_class.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
    }
    // The statement has to go before the connection, since sqlite3_close refuses while one is
    // open; finalizing a null statement does nothing.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

TEST(LocalContestTest, FreshFolderIsSeededAndThePlayersCaptionIsJudged) {
  DataError error;
  ASSERT_TRUE(LoadGameData(DefaultGameDataFolder(), error)) << error.message;
  // The backend starts only when no address is configured, so an empty one is the precondition of
  // this test.
  ASSERT_EQ(BuildSettings::Instance().GetString("BackendAddress"), "") << "the checked-in settings run locally";
  const std::string dir = TempDir();

  tools::EmbeddedBackend local;
  ASSERT_TRUE(local.StartIfNeeded({.dataDir = dir, .programDir = SUSHI_PROGRAM_DIR, .judgeEverySeconds = 0.5}));
  ASSERT_TRUE(local.Running());
  EXPECT_EQ(local.Address().rfind("http://127.0.0.1:", 0), 0u) << local.Address();
  // Starting writes the chosen address into the shared settings, so the client below must be built
  // after this point to reach the local backend.
  EXPECT_EQ(BuildSettings::Instance().GetString("BackendAddress"), local.Address());
  EXPECT_TRUE(std::filesystem::exists(dir + "/contest.db"));

  engine::MemoryKeyValueStore store;
  BackendClient client(BackendSettings::FromJson(BuildSettings::Instance().Values()), store);
  const std::string contestClass = client.Settings().isDebugBuild ? NCMBQueryKeys::ContestDataDev : NCMBQueryKeys::ContestData;

  int pool = 0;
  // Polls for up to 60 seconds and stops early at 200 captions; the pause is the loop's step, so
  // it follows each count.
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until && pool < 200;
       std::this_thread::sleep_for(500ms))
    pool = StoredCaptions(dir + "/contest.db", contestClass);
  EXPECT_GE(pool, 200);

  // The player's caption, sent the game's way.
  QuizDataManager::Attach(&client);
  // Filled by the callback while DeliverUntilIdle runs; it stays empty if sending fails, which the
  // assertion after it catches.
  std::string id;
  QuizDataManager::SendQuizData("寿司", "寿司ください、回らないやつで", 28, false, "samurai", "samurai_01", 0,
                                [&](bool ok, const std::string& object_id, QuizDataManager::ErrorRef) {
                                  if (ok) id = object_id;
                                });
  ASSERT_TRUE(client.DeliverUntilIdle(10s));
  ASSERT_FALSE(id.empty());

  int answers = 0;
  for (auto until = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < until && answers == 0;
       std::this_thread::sleep_for(1s)) {
    client.Fetch(contestClass, id, [&](const BackendStatus& status, const nlohmann::json& object) {
      // A failed fetch leaves the count alone and an object without the field reads as 0, so both
      // lead to another round until the 90 seconds are over.
      if (status.success) answers = object.value(NCMBKeys::NumAnswer, 0);
    });
    client.DeliverUntilIdle(10s);
  }
  QuizDataManager::Attach(nullptr);
  EXPECT_GT(answers, 0) << "no simulated player judged the caption";

  // Both are read before Stop because the checks after it still need them.
  const pid_t players = local.PlayersPid();
  const std::string address = local.Address();
  EXPECT_TRUE(Alive(players));
  local.Stop();
  EXPECT_FALSE(local.Running());
  // Signal 0 delivers nothing and only asks whether the process exists. An exited child that was
  // not waited for still exists, so a failure here means the players were also reaped.
  EXPECT_NE(kill(players, 0), 0);
  // The backend inside this process has let go of its port.
  BackendClient after(BackendSettings::FromJson([&] {
                        nlohmann::json values = BuildSettings::Instance().Values();
                        // Changes a copy, so the client aims at the old address whatever the
                        // shared settings hold after Stop.
                        values["BackendAddress"] = address;
                        return values;
                      }()),
                      store);
  // Empty means the callback never ran, which is told apart from a fetch that ran and failed.
  std::optional<BackendStatus> refused;
  after.Fetch(contestClass, id, [&](const BackendStatus& status, const nlohmann::json&) { refused = status; });
  after.DeliverUntilIdle(20s);
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->success);
  ASSERT_TRUE(refused->error.has_value());
  std::filesystem::remove_all(dir);
}

TEST(LocalContestTest, NothingRunsWithAnAddressConfigured) {
  nlohmann::json values = BuildSettings::Instance().Values();
  values["BackendAddress"] = "http://127.0.0.1:9/1";
  BuildSettings remote;
  DataError error;
  ASSERT_TRUE(BuildSettings::Parse("remote", values.dump(), remote, error)) << error.message;
  // Replaces the settings for the whole process; the test above needs an empty address, so it has
  // to run before this one.
  BuildSettings::Instance() = remote;
  const std::string dir = TempDir();

  tools::EmbeddedBackend local;
  // True here means that nothing had to be started, not that a backend is up; Running and the
  // absent store file tell the difference.
  EXPECT_TRUE(local.StartIfNeeded({.dataDir = dir, .programDir = SUSHI_PROGRAM_DIR}));
  EXPECT_FALSE(local.Running());
  EXPECT_EQ(BuildSettings::Instance().GetString("BackendAddress"), "http://127.0.0.1:9/1");
  EXPECT_FALSE(std::filesystem::exists(dir + "/contest.db"));
  std::filesystem::remove_all(dir);
}

}  // namespace
