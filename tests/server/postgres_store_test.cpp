// The PostgreSQL writer sends a batch's inserts, marks and updates without waiting for each, and
// runs the batch again with every statement awaited when one of them does not go as foreseen.
// These tests put such writes into one batch next to ordinary ones and check every single answer.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "server/store/postgres/postgres_store.h"
#include "tests/server/test_backend.h"

namespace server::test {
namespace {

using json = nlohmann::json;

ObjectRecord Object(const std::string& id, const std::string& owner) {
  return {"ContestData", id, 1000, 1000, owner, R"({"n":0,"s":"text"})"};
}

UpdatePlan Increment(const std::string& id, const std::string& field) {
  UpdatePlan plan;
  plan.className = "ContestData";
  plan.id = id;
  plan.ops = {{FieldOp::Kind::kIncrement, field, 1}};
  plan.updatedAt = 2000;
  return plan;
}

UpdatePlan Verdict(const std::string& id, const std::string& user) {
  UpdatePlan plan = Increment(id, "v");
  plan.onceFor = user;
  plan.notOwnedBy = user;
  return plan;
}

class Answers {
 public:
  StoreCallback<ObjectRecord> Expect(StoreStatus status, std::string what) {
    auto promise = std::make_shared<std::promise<StoreStatus>>();
    pending_.push_back({promise->get_future(), status, std::move(what)});
    return [promise](StoreResult<ObjectRecord> result) { promise->set_value(result.error.status); };
  }
  void Check() {
    for (auto& p : pending_) EXPECT_EQ(p.got.get(), p.want) << p.what;
    pending_.clear();
  }

 private:
  struct Pending {
    std::future<StoreStatus> got;
    StoreStatus want;
    std::string what;
  };
  std::vector<Pending> pending_;
};

json Stored(Store& store, const std::string& id) {
  std::promise<StoreResult<ObjectRecord>> promise;
  store.Get("ContestData", id, [&](StoreResult<ObjectRecord> r) { promise.set_value(std::move(r)); });
  auto result = promise.get_future().get();
  EXPECT_TRUE(result.ok()) << id << ": " << result.error.message;
  return json::parse(result.value.data);
}

TEST(PostgresStoreTest, WritesThatFailTheirBatchGetTheirOwnAnswerAndTheRestCommit) {
  TestStore location("postgres");
  StoreOptions options;
  options.writers = 1;  // one queue, so that the writes below share batches
  auto store = location.Open(options);
  ASSERT_TRUE(store);
  Answers answers;
  for (const char* id : {"x0", "x1", "x2", "x3", "plain", "mixed"}) store->Create(Object(id, "author"), answers.Expect(StoreStatus::kOk, "setup"));
  answers.Check();

  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) store->Update(Increment("x" + std::to_string(i), "n"), answers.Expect(StoreStatus::kOk, "increment"));
    // Alone on its object: the group commit folds increments of one object into one statement.
    store->Update(Increment("plain", "s"), answers.Expect(StoreStatus::kInvalid, "increment of a text"));
    store->Update(Increment("gone", "n"), answers.Expect(StoreStatus::kNotFound, "missing object"));
    // Folded with a failing increment of the same object, a good one still counts.
    store->Update(Increment("mixed", "n"), answers.Expect(StoreStatus::kOk, "increment beside a failing one"));
    store->Update(Increment("mixed", "s"), answers.Expect(StoreStatus::kInvalid, "failing increment of a text"));
    store->Update(Increment("mixed", "n"), answers.Expect(StoreStatus::kOk, "increment after a failing one"));
    std::string judge = "judge" + std::to_string(round);
    store->Update(Verdict("x1", judge), answers.Expect(StoreStatus::kOk, "first verdict"));
    store->Update(Verdict("x1", judge), answers.Expect(StoreStatus::kConflict, "second verdict"));
    store->Update(Verdict("x2", "author"), answers.Expect(StoreStatus::kConflict, "verdict on one's own"));
    store->Update(Verdict("gone", judge), answers.Expect(StoreStatus::kNotFound, "verdict on a missing object"));
    store->Create(Object("x3", "someone"), answers.Expect(StoreStatus::kConflict, "taken id"));
    store->Create(Object("new" + std::to_string(round), "author"), answers.Expect(StoreStatus::kOk, "new object"));
    answers.Check();
  }

