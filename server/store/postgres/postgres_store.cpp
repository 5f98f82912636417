#include "server/store/postgres/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <pthread.h>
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
  // The server itself answered with an error (a result libpq makes up for a lost connection has no
  // SQLSTATE): the statement did not run to its end.
  bool refused() const { return r && !ok() && PQresultErrorField(r, PG_DIAG_SQLSTATE) != nullptr; }
  // The error ended the session (the server shuts down or ended this backend).
  bool endedSession() const {
    const char* severity = r ? PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
    return severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
  }
};

// A connection in pipeline mode: statements are queued and sent without waiting, and their results
// are taken afterwards in the order they were queued. A sync point closes a group of statements; a
// failing statement makes the server skip the rest of its group.
class Connection {
 public:
  ~Connection() {
    if (conn_) PQfinish(conn_);
  }

  bool Open(const std::string& link, std::string* error) {
    link_ = link;
    if (!Connect()) {
      *error = "cannot connect to PostgreSQL: " + lastError_;
      return false;
    }
    return true;
  }

  // Called with nothing queued: reconnects a lost connection, and forgets prepared statements
  // when too many have piled up.
  void Ready() {
    // A session the server ended while it sat idle has its goodbye waiting to be read: reading it
    // now opens a new session before a batch goes out on a connection that can no longer answer.
    if (!broken_ && !PQconsumeInput(conn_)) Break();
    // Sync points left over from the last round tell whether the connection still answers.
    while (!broken_ && !pending_.empty() && pending_.front().kind == Pending::kSync) {
      pending_.pop_front();
      Result sync(PQgetResult(conn_));
      if (sync.status() != PGRES_PIPELINE_SYNC) Break();
    }
    if (Lost()) {
      pending_.clear();
      prepared_.clear();
      Connect();
    }
    if (prepared_.size() > 256) {
      prepared_.clear();
      Queue("DEALLOCATE ALL", {}, false);
      Sync();
      Take();
    }
  }

