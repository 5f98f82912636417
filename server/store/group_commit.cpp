/*
 * Groups writes into shared transactions, so that many callers share one commit. The public calls
 * wrap a request and its callback in a WriteOp, and Submit queues it in a lane drained by one
 * writer thread. The writer runs its batch through Apply and commits, then HandOff passes it to
 * the flush thread if the connection needs a sync, otherwise straight to the completion threads,
 * which call done. Start must succeed before writes are accepted, and Stop ends the stages in the
 * order the data flows through them.
 */
#include "server/store/group_commit.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <pthread.h>

namespace server {

namespace {

// Increments and appends can be folded because their effects add up: +2 and +3 equal one +5. A set
// replaces the value, so a plan holding one is run as its own statement.
bool Mergeable(const UpdatePlan& plan) {
  for (const auto& op : plan.ops) {
    if (op.kind == FieldOp::Kind::kSet) return false;
  }
  return true;
}

int64_t Nanos(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A running mean that follows the recent durations (each new one weighs an eighth).
void Average(std::atomic<int64_t>& mean, int64_t sample) { mean = mean + (sample - mean) / 8; }

// The plan must have onceFor set, as it is dereferenced here. Inserting and deleting a vote both
// build the mark through this function, so the two always refer to the same one.
Mark VoteMark(const UpdatePlan& plan) { return {"vote", plan.className, plan.id, *plan.onceFor, plan.updatedAt}; }

// Folds increments (summed per field) and appends (concatenated per field) of several updates.
UpdatePlan Merge(const std::vector<WriteOp*>& ops) {
  UpdatePlan merged;
  merged.className = ops.front()->update.className;
  merged.id = ops.front()->update.id;
  // Maps kind and field to an index in merged.ops. The kind is part of the key so that an
  // increment and an append on the same field are not folded into each other.
  std::map<std::string, std::size_t> position;
  for (const WriteOp* op : ops) {
    merged.updatedAt = std::max(merged.updatedAt, op->update.updatedAt);
    for (const auto& fieldOp : op->update.ops) {
      auto key = std::to_string(static_cast<int>(fieldOp.kind)) + fieldOp.field;
      auto found = position.find(key);
      if (found == position.end()) {
        // The size before the push is the index the new entry is about to get.
        position.emplace(key, merged.ops.size());
        merged.ops.push_back(fieldOp);
        continue;
      }
      auto& target = merged.ops[found->second].value;
      if (fieldOp.kind == FieldOp::Kind::kIncrement) {
        // Two integers stay an integer, so large counters keep their exact value: 2 and 3 give 5.
        // If either is a fraction the sum becomes a double: 2 and 0.5 give 2.5.
        if (target.is_number_integer() && fieldOp.value.is_number_integer()) {
          target = target.get<int64_t>() + fieldOp.value.get<int64_t>();
        } else {
          target = target.get<double>() + fieldOp.value.get<double>();
        }
      } else {
        for (const auto& item : fieldOp.value) target.push_back(item);
      }
    }
  }
  return merged;
}

}  // namespace

// At least one writer and a batch size of one are enforced, since Submit divides by the number of
// lanes and a batch limit of zero would never take anything from a queue.
GroupCommitter::GroupCommitter(int writers, int maxBatch, int gatherMicros, ConnectionFactory factory)
    : writers_(std::max(1, writers)),
      maxBatch_(std::max(1, maxBatch)),
      gatherMicros_(gatherMicros),
      factory_(std::move(factory)) {}

GroupCommitter::~GroupCommitter() { Stop(); }

// All connections are opened before the first thread starts. If one fails, there are no threads
// and no lanes yet, and Submit keeps answering that the store is not open.
bool GroupCommitter::Start(std::string* error) {
  for (int i = 0; i < writers_; ++i) {
    auto connection = factory_(error);
    if (!connection) return false;
    connections_.push_back(std::move(connection));
  }
  for (auto& connection : connections_) {
    lanes_.push_back(std::make_unique<Lane>());
    // The lane is held by a unique_ptr, so the address given to the thread stays valid when lanes_
    // grows.
    threads_.emplace_back([this, c = connection.get(), lane = lanes_.back().get()] { Run(c, *lane); });
  }
  // With two completion threads, callbacks of different batches may run at the same time and
  // finish in either order.
  for (int i = 0; i < 2; ++i) completers_.emplace_back([this] { Complete(); });
  if (connections_.front()->NeedsSync()) syncer_ = std::thread([this] { SyncLoop(); });
  return true;
}

// Takes ownership of the write. A refused write is answered at once on the caller's thread; an
// accepted one is answered later on a completion thread.
void GroupCommitter::Submit(std::unique_ptr<WriteOp> op) {
  if (lanes_.empty()) {
    op->error = {StoreStatus::kUnavailable, "store is not open"};
    op->done(*op);
    return;
  }
  std::size_t index;
  switch (op->type) {
    case WriteOp::Type::kUpdate:
      // Updates and deletes of one object hash the same text and so reach the same writer. That
      // lets concurrent updates of a busy object meet in one batch and be folded.
      index = std::hash<std::string>{}(op->update.className + '/' + op->update.id);
      break;
    case WriteOp::Type::kDelete:
      index = std::hash<std::string>{}(op->remove.className + '/' + op->remove.id);
      break;
    case WriteOp::Type::kSignUp:
      // Sign-ups with the same authId share a lane, so two writers do not both look for the
      // session, miss it and insert it.
      index = std::hash<std::string>{}(op->session.authId);
      break;
    default:
      // Creates and marks are spread over the lanes in turn.
      index = nextLane_++;
  }
  Lane& lane = *lanes_[index % lanes_.size()];
  {
    // Checked under the lane's lock: a writer leaves only with its queue empty after the flag is set.
    std::lock_guard lock(lane.mutex);
    if (!stopping_) {
      lane.queue.push_back(std::move(op));
      op = nullptr;
    }
  }
  // A write that is still held here was not queued, because stopping_ was set.
  if (op) {
    op->error = {StoreStatus::kUnavailable, "store is closing"};
    op->done(*op);
    return;
  }
  lane.ready.notify_one();
}

// The order matters. Writers drain their lanes first and may still hand batches to the flusher;
// the flusher then finishes and may still hand batches to the completers. Connections go after
// both, since the flusher syncs through the first one. The completers end last, so that accepted
// writes still get their answer.
void GroupCommitter::Stop() {
  stopping_ = true;
  WakeWriters();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  {
    std::lock_guard lock(syncMutex_);
    syncDone_ = true;
  }
  syncReady_.notify_all();
  if (syncer_.joinable()) syncer_.join();
  connections_.clear();
  {
    std::lock_guard lock(doneMutex_);
    writersDone_ = true;
  }
  doneReady_.notify_all();
  for (auto& thread : completers_) thread.join();
  completers_.clear();
}

void GroupCommitter::WakeWriters() {
  for (auto& lane : lanes_) {
    { std::lock_guard lock(lane->mutex); }  // a writer between its check and its wait sees the change
    lane->ready.notify_all();
  }
}

void GroupCommitter::SyncLoop() {
  pthread_setname_np(pthread_self(), "store-flush");
  for (;;) {
    std::vector<std::unique_ptr<WriteOp>> batch;
    {
      std::unique_lock lock(syncMutex_);
      syncReady_.wait(lock, [&] { return syncDone_ || !unsynced_.empty(); });
      // An empty list after the wait means syncDone_ is set. Batches still waiting at shutdown are
      // flushed before the thread leaves.
      if (unsynced_.empty()) return;
      // Takes the waiting writes of all writers at once. The flags change under the same lock, so
      // a batch handed over from now on belongs to the next flush.
      batch.swap(unsynced_);
      awaitingFlush_ = false;
      flushing_ = true;
      flushStarted_ = Nanos(std::chrono::steady_clock::now());
    }
    WakeWriters();  // a pipelined writer may commit now
    // One flush makes every batch committed so far durable.
    bool synced = connections_.front()->Sync();
    // The mean flush time feeds CommitDue, which uses it to predict when the current flush will
    // end.
    Average(flushNanos_, Nanos(std::chrono::steady_clock::now()) - flushStarted_);
    {
      std::lock_guard lock(syncMutex_);
      // If a batch arrived during the flush, the next one follows immediately and flushing_ stays
      // true.
      flushing_ = !unsynced_.empty();
    }
    WakeWriters();
    if (!synced) {
      for (auto& op : batch) {
        // A write already refused, for example with a conflict, keeps its own error.
        if (op->error.status == StoreStatus::kOk) op->error = {StoreStatus::kUnavailable, "the store could not flush to disk"};
      }
    }
    // Answered on the completion thread, so that the next flush starts at once.
    {
      std::lock_guard lock(doneMutex_);
      finished_.push_back(std::move(batch));
    }
    doneReady_.notify_one();
  }
}

// Callbacks run with doneMutex_ released, so a slow one does not stop the writers or the flusher
// from handing over batches, and a callback may submit new writes.
void GroupCommitter::Complete() {
  pthread_setname_np(pthread_self(), "store-answers");
  for (;;) {
    std::vector<std::unique_ptr<WriteOp>> batch;
    {
      std::unique_lock lock(doneMutex_);
      doneReady_.wait(lock, [&] { return writersDone_ || !finished_.empty(); });
      if (finished_.empty()) return;
      batch = std::move(finished_.front());
      finished_.pop_front();
    }
    for (auto& op : batch) op->done(*op);
  }
}

void GroupCommitter::Run(WriteConnection* connection, Lane& lane) {
  pthread_setname_np(pthread_self(), "store-writer");
  // The loop below serves connections that need no separate sync: once RunBatch returns, the batch
  // can go straight to the completion threads.
  if (connection->NeedsSync()) return RunPipelined(connection, lane);
  std::vector<std::unique_ptr<WriteOp>> batch;
  for (;;) {
    {
      std::unique_lock lock(lane.mutex);
      lane.ready.wait(lock, [&] { return stopping_ || !lane.queue.empty(); });
      if (lane.queue.empty()) return;  // stopping and drained
      // Waits briefly for company. With a limit of 64, a gather time of 200 and 10 writes queued,
      // the writer sleeps until 64 are there or 200 microseconds have passed. It does not wait
      // when stopping.
      if (gatherMicros_ > 0 && static_cast<int>(lane.queue.size()) < maxBatch_ && !stopping_) {
        lane.ready.wait_for(lock, std::chrono::microseconds(gatherMicros_),
                            [&] { return stopping_ || static_cast<int>(lane.queue.size()) >= maxBatch_; });
      }
      while (!lane.queue.empty() && static_cast<int>(batch.size()) < maxBatch_) {
        batch.push_back(std::move(lane.queue.front()));
        lane.queue.pop_front();
      }
    }
    RunBatch(connection, batch);
    HandOff(batch, false);
  }
}

// Tells whether the open transaction should be committed now. While a flush runs, the commit is
// timed to end about when the flush does, which leaves the longest time for more writes to join.
// For a flush begun at 1000 with a mean of 800 and a mean commit of 200, it is due at 1600 and
// should be done by 1800.
bool GroupCommitter::CommitDue(std::chrono::steady_clock::time_point now,
                               std::chrono::steady_clock::time_point* due) const {
  if (awaitingFlush_) {
    *due = now;  // no sooner than the flusher takes the waiting batch
    return false;
  }
  // With no flush running, waiting gains nothing and the commit goes ahead.
  if (!flushing_) return true;
  int64_t at = flushStarted_ + flushNanos_ - commitNanos_;
  if (Nanos(now) >= at) return true;
  *due = now + std::chrono::nanoseconds(at - Nanos(now));
  return false;
}

// For a sync, the writes are added one by one to the shared list, where batches of several writers
// may join the same flush. Otherwise the batch moves as a whole. In both cases the caller gets its
// vector back empty and can reuse it.
void GroupCommitter::HandOff(std::vector<std::unique_ptr<WriteOp>>& batch, bool needsSync) {
  if (needsSync) {
    {
      std::lock_guard lock(syncMutex_);
      for (auto& op : batch) unsynced_.push_back(std::move(op));
      awaitingFlush_ = true;
    }
    syncReady_.notify_one();
  } else {
    {
      std::lock_guard lock(doneMutex_);
      finished_.push_back(std::move(batch));
    }
    doneReady_.notify_one();
  }
  batch.clear();  // moved from: empty again
}

// The writer of a store that flushes on its own thread: statements run as soon as writes arrive,
// inside one open transaction that is committed when CommitDue says so (or when it is full). The
// writer's statements and commit overlap the flush of the batch before.
void GroupCommitter::RunPipelined(WriteConnection* connection, Lane& lane) {
  std::vector<std::unique_ptr<WriteOp>> open;  // applied inside the open transaction
  for (;;) {
    std::vector<std::unique_ptr<WriteOp>> chunk;
    bool last = false;
    bool ended = false;  // the open transaction already ended on the careful path
    {
      std::unique_lock lock(lane.mutex);
      // Leaves the loop when there are new writes, when stopping, or when the open transaction is
      // due. Reading the state and going to sleep both happen under the lane's lock, which
      // WakeWriters also takes, so a change in between is not missed.
      for (;;) {
        if (stopping_ || !lane.queue.empty()) break;
        auto now = std::chrono::steady_clock::now(), due = now;
        if (!open.empty() && CommitDue(now, &due)) break;
        // A due time later than now is a deadline to sleep until. Equal to now means there is
        // none: the writer sleeps until a new write, the flusher or Stop wakes it.
        if (!open.empty() && due > now) {
          lane.ready.wait_until(lock, due);
        } else {
          lane.ready.wait(lock);
        }
      }
      if (lane.queue.empty() && open.empty()) return;  // stopping and drained
      // Counts the writes already applied: with a limit of 64 and 60 open, at most 4 more are
      // taken.
      while (!lane.queue.empty() && open.size() + chunk.size() < static_cast<std::size_t>(maxBatch_)) {
        chunk.push_back(std::move(lane.queue.front()));
        lane.queue.pop_front();
      }
      // When stopping with nothing left in the queue, no more writes will join, so the commit does
      // not wait until it is due.
      last = stopping_ && lane.queue.empty();
    }
    if (!chunk.empty()) {
      SqlOutcome outcome = SqlOutcome::kOk;
      // A transaction begins with its first chunk; later chunks join the one already open.
      if (open.empty()) outcome = connection->Begin();
      std::size_t failedAt = chunk.size();
      if (outcome == SqlOutcome::kOk) outcome = Apply(connection, chunk, &failedAt);
      // The chunk joins the open writes even when it failed, because the rollback undoes the
      // earlier chunks too and all of them have to be run again.
      for (auto& op : chunk) open.push_back(std::move(op));
      if (outcome != SqlOutcome::kOk) {
        // Rare: a busy database or a failing statement. The whole transaction is rolled back and
        // run again on the careful path, which retries and sets a failing write aside.
        connection->Rollback();
        RunBatch(connection, open);
        ended = true;
      }
    }
    if (open.empty()) continue;
    if (!ended) {
      auto now = std::chrono::steady_clock::now(), due = now;
      // Leaves the transaction open with its statements applied and goes back for more writes,
      // unless it is full, due or the last one.
      if (!last && open.size() < static_cast<std::size_t>(maxBatch_) && !CommitDue(now, &due)) continue;
      bool committed = connection->Commit() == SqlOutcome::kOk;
      Average(commitNanos_, Nanos(std::chrono::steady_clock::now()) - Nanos(now));
      if (!committed) {
        connection->Rollback();
        RunBatch(connection, open);
      }
    }
    // A batch from the careful path goes through the flusher as well, since its commit needs the
    // same sync before the callers are answered.
    HandOff(open, true);
    connection->BetweenTransactions();
  }
}

// Runs a batch until it commits or gets a final error. Each pass starts a new transaction, and a
// pass that failed is rolled back before the next. On return the batch holds all its writes again,
// each with its result, though writes set aside have moved to the end.
void GroupCommitter::RunBatch(WriteConnection* connection, std::vector<std::unique_ptr<WriteOp>>& batch) {
  std::vector<std::unique_ptr<WriteOp>> failed;
  ObjectKeys unfolded;
  for (int attempt = 0;; ++attempt) {
    // Results of an earlier pass were rolled back with it, so a conflict or sign-up recorded then
    // must not leak into this one.
    for (auto& op : batch) {
      op->error = {};
      op->signUp = {};
    }
    std::size_t failedAt = batch.size();
    SqlOutcome outcome = connection->Begin();
    // If the set grows during Apply, a folded update failed in this pass, as opposed to one noted
    // earlier.
    std::size_t unfoldedBefore = unfolded.size();
    if (outcome == SqlOutcome::kOk) outcome = Apply(connection, batch, &failedAt, &unfolded);
    if (outcome == SqlOutcome::kOk) outcome = connection->Commit();
    if (outcome == SqlOutcome::kOk) break;
    // The text is taken before Rollback, which uses the same connection.
    std::string message = connection->LastError();
    connection->Rollback();
    if (outcome == SqlOutcome::kUnknown) {
      // Each write that went in may be stored or not: its caller is told so, and nothing runs twice.
      for (auto& op : batch) {
        if (op->error.status == StoreStatus::kOk) {
          op->error = {StoreStatus::kUnavailable, "the store's connection was lost while committing; the write may be stored"};
        }
      }
      break;
    }
    // The pause grows with each pass: 100 microseconds, then 200, up to 5000 at the fiftieth. If
    // all of them are retries, that is 127.5 milliseconds of sleep before the batch is answered as
    // unavailable.
    if (outcome == SqlOutcome::kRetry && attempt < 50) {
      std::this_thread::sleep_for(std::chrono::microseconds(100 * (attempt + 1)));
      continue;
    }
    if (outcome == SqlOutcome::kFailed && unfolded.size() > unfoldedBefore) {
      continue;  // a folded update failed: run that object's writes one by one to find the culprit
    }
    // failedAt still equals the batch size when Begin or Commit failed, so no single write is
    // blamed then. Removing the blamed write makes the batch shorter each time, so this cannot go
    // on forever.
    if (failedAt < batch.size() && outcome == SqlOutcome::kFailed) {
      // One statement failed: answer that one and run the rest again without it.
      batch[failedAt]->error = {StoreStatus::kInvalid, message};
      failed.push_back(std::move(batch[failedAt]));
      batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(failedAt));
      continue;
    }
    for (auto& op : batch) op->error = {StoreStatus::kUnavailable, message};
    break;
  }
  for (auto& op : failed) batch.push_back(std::move(op));
}

// Inserts the records one by one. An entry left false after success means the record was not
// inserted, which is not an SQL failure; Apply turns it into a conflict. An error ends the loop at
// once, with the remaining entries false.
SqlOutcome WriteConnection::InsertMany(const std::vector<const ObjectRecord*>& records, std::vector<bool>* inserted) {
  inserted->assign(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i) {
    bool one = false;
    if (SqlOutcome outcome = Insert(*records[i], &one); outcome != SqlOutcome::kOk) return outcome;
    (*inserted)[i] = one;
  }
  return SqlOutcome::kOk;
}

SqlOutcome WriteConnection::InsertMarks(const std::vector<Mark>& marks, std::vector<bool>* inserted) {
  inserted->assign(marks.size(), false);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    bool one = false;
    if (SqlOutcome outcome = InsertMark(marks[i], &one); outcome != SqlOutcome::kOk) return outcome;
    (*inserted)[i] = one;
  }
  return SqlOutcome::kOk;
}

