// The embedded store's log: transactions far larger than one write of the file layer read back
// whole after a reopen, and under a steady stream of writes with readers busy the log starts over
// instead of growing without end.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "server/store/store.h"
#include "tests/server/temp_folder.h"

namespace server::test {
namespace {

struct Folder : TempFolder {
  Folder() : TempFolder("sushi-log-test") {}
};

// Waits for a number of store callbacks.
class Countdown {
 public:
  explicit Countdown(int n) : left_(n) {}
  void Done(bool ok) {
    std::lock_guard lock(mutex_);
    failures_ += ok ? 0 : 1;
    if (--left_ == 0) ready_.notify_all();
  }
  int Wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return left_ == 0; });
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  int left_;
  int failures_ = 0;
};

ObjectRecord Entry(int i, std::size_t textBytes) {
  ObjectRecord r;
  r.className = "ContestData";
  r.id = "e" + std::to_string(i);
  r.createdAt = r.updatedAt = 1700000000000 + i;
  r.owner = "u" + std::to_string(i % 97);
  r.data = nlohmann::json{{"Speech", std::string(textBytes, static_cast<char>('a' + i % 26))}, {"NumAnswer", i}}.dump();
  return r;
}

std::unique_ptr<Store> Open(const Folder& folder, int64_t logLimit = 16 << 20) {
  std::string error;
  StoreOptions options;
  options.logLimitBytes = logLimit;
  auto store = OpenStore("sqlite:" + folder.Db(), options, &error);
  EXPECT_TRUE(store) << error;
  return store;
}

TEST(SqliteLogTest, LargeTransactionsReadBackWholeAfterReopen) {
  Folder folder;
  constexpr int kEntries = 3000;  // submitted at once: batches of hundreds of ~1 KB rows, far over 128 KB
  {
    auto store = Open(folder);
    ASSERT_TRUE(store);
    Countdown done(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      store->Create(Entry(i, 900), [&](StoreResult<ObjectRecord> r) { done.Done(r.ok()); });
    }
    ASSERT_EQ(done.Wait(), 0);
    // Readers on their own connections see every acknowledged row at once.
    for (int i : {0, 1499, kEntries - 1}) {
      StoreResult<ObjectRecord> got;
      store->Get("ContestData", "e" + std::to_string(i), [&](StoreResult<ObjectRecord> r) { got = std::move(r); });
      ASSERT_TRUE(got.ok()) << i;
      EXPECT_EQ(got.value.data, Entry(i, 900).data);
    }
  }
  auto store = Open(folder);
  ASSERT_TRUE(store);
  StoreResult<int64_t> count;
  store->Count("ContestData", [&](StoreResult<int64_t> r) { count = r; });
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value, kEntries);
  for (int i = 0; i < kEntries; i += 7) {
    StoreResult<ObjectRecord> got;
    store->Get("ContestData", "e" + std::to_string(i), [&](StoreResult<ObjectRecord> r) { got = std::move(r); });
    ASSERT_TRUE(got.ok()) << i;
    ASSERT_EQ(got.value.data, Entry(i, 900).data) << i;
  }
}

TEST(SqliteLogTest, LogStartsOverUnderSteadyWritesAndReads) {
  Folder folder;
  auto store = Open(folder);
  ASSERT_TRUE(store);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    QuerySpec newest{"ContestData", {}, {{"createdAt", FieldKind::kCreatedAt, true}}, 30, 0};
    while (!stop) store->Query(newest, [](StoreResult<std::vector<ObjectRecord>>) {});
  });
  // Rounds of concurrent creates, each round waited for, as clients keep coming: together some
  // 150 MB of log, several times the 16 MB at which the log should start over.
  constexpr int kRounds = 60, kPerRound = 1000;
  uintmax_t largest = 0;
  for (int round = 0; round < kRounds; ++round) {
    Countdown done(kPerRound);
    for (int i = 0; i < kPerRound; ++i) {
      store->Create(Entry(round * kPerRound + i, 900), [&](StoreResult<ObjectRecord> r) { done.Done(r.ok()); });
    }
    ASSERT_EQ(done.Wait(), 0);
    std::error_code ignored;
    largest = std::max(largest, std::filesystem::file_size(folder.Db() + "-wal", ignored));
  }
  stop = true;
  reader.join();
  EXPECT_GT(largest, 0u);
  EXPECT_LT(largest, 40u << 20) << "the log keeps growing";
}

}  // namespace
}  // namespace server::test
