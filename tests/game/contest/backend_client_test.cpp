// The object-store client against a live backend on loopback, through the game's own classes and
// the access rules they have there.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/services/key_value_store.h"
#include "game/contest/backend_client.h"
#include "tests/game/contest/backend_server.h"

using nlohmann::json;

namespace {

// This is an upper limit and not a delay: waiting ends as soon as no request is pending.
constexpr auto kWait = std::chrono::seconds(20);
constexpr const char* kContest = "ContestData_Dev";

class BackendClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_server = std::make_unique<BackendServer>();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_server
    // without checking it.
    ASSERT_TRUE(m_server->Started()) << m_server->Failure();
  }

  BackendSettings Settings() const { return m_server->ClientSettings(); }

  // Creates an entry as some player and returns its id.
  std::string CreateEntry(BackendClient& client, const std::string& speech) {
    std::string id;
    // The empty id asks for a new object, and the id it was given comes back in the status. The
    // callback writes to a local by reference, which works because the callback runs inside the
    // DeliverUntilIdle call below, before this function returns.
    client.Save(kContest, "",
                BackendChange().Set("Speech", speech).Set("NumAnswer", 0).Set("NumWin2", 0).Set("IsBold", true),
                [&](const BackendStatus& status) {
                  EXPECT_TRUE(status.success) << (status.error ? status.error->message + " " + status.error->code : "");
                  id = status.objectId;
                });
    EXPECT_TRUE(client.DeliverUntilIdle(kWait));
    return id;
  }

  std::unique_ptr<BackendServer> m_server;
  // Clients keep their session token here. They are locals of the test bodies, so they are
  // destroyed before the store they refer to.
  engine::MemoryKeyValueStore m_store;
};

TEST_F(BackendClientTest, CreateChangeWithIncrementsAndAppendsThenFetch) {
  BackendClient author(Settings(), m_store);
  std::string id = CreateEntry(author, "hello");
  ASSERT_FALSE(id.empty());

  // A store of its own gives the judge a session of its own. With the author's session the vote
  // would be refused, as the test of the anonymous session shows.
  engine::MemoryKeyValueStore judge_store;
  BackendClient judge(Settings(), judge_store);
  BackendStatus changed;
  // One save carries all three operations. Both counters start at 0 from CreateEntry and end at 1;
  // ZuraArray was never set, so the append has to start the list.
  judge.Save(kContest, id, BackendChange().Increment("NumAnswer", 1).Increment("NumWin2", 1).Append("ZuraArray", 4),
             [&](const BackendStatus& status) { changed = status; });
  ASSERT_TRUE(judge.DeliverUntilIdle(kWait));
  EXPECT_TRUE(changed.success) << (changed.error ? changed.error->message + " " + changed.error->code : "");
  EXPECT_EQ(changed.objectId, id);

  json fetched;
  BackendStatus fetch_status;
  author.Fetch(kContest, id, [&](const BackendStatus& status, const json& object) {
    fetch_status = status;
    fetched = object;
  });
  ASSERT_TRUE(author.DeliverUntilIdle(kWait));
  ASSERT_TRUE(fetch_status.success);
  EXPECT_EQ(fetch_status.objectId, id);
  EXPECT_EQ(fetched.value("Speech", ""), "hello");
  // The fallback of -1 tells a missing counter apart from one that is still 0.
  EXPECT_EQ(fetched.value("NumWin2", -1), 1);
  EXPECT_EQ(fetched.value("NumAnswer", -1), 1);
  EXPECT_EQ(fetched["ZuraArray"], json::array({4}));
  EXPECT_TRUE(ReadBackendDate(fetched, "createdAt").has_value());
}

