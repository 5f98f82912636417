/*
 * Sends object calls to a Parse-style REST backend through libcurl and hands the replies to
 * callbacks. Submit passes a request to the worker thread, or parks it until an anonymous session
 * exists; the worker runs the transfers and queues each reply for DeliverCompletions, which runs
 * the callbacks on its caller's thread. The outgoing and finished queues and the stop flag are
 * shared under m_mutex. The session token, the pending count and the parked requests have no lock,
 * so calls and deliveries must come from one thread.
 */
#include "game/contest/backend_client.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include <curl/curl.h>

#include "engine/core/log.h"
#include "engine/services/key_value_store.h"

using nlohmann::json;

namespace BackendCodes {

// The 000 stands where an HTTP status would be, as there was no usable reply: curl code 28 gives
// "E000028".
std::string ForTransportFailure(int curl_code) {
  char text[16];
  std::snprintf(text, sizeof text, "E000%03d", curl_code % 1000);
  return text;
}

// Status 404 with code 101 gives "E404001", and 400 with code 209 gives "E400209". A negative code
// means the reply had none, so 400 with -1 gives "E400000".
std::string ForHttp(long http_status, int backend_code) {
  // "Object not found" is the one sub-code the game tests for; other backend codes keep their
  // number so that support can read them back.
  int sub = backend_code == 101 ? 1 : (backend_code < 0 ? 0 : backend_code % 1000);
  char text[24];
  std::snprintf(text, sizeof text, "E%03ld%03d", http_status % 1000, sub);
  return text;
}

}  // namespace BackendCodes

namespace {

// For a 2xx reply whose body has the wrong shape. It shares the E000 prefix of the transport
// failures because no HTTP status explains the error.
constexpr const char* kMalformedResponseCode = "E000999";

// curl_global_init is process-wide, so the flag is shared by all clients instead of being a
// member.
std::once_flag g_curlInit;

// libcurl allocates the escaped text, so it is copied and then released with curl_free. A null
// result becomes "".
std::string Escape(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string result = escaped ? escaped : "";
  curl_free(escaped);
  return result;
}

// Builds a random UUID. The masks fix the third group to the form 4xxx and the top two bits of the
// fourth group to 10, so that group starts with 8, 9, a or b.
std::string NewAnonymousId() {
  std::random_device device;
  std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
  uint64_t high = generator();
  uint64_t low = generator();
  high = (high & 0xffffffffffff0fffULL) | 0x0000000000004000ULL;  // version 4
  low = (low & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;    // variant 1
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return text;
}

}  // namespace

std::string FormatBackendDate(BackendTime time) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  long long seconds = ms / 1000;
  int millis = static_cast<int>(ms % 1000);
  // Division rounds toward zero, so times before 1970 leave a negative remainder. For -1 ms,
  // seconds is 0 and millis -1; the correction makes them -1 and 999, which prints as
  // 1969-12-31T23:59:59.999Z.
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

// Accepts the form written by FormatBackendDate, with the fraction optional and of any length. %n
// records where the seconds end and is not counted in sscanf's result, so a full match is 6.
std::optional<BackendTime> ParseBackendDate(const std::string& text) {
  int year, month, day, hour, minute, second, consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                  &consumed) != 6) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  int millis = 0;
  const char* rest = text.c_str() + consumed;
  if (*rest == '.') {
    ++rest;
    int digits = 0;
    while (*rest >= '0' && *rest <= '9') {
      // Digits after the third are read but dropped, so ".123456" gives 123 ms.
      if (digits < 3) millis = millis * 10 + (*rest - '0');
      ++digits;
      ++rest;
    }
    if (digits == 0) return std::nullopt;
    // Pads short fractions: ".5" leaves millis 5 after one digit, and two more rounds make it 500.
    for (; digits < 3; ++digits) millis *= 10;
  }
  // Only UTC is accepted, and nothing may follow the Z.
  if (*rest != 'Z' || rest[1] != '\0') return std::nullopt;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm reads the fields as UTC, whereas mktime would shift them by the device's time zone.
  std::time_t t = timegm(&utc);
  return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(millis);
}