  // Queues a statement with text parameters, prepared once per connection unless `prepare` is false.
  void Queue(const std::string& sql, const std::vector<std::string>& params, bool prepare = true) {
    pending_.push_back({Pending::kStatement, {}});
    if (broken_) return;
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.c_str());
    int count = static_cast<int>(values.size());
    if (!prepare) {
      if (!PQsendQueryParams(conn_, sql.c_str(), count, nullptr, values.data(), nullptr, nullptr, 0)) Break();
      return;
    }
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
      std::string name = "s" + std::to_string(++counter_);
      pending_.insert(pending_.end() - 1, {Pending::kPrepare, sql});
      if (!PQsendPrepare(conn_, name.c_str(), sql.c_str(), 0, nullptr)) return Break();
      found = prepared_.emplace(sql, name).first;
    }
    if (!PQsendQueryPrepared(conn_, found->second.c_str(), count, values.data(), nullptr, nullptr, 0)) Break();
  }

  // Ends a group of statements and sends everything queued.
  void Sync() {
    pending_.push_back({Pending::kSync, {}});
    if (!broken_ && !PQpipelineSync(conn_)) Break();
    delivered_ = !Lost();
  }
  // Whether the last group went out whole, its sync point included.
  bool Delivered() const { return delivered_; }

  // The result of the oldest statement not yet taken; waits for it.
  std::unique_ptr<Result> Take() {
    bool prepareFailed = false;
    while (!pending_.empty()) {
      Pending entry = std::move(pending_.front());
      pending_.pop_front();
      if (broken_) {
        if (entry.kind == Pending::kStatement) return std::make_unique<Result>(nullptr);
        continue;
      }
      if (entry.kind == Pending::kSync) {
        Result sync(PQgetResult(conn_));
        if (sync.status() != PGRES_PIPELINE_SYNC) Break();
        continue;
      }
      auto result = std::make_unique<Result>(PQgetResult(conn_));
      if (result->refused()) refused_ = true;
      if (!result->r) {
        Break();
      } else if (PGresult* extra = PQgetResult(conn_)) {  // each statement's results end with a null
        PQclear(extra);
        Break();
      }
      if (result->r && result->status() == PGRES_FATAL_ERROR && !(entry.kind == Pending::kStatement && prepareFailed)) {
        Note(*result);
        if (result->endedSession()) broken_ = true;
      }
      if (entry.kind == Pending::kPrepare) {
        if (!result->ok()) {
          prepared_.erase(entry.sql);
          prepareFailed = true;
        }
        continue;
      }
      return result;
    }
    lastError_ = "no statement queued";
    return std::make_unique<Result>(nullptr);
  }

  // Reads the sync point that ends the oldest group; false when the group's implicit commit failed
  // or the connection went away.
  bool TakeSync() {
    if (pending_.empty() || pending_.front().kind != Pending::kSync) return false;
    pending_.pop_front();
    if (broken_) return false;
    Result sync(PQgetResult(conn_));
    if (sync.status() == PGRES_PIPELINE_SYNC) return true;
    if (sync.r) Note(sync);
    if (sync.refused() && !sync.endedSession()) refused_ = true;  // an ended session may have committed first
    Break();
    return false;
  }

  // Whether the server refused a statement (or a commit) since ClearRefusals(): what it belongs to
  // was not committed, even if the connection is gone now.
  bool Refused() const { return refused_; }
  void ClearRefusals() { refused_ = false; }

  // Queues, sends and waits for one statement.
  std::unique_ptr<Result> Exec(const std::string& sql, const std::vector<std::string>& params) {
    Ready();
    Queue(sql, params);
    Sync();
    return Take();
  }

  bool Lost() const { return broken_ || PQstatus(conn_) != CONNECTION_OK; }
  // The server process of the last session opened (kept when the session is lost).
  int Pid() const { return pid_; }
  // 40001 serialisation failure, 40P01 deadlock, or a lost connection: worth running again.
  bool Retryable() const { return lastState_ == "40001" || lastState_ == "40P01" || Lost(); }
  const std::string& Error() const { return lastError_; }

 private:
  struct Pending {
    enum Kind { kPrepare, kStatement, kSync } kind;
    std::string sql;  // of a prepare: forgotten when it fails
  };

  bool Connect() {
    if (conn_) PQfinish(conn_);
    broken_ = false;
    conn_ = PQconnectdb(link_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK || !PQenterPipelineMode(conn_)) {
      lastError_ = PQerrorMessage(conn_);
      broken_ = true;
      return false;
    }
    pid_ = PQbackendPID(conn_);
    return true;
  }

  // The connection lost track of its results (or the server went away): everything queued fails,
  // and the next round starts on a new connection.
  void Break() {
    if (!broken_) {
      lastState_.clear();
      lastError_ = std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn_);
    }
    broken_ = true;
  }

  void Note(const Result& result) {
    const char* state = PQresultErrorField(result.r, PG_DIAG_SQLSTATE);
    lastState_ = state ? state : "";
    lastError_ = PQresultErrorMessage(result.r);
  }

  PGconn* conn_ = nullptr;
  std::string link_;
  std::unordered_map<std::string, std::string> prepared_;
  std::deque<Pending> pending_;
  bool broken_ = false;
  bool refused_ = false;
  bool delivered_ = false;
  int pid_ = 0;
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

