// The storage interface of the backend: objects of named classes with JSON fields, atomic field
// operations, once-only marks (votes, finds), anonymous sessions. Every call completes through its
// callback, possibly on another thread; a write completes only once it is durable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace server {

enum class StoreStatus { kOk, kNotFound, kConflict, kUnavailable, kInvalid };

struct StoreError {
  StoreStatus status = StoreStatus::kOk;
  std::string message;
};

template <typename T>
struct StoreResult {
  StoreError error;
  T value{};
  bool ok() const { return error.status == StoreStatus::kOk; }
};

struct Empty {};

// One stored object. `data` is the JSON object text of its own fields (never the three built-in ones).
struct ObjectRecord {
  std::string className;
  std::string id;
  int64_t createdAt = 0;  // milliseconds since 1970 (UTC)
  int64_t updatedAt = 0;
  std::string owner;      // user id of the install that created it; "" for operators
  std::string data = "{}";
};

// Built-in columns addressable by queries next to the JSON fields.
enum class FieldKind { kJson, kObjectId, kCreatedAt, kUpdatedAt };

enum class CompareOp { kEq, kLt, kGt };

struct Condition {
  std::string field;
  FieldKind kind = FieldKind::kJson;
  CompareOp op = CompareOp::kEq;
  nlohmann::json value;  // number, string or bool; milliseconds for the two date columns
};

struct OrderKey {
  std::string field;
  FieldKind kind = FieldKind::kJson;
  bool descending = false;
};

struct QuerySpec {
  std::string className;
  std::vector<Condition> where;
  std::vector<OrderKey> order;  // ties always fall back to objectId, in the direction of the last key
  int limit = 100;
  int skip = 0;
};

struct FieldOp {
  enum class Kind { kSet, kIncrement, kAdd };
  Kind kind = Kind::kSet;
  std::string field;
  nlohmann::json value;  // kSet: the value; kIncrement: the amount; kAdd: an array of items
};

struct UpdatePlan {
  std::string className;
  std::string id;
  std::vector<FieldOp> ops;
  int64_t updatedAt = 0;
  // When set, the update applies only if this mark is new; otherwise the result is kConflict.
  std::optional<std::string> onceFor;
  // When set, the object must (ownedBy) or must not (notOwnedBy) belong to this user: otherwise
  // kNotFound, or kConflict when the object exists but is the user's own.
  std::optional<std::string> ownedBy;
  std::optional<std::string> notOwnedBy;
};

struct Mark {
  std::string kind;  // "vote", "found"
  std::string className;
  std::string id;
  std::string user;
  int64_t at = 0;
};

struct DeleteSpec {
  std::string className;
  std::string id;
  // When set: the object is deleted only if the user holds a mark of that kind made at or after `since`.
  std::optional<Mark> requireMark;
};

struct SessionRecord {
  std::string token;
  std::string userId;
  std::string authId;  // the anonymous id the install sent
  int64_t createdAt = 0;
};

struct SignUpResult {
  SessionRecord session;
  bool created = false;  // false: an existing user of that anonymous id
};

template <typename T>
using StoreCallback = std::function<void(StoreResult<T>)>;

class Store {
 public:
  virtual ~Store() = default;

  virtual void Create(ObjectRecord record, StoreCallback<ObjectRecord> done) = 0;
  virtual void Get(std::string className, std::string id, StoreCallback<ObjectRecord> done) = 0;
  // Applies all operations in one statement; the record holds the new updatedAt.
  virtual void Update(UpdatePlan plan, StoreCallback<ObjectRecord> done) = 0;
  // kNotFound unless exactly this call removed the object.
  virtual void Delete(DeleteSpec plan, StoreCallback<Empty> done) = 0;
  virtual void Query(QuerySpec plan, StoreCallback<std::vector<ObjectRecord>> done) = 0;
  virtual void Count(std::string className, StoreCallback<int64_t> done) = 0;
  virtual void AddMarks(std::vector<Mark> marks, StoreCallback<Empty> done) = 0;

  virtual void FindSession(std::string token, StoreCallback<SessionRecord> done) = 0;
  // Creates the session unless one exists for its authId, in which case that one is returned.
  virtual void SignUp(SessionRecord candidate, StoreCallback<SignUpResult> done) = 0;

  // True when the store answers a trivial statement now.
  virtual bool Healthy() = 0;
  // Finishes every queued write and stops the worker threads.
  virtual void Close() = 0;
};

struct StoreOptions {
  int readers = 4;          // reading connections (SQLite) / pool size (PostgreSQL)
  int writers = 1;          // writing connections (PostgreSQL; SQLite always has one)
  int maxBatch = 512;       // most operations in one group commit
  int groupCommitMicros = 0;  // extra wait to gather a batch (0: take what is queued)
  // SQLite: the log's usual longest length. Under load the log starts over about when it reaches
  // this; each time the writer stops for a final checkpoint and a flush of the database.
  int64_t logLimitBytes = 128 << 20;
};

// "sqlite:FILE" or "postgres://..." / "postgresql://..."; null with a message when it cannot open.
std::unique_ptr<Store> OpenStore(const std::string& link, const StoreOptions& options, std::string* error);

}  // namespace server