// A date may arrive as a plain string or as an object with an "iso" string. A missing key, null or
// another type gives nullopt, the same result as an unreadable date.
std::optional<BackendTime> ReadBackendDate(const json& object, const std::string& key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return ParseBackendDate(it->get<std::string>());
  if (it->is_object()) {
    auto iso = it->find("iso");
    if (iso != it->end() && iso->is_string()) return ParseBackendDate(iso->get<std::string>());
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Changes and queries

BackendChange& BackendChange::Set(const std::string& key, nlohmann::ordered_json value) {
  // Replaces whatever was recorded for the key before, including an Increment or Append.
  m_body[key] = std::move(value);
  return *this;
}

// Sends the difference instead of a total, so the backend does the addition and the caller need
// not know the current value. A second call for the same key replaces the first: 2 and then 3
// sends 3.
BackendChange& BackendChange::Increment(const std::string& key, long long amount) {
  m_body[key] = {{"__op", "Increment"}, {"amount", amount}};
  return *this;
}

// A key can hold one operation, so repeated calls collect in the same Add: "a" and then "b" sends
// objects ["a","b"]. A Set or Increment already recorded for the key is replaced.
BackendChange& BackendChange::Append(const std::string& key, nlohmann::ordered_json value) {
  auto& field = m_body[key];
  if (field.is_object() && field.value("__op", "") == "Add") {
    field["objects"].push_back(std::move(value));
  } else {
    field = {{"__op", "Add"}, {"objects", nlohmann::ordered_json::array({std::move(value)})}};
  }
  return *this;
}

// Replaces any earlier condition on the key, LessThan included.
BackendQuery& BackendQuery::EqualTo(const std::string& key, json value) {
  m_where[key] = std::move(value);
  return *this;
}

BackendQuery& BackendQuery::LessThan(const std::string& key, json value) {
  json& condition = m_where[key];
  // A new key starts as null and an EqualTo may have left a plain value; neither can hold an
  // operator, so both become an empty object. An existing object keeps its other entries.
  if (!condition.is_object()) condition = json::object();
  condition["$lt"] = std::move(value);
  return *this;
}

// The date is wrapped in the backend's typed form so that it is compared as a date and not as
// text.
BackendQuery& BackendQuery::LessThan(const std::string& key, BackendTime time) {
  return LessThan(key, json{{"__type", "Date"}, {"iso", FormatBackendDate(time)}});
}

BackendQuery& BackendQuery::OrderByDescending(const std::string& key) {
  // The leading minus asks for descending order. One sort key is kept, so a later call replaces
  // it.
  m_order = "-" + key;
  return *this;
}

BackendQuery& BackendQuery::Limit(int limit) {
  m_limit = limit;
  return *this;
}

// Parts that were not set are left out, so an untouched query gives "" and Find adds no "?". The
// condition is JSON and must be escaped for the URL: {"a":1} becomes where=%7B%22a%22%3A1%7D.
std::string BackendQuery::QueryString() const {
  std::string query;
  auto append = [&query](const std::string& part) {
    if (!query.empty()) query += '&';
    query += part;
  };
  if (!m_where.empty()) append("where=" + Escape(m_where.dump()));
  if (!m_order.empty()) append("order=" + Escape(m_order));
  if (m_limit) append("limit=" + std::to_string(*m_limit));
  return query;
}

// ---------------------------------------------------------------------------------------------
// Settings

BackendSettings BackendSettings::FromJson(const json& settings) {
  // Starts from the defaults of BackendSettings; a key that is missing or of the wrong type leaves
  // its default in place. A timeout of 2.5 is ignored, for example, because it is not an integer.
  BackendSettings result;
  if (!settings.is_object()) return result;
  auto text = [&settings](const char* key, std::string& field) {
    auto it = settings.find(key);
    if (it != settings.end() && it->is_string()) field = it->get<std::string>();
  };
  auto number = [&settings](const char* key, long& field) {
    auto it = settings.find(key);
    if (it != settings.end() && it->is_number_integer()) field = it->get<long>();
  };
  text("BackendAddress", result.address);
  text("BackendApplicationId", result.applicationId);
  text("BackendRestApiKey", result.restApiKey);
  auto debug = settings.find("BackendIsDebugBuild");
  if (debug != settings.end() && debug->is_boolean()) result.isDebugBuild = debug->get<bool>();
  number("BackendConnectTimeoutMs", result.connectTimeoutMs);
  number("BackendRequestTimeoutMs", result.requestTimeoutMs);
  return result;
}

BackendSettings BackendSettings::Load(const std::string& settings_path) {
  std::ifstream in(settings_path);
  if (!in) {
    engine::log::Error("backend settings not found: " + settings_path);
    return {};
  }
  // The false turns exceptions off, so broken JSON comes back as a discarded value, which is
  // tested below.
  json settings = json::parse(in, nullptr, false);
  if (settings.is_discarded()) {
    engine::log::Error("backend settings unreadable: " + settings_path);
    return {};
  }
  return FromJson(settings);
}

// ---------------------------------------------------------------------------------------------
// Requests

enum class RequestKind { Status, Object, List, Session };

// One call on its way through the client. A single unique_ptr owns it and moves from the calling
// thread to the worker and back, so its fields need no lock. The kind decides which of the
// callbacks is used.
struct BackendClient::Request {
  RequestKind kind = RequestKind::Status;
  std::string method;
  std::string path;  // after the address, e.g. "/classes/ContestData/abc"
  std::string body;
  std::string objectId;
  // Set on the second attempt after an expired session, so that a call is repeated at most once.
  bool retriedSession = false;
  StatusCallback onStatus;
  ObjectCallback onObject;
  ListCallback onList;
  // Filled when the request is handed to the worker.
  std::string url;
  std::vector<std::string> headers;
};

// Filled by the worker. A curlCode of 0 means the transfer itself worked; httpStatus and body then
// tell whether the backend accepted the call.
struct BackendClient::Response {
  int curlCode = 0;
  std::string curlMessage;
  long httpStatus = 0;
  std::string body;
};

BackendClient::BackendClient(BackendSettings settings, engine::KeyValueStore& store)
    : m_settings(std::move(settings)), m_store(store) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  while (!m_settings.address.empty() && m_settings.address.back() == '/') m_settings.address.pop_back();
  // A token kept from an earlier run continues the same anonymous user; with an empty one, the
  // first Submit creates a session.
  m_sessionToken = m_store.GetString(kSessionTokenKey, "");
  m_multi = curl_multi_init();
  // Started last, because WorkerLoop uses m_multi and m_settings straight away.
  m_worker = std::thread([this] { WorkerLoop(); });
}

// The wakeup ends the worker's poll early, which could otherwise last a second. The join must come
// before the cleanup because the worker uses the multi handle until it returns. Callbacks not yet
// delivered are never run.
BackendClient::~BackendClient() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(m_multi));
  m_worker.join();
  curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

