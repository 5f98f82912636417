#include "server/store/sqlite/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/store/group_commit.h"
#include "server/store/sql_text.h"
#include "server/store/sqlite/json_increment.h"
#include "server/store/sqlite/page_cache.h"
#include "server/store/sqlite/wal_write_buffer.h"

namespace server {

namespace {

// One statement parameter. (A plain struct: GCC 12 warns falsely about variants of these.)
struct Binding {
  enum class Kind { kNull, kInteger, kReal, kText } kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  Binding() = default;
  Binding(int64_t n) : kind(Kind::kInteger), integer(n) {}
  Binding(double d) : kind(Kind::kReal), real(d) {}
  Binding(std::string s) : kind(Kind::kText), text(std::move(s)) {}
  Binding(const char* s) : kind(Kind::kText), text(s) {}
};

Binding FromJson(const nlohmann::json& value) {
  if (value.is_boolean()) return static_cast<int64_t>(value.get<bool>() ? 1 : 0);
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  return {};
}

std::string Path(const std::string& field) { return "$.\"" + field + "\""; }

const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS objects(
  class TEXT NOT NULL, id TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  owner TEXT NOT NULL, data TEXT NOT NULL, PRIMARY KEY(class, id));
CREATE INDEX IF NOT EXISTS objects_by_created ON objects(class, created_at, id);
CREATE TABLE IF NOT EXISTS marks(
  kind TEXT NOT NULL, class TEXT NOT NULL, id TEXT NOT NULL, user TEXT NOT NULL, at INTEGER NOT NULL,
  PRIMARY KEY(kind, class, id, user)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sessions(
  token TEXT PRIMARY KEY, user_id TEXT NOT NULL, auth_id TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL);
)";

// One connection with its prepared statements.
class Connection {
 public:
  ~Connection() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    if (db_) sqlite3_close_v2(db_);
  }

