#include "server/store/postgres/postgres_store.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/store/group_commit.h"
#include "server/store/sql_text.h"

namespace server {

namespace {

const char* kSchema = R"(
SET client_min_messages TO warning;
CREATE TABLE IF NOT EXISTS objects(
  class text NOT NULL, id text NOT NULL, created_at bigint NOT NULL, updated_at bigint NOT NULL,
  owner text NOT NULL, data jsonb NOT NULL, PRIMARY KEY(class, id));
CREATE INDEX IF NOT EXISTS objects_by_created ON objects(class, created_at, id);
CREATE TABLE IF NOT EXISTS marks(
  kind text NOT NULL, class text NOT NULL, id text NOT NULL, "user" text NOT NULL, at bigint NOT NULL,
  PRIMARY KEY(kind, class, id, "user"));
CREATE TABLE IF NOT EXISTS sessions(
  token text PRIMARY KEY, user_id text NOT NULL, auth_id text NOT NULL UNIQUE, created_at bigint NOT NULL);
)";

std::string JsonParam(const nlohmann::json& value) { return value.dump(); }

// A result that clears itself.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* result) : r(result) {}
  ~Result() {
    if (r) PQclear(r);
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
  bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
  int rows() const { return PQntuples(r); }
  std::string at(int row, int column) const { return std::string(PQgetvalue(r, row, column), PQgetlength(r, row, column)); }
  int64_t number(int row, int column) const { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }
  int changed() const { return std::atoi(PQcmdTuples(r)); }
};

class Connection {
 public:
  ~Connection() {
    if (conn_) PQfinish(conn_);
  }

  bool Open(const std::string& link, std::string* error) {
    link_ = link;
    conn_ = PQconnectdb(link.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      *error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn_);
      return false;
    }
    return true;
  }

  // Runs a statement (prepared once per connection) with text parameters.
  std::unique_ptr<Result> Exec(const std::string& sql, const std::vector<std::string>& params) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      PQreset(conn_);
      prepared_.clear();
    }
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
      if (prepared_.size() > 256) {
        Result discard(PQexec(conn_, "DEALLOCATE ALL"));
        prepared_.clear();
      }
      std::string name = "s" + std::to_string(++counter_);
      Result prepared(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
      if (!prepared.ok()) {
        lastState_ = State(prepared.r);
        lastError_ = PQerrorMessage(conn_);
        return std::make_unique<Result>(nullptr);
      }
      found = prepared_.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.c_str());
    auto result = std::make_unique<Result>(PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(values.size()),
                                                          values.data(), nullptr, nullptr, 0));
    if (!result->ok()) {
      lastState_ = State(result->r);
      lastError_ = PQerrorMessage(conn_);
    }
    return result;
  }

  bool Simple(const char* sql) {
    Result result(PQexec(conn_, sql));
    if (!result.ok()) {
      lastState_ = State(result.r);
      lastError_ = PQerrorMessage(conn_);
    }
    return result.ok();
  }

  // 40001 serialisation failure, 40P01 deadlock, or a lost connection: worth running again.
  bool Retryable() const {
    return lastState_ == "40001" || lastState_ == "40P01" || PQstatus(conn_) != CONNECTION_OK;
  }
  const std::string& Error() const { return lastError_; }

 private:
  static std::string State(PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
  }

  PGconn* conn_ = nullptr;
  std::string link_;
  std::unordered_map<std::string, std::string> prepared_;
  int counter_ = 0;
  std::string lastState_;
  std::string lastError_;
};