// An empty object_id creates an object with POST; otherwise PUT changes the existing one. The id
// is kept in the request because Complete reports it when the reply carries none.
void BackendClient::Save(const std::string& class_name, const std::string& object_id, const BackendChange& change,
                         StatusCallback callback) {
  auto request = std::make_unique<Request>();
  request->kind = RequestKind::Status;
  request->method = object_id.empty() ? "POST" : "PUT";
  request->path = "/classes/" + Escape(class_name) + (object_id.empty() ? "" : "/" + Escape(object_id));
  request->body = change.Body().dump();
  request->objectId = object_id;
  request->onStatus = std::move(callback);
  Submit(std::move(request));
}

void BackendClient::Fetch(const std::string& class_name, const std::string& object_id, ObjectCallback callback) {
  auto request = std::make_unique<Request>();
  request->kind = RequestKind::Object;
  request->method = "GET";
  request->path = "/classes/" + Escape(class_name) + "/" + Escape(object_id);
  request->objectId = object_id;
  request->onObject = std::move(callback);
  Submit(std::move(request));
}

void BackendClient::Delete(const std::string& class_name, const std::string& object_id, StatusCallback callback) {
  auto request = std::make_unique<Request>();
  request->kind = RequestKind::Status;
  request->method = "DELETE";
  request->path = "/classes/" + Escape(class_name) + "/" + Escape(object_id);
  request->objectId = object_id;
  request->onStatus = std::move(callback);
  Submit(std::move(request));
}

void BackendClient::Find(const std::string& class_name, const BackendQuery& query, ListCallback callback) {
  auto request = std::make_unique<Request>();
  request->kind = RequestKind::List;
  request->method = "GET";
  std::string parameters = query.QueryString();
  request->path = "/classes/" + Escape(class_name) + (parameters.empty() ? "" : "?" + parameters);
  request->onList = std::move(callback);
  Submit(std::move(request));
}