// A writing connection. A transaction's statements go out in a pipeline, and statements whose
// answer the batch can foresee (an insert that goes in, an update that finds its object) are only
// kept, to travel with the next statement or the commit. BEGIN goes out with the first statement
// whose answer is awaited; a batch whose every statement was foreseen needs none: it goes out as one
// group, which PostgreSQL runs as one transaction and commits at the group's sync point (as durably
// as a COMMIT). A batch's marks and gathered updates travel as one statement.
// Such a statement is written to fail when the foresight is wrong (a plain INSERT on a taken key, an
// update that counts its rows); the batch then runs again with every statement awaited, where the
// usual answers (a conflict, a missing object, the one statement that fails) come out exactly.
class PostgresWriter : public WriteConnection {
 public:
  explicit PostgresWriter(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

  SqlOutcome Begin() override {
    c_->Ready();
    queued_ = 0;
    c_->ClearRefusals();
    witness_ = {};
    updates_.clear();
    kept_.clear();
    open_ = false;
    awaitAll_ = awaitNext_;
    awaitNext_ = false;
    return SqlOutcome::kOk;
  }
  SqlOutcome Commit() override {
    FlushUpdates();
    if (open_) {
      bool refused = c_->Refused();
      Done done = Run("COMMIT", {}, false);
      // The session ended with the answer to COMMIT: the commit may have been made just before.
      if (!done.result->endedSession()) refused = c_->Refused();
      return Unsure(done.outcome, refused);
    }
    if (kept_.empty()) return SqlOutcome::kOk;  // nothing was written
    Send();
    c_->Sync();
    SqlOutcome outcome = Settle();
    if (outcome == SqlOutcome::kOk && !c_->TakeSync()) outcome = Outcome(false);
    return Unsure(outcome, c_->Refused());
  }
  void Rollback() override {
    updates_.clear();
    kept_.clear();
    if (!open_) return;  // an implicit transaction ends at its sync point
    // A failed statement leaves the transaction aborted until its group ends: end it, then roll back.
    c_->Sync();
    Settle();
    Run("ROLLBACK", {}, false);
  }
  std::string LastError() override { return c_->Error(); }

  SqlOutcome Insert(const ObjectRecord& r, bool* inserted) override {
    auto done = Run(
        "INSERT INTO objects(class, id, created_at, updated_at, owner, data) VALUES($1, $2, $3::bigint, $4::bigint, "
        "$5, $6::jsonb) ON CONFLICT DO NOTHING",
        {r.className, r.id, std::to_string(r.createdAt), std::to_string(r.updatedAt), r.owner, r.data});
    if (done.outcome == SqlOutcome::kOk) *inserted = done.result->changed() > 0;
    return done.outcome;
  }

  // One statement for a batch's creates, marks and owner reads.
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
    std::vector<std::string> params{ArrayLiteral(classes), ArrayLiteral(ids),    ArrayLiteral(created),
                                    ArrayLiteral(updated), ArrayLiteral(owners), ArrayLiteral(data)};
    const std::string insert =
        "INSERT INTO objects(class, id, created_at, updated_at, owner, data) SELECT * FROM unnest($1::text[], "
        "$2::text[], $3::bigint[], $4::bigint[], $5::text[], $6::jsonb[])";
    if (!awaitAll_) {
      Defer(insert, params);  // a taken id fails the whole statement
      inserted->assign(records.size(), true);
      Witness(*records.front());
      return SqlOutcome::kOk;
    }
    auto done = Run(insert + " ON CONFLICT DO NOTHING RETURNING class, id", params);
    if (done.outcome != SqlOutcome::kOk) return done.outcome;
    std::set<std::pair<std::string, std::string>> made;
    for (int row = 0; row < done.result->rows(); ++row) made.emplace(done.result->at(row, 0), done.result->at(row, 1));
    inserted->assign(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
      (*inserted)[i] = made.erase({records[i]->className, records[i]->id}) > 0;  // a repeated id counts once
      if ((*inserted)[i]) Witness(*records[i]);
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
    std::vector<std::string> params{ArrayLiteral(classes), ArrayLiteral(ids), ArrayLiteral(users), ArrayLiteral(at)};
    const std::string insert =
        "INSERT INTO marks(kind, class, id, \"user\", at) SELECT 'vote', * FROM unnest($1::text[], $2::text[], "
        "$3::text[], $4::bigint[])";
    if (!awaitAll_) {
      Defer(insert, params);  // a second verdict fails the whole statement
      kept_.back().marks = true;  // the updates gathered next travel with it
      inserted->assign(marks.size(), true);
      Witness(marks.front());
      return SqlOutcome::kOk;
    }
    auto done = Run(insert + " ON CONFLICT DO NOTHING RETURNING class, id, \"user\"", params);
    if (done.outcome != SqlOutcome::kOk) return done.outcome;
    std::set<std::tuple<std::string, std::string, std::string>> made;
    for (int row = 0; row < done.result->rows(); ++row) {
      made.emplace(done.result->at(row, 0), done.result->at(row, 1), done.result->at(row, 2));
    }
    inserted->assign(marks.size(), false);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      (*inserted)[i] = made.erase({marks[i].className, marks[i].id, marks[i].user}) > 0;
      if ((*inserted)[i]) Witness(marks[i]);
    }
    return SqlOutcome::kOk;
  }