  bool Open(const std::string& path, bool writer, std::string* error) {
    InstallPageCacheLayer();  // before anything starts SQLite up
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // The writer's log writes are gathered per transaction (see wal_write_buffer.h).
    const char* layer = writer ? BufferedWalVfsName() : nullptr;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, layer) != SQLITE_OK) {
      *error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      return false;
    }
    // Waits of up to 5 s for a lock, in short steps: the locks the writer meets (a checkpoint, the
    // readers of the moment when the log starts over) are held for well under a millisecond, and
    // SQLite's own waits start at a whole millisecond and grow.
    sqlite3_busy_handler(db_, [](void*, int tries) {
      if (tries >= 500 + 4950) return 0;
      std::this_thread::sleep_for(std::chrono::microseconds(tries < 500 ? 100 : 1000));
      return 1;
    }, nullptr);
    // The writer commits without waiting for the disk (synchronous=NORMAL) and the group commit
    // flushes the log itself (SqliteWriter::Sync) before it acknowledges, so that the next batch
    // runs while the last one is flushed. Checkpoints keep their own syncs. A background connection
    // does the checkpoints, so that no commit waits for one; the writer only finishes one now and
    // then so that the log can start over (SqliteWriter::BetweenTransactions).
    // Small pages: a verdict rewrites one entry and one mark, and every changed page goes to the log.
    // The size is fixed when a new file gets its first page, which turning the log on already does,
    // so it comes first; an existing file keeps the size it was made with.
    std::string pragmas = writer ? "PRAGMA page_size=1024;" : "";
    pragmas += "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    // The writer touches entries all over the file; with the page cache layer (page_cache.h) a larger
    // cache no longer makes its commits dearer and saves it reads (32 MB against 8 MB: a few per cent
    // more verdicts over seven alternating runs of the load benchmark).
    pragmas += writer ? "PRAGMA cache_size=-32000;" : "PRAGMA cache_size=-8000;";
    if (writer) pragmas += "PRAGMA wal_autocheckpoint=0;" + std::string(kSchema);
    if (writer && sqlite3_create_function_v2(db_, "increment_fields", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                             &Connection::IncrementFields, nullptr, nullptr, nullptr) != SQLITE_OK) {
      *error = "cannot prepare " + path + ": " + sqlite3_errmsg(db_);
      return false;
    }
    if (!Exec(pragmas)) {
      *error = "cannot prepare " + path + ": " + sqlite3_errmsg(db_);
      return false;
    }
    return true;
  }

  // increment_fields(data, field, amount, ...): see json_increment.h; NULL when it declines.
  static void IncrementFields(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 3 || argc % 2 == 0 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_null(context);
    std::vector<FieldIncrement> increments;
    for (int i = 1; i + 1 < argc; i += 2) {
      if (sqlite3_value_type(argv[i]) != SQLITE_TEXT || sqlite3_value_type(argv[i + 1]) != SQLITE_INTEGER) {
        return sqlite3_result_null(context);
      }
      increments.push_back({{reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                             static_cast<std::size_t>(sqlite3_value_bytes(argv[i]))},
                            sqlite3_value_int64(argv[i + 1])});
    }
    std::string_view data(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                          static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    std::optional<std::string> patched = IncrementJsonFields(data, increments);
    if (!patched) return sqlite3_result_null(context);
    sqlite3_result_text64(context, patched->data(), patched->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }

  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

  // With `copyText` false the statement points into `bindings`, which must then outlive its run.
  sqlite3_stmt* Prepare(const std::string& sql, const std::vector<Binding>& bindings, bool copyText = true) {
    auto found = statements_.find(sql);
    sqlite3_stmt* statement = nullptr;
    if (found != statements_.end()) {
      statement = found->second;
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    } else {
      if (statements_.size() > 256) {
        for (auto& [text, old] : statements_) sqlite3_finalize(old);
        statements_.clear();
      }
      if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                             nullptr) != SQLITE_OK) {
        return nullptr;
      }
      statements_.emplace(sql, statement);
    }
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      int at = static_cast<int>(i + 1);
      const Binding& b = bindings[i];
      switch (b.kind) {
        case Binding::Kind::kInteger: sqlite3_bind_int64(statement, at, b.integer); break;
        case Binding::Kind::kReal: sqlite3_bind_double(statement, at, b.real); break;
        case Binding::Kind::kText:
          sqlite3_bind_text(statement, at, b.text.data(), static_cast<int>(b.text.size()),
                            copyText ? SQLITE_TRANSIENT : SQLITE_STATIC);
          break;
        case Binding::Kind::kNull: sqlite3_bind_null(statement, at); break;
      }
    }
    return statement;
  }

  // Runs a statement without rows; the number of changed rows, or -1 on failure.
  int Run(const std::string& sql, const std::vector<Binding>& bindings) {
    sqlite3_stmt* statement = Prepare(sql, bindings, false);  // the bindings outlive the run
    if (!statement) return -1;
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) return -1;
    return sqlite3_changes(db_);
  }

  std::string Error() const { return sqlite3_errmsg(db_); }
  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