  for (int i = 0; i < 4; ++i) EXPECT_EQ(Stored(*store, "x" + std::to_string(i))["n"], 3) << i;
  EXPECT_EQ(Stored(*store, "plain")["s"], "text");
  EXPECT_EQ(Stored(*store, "mixed")["n"], 6);
  EXPECT_EQ(Stored(*store, "mixed")["s"], "text");
  json x1 = Stored(*store, "x1");
  EXPECT_EQ(x1["v"], 3);
  EXPECT_FALSE(Stored(*store, "x2").contains("v"));
  for (int round = 0; round < 3; ++round) EXPECT_EQ(Stored(*store, "new" + std::to_string(round))["n"], 0);

  // An object removed after the writers saw it.
  store->Create(Object("doomed", "author"), answers.Expect(StoreStatus::kOk, "doomed object"));
  answers.Check();
  std::promise<StoreStatus> removed;
  store->Delete({"ContestData", "doomed", std::nullopt}, [&](StoreResult<Empty> r) { removed.set_value(r.error.status); });
  EXPECT_EQ(removed.get_future().get(), StoreStatus::kOk);
  store->Update(Verdict("doomed", "judge0"), answers.Expect(StoreStatus::kNotFound, "verdict on a removed object"));
  store->Update(Verdict("x1", "judge9"), answers.Expect(StoreStatus::kOk, "verdict beside it"));
  answers.Check();
  EXPECT_EQ(Stored(*store, "x1")["v"], 4);

  // A verdict refused for a missing object leaves no mark behind: once the object exists, it counts.
  store->Create(Object("gone", "author"), answers.Expect(StoreStatus::kOk, "late object"));
  answers.Check();
  store->Update(Verdict("gone", "judge0"), answers.Expect(StoreStatus::kOk, "verdict on the late object"));
  answers.Check();
  EXPECT_EQ(Stored(*store, "gone")["v"], 1);
}

// Updates of one form on several objects travel as one statement, next to the batch's marks; what
// they store must be what one object's own update stores: whole numbers stay whole, a real stays
// real, a missing counter starts from 0.
TEST(PostgresStoreTest, GatheredUpdatesStoreWhatSingleUpdatesStore) {
  TestStore location("postgres");
  StoreOptions options;
  options.writers = 1;
  auto store = location.Open(options);
  ASSERT_TRUE(store);
  Answers answers;
  const std::vector<std::string> ids{"g0", "g1", "g2", "g3"};
  for (const auto& id : ids) {
    store->Create({"ContestData", id, 1000, 1000, "author", R"({"n":3,"r":2.5,"t":2.0,"l":[1],"s":"a"})"},
                  answers.Expect(StoreStatus::kOk, "setup"));
  }
  answers.Check();
  auto change = [](const std::string& id, const std::string& user) {
    UpdatePlan plan;
    plan.className = "ContestData";
    plan.id = id;
    plan.ops = {{FieldOp::Kind::kIncrement, "n", 1},          {FieldOp::Kind::kIncrement, "r", 1},
                {FieldOp::Kind::kIncrement, "m", 1},          {FieldOp::Kind::kIncrement, "t", 1},
                {FieldOp::Kind::kIncrement, "h", 0.5},        {FieldOp::Kind::kAdd, "l", json::array({2})},
                {FieldOp::Kind::kSet, "s", "b"}};
    plan.updatedAt = 2000;
    plan.onceFor = user;
    return plan;
  };
  // Round 0: all foreseen. Round 1: a second verdict in the batch makes it run again, every update
  // on its own.
  for (int round = 0; round < 2; ++round) {
    std::string judge = "judge" + std::to_string(round);
    for (const auto& id : ids) store->Update(change(id, judge), answers.Expect(StoreStatus::kOk, "change " + id));
    if (round == 1) store->Update(change(ids[0], judge), answers.Expect(StoreStatus::kConflict, "second verdict"));
    answers.Check();
    for (const auto& id : ids) {
      json stored = Stored(*store, id);
      SCOPED_TRACE(id + " round " + std::to_string(round) + ": " + stored.dump());
      EXPECT_TRUE(stored["n"].is_number_integer());
      EXPECT_EQ(stored["n"], 4 + round);
      EXPECT_TRUE(stored["m"].is_number_integer());
      EXPECT_EQ(stored["m"], 1 + round);
      EXPECT_TRUE(stored["r"].is_number_float());
      EXPECT_EQ(stored["r"], 3.5 + round);
      EXPECT_TRUE(stored["t"].is_number_float());  // 2.0 keeps its decimal
      EXPECT_EQ(stored["t"], 3.0 + round);
      EXPECT_EQ(stored["h"], 0.5 + 0.5 * round);
      EXPECT_EQ(stored["l"], round == 0 ? json::array({1, 2}) : json::array({1, 2, 2}));
      EXPECT_EQ(stored["s"], "b");
    }
  }
}