// The result has the same order and length as keys; a key for which Owner sets nothing stays
// empty, which Apply reads as a missing object.
SqlOutcome WriteConnection::Owners(const std::vector<std::pair<std::string, std::string>>& keys,
                                   std::vector<std::optional<std::string>>* owners) {
  owners->assign(keys.size(), std::nullopt);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (SqlOutcome outcome = Owner(keys[i].first, keys[i].second, &(*owners)[i]); outcome != SqlOutcome::kOk) return outcome;
  }
  return SqlOutcome::kOk;
}

// Runs a batch inside the caller's transaction: sign-ups and marks as they come, then creates,
// then updates, then deletes. A refusal such as a conflict goes into that write's error and the
// rest carries on. An SQL failure ends the call, with failedAt naming a write or left for the
// caller to read as nobody's fault.
SqlOutcome GroupCommitter::Apply(WriteConnection* connection, std::vector<std::unique_ptr<WriteOp>>& batch,
                                 std::size_t* failedAt, ObjectKeys* unfolded) {
  std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> updates;
  std::vector<std::size_t> creates, deletes;
  SqlOutcome outcome = SqlOutcome::kOk;
  auto fail = [&](std::size_t index, SqlOutcome result) {
    *failedAt = index;
    return result;
  };
  for (std::size_t i = 0; i < batch.size(); ++i) {
    WriteOp& op = *batch[i];
    switch (op.type) {
      case WriteOp::Type::kCreate:
        creates.push_back(i);
        break;
      case WriteOp::Type::kSignUp: {
        std::optional<SessionRecord> existing;
        if ((outcome = connection->FindSessionByAuth(op.session.authId, &existing)) != SqlOutcome::kOk) {
          return fail(i, outcome);
        }
        // An existing session is returned in place of the candidate, with false to show that
        // nothing was inserted.
        if (existing) {
          op.signUp = {*existing, false};
        } else {
          if ((outcome = connection->InsertSession(op.session)) != SqlOutcome::kOk) return fail(i, outcome);
          op.signUp = {op.session, true};
        }
        break;
      }
      case WriteOp::Type::kMarks:
        for (const auto& mark : op.marks) {
          bool inserted = false;
          // inserted is not looked at: adding a mark that is already there counts as success.
          if ((outcome = connection->InsertMark(mark, &inserted)) != SqlOutcome::kOk) return fail(i, outcome);
        }
        break;
      case WriteOp::Type::kUpdate:
        // Groups the updates by object, each list holding batch positions in order of arrival.
        updates[{op.update.className, op.update.id}].push_back(i);
        break;
      case WriteOp::Type::kDelete:
        deletes.push_back(i);
        break;
    }
  }
  if (!creates.empty()) {
    std::vector<const ObjectRecord*> records;
    for (std::size_t index : creates) records.push_back(&batch[index]->record);
    std::vector<bool> inserted;
    if ((outcome = connection->InsertMany(records, &inserted)) != SqlOutcome::kOk) return fail(creates.front(), outcome);
    // k counts the creates, creates[k] is the place in the batch. With creates at 0 and 3 and
    // inserted true, false, the write at 3 gets the conflict.
    for (std::size_t k = 0; k < creates.size(); ++k) {
      if (!inserted[k]) batch[creates[k]]->error = {StoreStatus::kConflict, "an object with this id exists"};
    }
  }

  // Ownership rules need the owners, read once per object (an owner never changes).
  std::vector<std::pair<std::string, std::string>> ownerKeys;
  std::size_t firstUpdate = batch.size();
  for (const auto& [key, indices] : updates) {
    firstUpdate = std::min(firstUpdate, indices.front());
    for (std::size_t index : indices) {
      if (batch[index]->update.ownedBy || batch[index]->update.notOwnedBy) {
        ownerKeys.push_back(key);
        // One rule is enough to need the owner, so an object is asked for once however many of its
        // updates have rules.
        break;
      }
    }
  }
  std::vector<std::optional<std::string>> owners;
  if (!ownerKeys.empty() && (outcome = connection->Owners(ownerKeys, &owners)) != SqlOutcome::kOk) {
    return fail(firstUpdate, outcome);
  }
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> ownerOf;
  for (std::size_t k = 0; k < ownerKeys.size(); ++k) ownerOf[ownerKeys[k]] = owners[k];
  std::vector<Mark> votes;
  std::vector<std::size_t> voters;
  for (const auto& [key, indices] : updates) {
    for (std::size_t index : indices) {
      WriteOp& op = *batch[index];
      if (op.update.ownedBy || op.update.notOwnedBy) {
        const auto& owner = ownerOf[key];
        // A wrong owner gets the same answer as a missing object, so the caller does not learn
        // that the object exists.
        if (!owner || (op.update.ownedBy && *owner != *op.update.ownedBy)) {
          op.error = {StoreStatus::kNotFound, "object not found"};
          continue;
        }
        if (op.update.notOwnedBy && *owner == *op.update.notOwnedBy) {
          op.error = {StoreStatus::kConflict, "own object"};
          continue;
        }
      }
      // Writes refused by the ownership rules never get here, so they leave no vote behind.
      if (op.update.onceFor) {
        votes.push_back(VoteMark(op.update));
        voters.push_back(index);
      }
    }
  }
  if (!votes.empty()) {
    std::vector<bool> inserted;
    if ((outcome = connection->InsertMarks(votes, &inserted)) != SqlOutcome::kOk) return fail(voters.front(), outcome);
    for (std::size_t k = 0; k < voters.size(); ++k) {
      // The error set here makes the update loop below skip this write, so a repeated vote changes
      // nothing.
      if (!inserted[k]) batch[voters[k]]->error = {StoreStatus::kConflict, "already done once"};
    }
  }

  // Updates in key order, so that concurrent batches lock rows in the same order.
  for (auto& [key, indices] : updates) {
    std::vector<std::size_t> mergeable;
    for (std::size_t index : indices) {
      WriteOp& op = *batch[index];
      if (op.error.status != StoreStatus::kOk) continue;
      // Once an object is in unfolded, its updates run one at a time, so a failure can be pinned
      // on a single write.
      if (Mergeable(op.update) && !(unfolded && unfolded->count(key))) {
        mergeable.push_back(index);
        continue;
      }
      int rows = 0;
      if ((outcome = connection->Update(op.update, &rows)) != SqlOutcome::kOk) return fail(index, outcome);
      if (rows == 0) {
        op.error = {StoreStatus::kNotFound, "object not found"};
        // The vote was inserted before it was known that the object is missing. It is taken back,
        // or the mark would be committed for an update that changed nothing.
        if (op.update.onceFor && (outcome = connection->DeleteMark(VoteMark(op.update))) != SqlOutcome::kOk) {
          return fail(index, outcome);
        }
      }
    }
    if (mergeable.empty()) continue;
    std::vector<WriteOp*> ops;
    for (std::size_t index : mergeable) ops.push_back(batch[index].get());
    UpdatePlan merged = ops.size() == 1 ? ops.front()->update : Merge(ops);
    int rows = 0;
    if ((outcome = connection->Update(merged, &rows)) != SqlOutcome::kOk) {
      if (outcome == SqlOutcome::kFailed && ops.size() > 1 && unfolded) {
        unfolded->insert(key);
        // The batch size as position means that no single write is blamed. RunBatch notices that
        // unfolded has grown and runs the batch again with this object's updates apart.
        return fail(batch.size(), outcome);
      }
      return fail(mergeable.front(), outcome);
    }
    if (rows == 0) {
      // The folded statement stood for all these writes, so each gets the error and has its own
      // vote removed.
      for (WriteOp* op : ops) {
        op->error = {StoreStatus::kNotFound, "object not found"};
        if (op->update.onceFor && (outcome = connection->DeleteMark(VoteMark(op->update))) != SqlOutcome::kOk) {
          return fail(mergeable.front(), outcome);
        }
      }
    }
  }
  for (std::size_t index : deletes) {
    WriteOp& op = *batch[index];
    // A delete with a required mark goes ahead only if the mark is found. The check comes after
    // this batch's marks were inserted, so one added in the same batch counts.
    if (op.remove.requireMark) {
      bool found = false;
      if ((outcome = connection->HasMark(*op.remove.requireMark, &found)) != SqlOutcome::kOk) return fail(index, outcome);
      if (!found) {
        op.error = {StoreStatus::kConflict, "not allowed to delete this object"};
        continue;
      }
    }
    int rows = 0;
    if ((outcome = connection->Delete(op.remove.className, op.remove.id, &rows)) != SqlOutcome::kOk) {
      return fail(index, outcome);
    }
    if (rows == 0) op.error = {StoreStatus::kNotFound, "object not found"};
  }
  return SqlOutcome::kOk;
}

