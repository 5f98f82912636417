// SIGKILL in the middle of a verdict load: after a restart on the same store, every acknowledged
// increment is there (and nothing that was never sent).
#include <signal.h>

#include <atomic>
#include <thread>

#include "server/app/server_process.h"
#include "tests/server/test_backend.h"

namespace server::test {
namespace {

using json = nlohmann::json;

// The parameter is the kind of store. It goes to TestStore, whose link both server starts use.
class CrashTest : public ::testing::TestWithParam<std::string> {};

// Used unchanged for both starts, so the restart opens the same store. Port 0 lets the system pick
// a free port, so Port() has to be read again after a restart.
std::vector<std::string> Arguments(const std::string& link) {
  return {"--listen", "127.0.0.1:0", "--store", link, "--schema", std::string(SUSHI_SOURCE_ASSETS) + "/../server/schema/game.json",
          "--app-id", kAppId, "--rest-key", kRestKey, "--master-key", kMasterKey, "--log-level", "warning",
          "--create-rate", "0", "--address-create-rate", "0", "--signup-rate", "0"};
}

TEST_P(CrashTest, KilledDuringVerdictsLosesNoAcknowledgedIncrement) {
  TestStore location(GetParam());
  ASSERT_FALSE(location.Link().empty());
  ServerProcess process;
  std::string error;
  ASSERT_TRUE(process.Start(SUSHI_SERVER_PROGRAM, Arguments(location.Link()), &error)) << error;

  // 12 threads with 40 accounts each, over 6 entries, make 2880 verdicts, and no account judges
  // the same entry twice.
  constexpr int kEntries = 6, kThreads = 12, kInstallsPerThread = 40;
  std::vector<std::string> entries;
  std::vector<std::vector<std::string>> installs(kThreads);
  {
    Rest rest(process.Port());
    // The author's account is separate from the judging ones, so no verdict comes from an entry's
    // owner.
    std::string author = rest.SignUp();
    for (int i = 0; i < kEntries; ++i) {
      json entry{{"Speech", "e" + std::to_string(i)}, {"NumAnswer", 0}, {"NumWin2", 0}};
      Reply r = rest.Call("POST", "/1/classes/ContestData", entry, author);
      ASSERT_EQ(r.status, 201) << r.text;
      entries.push_back(r.body["objectId"]);
    }
    for (auto& mine : installs) {
      for (int k = 0; k < kInstallsPerThread; ++k) mine.push_back(rest.SignUp());
    }
  }
  // sent rises before a request and acked only after its 200, so the stored count must lie between
  // them: with 160 acked and 163 sent, 160 to 163 pass.
  std::vector<std::atomic<int>> acked(kEntries), sent(kEntries);
  std::atomic<int> total{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Rest rest(process.Port());
      json verdict{{"NumAnswer", {{"__op", "Increment"}, {"amount", 1}}}, {"NumWin2", {{"__op", "Increment"}, {"amount", 1}}}};
      for (const auto& token : installs[t]) {
        for (int e = 0; e < kEntries && !killed; ++e) {
          ++sent[e];
          Reply r = rest.Call("PUT", "/1/classes/ContestData/" + entries[e], verdict, token);
          // Status 0 is taken as no answer: the verdict stays sent but not acked, since it may or
          // may not have been stored.
          if (r.status == 200) {
            ++acked[e];
            ++total;
          } else if (r.status != 0) {
            ADD_FAILURE() << r.status << " " << r.text;
          }
        }
      }
    });
  }
  // Kill once a good part of the load is through, while the rest is in flight.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits for 960 acknowledged verdicts, a third of the load, or for the deadline.
  while (total < kThreads * kInstallsPerThread * kEntries / 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The kill comes before the flag; the other way round, the threads could finish their requests
  // first and nothing would be cut off.
  process.Kill();
  killed = true;
  // The counters are final only after the joins.
  for (auto& t : threads) t.join();

  ASSERT_TRUE(process.Start(SUSHI_SERVER_PROGRAM, Arguments(location.Link()), &error)) << error;
  Rest rest(process.Port());
  int stillCounted = 0;
  for (int e = 0; e < kEntries; ++e) {
    Reply r = rest.Call("GET", "/1/classes/ContestData/" + entries[e], nullptr, "", true);
    ASSERT_EQ(r.status, 200) << r.text;
    int counted = r.body["NumAnswer"];
    EXPECT_GE(counted, acked[e].load()) << "entry " << e << ": an acknowledged verdict was lost";
    EXPECT_LE(counted, sent[e].load()) << "entry " << e;
    EXPECT_EQ(r.body["NumWin2"], counted) << "entry " << e << ": the two increments of a verdict parted";
    stillCounted += counted;
  }
  EXPECT_LT(total.load(), kThreads * kInstallsPerThread * kEntries) << "the kill came after the load ended";
  // With nothing acknowledged and nothing stored, the bounds above would hold trivially.
  EXPECT_GT(stillCounted, 0);
}

// The parameter also serves as the test name's suffix, which must stay alphanumeric or underscore
// for GoogleTest.
INSTANTIATE_TEST_SUITE_P(Stores, CrashTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server::test