// Ends every session of the store's database from outside, as a server restart or an operator does.
int EndSessions(const std::string& link) {
  std::string database = link.substr(link.rfind('/') + 1);
  PGconn* admin = PQconnectdb(PostgresAdminLink().c_str());
  PGresult* r = PQexec(admin, ("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" + database +
                               "' AND pid <> pg_backend_pid()").c_str());
  int ended = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
  PQclear(r);
  PQfinish(admin);
  return ended;
}

TEST(PostgresStoreTest, ReadsAndWritesCarryOnWhenTheSessionsAreEnded) {
  TestStore location("postgres");
  StoreOptions options;
  options.readers = 2;
  options.writers = 2;
  auto store = location.Open(options);
  ASSERT_TRUE(store);
  Answers answers;
  store->Create(Object("before", "author"), answers.Expect(StoreStatus::kOk, "create before"));
  answers.Check();
  EXPECT_EQ(Stored(*store, "before")["n"], 0);

  ASSERT_EQ(EndSessions(location.Link()), 4);
  // More reads than readers, so that each reader meets its ended session.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Stored(*store, "before")["s"], "text") << i;
  for (int i = 0; i < 4; ++i) store->Update(Increment("before", "n"), answers.Expect(StoreStatus::kOk, "increment after"));
  store->Create(Object("after", "author"), answers.Expect(StoreStatus::kOk, "create after"));
  answers.Check();
  EXPECT_EQ(Stored(*store, "before")["n"], 4);
  EXPECT_TRUE(store->Healthy());
}

