// Group commit shared by the stores: writes queue up, a writer takes everything queued, runs it in
// one transaction and only then answers each caller. Increments and appends on one object within a
// batch are folded into one statement; a batch that hits a serialisation failure or deadlock is run
// again from the start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/store/store.h"

namespace server {

// The result of one statement on a writing connection. kUnknown: the connection was lost after the
// commit went out, so whether it was made is not known; running the batch again could make it twice.
enum class SqlOutcome { kOk, kRetry, kFailed, kUnknown };

// What a store's writing connection offers; every call runs inside the open transaction.
class WriteConnection {
 public:
  virtual ~WriteConnection() = default;
  virtual SqlOutcome Begin() = 0;
  virtual SqlOutcome Commit() = 0;
  // Stores whose commit returns before the data reaches the disk make it durable here; a batch
  // is answered only after a Sync() that began after its commit. Called from another thread.
  virtual bool NeedsSync() const { return false; }
  virtual bool Sync() { return true; }
  // Called by a pipelined writer between transactions, after a batch went to the flusher.
  virtual void BetweenTransactions() {}
  virtual void Rollback() = 0;
  virtual std::string LastError() = 0;

  // *inserted false when the id already exists.
  virtual SqlOutcome Insert(const ObjectRecord& record, bool* inserted) = 0;
  virtual SqlOutcome Update(const UpdatePlan& plan, int* rows) = 0;
  virtual SqlOutcome Delete(const std::string& className, const std::string& id, int* rows) = 0;
  // The owner of an object; *owner empty when the object does not exist.
  virtual SqlOutcome Owner(const std::string& className, const std::string& id, std::optional<std::string>* owner) = 0;
  virtual SqlOutcome InsertMark(const Mark& mark, bool* inserted) = 0;
  virtual SqlOutcome DeleteMark(const Mark& mark) = 0;
  virtual SqlOutcome HasMark(const Mark& mark, bool* found) = 0;  // a mark made at or after mark.at
  virtual SqlOutcome FindSessionByAuth(const std::string& authId, std::optional<SessionRecord>* found) = 0;

  // Many at once: a store where every statement is a round trip does each in one statement.
  virtual SqlOutcome InsertMany(const std::vector<const ObjectRecord*>& records, std::vector<bool>* inserted);
  virtual SqlOutcome InsertMarks(const std::vector<Mark>& marks, std::vector<bool>* inserted);
  virtual SqlOutcome Owners(const std::vector<std::pair<std::string, std::string>>& keys,
                            std::vector<std::optional<std::string>>* owners);
  virtual SqlOutcome InsertSession(const SessionRecord& session) = 0;
};

struct WriteOp {
  enum class Type { kCreate, kUpdate, kDelete, kMarks, kSignUp };
  Type type = Type::kCreate;
  ObjectRecord record;
  UpdatePlan update;
  DeleteSpec remove;
  std::vector<Mark> marks;
  SessionRecord session;

  StoreError error;
  SignUpResult signUp;
  std::function<void(WriteOp&)> done;
};

class GroupCommitter {
 public:
  using ConnectionFactory = std::function<std::unique_ptr<WriteConnection>(std::string* error)>;

  GroupCommitter(int writers, int maxBatch, int gatherMicros, ConnectionFactory factory);
  ~GroupCommitter();
  // False when no writing connection could be opened.
  bool Start(std::string* error);
  void Submit(std::unique_ptr<WriteOp> op);
  // Drains the queue and joins the writers.
  void Stop();

  void Create(ObjectRecord record, StoreCallback<ObjectRecord> done);
  void Update(UpdatePlan plan, StoreCallback<ObjectRecord> done);
  void Delete(DeleteSpec plan, StoreCallback<Empty> done);
  void AddMarks(std::vector<Mark> marks, StoreCallback<Empty> done);
  void SignUp(SessionRecord candidate, StoreCallback<SignUpResult> done);