std::string Text(sqlite3_stmt* statement, int column) {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

ObjectRecord ReadObject(sqlite3_stmt* statement, const std::string& className) {
  ObjectRecord record;
  record.className = className;
  record.id = Text(statement, 0);
  record.createdAt = sqlite3_column_int64(statement, 1);
  record.updatedAt = sqlite3_column_int64(statement, 2);
  record.owner = Text(statement, 3);
  record.data = Text(statement, 4);
  return record;
}

std::string ColumnOf(FieldKind kind, const std::string& field, std::vector<Binding>* bindings) {
  switch (kind) {
    case FieldKind::kObjectId: return "id";
    case FieldKind::kCreatedAt: return "created_at";
    case FieldKind::kUpdatedAt: return "updated_at";
    case FieldKind::kJson: break;
  }
  bindings->push_back(Path(field));
  return "json_extract(data, ?)";
}

class SqliteWriter : public WriteConnection {
 public:
  SqliteWriter(std::unique_ptr<Connection> connection, std::string path, int64_t logLimitBytes,
               std::function<void()> wakeCheckpointer, std::mutex* checkpoints)
      : c_(std::move(connection)),
        walPath_(std::move(path) + "-wal"),
        wakeCheckpointer_(std::move(wakeCheckpointer)),
        checkpoints_(checkpoints) {
    sqlite3_wal_hook(c_->db(), &SqliteWriter::CountFrames, this);
    if (sqlite3_stmt* s = c_->Prepare("PRAGMA page_size", {}); s && sqlite3_step(s) == SQLITE_ROW) {
      int64_t frames = logLimitBytes / std::max<int64_t>(512, sqlite3_column_int64(s, 0));
      restartFrames_ = static_cast<int>(std::clamp<int64_t>(frames, 64, 1 << 30));
      sqlite3_reset(s);
    }
  }
  ~SqliteWriter() override {
    if (walFd_ >= 0) ::close(walFd_);
  }

  bool NeedsSync() const override { return true; }
  bool Sync() override {
    if (walFd_ < 0) walFd_ = ::open(walPath_.c_str(), O_RDONLY | O_CLOEXEC);
    return walFd_ >= 0 && ::fdatasync(walFd_) == 0;
  }

  // The background checkpointer copies the log into the database while the writer goes on, but it
  // can never finish while commits keep coming, and SQLite only starts the log from the top again
  // when a transaction begins with every frame copied and no reader inside the log. So once the
  // log is long the writer copies the last frames itself between two transactions and waits for
  // the readers of the moment to finish (a query or two); the next transaction then rewrites the
  // log from its start instead of growing the file without end, which also keeps flushes cheaper.
  void BetweenTransactions() override {
    if (walFrames_ < restartFrames_ || walFrames_ < lastTry_ + restartFrames_ / 4) return;
    // SQLite refuses a checkpoint at once while another runs: then after the next commit again.
    std::unique_lock exclusive(*checkpoints_, std::try_to_lock);
    if (!exclusive) return;
    int logFrames = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(c_->db(), nullptr, SQLITE_CHECKPOINT_RESTART, &logFrames, &copied);
    lastTry_ = walFrames_;  // if readers kept it from finishing, a while later again
  }

  SqlOutcome Begin() override { return Outcome(c_->Run("BEGIN IMMEDIATE", {}) >= 0); }
  SqlOutcome Commit() override { return Outcome(c_->Run("COMMIT", {}) >= 0); }
  void Rollback() override { c_->Exec("ROLLBACK"); }
  std::string LastError() override { return c_->Error(); }

  SqlOutcome Insert(const ObjectRecord& r, bool* inserted) override {
    int rows = c_->Run(
        "INSERT INTO objects(class, id, created_at, updated_at, owner, data) VALUES(?, ?, ?, ?, ?, ?) "
        "ON CONFLICT DO NOTHING",
        {r.className, r.id, r.createdAt, r.updatedAt, r.owner, r.data});
    *inserted = rows > 0;
    return Outcome(rows >= 0);
  }

  SqlOutcome Update(const UpdatePlan& plan, int* rows) override {
    std::vector<Binding> bindings{plan.updatedAt};
    std::string expr = "data";
    std::string pairs;
    for (const auto& op : plan.ops) {
      if (!IsSafeFieldName(op.field)) return SqlOutcome::kFailed;
      if (op.kind == FieldOp::Kind::kAdd) continue;
      pairs += ", ?";
      bindings.push_back(Path(op.field));
      if (op.kind == FieldOp::Kind::kIncrement) {
        pairs += ", coalesce(json_extract(data, ?), 0) + ?";
        bindings.push_back(Path(op.field));
        bindings.push_back(FromJson(op.value));
      } else {
        pairs += ", json(?)";
        bindings.push_back(op.value.dump());
      }
    }
    // json_set's pairs first (bound in order), then the appends wrapped around it.
    if (!pairs.empty()) expr = "json_set(data" + pairs + ")";
    // Whole increments only (a verdict): the quick patch, with the general form for what it declines.
    std::vector<Binding> quick;
    std::string quickArgs;
    for (const auto& op : plan.ops) {
      if (op.kind != FieldOp::Kind::kIncrement || !op.value.is_number_integer()) {
        quick.clear();
        break;
      }
      quickArgs += ", ?, ?";
      quick.push_back(op.field);
      quick.push_back(op.value.get<int64_t>());
    }
    if (!quick.empty()) {
      expr = "coalesce(increment_fields(data" + quickArgs + "), " + expr + ")";
      bindings.insert(bindings.begin() + 1, std::make_move_iterator(quick.begin()), std::make_move_iterator(quick.end()));
    }
    std::vector<Binding> tail;
    for (const auto& op : plan.ops) {
      if (op.kind != FieldOp::Kind::kAdd) continue;
      std::string inner = "json_set(" + expr + ", ?, json(coalesce(json_extract(data, ?), '[]')))";
      std::vector<Binding> front{Path(op.field), Path(op.field)};
      std::string items;
      std::vector<Binding> itemBindings;
      for (const auto& item : op.value) {
        items += ", ?, json(?)";
        itemBindings.push_back(Path(op.field) + "[#]");
        itemBindings.push_back(item.dump());
      }
      expr = "json_insert(" + inner + items + ")";
      // Bindings follow the text order: those inside `expr` come before the new ones.
      tail.insert(tail.end(), front.begin(), front.end());
      tail.insert(tail.end(), itemBindings.begin(), itemBindings.end());
    }
    bindings.insert(bindings.end(), tail.begin(), tail.end());
    bindings.push_back(plan.className);
    bindings.push_back(plan.id);
    *rows = c_->Run("UPDATE objects SET updated_at = ?, data = " + expr + " WHERE class = ? AND id = ?", bindings);
    return Outcome(*rows >= 0);
  }

  SqlOutcome Delete(const std::string& className, const std::string& id, int* rows) override {
    *rows = c_->Run("DELETE FROM objects WHERE class = ? AND id = ?", {className, id});
    return Outcome(*rows >= 0);
  }

  SqlOutcome Owner(const std::string& className, const std::string& id, std::optional<std::string>* owner) override {
    sqlite3_stmt* s = c_->Prepare("SELECT owner FROM objects WHERE class = ? AND id = ?", {className, id});
    if (!s) return SqlOutcome::kFailed;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) *owner = Text(s, 0);
    sqlite3_reset(s);
    return Outcome(rc == SQLITE_ROW || rc == SQLITE_DONE);
  }

  SqlOutcome InsertMark(const Mark& m, bool* inserted) override {
    int rows = c_->Run("INSERT INTO marks(kind, class, id, user, at) VALUES(?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                       {m.kind, m.className, m.id, m.user, m.at});
    if (rows == 0 && m.kind != "vote") {
      rows = c_->Run("UPDATE marks SET at = ? WHERE kind = ? AND class = ? AND id = ? AND user = ?",
                     {m.at, m.kind, m.className, m.id, m.user});
      *inserted = false;
      return Outcome(rows >= 0);
    }
    *inserted = rows > 0;
    return Outcome(rows >= 0);
  }

  SqlOutcome DeleteMark(const Mark& m) override {
    return Outcome(c_->Run("DELETE FROM marks WHERE kind = ? AND class = ? AND id = ? AND user = ?",
                           {m.kind, m.className, m.id, m.user}) >= 0);
  }

  SqlOutcome HasMark(const Mark& m, bool* found) override {
    sqlite3_stmt* s = c_->Prepare(
        "SELECT 1 FROM marks WHERE kind = ? AND class = ? AND id = ? AND user = ? AND at >= ?",
        {m.kind, m.className, m.id, m.user, m.at});
    if (!s) return SqlOutcome::kFailed;
    int rc = sqlite3_step(s);
    *found = rc == SQLITE_ROW;
    sqlite3_reset(s);
    return Outcome(rc == SQLITE_ROW || rc == SQLITE_DONE);
  }

  SqlOutcome FindSessionByAuth(const std::string& authId, std::optional<SessionRecord>* found) override {
    sqlite3_stmt* s = c_->Prepare("SELECT token, user_id, created_at FROM sessions WHERE auth_id = ?", {authId});
    if (!s) return SqlOutcome::kFailed;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) *found = SessionRecord{Text(s, 0), Text(s, 1), authId, sqlite3_column_int64(s, 2)};
    sqlite3_reset(s);
    return Outcome(rc == SQLITE_ROW || rc == SQLITE_DONE);
  }

  SqlOutcome InsertSession(const SessionRecord& r) override {
    return Outcome(c_->Run("INSERT INTO sessions(token, user_id, auth_id, created_at) VALUES(?, ?, ?, ?)",
                           {r.token, r.userId, r.authId, r.createdAt}) > 0);
  }

 private:
  SqlOutcome Outcome(bool ok) {
    if (ok) return SqlOutcome::kOk;
    int code = sqlite3_errcode(c_->db());
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? SqlOutcome::kRetry : SqlOutcome::kFailed;
  }

  static int CountFrames(void* self, sqlite3*, const char*, int frames) {
    auto* writer = static_cast<SqliteWriter*>(self);
    if (frames < writer->walFrames_) writer->lastTry_ = writer->lastWake_ = 0;  // the log started over
    writer->walFrames_ = frames;
    // Under a steady load the background checkpointer runs every sixteenth of the log limit, so
    // that little is left for the writer when the log is long enough to start over.
    if (frames >= writer->lastWake_ + writer->restartFrames_ / 16) {
      writer->lastWake_ = frames;
      writer->wakeCheckpointer_();
    }
    return SQLITE_OK;
  }

  int restartFrames_ = 32768;
  std::unique_ptr<Connection> c_;
  int walFrames_ = 0;
  int lastTry_ = 0;
  int lastWake_ = 0;
  std::string walPath_;
  std::function<void()> wakeCheckpointer_;
  std::mutex* checkpoints_;  // held by whoever runs a checkpoint
  int walFd_ = -1;
};