  SqlOutcome Owners(const std::vector<std::pair<std::string, std::string>>& keys,
                    std::vector<std::optional<std::string>>* owners) override {
    std::vector<std::string> classes, ids;
    for (const auto& [className, id] : keys) {
      classes.push_back(className);
      ids.push_back(id);
    }
    auto done = Run(
        "SELECT o.class, o.id, o.owner FROM objects o JOIN unnest($1::text[], $2::text[]) AS k(class, id) "
        "ON o.class = k.class AND o.id = k.id",
        {ArrayLiteral(classes), ArrayLiteral(ids)});
    if (done.outcome != SqlOutcome::kOk) return done.outcome;
    std::map<std::pair<std::string, std::string>, std::string> found;
    for (int row = 0; row < done.result->rows(); ++row) {
      found[{done.result->at(row, 0), done.result->at(row, 1)}] = done.result->at(row, 2);
    }
    owners->assign(keys.size(), std::nullopt);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto it = found.find(keys[i]);
      if (it != found.end()) (*owners)[i] = it->second;
    }
    return SqlOutcome::kOk;
  }

  SqlOutcome Update(const UpdatePlan& plan, int* rows) override {
    for (const auto& op : plan.ops) {
      if (!IsSafeFieldName(op.field)) return SqlOutcome::kFailed;
    }
    if (!awaitAll_) {
      // Updates of the same form on different objects are gathered into one statement.
      if (!updates_.empty() && (!SameForm(updates_.front(), plan) || !updated_.insert({plan.className, plan.id}).second)) {
        FlushUpdates();
      }
      if (updates_.empty()) updated_ = {{plan.className, plan.id}};
      updates_.push_back(plan);
      *rows = 1;
      return SqlOutcome::kOk;
    }
    std::vector<std::string> params{std::to_string(plan.updatedAt), plan.className, plan.id};
    std::string expr = "data";
    for (const auto& op : plan.ops) {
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
    auto done = Run("UPDATE objects SET updated_at = $1::bigint, data = " + expr + " WHERE class = $2 AND id = $3", params);
    if (done.outcome == SqlOutcome::kOk) *rows = done.result->changed();
    return done.outcome;
  }

  SqlOutcome Delete(const std::string& className, const std::string& id, int* rows) override {
    auto done = Run("DELETE FROM objects WHERE class = $1 AND id = $2", {className, id});
    if (done.outcome == SqlOutcome::kOk) *rows = done.result->changed();
    return done.outcome;
  }

  SqlOutcome Owner(const std::string& className, const std::string& id, std::optional<std::string>* owner) override {
    auto done = Run("SELECT owner FROM objects WHERE class = $1 AND id = $2", {className, id});
    if (done.outcome == SqlOutcome::kOk && done.result->rows() > 0) *owner = done.result->at(0, 0);
    return done.outcome;
  }

  SqlOutcome InsertMark(const Mark& m, bool* inserted) override {
    std::vector<std::string> params{m.kind, m.className, m.id, m.user, std::to_string(m.at)};
    if (m.kind != "vote") {
      // Renewed when it exists: it always goes in.
      const char* sql =
          "INSERT INTO marks(kind, class, id, \"user\", at) VALUES($1, $2, $3, $4, $5::bigint) "
          "ON CONFLICT (kind, class, id, \"user\") DO UPDATE SET at = EXCLUDED.at";
      Defer(sql, params);
      *inserted = true;
      return Settled();
    }
    auto done = Run("INSERT INTO marks(kind, class, id, \"user\", at) VALUES($1, $2, $3, $4, $5::bigint) ON CONFLICT DO NOTHING",
                    params);
    if (done.outcome == SqlOutcome::kOk) *inserted = done.result->changed() > 0;
    return done.outcome;
  }

  SqlOutcome DeleteMark(const Mark& m) override {
    if (witness_ == Find(m)) witness_ = {};  // gone again by the commit
    return Run("DELETE FROM marks WHERE kind = $1 AND class = $2 AND id = $3 AND \"user\" = $4", {m.kind, m.className, m.id, m.user})
        .outcome;
  }

  SqlOutcome HasMark(const Mark& m, bool* found) override {
    auto done = Run("SELECT 1 FROM marks WHERE kind = $1 AND class = $2 AND id = $3 AND \"user\" = $4 AND at >= $5::bigint",
                    {m.kind, m.className, m.id, m.user, std::to_string(m.at)});
    if (done.outcome == SqlOutcome::kOk) *found = done.result->rows() > 0;
    return done.outcome;
  }

  SqlOutcome FindSessionByAuth(const std::string& authId, std::optional<SessionRecord>* found) override {
    auto done = Run("SELECT token, user_id, created_at FROM sessions WHERE auth_id = $1", {authId});
    if (done.outcome == SqlOutcome::kOk && done.result->rows() > 0) {
      *found = SessionRecord{done.result->at(0, 0), done.result->at(0, 1), authId, done.result->number(0, 2)};
    }
    return done.outcome;
  }

  SqlOutcome InsertSession(const SessionRecord& r) override {
    if (witness_.sql.empty()) witness_ = {"SELECT 1 FROM sessions WHERE token = $1", {r.token}};
    Defer("INSERT INTO sessions(token, user_id, auth_id, created_at) VALUES($1, $2, $3, $4::bigint)",
          {r.token, r.userId, r.authId, std::to_string(r.createdAt)});
    return Settled();
  }

 private:
  struct Done {
    SqlOutcome outcome = SqlOutcome::kOk;
    std::unique_ptr<Result> result;
  };

  // Keeps a statement whose result is only checked later.
  void Defer(std::string sql, std::vector<std::string> params, bool prepare = true) {
    FlushUpdates();
    kept_.push_back({std::move(sql), std::move(params), prepare, false});
  }

  // Queues the kept statements, after BEGIN unless `implicit`.
  void Send(bool implicit = true) {
    if (!implicit && !open_) {
      c_->Queue("BEGIN", {}, false);
      ++queued_;
      open_ = true;
    }
    for (const auto& statement : kept_) {
      c_->Queue(statement.sql, statement.params, statement.prepare);
      ++queued_;
    }
    kept_.clear();
  }

  static bool SameForm(const UpdatePlan& a, const UpdatePlan& b) {
    if (a.ops.size() != b.ops.size()) return false;
    for (std::size_t i = 0; i < a.ops.size(); ++i) {
      if (a.ops[i].kind != b.ops[i].kind) return false;
    }
    return true;
  }

  // Queues the gathered updates as one statement, which fails unless it changes every object:
  // it divides by whether the count of rows changed is the count of objects.
  void FlushUpdates() {
    if (updates_.empty()) return;
    std::vector<UpdatePlan> plans = std::move(updates_);
    updates_.clear();
    std::vector<std::vector<std::string>> columns(3 + 2 * plans.front().ops.size());
    for (const auto& plan : plans) {
      columns[0].push_back(plan.className);
      columns[1].push_back(plan.id);
      columns[2].push_back(std::to_string(plan.updatedAt));
      for (std::size_t i = 0; i < plan.ops.size(); ++i) {
        const FieldOp& op = plan.ops[i];
        columns[3 + 2 * i].push_back(op.field);
        columns[4 + 2 * i].push_back(op.kind == FieldOp::Kind::kIncrement ? op.value.dump() : JsonParam(op.value));
      }
    }
    // The batch's marks, kept just before, travel in the same statement (their parameters first).
    std::vector<std::string> params;
    std::string with = "WITH ";
    if (!kept_.empty() && kept_.back().marks) {
      with += "marked AS (" + kept_.back().sql + "), ";
      params = std::move(kept_.back().params);
      kept_.pop_back();
    }
    std::string types, names = "class, id, at", fields;
    auto column = [&](std::size_t index, const char* type) {
      params.push_back(ArrayLiteral(columns[index]));
      types += (types.empty() ? "$" : ", $") + std::to_string(params.size()) + type;
    };
    column(0, "::text[]");
    column(1, "::text[]");
    column(2, "::bigint[]");
    // Every changed field's new value is built from the stored object, and all are set at once.
    for (std::size_t i = 0; i < plans.front().ops.size(); ++i) {
      std::string n = std::to_string(i);
      FieldOp::Kind kind = plans.front().ops[i].kind;
      column(3 + 2 * i, "::text[]");
      column(4 + 2 * i, kind == FieldOp::Kind::kIncrement ? "::numeric[]" : "::jsonb[]");
      names += ", f" + n + ", v" + n;
      std::string value = "v.v" + n;
      if (kind == FieldOp::Kind::kIncrement) value = "coalesce((o.data ->> v.f" + n + ")::numeric, 0) + v.v" + n;
      if (kind == FieldOp::Kind::kAdd) value = "coalesce(o.data -> v.f" + n + ", '[]'::jsonb) || v.v" + n;
      fields += (i ? ", v.f" : "v.f") + n + ", " + value;
    }
    params.push_back(std::to_string(plans.size()));
    std::string count = "$" + std::to_string(params.size()) + "::bigint";
    kept_.push_back({with + "changed AS (UPDATE objects o SET updated_at = v.at, data = o.data || jsonb_build_object(" + fields +
                         ") FROM unnest(" + types + ") AS v(" + names +
                         ") WHERE o.class = v.class AND o.id = v.id RETURNING 1) SELECT 1 / (count(*) = " + count +
                         ")::int FROM changed",
                     std::move(params), true, false});
  }

  // Reads the queued statements' results: a failure among them runs the batch again, all awaited.
  SqlOutcome Settle() {
    SqlOutcome outcome = SqlOutcome::kOk;
    for (; queued_ > 0; --queued_) {
      if (!c_->Take()->ok() && outcome == SqlOutcome::kOk) {
        outcome = SqlOutcome::kRetry;
        awaitNext_ = true;
      }
    }
    return outcome;
  }

  // A commit that went out whole on a connection that was then lost, without the server refusing
  // any of it, may have been made: it must not simply run again.
  SqlOutcome Unsure(SqlOutcome outcome, bool refused) {
    if (outcome != SqlOutcome::kOk && c_->Delivered() && !refused && c_->Lost()) return Resolve();
    return outcome;
  }

  // A query that finds one inserted row.
  struct Lookup {
    std::string sql;
    std::vector<std::string> params;
    bool operator==(const Lookup&) const = default;
  };
  static Lookup Find(const ObjectRecord& r) {
    return {"SELECT 1 FROM objects WHERE class = $1 AND id = $2 AND created_at = $3::bigint",
            {r.className, r.id, std::to_string(r.createdAt)}};
  }
  static Lookup Find(const Mark& m) {
    return {"SELECT 1 FROM marks WHERE kind = $1 AND class = $2 AND id = $3 AND \"user\" = $4 AND at = $5::bigint",
            {m.kind, m.className, m.id, m.user, std::to_string(m.at)}};
  }
  // Keeps the first row the transaction inserts, to find out later whether it was committed.
  template <typename Row>
  void Witness(const Row& row) {
    if (witness_.sql.empty()) witness_ = Find(row);
  }

  // Finds out whether a commit whose answer was lost was made: ends the old session first (a
  // session the network cut off may still be running it), then looks for the row the transaction
  // inserted. Without such a row, or without the server, the outcome stays unknown.
  SqlOutcome Resolve() {
    if (witness_.sql.empty()) return SqlOutcome::kUnknown;
    const std::string old = std::to_string(c_->Pid());
    for (int attempt = 0; attempt < 30; ++attempt) {  // about 3 s for the server to come back
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      c_->Ready();  // a new session
      if (c_->Lost()) continue;
      auto running = c_->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = $1::int", {old});
      if (!running->ok() || running->rows() > 0) continue;  // still there: look again once it has ended
      auto found = c_->Exec(witness_.sql, witness_.params);
      if (!found->ok()) continue;
      return found->rows() > 0 ? SqlOutcome::kOk : SqlOutcome::kRetry;
    }
    return SqlOutcome::kUnknown;
  }

  // While every statement is awaited, a queued one is read at once, so that its failure names it.
  SqlOutcome Settled() {
    if (!awaitAll_) return SqlOutcome::kOk;
    Send(false);
    c_->Sync();
    SqlOutcome outcome = SqlOutcome::kOk;
    bool ownFailed = false;
    for (; queued_ > 0; --queued_) {
      bool ok = c_->Take()->ok();
      if (queued_ == 1) {
        ownFailed = !ok;
      } else if (!ok && outcome == SqlOutcome::kOk) {
        outcome = SqlOutcome::kRetry;
      }
    }
    if (outcome == SqlOutcome::kOk && ownFailed) outcome = Outcome(false);
    return outcome;
  }

  // Sends everything queued with this statement and waits for its result.
  Done Run(const std::string& sql, const std::vector<std::string>& params, bool prepare = true) {
    FlushUpdates();
    Send(false);
    c_->Queue(sql, params, prepare);
    c_->Sync();
    Done done;
    done.outcome = Settle();
    done.result = c_->Take();
    if (done.outcome == SqlOutcome::kOk && !done.result->ok()) done.outcome = Outcome(false);
    return done;
  }

  SqlOutcome Outcome(bool ok) {
    if (ok) return SqlOutcome::kOk;
    return c_->Retryable() ? SqlOutcome::kRetry : SqlOutcome::kFailed;
  }

  // A statement kept to be sent later; `marks`: a batch's verdict marks.
  struct Kept {
    std::string sql;
    std::vector<std::string> params;
    bool prepare = true;
    bool marks = false;
  };

  std::unique_ptr<Connection> c_;
  std::vector<Kept> kept_;           // not yet queued
  bool open_ = false;                // BEGIN was queued in this transaction
  std::vector<UpdatePlan> updates_;  // gathered, not yet kept
  std::set<std::pair<std::string, std::string>> updated_;
  int queued_ = 0;          // statements sent whose results are not read yet
  bool awaitAll_ = false;   // this transaction waits for every statement
  bool awaitNext_ = false;  // a foreseen answer was wrong: the next transaction waits for every statement
  Lookup witness_;  // finds a row this transaction inserted; empty when it inserted none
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
    if (!PrepareSchema(error)) return false;
    if (!writer_.Start(error)) return false;
    readerCount_ = static_cast<std::size_t>(std::max(1, options_.readers));
    for (std::size_t i = 0; i < readerCount_; ++i) {
      auto connection = std::make_unique<Connection>();
      if (!connection->Open(link_, error)) return false;
      readers_.emplace_back([this, c = std::shared_ptr<Connection>(std::move(connection))] { ReadLoop(*c); });
    }
    return true;
  }


  void Get(std::string className, std::string id, StoreCallback<ObjectRecord> done) override {
    Read("SELECT id, created_at, updated_at, owner, data::text FROM objects WHERE class = $1 AND id = $2", {className, id},
         [className, done = std::move(done)](const Result& r, const std::string& error) {
           StoreResult<ObjectRecord> out;
           if (!r.ok()) {
             out.error = {StoreStatus::kUnavailable, error};
           } else if (r.rows() == 0) {
             out.error = {StoreStatus::kNotFound, "object not found"};
           } else {
             out.value = ReadObject(r, 0, className);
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
    Read(std::move(sql), std::move(params),
         [className = plan.className, done = std::move(done)](const Result& r, const std::string& error) {
           StoreResult<std::vector<ObjectRecord>> out;
           if (!r.ok()) {
             out.error = {StoreStatus::kUnavailable, error};
           } else {
             out.value.reserve(static_cast<std::size_t>(r.rows()));
             for (int row = 0; row < r.rows(); ++row) out.value.push_back(ReadObject(r, row, className));
           }
           done(std::move(out));
         });
  }

  void Count(std::string className, StoreCallback<int64_t> done) override {
    Read("SELECT count(*) FROM objects WHERE class = $1", {className},
         [done = std::move(done)](const Result& r, const std::string& error) {
           StoreResult<int64_t> out;
           if (!r.ok()) {
             out.error = {StoreStatus::kUnavailable, error};
           } else {
             out.value = r.number(0, 0);
           }
           done(std::move(out));
         });
  }

  void FindSession(std::string token, StoreCallback<SessionRecord> done) override {
    Read("SELECT user_id, auth_id, created_at FROM sessions WHERE token = $1", {token},
         [token, done = std::move(done)](const Result& r, const std::string& error) {
           StoreResult<SessionRecord> out;
           if (!r.ok()) {
             out.error = {StoreStatus::kUnavailable, error};
           } else if (r.rows() == 0) {
             out.error = {StoreStatus::kNotFound, "invalid session token"};
           } else {
             out.value = {token, r.at(0, 0), r.at(0, 1), r.number(0, 2)};
           }
           done(std::move(out));
         });
  }

  bool Healthy() override {
    auto state = std::make_shared<std::tuple<std::mutex, std::condition_variable, bool, bool>>();
    Read("SELECT 1", {}, [state](const Result& r, const std::string&) {
      auto& [mutex, ready, finished, ok] = *state;
      std::lock_guard lock(mutex);
      ok = r.ok();
      finished = true;
      ready.notify_one();
    });
    auto& [mutex, ready, finished, ok] = *state;
    std::unique_lock lock(mutex);
    return ready.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }) && ok;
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
  struct ReadJob {
    std::string sql;
    std::vector<std::string> params;
    std::function<void(const Result&, const std::string& error)> handle;
  };

  void Read(std::string sql, std::vector<std::string> params, std::function<void(const Result&, const std::string&)> handle) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back({std::move(sql), std::move(params), std::move(handle)});
    }
    ready_.notify_one();
  }

  // A reader takes its share of the queued reads, sends them all at once (each in its own group, so
  // one failing read fails no other) and answers each as its result comes in, while the server is
  // already working on the next.
  void ReadLoop(Connection& connection) {
    pthread_setname_np(pthread_self(), "store-reader");
    std::vector<ReadJob> batch;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        std::size_t share = std::min((jobs_.size() + readerCount_ - 1) / readerCount_, kMostReadsAtOnce);
        for (std::size_t i = 0; i < share; ++i) {
          batch.push_back(std::move(jobs_.front()));
          jobs_.pop_front();
        }
      }
      // Reads that met a lost connection (the server restarted) run once more on a new one.
      for (int attempt = 0; attempt < 2 && !batch.empty(); ++attempt) {
        connection.Ready();
        for (const auto& job : batch) {
          connection.Queue(job.sql, job.params);
          connection.Sync();
        }
        std::vector<ReadJob> again;
        for (auto& job : batch) {
          auto result = connection.Take();
          if (!result->ok() && attempt == 0 && connection.Lost()) {
            again.push_back(std::move(job));
            continue;
          }
          job.handle(*result, result->ok() ? std::string() : connection.Error());
        }
        batch = std::move(again);
      }
      batch.clear();
    }
  }

  // Sets up the tables on a plain connection. Several servers may start at once: the set-up is
  // serialised on an advisory lock.
  bool PrepareSchema(std::string* error) {
    PGconn* conn = PQconnectdb(link_.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    for (const char* sql : {"SELECT pg_advisory_lock(7262001)", kSchema, "SELECT pg_advisory_unlock(7262001)"}) {
      if (!ok) break;
      Result result(PQexec(conn, sql));
      ok = result.ok();
    }
    if (!ok) *error = std::string("cannot prepare the PostgreSQL schema: ") + PQerrorMessage(conn);
    PQfinish(conn);
    return ok;
  }

  static constexpr std::size_t kMostReadsAtOnce = 16;
  std::size_t readerCount_ = 1;

  std::string link_;
  StoreOptions options_;
  std::vector<std::thread> readers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ReadJob> jobs_;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& link, const StoreOptions& options, std::string* error) {
  auto store = std::make_unique<PostgresStore>(link, options);
  if (!store->Start(error)) return nullptr;
  return store;
}

}  // namespace server