 private:
  struct Lane {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::unique_ptr<WriteOp>> queue;
  };
  void Run(WriteConnection* connection, Lane& lane);
  void RunPipelined(WriteConnection* connection, Lane& lane);
  void HandOff(std::vector<std::unique_ptr<WriteOp>>& batch, bool needsSync);
  void WakeWriters();
  void Complete();
  void SyncLoop();
  void RunBatch(WriteConnection* connection, std::vector<std::unique_ptr<WriteOp>>& batch);
  using ObjectKeys = std::set<std::pair<std::string, std::string>>;
  // Runs a batch's statements. A failing statement of one write sets *failedAt; a failing folded
  // update adds its object to *unfolded (when given), whose writes then run one by one.
  SqlOutcome Apply(WriteConnection* connection, std::vector<std::unique_ptr<WriteOp>>& batch, std::size_t* failedAt,
                   ObjectKeys* unfolded = nullptr);

  int writers_;
  int maxBatch_;
  int gatherMicros_;
  ConnectionFactory factory_;
  std::vector<std::unique_ptr<WriteConnection>> connections_;
  std::vector<std::thread> threads_;
  // One queue per writer. Writes to one object (and sign-ups of one install) always take the same
  // writer, so a hot object's changes fold into that writer's batches instead of queueing on its
  // row lock behind the other writers' commits.
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<std::size_t> nextLane_{0};
  std::atomic<bool> stopping_{false};
  // Finished batches are answered on their own threads, so a writer starts its next batch at once.
  std::vector<std::thread> completers_;  // two: answering a batch takes about as long as flushing it
  std::mutex doneMutex_;
  std::condition_variable doneReady_;
  std::deque<std::vector<std::unique_ptr<WriteOp>>> finished_;
  bool writersDone_ = false;
  // Committed batches waiting for their Sync (stores that need one).
  std::thread syncer_;
  std::mutex syncMutex_;
  std::condition_variable syncReady_;
  std::vector<std::unique_ptr<WriteOp>> unsynced_;
  bool syncDone_ = false;
  // When a pipelined writer commits. Its open transaction gathers writes while the flusher is busy;
  // the commit is timed to end as the flush under way ends, so that the next flush starts at once
  // and covers everything that arrived meanwhile: a write waits about one and a half flushes, and
  // each flush covers one transaction (one larger transaction writes each index page and the
  // database header once instead of once per small commit).
  bool CommitDue(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point* due) const;
  std::atomic<bool> awaitingFlush_{false};  // a committed batch waits for the flusher
  std::atomic<bool> flushing_{false};       // a flush is under way
  std::atomic<int64_t> flushStarted_{0};    // steady clock, ns
  std::atomic<int64_t> flushNanos_{0};      // running mean of a flush
  std::atomic<int64_t> commitNanos_{0};     // running mean of a commit
};

// A store whose writes all go through a group commit; the store adds the reads.
class GroupCommitStore : public Store {
 public:
  GroupCommitStore(int writers, const StoreOptions& options, GroupCommitter::ConnectionFactory factory)
      : writer_(writers, options.maxBatch, options.groupCommitMicros, std::move(factory)) {}

  void Create(ObjectRecord record, StoreCallback<ObjectRecord> done) override {
    writer_.Create(std::move(record), std::move(done));
  }
  void Update(UpdatePlan plan, StoreCallback<ObjectRecord> done) override { writer_.Update(std::move(plan), std::move(done)); }
  void Delete(DeleteSpec plan, StoreCallback<Empty> done) override { writer_.Delete(std::move(plan), std::move(done)); }
  void AddMarks(std::vector<Mark> marks, StoreCallback<Empty> done) override {
    writer_.AddMarks(std::move(marks), std::move(done));
  }
  void SignUp(SessionRecord candidate, StoreCallback<SignUpResult> done) override {
    writer_.SignUp(std::move(candidate), std::move(done));
  }

 protected:
  GroupCommitter writer_;
};

}  // namespace server