void GroupCommitter::Create(ObjectRecord record, StoreCallback<ObjectRecord> done) {
  auto op = std::make_unique<WriteOp>();
  op->type = WriteOp::Type::kCreate;
  op->record = std::move(record);
  // The record is moved out of the write into the result, so done is meant to be called once.
  op->done = [done = std::move(done)](WriteOp& self) { done({self.error, std::move(self.record)}); };
  Submit(std::move(op));
}

void GroupCommitter::Update(UpdatePlan plan, StoreCallback<ObjectRecord> done) {
  auto op = std::make_unique<WriteOp>();
  op->type = WriteOp::Type::kUpdate;
  op->update = std::move(plan);
  // The result carries the names and time of the caller's own plan, not the stored fields. In a
  // folded update the stored time is the newest of the group: for plans at 100 and 105 the row
  // gets 105, while the first caller is told 100.
  op->done = [done = std::move(done)](WriteOp& self) {
    ObjectRecord record;
    record.className = self.update.className;
    record.id = self.update.id;
    record.updatedAt = self.update.updatedAt;
    done({self.error, std::move(record)});
  };
  Submit(std::move(op));
}

void GroupCommitter::Delete(DeleteSpec plan, StoreCallback<Empty> done) {
  auto op = std::make_unique<WriteOp>();
  op->type = WriteOp::Type::kDelete;
  op->remove = std::move(plan);
  op->done = [done = std::move(done)](WriteOp& self) { done({self.error, {}}); };
  Submit(std::move(op));
}

void GroupCommitter::AddMarks(std::vector<Mark> marks, StoreCallback<Empty> done) {
  auto op = std::make_unique<WriteOp>();
  op->type = WriteOp::Type::kMarks;
  op->marks = std::move(marks);
  op->done = [done = std::move(done)](WriteOp& self) { done({self.error, {}}); };
  Submit(std::move(op));
}

void GroupCommitter::SignUp(SessionRecord candidate, StoreCallback<SignUpResult> done) {
  auto op = std::make_unique<WriteOp>();
  op->type = WriteOp::Type::kSignUp;
  op->session = std::move(candidate);
  // signUp was filled in by Apply and holds either the session found or the candidate just stored.
  op->done = [done = std::move(done)](WriteOp& self) { done({self.error, std::move(self.signUp)}); };
  Submit(std::move(op));
}

}  // namespace server