class SqliteStore : public GroupCommitStore {
 public:
  SqliteStore(std::string path, const StoreOptions& options)
      : GroupCommitStore(1, options,
                         [this](std::string* error) -> std::unique_ptr<WriteConnection> {
                           auto connection = std::make_unique<Connection>();
                           if (!connection->Open(path_, true, error)) return nullptr;
                           return std::make_unique<SqliteWriter>(std::move(connection), path_, options_.logLimitBytes,
                                                                 [this] { checkpointWake_.notify_one(); }, &checkpoints_);
                         }),
        path_(std::move(path)),
        options_(options) {}

  ~SqliteStore() override { Close(); }

  bool Start(std::string* error) {
    if (!writer_.Start(error)) return false;
    auto checkpointer = std::make_shared<Connection>();
    if (!checkpointer->Open(path_, false, error)) return false;
    checkpointer_ = std::thread([this, checkpointer] {
      std::unique_lock lock(checkpointMutex_);
      while (!closing_) {
        checkpointWake_.wait_for(lock, std::chrono::milliseconds(1000));
        lock.unlock();
        {
          std::lock_guard exclusive(checkpoints_);
          checkpointer->Exec("PRAGMA wal_checkpoint(PASSIVE)");
        }
        lock.lock();
      }
      lock.unlock();
      checkpointer->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    for (int i = 0; i < std::max(1, options_.readers); ++i) {
      auto connection = std::make_unique<Connection>();
      if (!connection->Open(path_, false, error)) return false;
      idle_.push_back(std::move(connection));
    }
    return true;
  }

  void Get(std::string className, std::string id, StoreCallback<ObjectRecord> done) override {
    StoreResult<ObjectRecord> result;
    WithReader([&](Connection& c) {
      sqlite3_stmt* s = c.Prepare(
          "SELECT id, created_at, updated_at, owner, data FROM objects WHERE class = ? AND id = ?", {className, id});
      int rc = s ? sqlite3_step(s) : SQLITE_ERROR;
      if (rc == SQLITE_ROW) {
        result.value = ReadObject(s, className);
      } else if (rc == SQLITE_DONE) {
        result.error = {StoreStatus::kNotFound, "object not found"};
      } else {
        result.error = {StoreStatus::kUnavailable, c.Error()};
      }
      if (s) sqlite3_reset(s);
    });
    done(std::move(result));
  }

  void Query(QuerySpec plan, StoreCallback<std::vector<ObjectRecord>> done) override {
    std::vector<Binding> bindings{plan.className};
    std::string sql = "SELECT id, created_at, updated_at, owner, data FROM objects WHERE class = ?";
    for (const auto& condition : plan.where) {
      if (condition.kind == FieldKind::kJson && !IsSafeFieldName(condition.field)) {
        done({{StoreStatus::kInvalid, "bad field name"}, {}});
        return;
      }
      sql += " AND " + ColumnOf(condition.kind, condition.field, &bindings);
      sql += condition.op == CompareOp::kEq ? " = ?" : condition.op == CompareOp::kLt ? " < ?" : " > ?";
      bindings.push_back(FromJson(condition.value));
    }
    sql += " ORDER BY ";
    bool lastDescending = false;
    for (const auto& key : plan.order) {
      sql += ColumnOf(key.kind, key.field, &bindings) + (key.descending ? " DESC, " : ", ");
      lastDescending = key.descending;
    }
    sql += lastDescending ? "id DESC LIMIT ? OFFSET ?" : "id LIMIT ? OFFSET ?";
    bindings.push_back(static_cast<int64_t>(plan.limit));
    bindings.push_back(static_cast<int64_t>(plan.skip));
    StoreResult<std::vector<ObjectRecord>> result;
    WithReader([&](Connection& c) {
      sqlite3_stmt* s = c.Prepare(sql, bindings);
      if (!s) {
        result.error = {StoreStatus::kUnavailable, c.Error()};
        return;
      }
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) result.value.push_back(ReadObject(s, plan.className));
      if (rc != SQLITE_DONE) result.error = {StoreStatus::kUnavailable, c.Error()};
      sqlite3_reset(s);
    });
    done(std::move(result));
  }

  void Count(std::string className, StoreCallback<int64_t> done) override {
    StoreResult<int64_t> result;
    WithReader([&](Connection& c) {
      sqlite3_stmt* s = c.Prepare("SELECT count(*) FROM objects WHERE class = ?", {className});
      if (s && sqlite3_step(s) == SQLITE_ROW) {
        result.value = sqlite3_column_int64(s, 0);
      } else {
        result.error = {StoreStatus::kUnavailable, c.Error()};
      }
      if (s) sqlite3_reset(s);
    });
    done(std::move(result));
  }

  void FindSession(std::string token, StoreCallback<SessionRecord> done) override {
    StoreResult<SessionRecord> result;
    WithReader([&](Connection& c) {
      sqlite3_stmt* s = c.Prepare("SELECT user_id, auth_id, created_at FROM sessions WHERE token = ?", {token});
      int rc = s ? sqlite3_step(s) : SQLITE_ERROR;
      if (rc == SQLITE_ROW) {
        result.value = {token, Text(s, 0), Text(s, 1), sqlite3_column_int64(s, 2)};
      } else if (rc == SQLITE_DONE) {
        result.error = {StoreStatus::kNotFound, "invalid session token"};
      } else {
        result.error = {StoreStatus::kUnavailable, c.Error()};
      }
      if (s) sqlite3_reset(s);
    });
    done(std::move(result));
  }

  bool Healthy() override {
    bool ok = false;
    WithReader([&](Connection& c) { ok = c.Exec("SELECT 1 FROM objects LIMIT 1"); });
    return ok;
  }

  void Close() override {
    writer_.Stop();
    {
      std::lock_guard lock(checkpointMutex_);
      closing_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
  }

 private:
  template <typename F>
  void WithReader(F&& use) {
    std::unique_ptr<Connection> connection;
    {
      std::unique_lock lock(mutex_);
      available_.wait(lock, [&] { return !idle_.empty(); });
      connection = std::move(idle_.back());
      idle_.pop_back();
    }
    use(*connection);
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(connection));
    }
    available_.notify_one();
  }

  std::string path_;
  StoreOptions options_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::mutex checkpoints_;  // one checkpoint at a time: the background one or the writer's
  std::condition_variable checkpointWake_;
  bool closing_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options, std::string* error) {
  auto store = std::make_unique<SqliteStore>(path, options);
  if (!store->Start(error)) return nullptr;
  return store;
}

}  // namespace server