TEST_F(BackendClientTest, BackendErrorsBecomeCodeStrings) {
  BackendClient client(Settings(), m_store);
  BackendStatus missing;
  client.Fetch(kContest, "NoSuchId00", [&](const BackendStatus& status, const json&) { missing = status; });
  BackendStatus refused;
  // Saving to an unknown class is refused; the class is not created on the way.
  client.Save("NoSuchClass", "", BackendChange().Set("A", 1), [&](const BackendStatus& status) { refused = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_FALSE(missing.success);
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->code, "E404001");
  EXPECT_FALSE(missing.error->message.empty());
  ASSERT_TRUE(refused.error.has_value());
  EXPECT_EQ(refused.error->code, "E400103");
}

TEST_F(BackendClientTest, QueriesWithEqualityLessThanOrderAndLimit) {
  BackendClient client(Settings(), m_store);
  // Even values of i get DateInt 8 and so the scores 0, 20 and 40. The query for 8, in descending
  // order with a limit of 2, must return 40 and then 20.
  for (int i = 0; i < 6; ++i) {
    client.Save("VeryFineData_Dev", "", BackendChange().Set("DateInt", i % 2 ? 7 : 8).Set("Score", i * 10),
                [](const BackendStatus& status) { EXPECT_TRUE(status.success); });
  }
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  std::vector<json> found;
  client.Find("VeryFineData_Dev", BackendQuery().EqualTo("DateInt", 8).OrderByDescending("Score").Limit(2),
              [&](const BackendStatus& status, const std::vector<json>& objects) {
                EXPECT_TRUE(status.success);
                found = objects;
              });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].value("Score", -1), 40);
  EXPECT_EQ(found[1].value("Score", -1), 20);

  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) {
    // CreateEntry waits for its reply before the next one starts, so the ids are in order of
    // creation. The pause matters because the query below compares and sorts by that time.
    ids.push_back(CreateEntry(client, "entry" + std::to_string(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // distinct creation times
  }
  json third;
  client.Fetch(kContest, ids[2], [&](const BackendStatus&, const json& object) { third = object; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  auto before = ReadBackendDate(third, "createdAt");
  ASSERT_TRUE(before.has_value());
  // The comparison is strict and the bound is the creation time of ids[2], so that entry and the
  // later ids[3] drop out. What remains is ids[1] and ids[0], newest first.
  client.Find(kContest, BackendQuery().LessThan("createdAt", *before).OrderByDescending("createdAt").Limit(10),
              [&](const BackendStatus& status, const std::vector<json>& objects) {
                EXPECT_TRUE(status.success);
                found = objects;
              });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].value("objectId", ""), ids[1]);
  EXPECT_EQ(found[1].value("objectId", ""), ids[0]);
}

TEST_F(BackendClientTest, DeleteSucceedsOnceAndThenIsNotFound) {
  std::string body;
  // 201 is the HTTP status for a created object. The test has to stop without it, as there would
  // be nothing to delete.
  ASSERT_EQ(m_server->Operator("POST", "/classes/GiftCode", R"({"Code":"ONCE","Amount":5})", &body), 201) << body;
  BackendClient client(Settings(), m_store);
  std::string id;
  client.Find("GiftCode", BackendQuery().EqualTo("Code", "ONCE").Limit(1),
              [&](const BackendStatus&, const std::vector<json>& objects) {
                if (!objects.empty()) id = objects[0].value("objectId", "");
              });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_FALSE(id.empty());
  // Both deletes are sent before any reply is delivered, so they compete for the same object.
  BackendStatus first, second;
  client.Delete("GiftCode", id, [&](const BackendStatus& status) { first = status; });
  client.Delete("GiftCode", id, [&](const BackendStatus& status) { second = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  // The two requests may travel on different connections: either one may be the one that wins.
  EXPECT_NE(first.success, second.success);
  const BackendStatus& loser = first.success ? second : first;
  ASSERT_TRUE(loser.error.has_value());
  EXPECT_EQ(loser.error->code, "E404001");
}

TEST_F(BackendClientTest, CallbacksRunOnlyInsideDeliverOnTheCallingThread) {
  BackendClient client(Settings(), m_store);
  int calls = 0;
  std::thread::id where;
  client.Fetch(kContest, "NoSuchId00", [&](const BackendStatus&, const json&) {
    ++calls;
    where = std::this_thread::get_id();
  });
  // The pause gives the request time to finish in the background. The count must still be 0 and
  // the request still pending, because a finished request waits for a deliver call before its
  // callback runs. This is what lets callbacks touch plain variables without a lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(client.PendingCount(), 1);
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST_F(BackendClientTest, AnonymousSessionIsCreatedOnceAndKeptInTheStore) {
  // These outlive the block below, whose end destroys the first client as the end of a game run
  // would. Only what was written to m_store carries over.
  std::string token;
  std::string id;
  {
    BackendClient client(Settings(), m_store);
    // Requests made before the session exists wait for the one sign-up.
    int created = 0;
    for (const char* speech : {"mine too", "and this"}) {
      client.Save(kContest, "", BackendChange().Set("Speech", speech), [&](const BackendStatus& s) { created += s.success; });
    }
    // The wait inside CreateEntry covers everything pending on this client, so the two earlier
    // saves are also complete when it returns.
    id = CreateEntry(client, "mine");
    EXPECT_EQ(created, 2);
    token = m_store.GetString(BackendClient::kSessionTokenKey);
    ASSERT_FALSE(token.empty());
  }
  // The next run is the same install: its session may not vote on its own entry.
  BackendClient next_run(Settings(), m_store);
  BackendStatus vote;
  // The judge's save in the first test made the same increments and was accepted. Here the session
  // is the one that created the entry, so the refusal shows that the token in the store was really
  // used.
  next_run.Save(kContest, id, BackendChange().Increment("NumAnswer", 1).Increment("NumWin2", 1),
                [&](const BackendStatus& status) { vote = status; });
  ASSERT_TRUE(next_run.DeliverUntilIdle(kWait));
  EXPECT_EQ(m_store.GetString(BackendClient::kSessionTokenKey), token);
  EXPECT_FALSE(vote.success);
  ASSERT_TRUE(vote.error.has_value());
  EXPECT_EQ(vote.error->code, "E403119");
}

TEST_F(BackendClientTest, StaleSessionIsReplacedAndTheRequestGoesThrough) {
  // The backend does not know this token. The client has to obtain a new session and send the save
  // again by itself, since CreateEntry expects plain success and no error.
  m_store.SetString(BackendClient::kSessionTokenKey, "r:no-such-session");
  BackendClient client(Settings(), m_store);
  EXPECT_FALSE(CreateEntry(client, "after a reinstall of the backend").empty());
  EXPECT_NE(m_store.GetString(BackendClient::kSessionTokenKey), "r:no-such-session");
}

TEST(BackendClientOffline, NetworkFailureHasItsOwnCode) {
  engine::MemoryKeyValueStore store;
  // With a token already stored, no sign-up has to come before the fetch.
  store.SetString(BackendClient::kSessionTokenKey, "r:any");
  BackendSettings settings;
  settings.address = "http://127.0.0.1:1/1";  // nothing listens on port 1
  settings.connectTimeoutMs = 2000;
  BackendClient client(settings, store);
  BackendStatus result;
  // Starting from true means that the false checked below can only have come from the callback.
  result.success = true;
  client.Fetch(kContest, "abc", [&](const BackendStatus& s, const json&) { result = s; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->code, "E000007");
}

TEST(BackendCodes, HttpStatusAndBackendCode) {
  // A code is E, the HTTP status and three more digits. 119 is carried over as it is, 101 on a 404
  // becomes 001, and -1 becomes 000. A transport failure has no HTTP status, so 000 stands in its
  // place: 28 gives E000028.
  EXPECT_EQ(BackendCodes::ForHttp(404, 101), "E404001");
  EXPECT_EQ(BackendCodes::ForHttp(403, 119), "E403119");
  EXPECT_EQ(BackendCodes::ForHttp(500, -1), "E500000");
  EXPECT_EQ(BackendCodes::ForTransportFailure(28), "E000028");
}

// A thousand overlapping requests through one client all complete (under the address-sanitizer
// build this also shows that nothing leaks).
TEST_F(BackendClientTest, ThousandRequestsComplete) {
  BackendClient client(Settings(), m_store);
  std::string id = CreateEntry(client, "popular");
  ASSERT_FALSE(id.empty());
  int ok = 0;
  for (int i = 0; i < 1000; ++i) {
    client.Fetch(kContest, id, [&](const BackendStatus& s, const json& object) {
      // A reply counts only if it succeeded and holds the right entry, so the final count also
      // catches mixed-up or empty objects.
      ok += s.success && object.value("Speech", "") == "popular";
    });
    // Delivering after each 50 requests runs callbacks while others are still in flight; the last
    // call drains the rest, with a longer limit than kWait for the larger load.
    if (i % 50 == 49) client.DeliverCompletions();
  }
  ASSERT_TRUE(client.DeliverUntilIdle(std::chrono::seconds(120)));
  EXPECT_EQ(ok, 1000);
}

}  // namespace
