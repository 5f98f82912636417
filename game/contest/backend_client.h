#pragma once
// Client of the contest backend's object store (Parse-style REST under /1/). Requests run on one
// worker thread (libcurl multi, connections kept alive); completions wait in a queue until the
// main thread calls DeliverCompletions() from the frame loop, so callbacks never run elsewhere.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class KeyValueStore;
}

// The game's error object: a message and a code string such as "E404001".
struct BackendError {
  std::string message;
  std::string code;
};

// What every completion carries: success, the object id when there is one, the error otherwise.
struct BackendStatus {
  bool success = false;
  std::string objectId;
  std::optional<BackendError> error;
};

using BackendTime = std::chrono::system_clock::time_point;

// Code strings of failures that never reached the backend ("E000" + the transport's own number).
namespace BackendCodes {
inline constexpr const char* kNotFound = "E404001";
std::string ForTransportFailure(int curl_code);
// "E" + HTTP status + three digits, from the status and the backend's numeric code.
std::string ForHttp(long http_status, int backend_code);
}  // namespace BackendCodes

// Dates as the backend writes them: ISO 8601 UTC with milliseconds ("2019-02-01T04:00:00.000Z").
std::string FormatBackendDate(BackendTime time);
std::optional<BackendTime> ParseBackendDate(const std::string& text);
// A field holding a date, either {"__type":"Date","iso":...} or the plain text ("createdAt").
std::optional<BackendTime> ReadBackendDate(const nlohmann::json& object, const std::string& key);

// The fields of a create or a change: plain values, atomic increments and appends to arrays.
class BackendChange {
 public:
  BackendChange& Set(const std::string& key, nlohmann::ordered_json value);
  BackendChange& Increment(const std::string& key, long long amount);
  BackendChange& Append(const std::string& key, nlohmann::ordered_json value);
  const nlohmann::ordered_json& Body() const { return m_body; }
  bool Empty() const { return m_body.empty(); }

 private:
  nlohmann::ordered_json m_body = nlohmann::ordered_json::object();
};

// A query of one class: equality and less-than conditions, one descending order, a limit.
class BackendQuery {
 public:
  BackendQuery& EqualTo(const std::string& key, nlohmann::json value);
  BackendQuery& LessThan(const std::string& key, nlohmann::json value);
  BackendQuery& LessThan(const std::string& key, BackendTime time);
  BackendQuery& OrderByDescending(const std::string& key);
  BackendQuery& Limit(int limit);
  // The query part of the address, without the leading '?'.
  std::string QueryString() const;

 private:
  nlohmann::json m_where = nlohmann::json::object();
  std::string m_order;
  std::optional<int> m_limit;
};

struct BackendSettings {
  std::string address;  // e.g. "http://127.0.0.1:1337/1", no trailing slash needed
  std::string applicationId;
  std::string restApiKey;
  bool isDebugBuild = false;
  long connectTimeoutMs = 5000;
  long requestTimeoutMs = 15000;
  int maxConnections = 4;  // requests on the wire at once, each on a kept-alive connection

  // Reads the Backend* keys of the build settings (assets/settings.json); missing keys keep defaults.
  static BackendSettings FromJson(const nlohmann::json& settings);
  static BackendSettings Load(const std::string& settings_path);
};

class BackendClient {
 public:
  using StatusCallback = std::function<void(const BackendStatus&)>;
  using ObjectCallback = std::function<void(const BackendStatus&, const nlohmann::json& object)>;
  using ListCallback = std::function<void(const BackendStatus&, const std::vector<nlohmann::json>& objects)>;

  // Key of the install's anonymous session in the key-value store.
  static constexpr const char* kSessionTokenKey = "BackendSessionToken";

  // The store keeps the anonymous session across runs; it is used on the main thread only.
  BackendClient(BackendSettings settings, engine::KeyValueStore& store);
  ~BackendClient();
  BackendClient(const BackendClient&) = delete;
  BackendClient& operator=(const BackendClient&) = delete;

  const BackendSettings& Settings() const { return m_settings; }

  // Creates an object (object_id empty) or changes an existing one. The id of the object is in the
  // status on success.
  void Save(const std::string& class_name, const std::string& object_id, const BackendChange& change,
            StatusCallback callback);
  void Fetch(const std::string& class_name, const std::string& object_id, ObjectCallback callback);
  void Delete(const std::string& class_name, const std::string& object_id, StatusCallback callback);
  void Find(const std::string& class_name, const BackendQuery& query, ListCallback callback);

  // Runs the callbacks of every request finished so far. Called once a frame on the main thread.
  // Returns how many callbacks ran.
  int DeliverCompletions();
  // Requests sent and not yet delivered.
  int PendingCount() const { return m_pending; }
  // Test aid: delivers until nothing is pending or the deadline passes. True when all were delivered.
  bool DeliverUntilIdle(std::chrono::milliseconds deadline);

 private:
  struct Request;
  struct Response;
  void Submit(std::unique_ptr<Request> request);
  void Dispatch(std::unique_ptr<Request> request);
  void StartSession();
  void FinishSession(const Response& response);
  // Reports a finished request to its callback; false when it was sent again instead.
  bool Complete(Request& request, const Response& response);
  void Finish(Request& request, const BackendStatus& status, const nlohmann::json& object,
              const std::vector<nlohmann::json>& objects);
  void WorkerLoop();

  BackendSettings m_settings;
  engine::KeyValueStore& m_store;
  std::string m_sessionToken;
  bool m_sessionRequested = false;
  std::vector<std::unique_ptr<Request>> m_waitingForSession;
  int m_pending = 0;

  // Shared with the worker.
  std::mutex m_mutex;
  std::deque<std::unique_ptr<Request>> m_outgoing;
  std::deque<std::pair<std::unique_ptr<Request>, std::unique_ptr<Response>>> m_finished;
  bool m_stopping = false;
  void* m_multi = nullptr;  // CURLM*, owned by the worker after start
  std::thread m_worker;
};