// Counts the call before it is sent or parked, so DeliverUntilIdle also waits for parked calls.
// The first parked call starts the session and later ones just join the queue.
void BackendClient::Submit(std::unique_ptr<Request> request) {
  ++m_pending;
  if (!m_sessionToken.empty()) {
    Dispatch(std::move(request));
    return;
  }
  m_waitingForSession.push_back(std::move(request));
  if (!m_sessionRequested) StartSession();
}

// Goes straight to Dispatch, since Submit would park it behind the very session it is creating. It
// is therefore not in m_pending; m_sessionRequested stands for it.
void BackendClient::StartSession() {
  m_sessionRequested = true;
  auto request = std::make_unique<Request>();
  request->kind = RequestKind::Session;
  request->method = "POST";
  request->path = "/users";
  request->body = json{{"authData", {{"anonymous", {{"id", NewAnonymousId()}}}}}}.dump();
  Dispatch(std::move(request));
}

// URL and headers are built here and not in Submit, because a parked call gets its token only
// later. The worker then reads them from the request and never touches m_sessionToken.
void BackendClient::Dispatch(std::unique_ptr<Request> request) {
  request->url = m_settings.address + request->path;
  // "Expect:" without a value stops libcurl from sending "Expect: 100-continue" and waiting for an
  // answer before larger bodies.
  request->headers = {
      "X-Parse-Application-Id: " + m_settings.applicationId,
      "X-Parse-REST-API-Key: " + m_settings.restApiKey,
      "Content-Type: application/json",
      "Expect:",
  };
  if (request->kind != RequestKind::Session && !m_sessionToken.empty()) {
    request->headers.push_back("X-Parse-Session-Token: " + m_sessionToken);
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outgoing.push_back(std::move(request));
  }
  curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

// Returns the number of calls completed by their own reply. Session replies, calls sent again and
// calls failed by FinishSession are not counted.
int BackendClient::DeliverCompletions() {
  std::deque<std::pair<std::unique_ptr<Request>, std::unique_ptr<Response>>> finished;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The queue is emptied in one swap so that callbacks run without the lock. A callback may
    // start another call, and Dispatch would deadlock if the mutex were still held.
    finished.swap(m_finished);
  }
  int delivered = 0;
  for (auto& [request, response] : finished) {
    if (request->kind == RequestKind::Session) {
      FinishSession(*response);
    } else if (Complete(*request, *response)) {
      ++delivered;
    }
  }
  return delivered;
}

namespace {

// A transport failure takes precedence, since no complete reply came with it. Otherwise the
// backend's own message and code are used where the body has them, with "HTTP <status>" and
// sub-code 000 as the fallback.
BackendError ErrorOf(int curl_code, const std::string& curl_message, long http_status, const json& body) {
  if (curl_code != 0) {
    return {curl_message.empty() ? "network error" : curl_message, BackendCodes::ForTransportFailure(curl_code)};
  }
  int backend_code = -1;
  std::string message = "HTTP " + std::to_string(http_status);
  if (body.is_object()) {
    auto code = body.find("code");
    if (code != body.end() && code->is_number_integer()) backend_code = code->get<int>();
    auto error = body.find("error");
    if (error != body.end() && error->is_string()) message = error->get<std::string>();
  }
  return {message, BackendCodes::ForHttp(http_status, backend_code)};
}

}  // namespace