// A PostgreSQL array literal of text elements: {"a","b\"c"}.
std::string ArrayLiteral(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

ObjectRecord ReadObject(const Result& r, int row, const std::string& className) {
  ObjectRecord record;
  record.className = className;
  record.id = r.at(row, 0);
  record.createdAt = r.number(row, 1);
  record.updatedAt = r.number(row, 2);
  record.owner = r.at(row, 3);
  record.data = r.at(row, 4);
  return record;
}

// Adds a parameter and returns its placeholder.
std::string Param(std::vector<std::string>* params, std::string value) {
  params->push_back(std::move(value));
  return "$" + std::to_string(params->size());
}

std::string ColumnOf(FieldKind kind, const std::string& field, std::vector<std::string>* params) {
  switch (kind) {
    case FieldKind::kObjectId: return "id";
    case FieldKind::kCreatedAt: return "created_at";
    case FieldKind::kUpdatedAt: return "updated_at";
    case FieldKind::kJson: break;
  }
  return "(data -> " + Param(params, field) + "::text)";
}

std::string ValueOf(FieldKind kind, const nlohmann::json& value, std::vector<std::string>* params) {
  if (kind == FieldKind::kJson) return Param(params, JsonParam(value)) + "::jsonb";
  if (kind == FieldKind::kObjectId) return Param(params, value.is_string() ? value.get<std::string>() : value.dump()) + "::text";
  return Param(params, value.dump()) + "::bigint";
}

class PostgresWriter : public WriteConnection {
 public:
  explicit PostgresWriter(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

  SqlOutcome Begin() override { return Outcome(c_->Simple("BEGIN")); }
  SqlOutcome Commit() override { return Outcome(c_->Simple("COMMIT")); }
  void Rollback() override { c_->Simple("ROLLBACK"); }
  std::string LastError() override { return c_->Error(); }

  SqlOutcome Insert(const ObjectRecord& r, bool* inserted) override {
    auto result = c_->Exec(
        "INSERT INTO objects(class, id, created_at, updated_at, owner, data) VALUES($1, $2, $3::bigint, $4::bigint, "
        "$5, $6::jsonb) ON CONFLICT DO NOTHING",
        {r.className, r.id, std::to_string(r.createdAt), std::to_string(r.updatedAt), r.owner, r.data});
    if (!result->ok()) return Outcome(false);
    *inserted = result->changed() > 0;
    return SqlOutcome::kOk;
  }

  // One statement for a batch's creates, marks and owner reads: each statement is a round trip.
  SqlOutcome InsertMany(const std::vector<const ObjectRecord*>& records, std::vector<bool>* inserted) override {
    std::vector<std::string> classes, ids, created, updated, owners, data;
    for (const ObjectRecord* r : records) {
      classes.push_back(r->className);
      ids.push_back(r->id);
      created.push_back(std::to_string(r->createdAt));
      updated.push_back(std::to_string(r->updatedAt));
      owners.push_back(r->owner);
      data.push_back(r->data);
    }
    auto result = c_->Exec(
        "INSERT INTO objects(class, id, created_at, updated_at, owner, data) SELECT * FROM unnest($1::text[], "
        "$2::text[], $3::bigint[], $4::bigint[], $5::text[], $6::jsonb[]) ON CONFLICT DO NOTHING RETURNING class, id",
        {ArrayLiteral(classes), ArrayLiteral(ids), ArrayLiteral(created), ArrayLiteral(updated), ArrayLiteral(owners),
         ArrayLiteral(data)});
    if (!result->ok()) return Outcome(false);
    std::set<std::pair<std::string, std::string>> made;
    for (int row = 0; row < result->rows(); ++row) made.emplace(result->at(row, 0), result->at(row, 1));
    inserted->assign(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
      (*inserted)[i] = made.erase({records[i]->className, records[i]->id}) > 0;  // a repeated id counts once
    }
    return SqlOutcome::kOk;
  }

  SqlOutcome InsertMarks(const std::vector<Mark>& marks, std::vector<bool>* inserted) override {
    for (const auto& m : marks) {
      if (m.kind != "vote") return WriteConnection::InsertMarks(marks, inserted);
    }
    std::vector<std::string> classes, ids, users, at;
    for (const auto& m : marks) {
      classes.push_back(m.className);
      ids.push_back(m.id);
      users.push_back(m.user);
      at.push_back(std::to_string(m.at));
    }
    auto result = c_->Exec(
        "INSERT INTO marks(kind, class, id, \"user\", at) SELECT 'vote', * FROM unnest($1::text[], $2::text[], "
        "$3::text[], $4::bigint[]) ON CONFLICT DO NOTHING RETURNING class, id, \"user\"",
        {ArrayLiteral(classes), ArrayLiteral(ids), ArrayLiteral(users), ArrayLiteral(at)});
    if (!result->ok()) return Outcome(false);
    std::set<std::tuple<std::string, std::string, std::string>> made;
    for (int row = 0; row < result->rows(); ++row) made.emplace(result->at(row, 0), result->at(row, 1), result->at(row, 2));
    inserted->assign(marks.size(), false);
    for (std::size_t i = 0; i < marks.size(); ++i) (*inserted)[i] = made.erase({marks[i].className, marks[i].id, marks[i].user}) > 0;
    return SqlOutcome::kOk;
  }

  SqlOutcome Owners(const std::vector<std::pair<std::string, std::string>>& keys,
                    std::vector<std::optional<std::string>>* owners) override {
    std::vector<std::string> classes, ids;
    for (const auto& [className, id] : keys) {
      classes.push_back(className);
      ids.push_back(id);
    }
    auto result = c_->Exec(
        "SELECT o.class, o.id, o.owner FROM objects o JOIN unnest($1::text[], $2::text[]) AS k(class, id) "
        "ON o.class = k.class AND o.id = k.id",
        {ArrayLiteral(classes), ArrayLiteral(ids)});
    if (!result->ok()) return Outcome(false);
    std::map<std::pair<std::string, std::string>, std::string> found;
    for (int row = 0; row < result->rows(); ++row) found[{result->at(row, 0), result->at(row, 1)}] = result->at(row, 2);
    owners->assign(keys.size(), std::nullopt);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto it = found.find(keys[i]);
      if (it != found.end()) (*owners)[i] = it->second;
    }
    return SqlOutcome::kOk;
  }

  SqlOutcome Update(const UpdatePlan& plan, int* rows) override {
    std::vector<std::string> params{std::to_string(plan.updatedAt), plan.className, plan.id};
    std::string expr = "data";
    for (const auto& op : plan.ops) {
      if (!IsSafeFieldName(op.field)) return SqlOutcome::kFailed;
      std::string path = Param(&params, "{" + op.field + "}") + "::text[]";
      std::string field = op.kind == FieldOp::Kind::kSet ? "" : Param(&params, op.field) + "::text";
      switch (op.kind) {
        case FieldOp::Kind::kSet:
          expr = "jsonb_set(" + expr + ", " + path + ", " + Param(&params, JsonParam(op.value)) + "::jsonb)";
          break;
        case FieldOp::Kind::kIncrement:
          expr = "jsonb_set(" + expr + ", " + path + ", to_jsonb(coalesce((data ->> " + field + ")::numeric, 0) + " +
                 Param(&params, op.value.dump()) + "::numeric))";
          break;
        case FieldOp::Kind::kAdd:
          expr = "jsonb_set(" + expr + ", " + path + ", coalesce(data -> " + field + ", '[]'::jsonb) || " +
                 Param(&params, JsonParam(op.value)) + "::jsonb)";
          break;
      }
    }
    auto result = c_->Exec("UPDATE objects SET updated_at = $1::bigint, data = " + expr + " WHERE class = $2 AND id = $3",
                           params);
    if (!result->ok()) return Outcome(false);
    *rows = result->changed();
    return SqlOutcome::kOk;
  }

  SqlOutcome Delete(const std::string& className, const std::string& id, int* rows) override {
    auto result = c_->Exec("DELETE FROM objects WHERE class = $1 AND id = $2", {className, id});
    if (!result->ok()) return Outcome(false);
    *rows = result->changed();
    return SqlOutcome::kOk;
  }

  SqlOutcome Owner(const std::string& className, const std::string& id, std::optional<std::string>* owner) override {
    auto result = c_->Exec("SELECT owner FROM objects WHERE class = $1 AND id = $2", {className, id});
    if (!result->ok()) return Outcome(false);
    if (result->rows() > 0) *owner = result->at(0, 0);
    return SqlOutcome::kOk;
  }

  SqlOutcome InsertMark(const Mark& m, bool* inserted) override {
    const char* sql = m.kind == "vote"
                          ? "INSERT INTO marks(kind, class, id, \"user\", at) VALUES($1, $2, $3, $4, $5::bigint) "
                            "ON CONFLICT DO NOTHING"
                          : "INSERT INTO marks(kind, class, id, \"user\", at) VALUES($1, $2, $3, $4, $5::bigint) "
                            "ON CONFLICT (kind, class, id, \"user\") DO UPDATE SET at = EXCLUDED.at";
    auto result = c_->Exec(sql, {m.kind, m.className, m.id, m.user, std::to_string(m.at)});
    if (!result->ok()) return Outcome(false);
    *inserted = result->changed() > 0;
    return SqlOutcome::kOk;
  }

  SqlOutcome DeleteMark(const Mark& m) override {
    auto result = c_->Exec("DELETE FROM marks WHERE kind = $1 AND class = $2 AND id = $3 AND \"user\" = $4",
                           {m.kind, m.className, m.id, m.user});
    return Outcome(result->ok());
  }

  SqlOutcome HasMark(const Mark& m, bool* found) override {
    auto result = c_->Exec(
        "SELECT 1 FROM marks WHERE kind = $1 AND class = $2 AND id = $3 AND \"user\" = $4 AND at >= $5::bigint",
        {m.kind, m.className, m.id, m.user, std::to_string(m.at)});
    if (!result->ok()) return Outcome(false);
    *found = result->rows() > 0;
    return SqlOutcome::kOk;
  }

  SqlOutcome FindSessionByAuth(const std::string& authId, std::optional<SessionRecord>* found) override {
    auto result = c_->Exec("SELECT token, user_id, created_at FROM sessions WHERE auth_id = $1", {authId});
    if (!result->ok()) return Outcome(false);
    if (result->rows() > 0) *found = SessionRecord{result->at(0, 0), result->at(0, 1), authId, result->number(0, 2)};
    return SqlOutcome::kOk;
  }

  SqlOutcome InsertSession(const SessionRecord& r) override {
    auto result = c_->Exec("INSERT INTO sessions(token, user_id, auth_id, created_at) VALUES($1, $2, $3, $4::bigint)",
                           {r.token, r.userId, r.authId, std::to_string(r.createdAt)});
    return Outcome(result->ok());
  }

 private:
  SqlOutcome Outcome(bool ok) {
    if (ok) return SqlOutcome::kOk;
    return c_->Retryable() ? SqlOutcome::kRetry : SqlOutcome::kFailed;
  }

  std::unique_ptr<Connection> c_;
};

class PostgresStore : public GroupCommitStore {
 public:
  PostgresStore(std::string link, const StoreOptions& options)
      : GroupCommitStore(options.writers, options,
                         [this](std::string* error) -> std::unique_ptr<WriteConnection> {
                           auto connection = std::make_unique<Connection>();
                           if (!connection->Open(link_, error)) return nullptr;
                           return std::make_unique<PostgresWriter>(std::move(connection));
                         }),
        link_(std::move(link)),
        options_(options) {}

  ~PostgresStore() override { Close(); }

  bool Start(std::string* error) {
    {
      Connection setup;
      if (!setup.Open(link_, error)) return false;
      // Several servers may start at once: serialise the schema set-up on an advisory lock.
      if (!setup.Simple("SELECT pg_advisory_lock(7262001)") || !setup.Simple(kSchema) ||
          !setup.Simple("SELECT pg_advisory_unlock(7262001)")) {
        *error = "cannot prepare the PostgreSQL schema: " + setup.Error();
        return false;
      }
    }
    if (!writer_.Start(error)) return false;
    for (int i = 0; i < std::max(1, options_.readers); ++i) {
      auto connection = std::make_unique<Connection>();
      if (!connection->Open(link_, error)) return false;
      readers_.emplace_back([this, c = std::shared_ptr<Connection>(std::move(connection))] { ReadLoop(*c); });
    }
    return true;
  }


  void Get(std::string className, std::string id, StoreCallback<ObjectRecord> done) override {
    Read([className = std::move(className), id = std::move(id), done = std::move(done)](Connection& c) {
      StoreResult<ObjectRecord> out;
      auto r = c.Exec("SELECT id, created_at, updated_at, owner, data::text FROM objects WHERE class = $1 AND id = $2",
                      {className, id});
      if (!r->ok()) {
        out.error = {StoreStatus::kUnavailable, c.Error()};
      } else if (r->rows() == 0) {
        out.error = {StoreStatus::kNotFound, "object not found"};
      } else {
        out.value = ReadObject(*r, 0, className);
      }
      done(std::move(out));
    });
  }

  void Query(QuerySpec plan, StoreCallback<std::vector<ObjectRecord>> done) override {
    std::vector<std::string> params{plan.className};
    std::string sql = "SELECT id, created_at, updated_at, owner, data::text FROM objects WHERE class = $1";
    for (const auto& condition : plan.where) {
      if (condition.kind == FieldKind::kJson && !IsSafeFieldName(condition.field)) {
        done({{StoreStatus::kInvalid, "bad field name"}, {}});
        return;
      }
      sql += " AND " + ColumnOf(condition.kind, condition.field, &params);
      sql += condition.op == CompareOp::kEq ? " = " : condition.op == CompareOp::kLt ? " < " : " > ";
      sql += ValueOf(condition.kind, condition.value, &params);
    }
    sql += " ORDER BY ";
    bool lastDescending = false;
    for (const auto& key : plan.order) {
      sql += ColumnOf(key.kind, key.field, &params) + (key.descending ? " DESC, " : ", ");
      lastDescending = key.descending;
    }
    sql += lastDescending ? "id DESC" : "id";
    sql += " LIMIT " + Param(&params, std::to_string(plan.limit)) + "::bigint OFFSET " +
           Param(&params, std::to_string(plan.skip)) + "::bigint";
    Read([sql = std::move(sql), params = std::move(params), className = plan.className,
          done = std::move(done)](Connection& c) {
      StoreResult<std::vector<ObjectRecord>> out;
      auto r = c.Exec(sql, params);
      if (!r->ok()) {
        out.error = {StoreStatus::kUnavailable, c.Error()};
      } else {
        out.value.reserve(static_cast<std::size_t>(r->rows()));
        for (int row = 0; row < r->rows(); ++row) out.value.push_back(ReadObject(*r, row, className));
      }
      done(std::move(out));
    });
  }

  void Count(std::string className, StoreCallback<int64_t> done) override {
    Read([className = std::move(className), done = std::move(done)](Connection& c) {
      StoreResult<int64_t> out;
      auto r = c.Exec("SELECT count(*) FROM objects WHERE class = $1", {className});
      if (!r->ok()) {
        out.error = {StoreStatus::kUnavailable, c.Error()};
      } else {
        out.value = r->number(0, 0);
      }
      done(std::move(out));
    });
  }

  void FindSession(std::string token, StoreCallback<SessionRecord> done) override {
    Read([token = std::move(token), done = std::move(done)](Connection& c) {
      StoreResult<SessionRecord> out;
      auto r = c.Exec("SELECT user_id, auth_id, created_at FROM sessions WHERE token = $1", {token});
      if (!r->ok()) {
        out.error = {StoreStatus::kUnavailable, c.Error()};
      } else if (r->rows() == 0) {
        out.error = {StoreStatus::kNotFound, "invalid session token"};
      } else {
        out.value = {token, r->at(0, 0), r->at(0, 1), r->number(0, 2)};
      }
      done(std::move(out));
    });
  }

  bool Healthy() override {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false, ok = false;
    Read([&](Connection& c) {
      bool result = c.Simple("SELECT 1");
      std::lock_guard lock(m);
      ok = result;
      finished = true;
      cv.notify_one();
    });
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }) && ok;
  }

  void Close() override {
    writer_.Stop();
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : readers_) thread.join();
    readers_.clear();
  }

 private:
  using Job = std::function<void(Connection&)>;

  void Read(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }

  void ReadLoop(Connection& connection) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job(connection);
    }
  }

  std::string link_;
  StoreOptions options_;
  std::vector<std::thread> readers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& link, const StoreOptions& options, std::string* error) {
  auto store = std::make_unique<PostgresStore>(link, options);
  if (!store->Start(error)) return nullptr;
  return store;
}

}  // namespace server