// A loopback proxy in front of the test cluster that can lose the answer to one group of statements.
// It passes the next Sync message (which ends a group; an implicit transaction commits there) on to
// the server, and closes the connection when the server starts to answer. A group's commit has been
// made by then: the server sends a group's answers only once it has committed.
class AnswerLosingProxy {
 public:
  explicit AnswerLosingProxy(const std::string& link) {
    PQconninfoOption* options = PQconninfoParse(link.c_str(), nullptr);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
      if (o->val) fields_[o->keyword] = o->val;
    }
    PQconninfoFree(options);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }

  ~AnswerLosingProxy() {
    shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    close(listener_);
    std::lock_guard lock(mutex_);
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
    for (auto& thread : pumps_) thread.join();
    for (int fd : sockets_) close(fd);
  }

  // The proxy's link; empty when the cluster is not reached over TCP.
  std::string Link() const {
    auto field = [&](const char* key) { return fields_.count(key) ? fields_.at(key) : std::string(); };
    if (!port_ || field("host").empty() || field("host")[0] == '/') return "";
    return "postgresql://" + field("user") + "@127.0.0.1:" + std::to_string(port_) + "/" + field("dbname") +
           "?sslmode=disable&gssencmode=disable";
  }
  void LoseNextAnswer() { armed_ = kLoseAnswer; }
  // Closes the connection instead of passing the next Sync on: the server never commits that group.
  void LoseNextSync() { armed_ = kLoseSync; }
  int Lost() const { return lost_; }

 private:
  struct Pair {
    int client, server;
    std::atomic<bool> dropAnswer{false};
  };

  void Accept() {
    for (;;) {
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      int server = Dial();
      std::lock_guard lock(mutex_);
      sockets_.push_back(client);
      if (server < 0) {
        shutdown(client, SHUT_RDWR);
        continue;
      }
      sockets_.push_back(server);
      auto pair = std::make_shared<Pair>();
      pair->client = client;
      pair->server = server;
      pumps_.emplace_back([this, pair] { Up(*pair); });
      pumps_.emplace_back([this, pair] { Down(*pair); });
    }
  }

  int Dial() const {
    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    std::string port = fields_.count("port") ? fields_.at("port") : "5432";
    if (getaddrinfo(fields_.at("host").c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = socket(found->ai_family, SOCK_STREAM, 0);
    if (connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
    freeaddrinfo(found);
    return fd;
  }

  // Client to server: the first message (start-up) has no type byte, every later one is a type byte
  // and a length that counts itself; a Sync is 'S' with length 4.
  void Up(Pair& pair) {
    char buffer[16384];
    std::vector<unsigned char> header;
    std::size_t skip = 0;
    bool started = false;
    for (;;) {
      ssize_t n = read(pair.client, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (skip > 0) {
          --skip;
          continue;
        }
        header.push_back(static_cast<unsigned char>(buffer[i]));
        std::size_t want = started ? 5 : 4;
        if (header.size() < want) continue;
        const unsigned char* length = header.data() + (started ? 1 : 0);
        uint32_t size = (uint32_t(length[0]) << 24) | (uint32_t(length[1]) << 16) | (uint32_t(length[2]) << 8) | length[3];
        if (started && header[0] == 'S' && size == 4) {
          int mode = armed_.exchange(kPass);
          if (mode == kLoseAnswer) pair.dropAnswer = true;
          if (mode == kLoseSync) {
            // Only what came before the Sync reaches the server: the group never commits.
            ssize_t before = std::max<ssize_t>(0, i - 4);
            if (write(pair.server, buffer, static_cast<std::size_t>(before)) == before) ++lost_;
            shutdown(pair.client, SHUT_RDWR);
            shutdown(pair.server, SHUT_RDWR);
            return;
          }
        }
        skip = size - 4;
        started = true;
        header.clear();
      }
      if (write(pair.server, buffer, static_cast<std::size_t>(n)) != n) break;
    }
    shutdown(pair.server, SHUT_WR);
  }

  void Down(Pair& pair) {
    char buffer[16384];
    for (;;) {
      ssize_t n = read(pair.server, buffer, sizeof buffer);
      if (n <= 0) break;
      if (pair.dropAnswer) {
        ++lost_;
        shutdown(pair.client, SHUT_RDWR);
        shutdown(pair.server, SHUT_RDWR);
        return;
      }
      if (write(pair.client, buffer, static_cast<std::size_t>(n)) != n) break;
    }
    shutdown(pair.client, SHUT_WR);
  }

  std::map<std::string, std::string> fields_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> pumps_;
  enum { kPass, kLoseAnswer, kLoseSync };
  std::atomic<int> armed_{kPass};
  std::atomic<int> lost_{0};
};

// When the connection is lost after a commit went out, the writer does not simply run the batch
// again (that would count twice): it looks for a row the batch inserted, and answers "unavailable"
// when the batch inserted none. A loss before the commit went out runs the batch again.
TEST(PostgresStoreTest, ACommitWhoseAnswerIsLostIsNotRunTwice) {
  TestStore location("postgres");
  AnswerLosingProxy proxy(location.Link());
  if (proxy.Link().empty()) GTEST_SKIP() << "the test cluster is not reached over TCP";
  StoreOptions options;
  options.writers = 1;
  options.readers = 1;
  std::string error;
  auto store = OpenPostgresStore(proxy.Link(), options, &error);
  ASSERT_TRUE(store) << error;
  Answers answers;
  store->Create(Object("x", "author"), answers.Expect(StoreStatus::kOk, "create"));
  answers.Check();

  UpdatePlan vote = Increment("x", "w");  // a verdict on an entry whose owner the API knows
  vote.onceFor = "voter2";
  UpdatePlan again = vote;
  again.onceFor = "voter3";
  struct Case {
    bool loseSync;  // else the answer
    std::function<void(StoreCallback<ObjectRecord>)> write;
    StoreStatus answer;
    const char* what;
  } cases[] = {
      // A verdict that reads the entry's owner first, inside a transaction: that answer is lost.
      {false, [&](auto done) { store->Update(Verdict("x", "voter"), std::move(done)); }, StoreStatus::kOk, "owner read lost"},
      // Lost commits: the new object and the verdict's mark show that they were made.
      {false, [&](auto done) { store->Create(Object("y", "author"), std::move(done)); }, StoreStatus::kOk, "create's commit lost"},
      {false, [&](auto done) { store->Update(vote, std::move(done)); }, StoreStatus::kOk, "verdict's commit lost"},
      // A group cut off before its Sync never committed: its missing mark says so, and it runs again.
      {true, [&](auto done) { store->Update(again, std::move(done)); }, StoreStatus::kOk, "verdict's sync lost"},
      // A plain increment leaves nothing to look for.
      {false, [&](auto done) { store->Update(Increment("x", "n"), std::move(done)); }, StoreStatus::kUnavailable, "increment's commit lost"},
  };
  int lost = 0;
  for (auto& c : cases) {
    c.loseSync ? proxy.LoseNextSync() : proxy.LoseNextAnswer();
    c.write(answers.Expect(c.answer, c.what));
    answers.Check();
    EXPECT_EQ(proxy.Lost(), ++lost) << c.what;
  }
  json x = Stored(*store, "x");
  EXPECT_EQ(x["v"], 1);  // each made once
  EXPECT_EQ(x["w"], 2);
  EXPECT_EQ(x["n"], 1);
  EXPECT_EQ(Stored(*store, "y")["n"], 0);

  // The writer carries on with a new connection.
  store->Update(Increment("x", "n"), answers.Expect(StoreStatus::kOk, "next increment"));
  answers.Check();
  EXPECT_EQ(Stored(*store, "x")["n"], 2);
}

// A throwaway cluster of the test's own, which it may crash.
class OwnCluster {
 public:
  OwnCluster() : state_(std::filesystem::temp_directory_path() / ("sushi-crash-pg-" + std::to_string(::getpid()))) {
    if (Services("start") == 0) link_ = LinkInStateFile(state_.string());
  }
  ~OwnCluster() { Services("stop"); }
  // Empty when no cluster could be started (no PostgreSQL programs here).
  const std::string& Link() const { return link_; }
  // Stops the server at once, with no last flush of its log, and starts it again.
  bool Crash() { return Services("crash") == 0; }

 private:
  int Services(const std::string& command) {
    return std::system(("env -u SUSHI_TEST_POSTGRES " + std::string(SUSHI_SOURCE_ASSETS) + "/../scripts/test-services " +
                        command + " " + state_.string() + " > /dev/null")
                           .c_str());
  }
  std::filesystem::path state_;
  std::string link_;
};

// A crash of the database itself (no last flush of its log) in the middle of a stream of increments:
// every increment answered OK is stored, and none is stored twice. An answer "unavailable" (its
// commit's answer was lost with the server) may or may not have been stored.
TEST(PostgresStoreTest, IncrementsAnsweredBeforeADatabaseCrashAreAllStored) {
  OwnCluster cluster;
  if (cluster.Link().empty()) GTEST_SKIP() << "no PostgreSQL cluster of the test's own could be started";
  StoreOptions options;
  options.readers = 1;
  options.writers = 4;
  std::string error;
  auto store = OpenStore(cluster.Link(), options, &error);
  ASSERT_TRUE(store) << error;
  constexpr int kObjects = 8;
  Answers answers;
  for (int i = 0; i < kObjects; ++i) store->Create(Object("c" + std::to_string(i), "author"), answers.Expect(StoreStatus::kOk, "create"));
  answers.Check();

  struct Counts {
    std::atomic<long> ok{0}, unavailable{0}, other{0};
  } counts[kObjects];
  std::mutex mutex;
  std::condition_variable changed;
  int inFlight = 0;
  std::atomic<bool> stop{false};
  std::thread load([&] {
    for (long n = 0; !stop; ++n) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inFlight < 64; });
        ++inFlight;
      }
      Counts& c = counts[n % kObjects];
      store->Update(Increment("c" + std::to_string(n % kObjects), "n"), [&](StoreResult<ObjectRecord> r) {
        (r.ok() ? c.ok : r.error.status == StoreStatus::kUnavailable ? c.unavailable : c.other)++;
        std::lock_guard lock(mutex);
        --inFlight;
        changed.notify_all();
      });
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(cluster.Crash());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  stop = true;
  load.join();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return inFlight == 0; })) << "writes left unanswered";
  }
  long answered = 0, unsure = 0;
  for (int i = 0; i < kObjects; ++i) {
    long stored = Stored(*store, "c" + std::to_string(i))["n"];
    SCOPED_TRACE("object " + std::to_string(i));
    EXPECT_GE(stored, counts[i].ok.load());  // nothing answered OK is lost
    EXPECT_LE(stored, counts[i].ok + counts[i].unavailable);
    EXPECT_EQ(counts[i].other, 0);
    answered += counts[i].ok;
    unsure += counts[i].unavailable;
  }
  EXPECT_GT(answered, 1000) << "the load did not get going";
  std::printf("answered OK %ld, unavailable %ld\n", answered, unsure);
  store->Update(Increment("c0", "n"), answers.Expect(StoreStatus::kOk, "increment after the crash"));
  answers.Check();
}

}  // namespace
}  // namespace server::test