void BackendClient::FinishSession(const Response& response) {
  // Cleared before any callback runs, so that a callback which calls again after a failure can
  // start a new session.
  m_sessionRequested = false;
  json body = json::parse(response.body, nullptr, false);
  bool ok = response.curlCode == 0 && response.httpStatus >= 200 && response.httpStatus < 300 && body.is_object() &&
            body.contains("sessionToken") && body["sessionToken"].is_string();
  std::vector<std::unique_ptr<Request>> waiting;
  // The failure callbacks below may park new calls; working on a separate list keeps those out of
  // this loop.
  waiting.swap(m_waitingForSession);
  if (ok) {
    m_sessionToken = body["sessionToken"].get<std::string>();
    m_store.SetString(kSessionTokenKey, m_sessionToken);
    // A failed save costs only the reuse of the session in a later run; the token in memory still
    // serves this one.
    if (!m_store.Save()) engine::log::Warning("backend session could not be stored");
    for (auto& request : waiting) Dispatch(std::move(request));
    return;
  }
  BackendError error = ErrorOf(response.curlCode, response.curlMessage, response.httpStatus, body);
  // A 2xx reply without a usable token would read as "HTTP 200" with code E200000, so it gets the
  // malformed code instead.
  if (response.curlCode == 0 && response.httpStatus >= 200 && response.httpStatus < 300) {
    error = {"malformed session response", kMalformedResponseCode};
  }
  engine::log::Error("backend session error : " + error.message + " " + error.code);
  for (auto& request : waiting) {
    Finish(*request, BackendStatus{false, "", error}, json::object(), {});
  }
}

// Turns a reply into a status and a result for the callback. Returns false when the call was sent
// again instead, in which case no callback has run.
bool BackendClient::Complete(Request& request, const Response& response) {
  json body = json::parse(response.body, nullptr, false);
  bool transport_ok = response.curlCode == 0;
  bool http_ok = transport_ok && response.httpStatus >= 200 && response.httpStatus < 300;

  if (!http_ok && transport_ok && !request.retriedSession && body.is_object() && body.value("code", 0) == 209) {
    // The stored session is no longer known to the backend: forget it and go again with a new one.
    engine::log::Warning("backend session expired, creating a new one");
    m_sessionToken.clear();
    m_store.DeleteKey(kSessionTokenKey);
    // With the token cleared, Submit parks this copy and FinishSession sends it on. The flag on
    // the copy makes a second 209 an ordinary error.
    auto again = std::make_unique<Request>(request);
    again->retriedSession = true;
    // Submit counts the copy again, so the original's count is taken back first; otherwise
    // DeliverUntilIdle would never see zero.
    --m_pending;
    Submit(std::move(again));
    return false;
  }

  BackendStatus status;
  json object = json::object();
  std::vector<json> objects;
  if (!http_ok) {
    status.error = ErrorOf(response.curlCode, response.curlMessage, response.httpStatus, body);
  } else {
    status.success = true;
    status.objectId = request.objectId;
    switch (request.kind) {
      case RequestKind::Status:
        // The reply to a create names the new object; without an id in the reply, the one from the
        // request stands.
        if (body.is_object() && body.contains("objectId") && body["objectId"].is_string()) {
          status.objectId = body["objectId"].get<std::string>();
        }
        break;
      case RequestKind::Object:
        if (body.is_object()) {
          object = std::move(body);
        } else {
          status = {false, "", BackendError{"malformed object", kMalformedResponseCode}};
        }
        break;
      case RequestKind::List:
        if (body.is_object() && body.contains("results") && body["results"].is_array()) {
          for (auto& item : body["results"]) objects.push_back(std::move(item));
        } else {
          status = {false, "", BackendError{"malformed list", kMalformedResponseCode}};
        }
        break;
      case RequestKind::Session:
        break;
    }
  }
  Finish(request, status, object, objects);
  return true;
}

// The count drops before the callback runs, and a call made inside the callback raises it again,
// so DeliverUntilIdle follows such chains to their end. An empty callback is skipped.
void BackendClient::Finish(Request& request, const BackendStatus& status, const json& object,
                           const std::vector<json>& objects) {
  --m_pending;
  switch (request.kind) {
    case RequestKind::Status:
      if (request.onStatus) request.onStatus(status);
      break;
    case RequestKind::Object:
      if (request.onObject) request.onObject(status, object);
      break;
    case RequestKind::List:
      if (request.onList) request.onList(status, objects);
      break;
    case RequestKind::Session:
      break;
  }
}

