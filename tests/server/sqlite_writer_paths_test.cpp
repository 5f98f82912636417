// The embedded writer's quick paths: whole-number increments patched into the stored JSON text,
// the fall back to SQLite's JSON functions for everything else, and the page cache layer that
// keeps commits from scanning the whole cache without losing the drop of pages a rollback left.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "server/store/sqlite/json_increment.h"
#include "server/store/sqlite/page_cache.h"
#include "server/store/store.h"
#include "tests/server/temp_folder.h"

namespace server::test {
namespace {

struct IncrementCase {
  const char* object;
  std::vector<FieldIncrement> increments;
  std::optional<std::string> expected;  // nothing: declined
};

TEST(JsonIncrementTest, PatchesTopLevelIntegersAndDeclinesWhatItCannotDoExactly) {
  const std::vector<IncrementCase> cases = {
      {R"({"NumAnswer":3,"NumWin2":0})", {{"NumAnswer", 1}, {"NumWin2", 1}}, R"({"NumAnswer":4,"NumWin2":1})"},
      {R"({"Speech":"a","Rank":5})", {{"Rank", -1}}, R"({"Speech":"a","Rank":4})"},
      {R"({"Rank":0})", {{"Rank", -2}}, R"({"Rank":-2})"},
      // Missing fields count from zero and go last, unset ones too.
      {R"({"a":1})", {{"b", 2}}, R"({"a":1,"b":2})"},
      {R"({})", {{"b", 2}, {"c", 1}}, R"({"b":2,"c":1})"},
      {R"({"a":null})", {{"a", 5}}, R"({"a":5})"},
      // Only top-level keys count: not those inside values or nested objects.
      {R"({"n":{"a":7},"s":"\"a\":1","l":[{"a":1}],"a":2})", {{"a", 1}},
       R"({"n":{"a":7},"s":"\"a\":1","l":[{"a":1}],"a":3})"},
      // Everything else is kept byte for byte, spaces and escapes included.
      {"{ \"s\" : \"x\\u00e9\\n\" , \"a\" : 10 }", {{"a", 1}}, "{ \"s\" : \"x\\u00e9\\n\" , \"a\" : 11 }"},
      {R"({"big":9223372036854775806})", {{"big", 1}}, R"({"big":9223372036854775807})"},
      // Declined: the general path decides.
      {R"({"a":1.5})", {{"a", 1}}, std::nullopt},
      {R"({"a":1e2})", {{"a", 1}}, std::nullopt},
      {R"({"a":"5"})", {{"a", 1}}, std::nullopt},
      {R"({"a":true})", {{"a", 1}}, std::nullopt},
      {R"({"\u0061":1})", {{"a", 1}}, std::nullopt},
      {R"({"a":1,"a":2})", {{"a", 1}}, std::nullopt},
      {R"({"a":1})", {{"a", 1}, {"a", 1}}, std::nullopt},
      {R"({"big":9223372036854775807})", {{"big", 1}}, std::nullopt},
      {R"({"big":99999999999999999999})", {{"big", 1}}, std::nullopt},
      {R"({"a":1,})", {{"a", 1}}, std::nullopt},
      {R"({"a":1} x)", {{"a", 1}}, std::nullopt},
      {R"({"a":1)", {{"a", 1}}, std::nullopt},
      {R"({"s":"open)", {{"a", 1}}, std::nullopt},
      {R"([1,2])", {{"a", 1}}, std::nullopt},
      {R"({"a":01x})", {{"a", 1}}, std::nullopt},
      {"", {{"a", 1}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IncrementJsonFields(c.object, c.increments), c.expected) << c.object;
  }
}

// Random objects as the API stores them: the patch must agree with parsing, adding and dumping.
TEST(JsonIncrementTest, AgreesWithParsingOnRandomObjects) {
  std::mt19937 random(11);
  const std::vector<std::string> names = {"NumAnswer", "NumWin2", "Rank", "Speech", "Tags", "x"};
  auto value = [&](int depth, auto& self) -> nlohmann::json {
    switch (random() % (depth > 2 ? 5 : 7)) {
      case 0: return static_cast<int64_t>(random() % 2001) - 1000;
      case 1: return (random() % 1000) / 8.0;
      case 2: return std::string(random() % 5, static_cast<char>('a' + random() % 3)) + "\"\\{\"NumAnswer\":1}";
      case 3: return random() % 2 == 0;
      case 4: return nullptr;
      case 5: return nlohmann::json::array({self(depth + 1, self), self(depth + 1, self)});
      default: return nlohmann::json{{names[random() % names.size()], self(depth + 1, self)}};
    }
  };
  int patched = 0;
  for (int round = 0; round < 2000; ++round) {
    nlohmann::json object = nlohmann::json::object();
    for (int n = static_cast<int>(random() % 5); n > 0; --n) object[names[random() % names.size()]] = value(0, value);
    std::vector<FieldIncrement> increments = {{"NumAnswer", 1}};
    if (random() % 2) increments.push_back({"Rank", static_cast<int64_t>(random() % 3) - 1});
    std::string text = object.dump();
    std::optional<std::string> result = IncrementJsonFields(text, increments);
    bool exact = true;
    nlohmann::json expected = object;
    for (const auto& inc : increments) {
      std::string field(inc.field);
      if (!expected.contains(field) || expected[field].is_null()) {
        expected[field] = inc.amount;
      } else if (expected[field].is_number_integer()) {
        expected[field] = expected[field].get<int64_t>() + inc.amount;
      } else {
        exact = false;
      }
    }
    if (!exact) {
      EXPECT_FALSE(result) << text;
      continue;
    }
    ASSERT_TRUE(result) << text;
    EXPECT_EQ(nlohmann::json::parse(*result), expected) << text;
    ++patched;
  }
  EXPECT_GT(patched, 500);
}

