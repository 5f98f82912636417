// The object-store client against a live backend on loopback.
#include <gtest/gtest.h>

#include <thread>

#include "engine/services/key_value_store.h"
#include "game/contest/backend_client.h"
#include "tests/game/contest/backend_server.h"

using nlohmann::json;

namespace {

constexpr auto kWait = std::chrono::seconds(20);

class BackendClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = new BackendServer(); }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_server->Started()) << s_server->Failure(); }

  BackendSettings Settings() const {
    BackendSettings settings;
    settings.address = s_server->Address();
    settings.applicationId = BackendServer::ApplicationId();
    settings.restApiKey = BackendServer::RestApiKey();
    return settings;
  }
  // Each test writes its own class so tests can run side by side on one backend.
  std::string ClassName() const {
    return std::string("ClientTest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  static BackendServer* s_server;
  engine::MemoryKeyValueStore m_store;
};
BackendServer* BackendClientTest::s_server = nullptr;

TEST_F(BackendClientTest, CreateChangeFetchDelete) {
  BackendClient client(Settings(), m_store);
  BackendStatus created;
  client.Save(ClassName(), "",
              BackendChange().Set("Speech", "hello").Set("NumWin2", 0).Set("IsBold", true),
              [&](const BackendStatus& status) { created = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_TRUE(created.success) << (created.error ? created.error->message + " " + created.error->code : "");
  ASSERT_FALSE(created.objectId.empty());

  BackendStatus changed;
  client.Save(ClassName(), created.objectId,
              BackendChange().Increment("NumWin2", 1).Increment("NumAnswer", 1).Append("ZuraArray", 4).Append("ZuraArray", 5),
              [&](const BackendStatus& status) { changed = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_TRUE(changed.success);
  EXPECT_EQ(changed.objectId, created.objectId);

  json fetched;
  BackendStatus fetch_status;
  client.Fetch(ClassName(), created.objectId, [&](const BackendStatus& status, const json& object) {
    fetch_status = status;
    fetched = object;
  });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_TRUE(fetch_status.success);
  EXPECT_EQ(fetched.value("Speech", ""), "hello");
  EXPECT_EQ(fetched.value("NumWin2", -1), 1);
  EXPECT_EQ(fetched.value("NumAnswer", -1), 1) << "an increment of an absent field starts at 0";
  EXPECT_EQ(fetched["ZuraArray"], json::array({4, 5}));
  EXPECT_TRUE(ReadBackendDate(fetched, "createdAt").has_value());

  BackendStatus deleted, again;
  client.Delete(ClassName(), created.objectId, [&](const BackendStatus& status) { deleted = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  client.Delete(ClassName(), created.objectId, [&](const BackendStatus& status) { again = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_TRUE(deleted.success);
  EXPECT_FALSE(again.success);
  ASSERT_TRUE(again.error.has_value());
  EXPECT_EQ(again.error->code, "E404001");

  BackendStatus missing;
  client.Fetch(ClassName(), created.objectId, [&](const BackendStatus& status, const json&) { missing = status; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->code, "E404001");
  EXPECT_FALSE(missing.error->message.empty());
}

TEST_F(BackendClientTest, QueryWithConditionsOrderAndLimit) {
  BackendClient client(Settings(), m_store);
  for (int i = 0; i < 6; ++i) {
    client.Save(ClassName(), "", BackendChange().Set("Code", i % 2 ? "odd" : "even").Set("Score", i * 10),
                [](const BackendStatus& status) { EXPECT_TRUE(status.success); });
    ASSERT_TRUE(client.DeliverUntilIdle(kWait));  // one at a time: creation order is the score order
  }
  std::vector<json> found;
  client.Find(ClassName(), BackendQuery().EqualTo("Code", "even").OrderByDescending("Score").Limit(2),
              [&](const BackendStatus& status, const std::vector<json>& objects) {
                EXPECT_TRUE(status.success);
                found = objects;
              });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].value("Score", -1), 40);
  EXPECT_EQ(found[1].value("Score", -1), 20);

  client.Find(ClassName(), BackendQuery().LessThan("Score", 30).OrderByDescending("createdAt").Limit(10),
              [&](const BackendStatus&, const std::vector<json>& objects) { found = objects; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].value("Score", -1), 20);
  EXPECT_EQ(found[2].value("Score", -1), 0);

  auto third = ReadBackendDate(found[0], "createdAt");
  ASSERT_TRUE(third.has_value());
  client.Find(ClassName(), BackendQuery().LessThan("createdAt", *third).OrderByDescending("createdAt").Limit(10),
              [&](const BackendStatus&, const std::vector<json>& objects) { found = objects; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].value("Score", -1), 10);
}

TEST_F(BackendClientTest, CallbacksRunOnlyInsideDeliverOnTheCallingThread) {
  BackendClient client(Settings(), m_store);
  int calls = 0;
  std::thread::id where;
  client.Save(ClassName(), "", BackendChange().Set("A", 1), [&](const BackendStatus&) {
    ++calls;
    where = std::this_thread::get_id();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST_F(BackendClientTest, AnonymousSessionIsCreatedOnceAndKept) {
  std::string token;
  {
    BackendClient client(Settings(), m_store);
    client.Save(ClassName(), "", BackendChange().Set("A", 1), [](const BackendStatus& s) { EXPECT_TRUE(s.success); });
    client.Save(ClassName(), "", BackendChange().Set("A", 2), [](const BackendStatus& s) { EXPECT_TRUE(s.success); });
    ASSERT_TRUE(client.DeliverUntilIdle(kWait));
    token = m_store.GetString(BackendClient::kSessionTokenKey);
    ASSERT_FALSE(token.empty());
  }
  BackendClient next_run(Settings(), m_store);
  next_run.Save(ClassName(), "", BackendChange().Set("A", 3), [](const BackendStatus& s) { EXPECT_TRUE(s.success); });
  ASSERT_TRUE(next_run.DeliverUntilIdle(kWait));
  EXPECT_EQ(m_store.GetString(BackendClient::kSessionTokenKey), token);
}

TEST_F(BackendClientTest, StaleSessionIsReplacedAndTheRequestGoesThrough) {
  m_store.SetString(BackendClient::kSessionTokenKey, "r:no-such-session");
  BackendClient client(Settings(), m_store);
  BackendStatus result;
  client.Save(ClassName(), "", BackendChange().Set("A", 1), [&](const BackendStatus& s) { result = s; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_TRUE(result.success) << (result.error ? result.error->code : "");
  EXPECT_NE(m_store.GetString(BackendClient::kSessionTokenKey), "r:no-such-session");
}

TEST(BackendClientOffline, NetworkFailureHasItsOwnCode) {
  engine::MemoryKeyValueStore store;
  store.SetString(BackendClient::kSessionTokenKey, "r:any");
  BackendSettings settings;
  settings.address = "http://127.0.0.1:1/1";  // nothing listens on port 1
  settings.connectTimeoutMs = 2000;
  BackendClient client(settings, store);
  BackendStatus result;
  result.success = true;
  client.Fetch("ContestData", "abc", [&](const BackendStatus& s, const json&) { result = s; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->code, "E000007");
  EXPECT_EQ(result.error->code.rfind("E000", 0), 0u);
}

TEST(BackendCodes, HttpStatusAndBackendCode) {
  EXPECT_EQ(BackendCodes::ForHttp(404, 101), "E404001");
  EXPECT_EQ(BackendCodes::ForHttp(403, 119), "E403119");
  EXPECT_EQ(BackendCodes::ForHttp(500, -1), "E500000");
  EXPECT_EQ(BackendCodes::ForTransportFailure(28), "E000028");
}

// Many overlapping requests through one client all complete; run under the address sanitizer
// build this also shows that nothing leaks.
TEST_F(BackendClientTest, ThousandRequestsComplete) {
  BackendClient client(Settings(), m_store);
  std::string id;
  client.Save(ClassName(), "", BackendChange().Set("Count", 0), [&](const BackendStatus& s) { id = s.objectId; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  ASSERT_FALSE(id.empty());
  int ok = 0;
  for (int i = 0; i < 1000; ++i) {
    client.Save(ClassName(), id, BackendChange().Increment("Count", 1), [&](const BackendStatus& s) { ok += s.success; });
    if (i % 50 == 49) client.DeliverCompletions();
  }
  ASSERT_TRUE(client.DeliverUntilIdle(std::chrono::seconds(120)));
  EXPECT_EQ(ok, 1000);
  json object;
  client.Fetch(ClassName(), id, [&](const BackendStatus&, const json& o) { object = o; });
  ASSERT_TRUE(client.DeliverUntilIdle(kWait));
  EXPECT_EQ(object.value("Count", -1), 1000);
}

}  // namespace