// Runs callbacks on the calling thread until nothing is left, and returns false if the deadline
// passes first. It sleeps 1 ms only after a round that delivered nothing. The deadline is tested
// between rounds, so a slow callback can overrun it.
bool BackendClient::DeliverUntilIdle(std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  while (m_pending > 0 || m_sessionRequested) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (DeliverCompletions() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Worker thread

namespace {

// libcurl calls this once for each piece of the body, so the pieces are appended. Returning any
// other number than the bytes received would abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The libcurl objects of one transfer, which have no destructor and must be released by hand.
// libcurl does not copy the header list, so it has to outlive the transfer.
struct InFlight {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
};

}  // namespace

// Drives all transfers from one thread. Each round takes new requests while there is room, lets
// libcurl work, moves finished transfers to m_finished and then sleeps until something happens.
void BackendClient::WorkerLoop() {
  CURLM* multi = static_cast<CURLM*>(m_multi);
  // This sets how many connections libcurl keeps for reuse; the number of requests in flight is
  // limited by the test on m_outgoing below.
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(m_settings.maxConnections));
  struct Active {
    std::unique_ptr<Request> request;
    std::unique_ptr<Response> response;
    InFlight handles;
  };
  // Keyed by the easy handle, because that is how libcurl names a finished transfer.
  std::map<CURL*, Active> active;

  for (;;) {
    // At most a few requests are on the wire at once; the rest wait here, so that their timeouts
    // only start when they are really sent.
    std::deque<std::unique_ptr<Request>> incoming;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) break;
      // Counts the requests taken in this round as well: with a limit of 4 and 3 active, one is
      // taken.
      while (!m_outgoing.empty() && active.size() + incoming.size() < static_cast<size_t>(m_settings.maxConnections)) {
        incoming.push_back(std::move(m_outgoing.front()));
        m_outgoing.pop_front();
      }
    }
    for (auto& request : incoming) {
      CURL* easy = curl_easy_init();
      if (!easy) {
        // Reported like a failed transfer, so the callback still runs and m_pending comes down.
        auto response = std::make_unique<Response>();
        response->curlCode = CURLE_FAILED_INIT;
        response->curlMessage = curl_easy_strerror(CURLE_FAILED_INIT);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished.emplace_back(std::move(request), std::move(response));
        continue;
      }
      Active entry{std::move(request), std::make_unique<Response>(), {easy, nullptr}};
      for (const auto& header : entry.request->headers) {
        entry.handles.headers = curl_slist_append(entry.handles.headers, header.c_str());
      }
      curl_easy_setopt(easy, CURLOPT_URL, entry.request->url.c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, entry.handles.headers);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CollectBody);
      // libcurl keeps this pointer during the transfer. It stays valid when the entry moves into
      // the map, because the Response is on the heap and only its unique_ptr moves.
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &entry.response->body);
      // Keeps libcurl from using signals for timeouts, which does not work well with several
      // threads.
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, m_settings.connectTimeoutMs);
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, m_settings.requestTimeoutMs);
      const std::string& method = entry.request->method;
      if (method == "POST" || method == "PUT") {
        // The body is not copied by libcurl; it lives in the Request until the transfer is over.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, entry.request->body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(entry.request->body.size()));
        // POSTFIELDS makes the transfer a POST; this changes just the verb and still sends the
        // body.
        if (method == "PUT") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
      } else if (method == "DELETE") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
      }
      curl_multi_add_handle(multi, easy);
      active.emplace(easy, std::move(entry));
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      auto it = active.find(easy);
      if (it == active.end()) continue;
      // Moved out before the erase, which would otherwise destroy the request and response still
      // needed below.
      Active entry = std::move(it->second);
      active.erase(it);
      entry.response->curlCode = message->data.result;
      // The message is invalid once its handle is removed from the multi handle, so its result is
      // read first.
      if (message->data.result != CURLE_OK) entry.response->curlMessage = curl_easy_strerror(message->data.result);
      // Must precede the cleanup of the easy handle. The status stays 0 when no HTTP reply
      // arrived.
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &entry.response->httpStatus);
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(entry.handles.headers);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished.emplace_back(std::move(entry.request), std::move(entry.response));
    }
    bool more_to_send = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A finished transfer may have made room for a waiting request; in that case the loop skips
      // the sleep and sends it at once.
      more_to_send = !m_outgoing.empty() && active.size() < static_cast<size_t>(m_settings.maxConnections);
    }
    // Wakes on network activity, on curl_multi_wakeup from Dispatch or the destructor, or after
    // one second.
    if (!more_to_send) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  // Requests still in flight at shutdown are dropped with their callbacks.
  for (auto& [easy, entry] : active) {
    // The easy handles must leave the multi handle before the destructor cleans that up.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(entry.handles.headers);
  }
}