struct Folder : TempFolder {
  Folder() : TempFolder("sushi-writer-test") {}
};

// Runs one store call and waits for its answer.
template <typename T, typename Call>
StoreResult<T> Await(Call call) {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<StoreResult<T>> result;
  call([&](StoreResult<T> r) {
    std::lock_guard lock(mutex);
    result = std::move(r);
    ready.notify_all();
  });
  std::unique_lock lock(mutex);
  ready.wait(lock, [&] { return result.has_value(); });
  return std::move(*result);
}

TEST(SqliteIncrementTest, QuickAndGeneralPathsAgree) {
  Folder folder;
  std::string error;
  auto store = OpenStore("sqlite:" + folder.Db(), {}, &error);
  ASSERT_TRUE(store) << error;
  ObjectRecord entry;
  entry.className = "ContestData";
  entry.id = "e1";
  entry.createdAt = entry.updatedAt = 1700000000000;
  entry.data = R"({"Speech":"寿司","NumAnswer":3,"Score":1.5,"Tags":["x"]})";
  ASSERT_TRUE(Await<ObjectRecord>([&](auto done) { store->Create(entry, done); }).ok());

  auto increment = [&](std::vector<std::pair<std::string, nlohmann::json>> amounts) {
    UpdatePlan plan{"ContestData", "e1", {}, 1700000000001, std::nullopt, std::nullopt, std::nullopt};
    for (auto& [field, amount] : amounts) plan.ops.push_back({FieldOp::Kind::kIncrement, field, amount});
    auto updated = Await<ObjectRecord>([&](auto done) { store->Update(plan, done); });
    EXPECT_TRUE(updated.ok()) << updated.error.message;
    auto read = Await<ObjectRecord>([&](auto done) { store->Get("ContestData", "e1", done); });
    return nlohmann::json::parse(read.value.data);
  };
  // Whole numbers on whole-number and missing fields: the quick patch.
  auto after = increment({{"NumAnswer", 1}, {"NumWin2", 1}});
  EXPECT_EQ(after, nlohmann::json::parse(R"({"Speech":"寿司","NumAnswer":4,"Score":1.5,"Tags":["x"],"NumWin2":1})"));
  // A real-valued field, and a real amount: SQLite's JSON functions, in the same statement.
  after = increment({{"Score", 1}, {"NumAnswer", 1}});
  EXPECT_EQ(after["Score"], 2.5);
  EXPECT_EQ(after["NumAnswer"], 5);
  after = increment({{"NumAnswer", 0.5}});
  EXPECT_EQ(after["NumAnswer"], 5.5);
  EXPECT_EQ(after["Tags"], nlohmann::json::array({"x"}));
}

void Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
  sqlite3_free(message);
}

std::string One(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
  std::string value;
  if (sqlite3_step(statement) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  return value;
}

TEST(PageCacheLayerTest, CommitsAfterPageSplitsSkipTheScanAndRollbacksStillDropTheirPages) {
  ASSERT_TRUE(InstallPageCacheLayer()) << "SQLite was started before the layer";
  Folder folder;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(folder.Db().c_str(), &db), SQLITE_OK);
  Exec(db, "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; PRAGMA cache_size=-8000;");
  Exec(db, "CREATE TABLE t(k TEXT PRIMARY KEY, v TEXT NOT NULL)");
  // Keys in random order split pages all over the tree, and rebalancing renumbers pages through
  // the spare lock page far past the end of the file.
  std::mt19937 random(7);
  auto row = [&](int i) {
    return "('" + std::to_string(random()) + "-" + std::to_string(i) + "', '" + std::string(60, 'v') + "')";
  };
  constexpr int kCommits = 200, kPerCommit = 50;
  PageCacheCounts before = PageCacheLayerCounts();
  for (int c = 0; c < kCommits; ++c) {
    std::string sql = "BEGIN; ";
    for (int i = 0; i < kPerCommit; ++i) sql += "INSERT INTO t VALUES" + row(c * kPerCommit + i) + "; ";
    Exec(db, sql + "COMMIT;");
  }
  PageCacheCounts after = PageCacheLayerCounts();
  EXPECT_GE(after.skipped - before.skipped, kCommits * 9 / 10);
  EXPECT_LE(after.passedOn - before.passedOn, kCommits / 10);

  // A transaction that grows the file and is rolled back must leave no page of it in the cache.
  std::string grow = "BEGIN; ";
  for (int i = 0; i < 3000; ++i) grow += "INSERT INTO t VALUES" + row(100000 + i) + "; ";
  Exec(db, grow);
  Exec(db, "ROLLBACK");
  EXPECT_GT(PageCacheLayerCounts().passedOn, after.passedOn);
  std::string more = "BEGIN; ";
  for (int i = 0; i < 500; ++i) more += "INSERT INTO t VALUES" + row(200000 + i) + "; ";
  Exec(db, more + "COMMIT;");
  EXPECT_EQ(One(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(One(db, "SELECT count(*) FROM t"), std::to_string(kCommits * kPerCommit + 500));
  sqlite3_close(db);

  ASSERT_EQ(sqlite3_open(folder.Db().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(One(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(One(db, "SELECT count(*) FROM t"), std::to_string(kCommits * kPerCommit + 500));
  sqlite3_close(db);
}

}  // namespace
}  // namespace server::test
