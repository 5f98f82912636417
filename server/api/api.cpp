/*
 * Answers a REST interface in the style of Parse: anonymous sign-up, and create, fetch, change,
 * delete and query of objects, checked against a schema of class rules. Handle turns the path,
 * query and body into a Call, checks the keys, resolves the session token to a user and passes the
 * Call to Route. The chosen method checks the request, gives the Store a record or plan, and
 * replies from the Store's callback. The master key lifts the client permissions but not the type
 * checks. All requests share two caches and three rate limiters.
 */
#include "server/api/api.h"

#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>

#include "server/api/rate_limiter.h"
#include "server/store/sql_text.h"

namespace server {

namespace {

using json = nlohmann::json;

// Parse's error codes used here.
constexpr int kOtherCause = -1;
constexpr int kInternal = 1;
constexpr int kConnectionFailed = 100;
// Also the answer for an object its class shows to owners only, so that a stranger cannot tell it
// from a missing one.
constexpr int kObjectNotFound = 101;
constexpr int kInvalidQuery = 102;
constexpr int kInvalidClassName = 103;
constexpr int kInvalidKeyName = 105;
constexpr int kInvalidJson = 107;
constexpr int kIncorrectType = 111;
constexpr int kOperationForbidden = 119;
constexpr int kDuplicateValue = 137;
constexpr int kValidationError = 142;
constexpr int kRequestLimitExceeded = 155;
// Goes out with status 400 for a token the store does not know, and with 403 when a class is
// called without a session.
constexpr int kInvalidSessionToken = 209;
constexpr int kUnsupportedService = 252;

// The message passes through the JSON library, so quotes inside it come out escaped.
HttpResponse Error(int status, int code, const std::string& message) {
  return {status, json{{"code", code}, {"error", message}}.dump(), "application/json; charset=utf-8"};
}

// Takes text that is already JSON, so a body pieced together by AppendObject is not parsed again.
HttpResponse Ok(int status, std::string body) { return {status, std::move(body), "application/json; charset=utf-8"}; }

// Gathers the differences of all bytes before answering, so the time taken does not show where the
// first wrong byte is. Texts of different length return at once.
bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The form an id in a path or a chosen objectId must have: 1 to 32 letters and digits. Reading the
// bytes as unsigned char matters, because isalnum is undefined for negative values.
bool IsIdText(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (unsigned char c : text) {
    if (!std::isalnum(c)) return false;
  }
  return true;
}

bool IsClassName(std::string_view text) { return IsSafeFieldName(text); }

// Turns "a%20b+c" into "a b c". A percent sign without two hex digits after it is kept as it
// stands, so "100%" comes out unchanged. Path segments and query pairs both pass through here.
std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes have the bits 10xxxxxx and are not counted: "né" is three bytes but
    // gives 2.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// {"objectId":..,"createdAt":..,"updatedAt":.., own fields...}
void AppendObject(std::string* out, const ObjectRecord& record) {
  *out += "{\"objectId\":";
  if (IsIdText(record.id)) {
    *out += '"';
    *out += record.id;  // letters and digits need no escapes
    *out += '"';
  } else {
    *out += json(record.id).dump();
  }
  *out += ",\"createdAt\":\"";
  *out += FormatIsoDate(record.createdAt);
  *out += "\",\"updatedAt\":\"";
  *out += FormatIsoDate(record.updatedAt);
  *out += '"';
  // The stored fields are spliced in as text, without parsing: from {"a":1} only "a":1 is taken.
  // This needs data to be the text of one JSON object.
  std::size_t open = record.data.find('{');
  std::size_t close = record.data.rfind('}');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    std::string_view inner(record.data.data() + open + 1, close - open - 1);
    // An object without fields of its own adds nothing; a comma here would leave ",}" and break
    // the JSON.
    if (inner.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      *out += ',';
      *out += inner;
    }
  }
  *out += '}';
}

int64_t SystemMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A bounded map of keys to values that never change once made: session token -> user id, and
// object -> the user who created it. When a shard is full it starts over.
class FixedValueCache {
 public:
  explicit FixedValueCache(std::size_t perShard) : perShard_(perShard) {}
  // Copies the value out under the lock, so the caller holds no reference into a map that Put may
  // clear.
  bool Find(const std::string& key, std::string* value) {
    Shard& shard = Of(key);
    std::lock_guard lock(shard.mutex);
    auto found = shard.values.find(key);
    if (found == shard.values.end()) return false;
    *value = found->second;
    return true;
  }
  void Put(const std::string& key, const std::string& value) {
    Shard& shard = Of(key);
    std::lock_guard lock(shard.mutex);
    // Clearing the shard loses nothing for good: a missing session is looked up in the store
    // again, and a missing owner is left for the store to check.
    if (shard.values.size() > perShard_) shard.values.clear();
    shard.values[key] = value;
  }
  void Erase(const std::string& key) {
    Shard& shard = Of(key);
    std::lock_guard lock(shard.mutex);
    shard.values.erase(key);
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> values;
  };
  // The hash picks the shard, so one key always meets the same lock, while requests with keys in
  // other shards do not wait for it.
  Shard& Of(const std::string& key) { return shards_[std::hash<std::string>{}(key) % shards_.size()]; }
  std::size_t perShard_;
  std::array<Shard, 16> shards_;
};

// What a check found wrong. Checks return it instead of replying, so they can nest and the calling
// method sends the one answer.
struct Failure {
  int status;
  int code;
  std::string message;
};

}  // namespace

std::string RandomId(std::size_t length) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One engine per thread, so drawing needs no lock. The picks 0 to 61 cover the 62 letters and
  // digits; two ids may still be equal, which Insert handles by drawing again.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string id(length, 'a');
  for (auto& c : id) c = alphabet[pick(engine)];
  return id;
}

namespace {

std::string SessionToken() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;  // the system's entropy source: tokens are credentials
  // The token is this prefix and 32 drawn characters, 34 in all.
  std::string token = "r:";
  for (int i = 0; i < 32; ++i) token += alphabet[device() % 62];
  return token;
}

// One request on its way through the API.
struct Call {
  // The Call travels from callback to callback by shared_ptr, so the request text and the
  // responder live until the last of them is done.
  HttpRequest request;
  HttpResponder respond;
  std::string method;
  std::vector<std::string> path;  // segments after "/1/"
  json params = json::object();   // query parameters (where as parsed JSON)
  json body;                      // request body without the SDK's meta fields
  // Set by Authorise. It lifts access rules, number ranges and the create limits, but types,
  // string lengths and declared fields are still checked.
  bool master = false;
  std::string token;
  std::string user;  // resolved from the token
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

using CallPtr = std::shared_ptr<Call>;

}  // namespace

struct Api::Impl {
  Store& store;
  // Methods keep references to its class rules across store callbacks, so the schema must not
  // change once requests are running.
  Schema schema;
  ApiOptions options;
  // The size is per shard: with 16 shards that is room for about 320,000 sessions, and for about
  // 131,000 objects in the owners cache below.
  FixedValueCache sessions{20000};
  // Who created each recent object, so that a verdict on an entry whose author is known needs no
  // look-up inside the store's write transaction. An object's creator never changes; a delete
  // forgets it (an operator may create an object again under the same id).
  FixedValueCache owners{8192};
  // An id has no slash in it, so the last slash always parts class and id.
  static std::string OwnerKey(const std::string& className, const std::string& id) { return className + '/' + id; }
  RateLimiter createsBySession;
  RateLimiter createsByAddress;
  RateLimiter signUpsByAddress;
  spdlog::level::level_enum requestLevel;

  // The limiters and the log level read the member options, not the parameter o, which has been
  // moved from. That works because options is declared before them and members are set in order of
  // declaration.
  Impl(Store& s, Schema sc, ApiOptions o)
      : store(s),
        schema(std::move(sc)),
        options(std::move(o)),
        createsBySession(options.limits.createsPerSecondPerSession, options.limits.createBurstPerSession),
        createsByAddress(options.limits.createsPerSecondPerAddress, options.limits.createBurstPerAddress),
        signUpsByAddress(options.limits.signUpsPerSecondPerAddress, options.limits.signUpBurstPerAddress),
        requestLevel(spdlog::level::from_str(options.requestLogLevel)) {
    // Times of records, marks and limits all come from this clock, so a caller can supply its own;
    // the duration in the request log uses the steady clock instead.
    if (!options.clock) options.clock = SystemMillis;
  }

  int64_t Now() const { return options.clock(); }

  void Reply(const CallPtr& call, HttpResponse response) {
    // All answers leave through this method, errors included, so each route through the code has
    // to reach it exactly once. The status is logged before the response is moved away.
    if (spdlog::should_log(requestLevel)) {
      auto micros =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - call->start).count();
      spdlog::log(requestLevel, "{} {} {} {} {}us", call->request.remoteAddress, call->method, call->request.target,
                  response.status, micros);
    }
    call->respond(std::move(response));
  }

  void Fail(const CallPtr& call, int status, int code, const std::string& message) {
    Reply(call, Error(status, code, message));
  }

  // Maps the store's outcomes to HTTP answers for the callers that have no special meaning for
  // them. Create, vote and delete look at a conflict themselves first.
  void StoreFailure(const CallPtr& call, const StoreError& error) {
    switch (error.status) {
      case StoreStatus::kNotFound: return Fail(call, 404, kObjectNotFound, "Object not found.");
      case StoreStatus::kConflict: return Fail(call, 403, kOperationForbidden, error.message);
      case StoreStatus::kInvalid: return Fail(call, 500, kInternal, "internal error");
      case StoreStatus::kUnavailable:
      case StoreStatus::kOk: break;
    }
    // The store's own message goes to the log; the client gets a fixed text.
    spdlog::error("store unavailable: {}", error.message);
    Fail(call, 503, kConnectionFailed, "store unavailable");
  }

  // ---- entry ----

  void Handle(HttpRequest&& request, HttpResponder respond) {
    // The request moves into the Call before it is read, because the views of the path and query
    // below point into the target text the Call owns.
    auto call = std::make_shared<Call>();
    call->request = std::move(request);
    call->respond = std::move(respond);
    call->method = call->request.method;
    const std::string& target = call->request.target;
    std::size_t question = target.find('?');
    std::string_view pathText(target.data(), question == std::string::npos ? target.size() : question);

    // Ping and health are answered before any key is checked, so a monitor can call them without
    // credentials.
    if (pathText == "/ping") return Reply(call, Ok(200, "{}"));
    if (pathText == "/health") {
      if (store.Healthy()) return Reply(call, Ok(200, R"({"status":"ok"})"));
      return Fail(call, 503, kConnectionFailed, "store unreachable");
    }
    if (pathText.substr(0, 3) != "/1/") return Fail(call, 404, kOtherCause, "unknown route");
    std::string_view rest = pathText.substr(3);
    while (!rest.empty()) {
      std::size_t slash = rest.find('/');
      // Splits first and decodes after, so an encoded slash stays inside its segment.
      // "/1/classes/Entry/" gives two segments, since a slash at the end adds none.
      call->path.push_back(UrlDecode(rest.substr(0, slash)));
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
    // The query goes before the body, so for a GET sent inside a POST the values in the body win.
    // Each of these three steps has already replied when it returns false.
    if (!ParseParams(call, question == std::string::npos ? std::string_view() : std::string_view(target).substr(question + 1))) return;
    if (!ParseBody(call)) return;
    if (!Authorise(call)) return;
    if (call->token.empty()) return Route(call);
    std::string user;
    // A token belongs to one user for good, so a hit spares the store a look-up.
    if (sessions.Find(call->token, &user)) {
      call->user = std::move(user);
      return Route(call);
    }
    store.FindSession(call->token, [this, call](StoreResult<SessionRecord> found) {
      // A token that is sent must be known, even with the master key or for sign-up. An unknown
      // one is not remembered and is looked up again next time.
      if (found.error.status == StoreStatus::kNotFound) return Fail(call, 400, kInvalidSessionToken, "Invalid session token");
      if (!found.ok()) return StoreFailure(call, found.error);
      sessions.Put(call->token, found.value.userId);
      call->user = found.value.userId;
      Route(call);
    });
  }

  bool ParseParams(const CallPtr& call, std::string_view query) {
    while (!query.empty()) {
      std::size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      std::size_t eq = pair.find('=');
      std::string key = UrlDecode(pair.substr(0, eq));
      std::string value = eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1));
      if (key == "where") {
        // With false as the last argument a syntax error gives a discarded value rather than an
        // exception.
        json where = json::parse(value, nullptr, false);
        if (where.is_discarded()) {
          Fail(call, 400, kInvalidJson, "where is not valid JSON");
          return false;
        }
        call->params[key] = std::move(where);
      } else if (key == "limit" || key == "skip" || key == "count") {
        // The whole text must be a number: "20" leaves end at the terminator, while "20x" leaves
        // it at the x and is refused.
        char* end = nullptr;
        long long number = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0') {
          Fail(call, 400, kInvalidQuery, key + " is not a number");
          return false;
        }
        call->params[key] = number;
      } else if (!key.empty()) {
        call->params[key] = value;
      }
      if (amp == std::string_view::npos) break;
      query = query.substr(amp + 1);
    }
    return true;
  }

  bool ParseBody(const CallPtr& call) {
    const std::string& text = call->request.body;
    // A blank body is accepted and leaves call->body null, which is why Create and Update check
    // for an object themselves.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      Fail(call, 400, kInvalidJson, "invalid JSON");
      return false;
    }
    // The JavaScript SDK posts every request with its method and keys inside the body.
    if (body.contains("_method") && body["_method"].is_string()) {
      // From here on the method named in the body counts, not the one of the HTTP request.
      call->method = body["_method"].get<std::string>();
      if (call->method == "GET") {
        for (const char* key : {"where", "order", "limit", "skip", "count", "keys"}) {
          // Copied as JSON of whatever type the SDK sent, so Query checks the types again.
          if (body.contains(key)) call->params[key] = body[key];
        }
      }
    }
    for (const char* key : {"_ApplicationId", "_JavaScriptKey", "_MasterKey", "_SessionToken"}) {
      // Stored under "meta_MasterKey" and the like, where Meta looks when the header is absent.
      if (body.contains(key) && body[key].is_string()) call->params[std::string("meta") + key] = body[key];
    }
    // Drops the SDK's underscore keys and, for a GET, the parameters just copied, so that Create
    // and Update see only object fields. Nested keys such as "__op" stay. The iterator comes from
    // erase, as the erased one is no longer valid.
    for (auto it = body.begin(); it != body.end();) {
      const std::string& key = it.key();
      bool meta = (!key.empty() && key[0] == '_') || (call->method == "GET" && call->params.contains(key));
      it = meta ? body.erase(it) : std::next(it);
    }
    call->body = std::move(body);
    return true;
  }

  // The header wins over the value from the body; with neither the result is an empty text.
  std::string Meta(const CallPtr& call, std::string_view header, const char* bodyKey) {
    std::string_view value = call->request.Header(header);
    if (!value.empty()) return std::string(value);
    auto found = call->params.find(std::string("meta") + bodyKey);
    return found == call->params.end() ? "" : found->get<std::string>();
  }

  bool Authorise(const CallPtr& call) {
    std::string appId = Meta(call, "x-parse-application-id", "_ApplicationId");
    if (!SameSecret(appId, options.appId)) {
      Fail(call, 403, kOperationForbidden, "unauthorized");
      return false;
    }
    std::string master = Meta(call, "x-parse-master-key", "_MasterKey");
    // A request that sends a master key is judged by it alone: a wrong one is refused, even if the
    // REST key beside it is right. A right one makes the REST key unnecessary.
    if (!master.empty()) {
      if (options.masterKey.empty() || !SameSecret(master, options.masterKey)) {
        Fail(call, 403, kOperationForbidden, "unauthorized");
        return false;
      }
      call->master = true;
    } else {
      std::string key = Meta(call, "x-parse-rest-api-key", "_JavaScriptKey");
      if (!SameSecret(key, options.restKey)) {
        Fail(call, 403, kOperationForbidden, "unauthorized");
        return false;
      }
    }
    call->token = Meta(call, "x-parse-session-token", "_SessionToken");
    return true;
  }

  void Route(const CallPtr& call) {
    // Sign-up and logout come first because they need no session. Class calls then pass the checks
    // on name, schema and session in turn before their method is picked.
    const auto& p = call->path;
    const std::string& m = call->method;
    // An install keeps its one anonymous session for good; logging out only ends the SDK's own state.
    if (p.size() == 1 && p[0] == "logout" && m == "POST") return Reply(call, Ok(200, "{}"));
    if (p.size() >= 1 && p[0] == "users") {
      if (p.size() == 1 && m == "POST") return SignUp(call);
      if (p.size() == 2 && p[1] == "me" && m == "GET") return Me(call);
      return Fail(call, 404, kOtherCause, "unknown route");
    }
    if (p.size() < 2 || p.size() > 3 || p[0] != "classes") return Fail(call, 404, kOtherCause, "unknown route");
    if (!IsClassName(p[1])) return Fail(call, 400, kInvalidClassName, "invalid class name");
    const ClassRule* rule = schema.Class(p[1]);
    if (!rule) return Fail(call, 400, kInvalidClassName, "unknown class " + p[1]);
    // The master key stands in for a session here, so a user may be empty in the class methods
    // only when master is set.
    if (!call->master && call->user.empty()) {
      return Fail(call, 403, kInvalidSessionToken, "a session token is required (sign up anonymously first)");
    }
    if (p.size() == 2) {
      if (m == "POST") return Create(call, *rule);
      if (m == "GET") return Query(call, *rule);
      return Fail(call, 404, kOtherCause, "unknown route");
    }
    // An id of another form is answered as missing without asking the store.
    if (!IsIdText(p[2])) return Fail(call, 404, kObjectNotFound, "Object not found.");
    if (m == "GET") return Get(call, *rule);
    if (m == "PUT") return Update(call, *rule);
    if (m == "DELETE") return Delete(call, *rule);
    return Fail(call, 404, kOtherCause, "unknown route");
  }

  // ---- sessions ----

  void SignUp(const CallPtr& call) {
    // Accepts a body such as {"authData":{"anonymous":{"id":"abc"}}}; each level is tested before
    // it is opened, since the body may be null or hold other types.
    const json& body = call->body;
    const json* anonymous = nullptr;
    if (body.is_object() && body.contains("authData") && body["authData"].is_object() &&
        body["authData"].contains("anonymous")) {
      anonymous = &body["authData"]["anonymous"];
    }
    if (!anonymous || !anonymous->is_object() || !anonymous->contains("id") || !(*anonymous)["id"].is_string()) {
      return Fail(call, 400, kUnsupportedService, "only anonymous sign-up is offered");
    }
    std::string authId = (*anonymous)["id"].get<std::string>();
    if (authId.empty() || authId.size() > 128) return Fail(call, 400, kValidationError, "bad anonymous id");
    // Asked after the id checks, so a malformed sign-up does not count against the address.
    if (!signUpsByAddress.Allow(call->request.remoteAddress, Now())) {
      return Fail(call, 429, kRequestLimitExceeded, "too many sign-ups from this address");
    }
    // Only a proposal: the store decides whether this session is created or one it already has is
    // returned.
    SessionRecord candidate{SessionToken(), RandomId(10), authId, Now()};
    store.SignUp(candidate, [this, call](StoreResult<SignUpResult> result) {
      if (!result.ok()) return StoreFailure(call, result.error);
      // The reply uses the store's session, not the candidate, whose token may not have been kept.
      const SessionRecord& s = result.value.session;
      sessions.Put(s.token, s.userId);
      json reply{{"objectId", s.userId},
                 {"createdAt", FormatIsoDate(s.createdAt)},
                 {"sessionToken", s.token},
                 {"username", s.userId},
                 {"authData", {{"anonymous", {{"id", s.authId}}}}}};
      Reply(call, Ok(result.value.created ? 201 : 200, reply.dump()));
    });
  }

  void Me(const CallPtr& call) {
    // Handle has resolved any token by now, so an empty user means that none was sent.
    if (call->user.empty()) return Fail(call, 400, kInvalidSessionToken, "Invalid session token");
    json reply{{"objectId", call->user}, {"sessionToken", call->token}, {"username", call->user}};
    Reply(call, Ok(200, reply.dump()));
  }

  // ---- values ----

  std::optional<Failure> CheckValue(const FieldRule& rule, const std::string& name, const json& value, bool client,
                                    const NumberRange& range) {
    // Checks one value against its field rule. Types and lengths bind every caller; number ranges
    // bind clients only. For arrays it calls itself on the items.
    auto wrongType = [&](const char* expected) {
      return Failure{400, kIncorrectType, name + " must be " + expected};
    };
    auto outOfRange = [&](double number) -> std::optional<Failure> {
      // Both ends belong to the range: with 1 to 5, a client's 5 passes and its 6 is refused,
      // while the master key may store 6.
      if (client && range.present && (number < range.min || number > range.max)) {
        return Failure{400, kValidationError, name + " is out of range"};
      }
      return std::nullopt;
    };
    switch (rule.type) {
      case FieldType::kString: {
        if (!value.is_string()) return wrongType("a string");
        // The field's own length, when above 0, replaces the general limit, whether it is smaller
        // or larger. Length is counted in characters, not bytes.
        int cap = rule.maxLength > 0 ? rule.maxLength : options.limits.maxStringLength;
        if (CodePoints(value.get_ref<const std::string&>()) > static_cast<std::size_t>(cap)) {
          return Failure{400, kValidationError, name + " is longer than " + std::to_string(cap) + " characters"};
        }
        return std::nullopt;
      }
      case FieldType::kInt:
        // The JSON library reads 3.0 as a floating-point number, so only 3 passes for an integer
        // field.
        if (!value.is_number_integer()) return wrongType("an integer");
        return outOfRange(value.get<double>());
      case FieldType::kNumber:
        if (!value.is_number()) return wrongType("a number");
        return outOfRange(value.get<double>());
      case FieldType::kBool:
        if (!value.is_boolean()) return wrongType("a boolean");
        return std::nullopt;
      case FieldType::kDate: {
        // Parsed only to prove that the text is a date; the value is stored as it was sent.
        int64_t millis;
        if (!value.is_object() || value.value("__type", "") != "Date" || !value.contains("iso") ||
            !value["iso"].is_string() || !ParseIsoDate(value["iso"].get<std::string>(), &millis)) {
          return wrongType("a Date");
        }
        return std::nullopt;
      }
      case FieldType::kArray: {
        if (!value.is_array()) return wrongType("an array");
        // Counts the items of this value. For an Add that is the appended list, not the array it
        // joins.
        if (value.size() > 1000) return Failure{400, kValidationError, name + " has too many items"};
        FieldRule item;
        item.type = rule.itemType;
        for (const auto& element : value) {
          // Items take their range from itemValue, not from the range passed for the array, and
          // the first bad item ends the check.
          if (auto failure = CheckValue(item, name, element, client, rule.itemValue)) return failure;
        }
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // ---- create ----

  void Create(const CallPtr& call, const ClassRule& rule) {
    // Checks all fields first and builds the record after, so a refused body leaves no trace in
    // the store or the limiters.
    const bool client = !call->master;
    if (client && rule.create != Access::kClient) {
      return Fail(call, 403, kOperationForbidden, "clients may not create " + rule.name);
    }
    if (!call->body.is_object()) return Fail(call, 400, kInvalidJson, "the body must be a JSON object");
    std::string id;
    for (const auto& [key, value] : call->body.items()) {
      // Only the master key may choose an id. From a client the key falls through to the field
      // look-up like any other name.
      if (key == "objectId" && !client) {
        if (!value.is_string() || !IsIdText(value.get<std::string>())) {
          return Fail(call, 400, kInvalidKeyName, "objectId must be 1 to 32 letters and digits");
        }
        id = value.get<std::string>();
        continue;
      }
      const FieldRule* field = rule.Field(key);
      if (!field) return Fail(call, 400, kInvalidKeyName, "undeclared field " + key + " of " + rule.name);
      if (client && field->create == FieldRule::Create::kNo) {
        return Fail(call, 403, kOperationForbidden, "clients may not set " + key + " of " + rule.name);
      }
      if (auto failure = CheckValue(*field, key, value, client, field->value)) {
        return Fail(call, failure->status, failure->code, failure->message);
      }
      // A kZero field may be sent by a client only with its starting value, which is 0 for a
      // number and [] for an array.
      if (client && field->create == FieldRule::Create::kZero &&
          !((value.is_number() && value.get<double>() == 0) || (value.is_array() && value.empty()))) {
        return Fail(call, 403, kOperationForbidden, key + " of " + rule.name + " starts at 0");
      }
    }
    int64_t now = Now();
    if (client) {
      // The first limit goes by user, the second by address. If the first refuses, the second is
      // not asked.
      if (!createsBySession.Allow(call->user, now) || !createsByAddress.Allow(call->request.remoteAddress, now)) {
        return Fail(call, 429, kRequestLimitExceeded, "too many creates; slow down");
      }
    }
    ObjectRecord record;
    record.className = rule.name;
    record.id = id.empty() ? RandomId(10) : id;
    record.createdAt = record.updatedAt = now;
    // Empty for a master request without a session, so such an object has no user as its owner.
    record.owner = call->user;
    // The checked body is the object's own fields, less a chosen id.
    if (!id.empty()) call->body.erase("objectId");
    record.data = call->body.dump();
    Insert(call, std::move(record), !id.empty(), 0);
  }

  // Stores the record under its id, drawing a new one when the id is taken. The callback keeps its
  // own copy of the record, as the retry and the reply both need it.
  void Insert(const CallPtr& call, ObjectRecord record, bool chosenId, int attempt) {
    store.Create(record, [this, call, record, chosenId, attempt](StoreResult<ObjectRecord> result) mutable {
      if (result.error.status == StoreStatus::kConflict) {
        if (chosenId) return Fail(call, 400, kDuplicateValue, "an object with this objectId exists");
        // Attempts 0, 1 and 2 try again, so up to four ids are tried; a fourth conflict goes to
        // StoreFailure.
        if (attempt < 3) {
          record.id = RandomId(10);
          return Insert(call, std::move(record), false, attempt + 1);
        }
      }
      if (!result.ok()) return StoreFailure(call, result.error);
      owners.Put(OwnerKey(record.className, record.id), record.owner);
      std::string body = "{\"objectId\":" + json(record.id).dump() + ",\"createdAt\":\"" +
                         FormatIsoDate(record.createdAt) + "\"}";
      Reply(call, Ok(201, std::move(body)));
    });
  }

  // ---- fetch ----

  void Get(const CallPtr& call, const ClassRule& rule) {
    // Classes closed to clients are refused before the store is asked; for owner-only classes the
    // object has to be read first to learn whose it is.
    const bool client = !call->master;
    if (client && rule.read == Access::kOperator) {
      return Fail(call, 403, kOperationForbidden, "clients may not read " + rule.name);
    }
    store.Get(rule.name, call->path[2], [this, call, client, &rule](StoreResult<ObjectRecord> result) {
      if (!result.ok()) return StoreFailure(call, result.error);
      if (client && rule.read == Access::kOwner && result.value.owner != call->user) {
        return Fail(call, 404, kObjectNotFound, "Object not found.");
      }
      owners.Put(OwnerKey(result.value.className, result.value.id), result.value.owner);
      std::string body;
      AppendObject(&body, result.value);
      Reply(call, Ok(200, std::move(body)));
    });
  }

  // ---- change ----

  void Update(const CallPtr& call, const ClassRule& rule) {
    // Turns the body into a plan of sets, increments and appends for the store to carry out. Some
    // conditions are settled here; others, such as the owner, travel in the plan. Nothing is
    // written until the whole body has passed.
    const bool client = !call->master;
    if (client && rule.update == UpdateAccess::kOperator) {
      return Fail(call, 403, kOperationForbidden, "clients may not change " + rule.name);
    }
    if (!call->body.is_object()) return Fail(call, 400, kInvalidJson, "the body must be a JSON object");
    UpdatePlan plan;
    plan.className = rule.name;
    plan.id = call->path[2];
    std::vector<std::pair<std::string, json>> unchanged;  // sets that must repeat the stored value
    std::map<std::string, double> increments;
    for (auto& [key, value] : call->body.items()) {
      // The master key may send an object back as it was fetched; the built-in fields are skipped,
      // not changed.
      if (!client && (key == "objectId" || key == "createdAt" || key == "updatedAt")) continue;
      const FieldRule* field = rule.Field(key);
      if (!field) return Fail(call, 400, kInvalidKeyName, "undeclared field " + key + " of " + rule.name);
      if (value.is_object() && value.contains("__op")) {
        const json& op = value["__op"];
        if (op == "Increment") {
          if (field->type != FieldType::kInt && field->type != FieldType::kNumber) {
            return Fail(call, 400, kIncorrectType, key + " is not a number");
          }
          if (!value.contains("amount") || !value["amount"].is_number() ||
              (field->type == FieldType::kInt && !value["amount"].is_number_integer())) {
            return Fail(call, 400, kIncorrectType, "the amount of an Increment of " + key + " must be a number");
          }
          // The double serves only the checks here; the plan carries the amount as sent.
          double amount = value["amount"].get<double>();
          if (client) {
            const NumberRange& r = field->increment;
            if (!r.present) return Fail(call, 403, kOperationForbidden, "clients may not increment " + key);
            // With a range of -1 to 1 and nonZero set, -1 and 1 pass for an integer field while 0
            // and 2 are refused.
            if (amount < r.min || amount > r.max || (r.nonZero && amount == 0)) {
              return Fail(call, 403, kOperationForbidden, "increment of " + key + " out of its allowed range");
            }
          }
          increments[key] += amount;
          plan.ops.push_back({FieldOp::Kind::kIncrement, key, value["amount"]});
        } else if (op == "Add") {
          if (field->type != FieldType::kArray) return Fail(call, 400, kIncorrectType, key + " is not an array");
          if (!value.contains("objects") || !value["objects"].is_array()) {
            return Fail(call, 400, kIncorrectType, "Add needs an objects array");
          }
          // A client may append at most appendItems values in one request, and none where that
          // number is 0.
          if (client && (field->appendItems <= 0 || value["objects"].size() > static_cast<std::size_t>(field->appendItems))) {
            return Fail(call, 403, kOperationForbidden, "clients may not append this to " + key);
          }
          if (auto failure = CheckValue(*field, key, value["objects"], client, field->value)) {
            return Fail(call, failure->status, failure->code, failure->message);
          }
          plan.ops.push_back({FieldOp::Kind::kAdd, key, value["objects"]});
        } else {
          return Fail(call, 400, kIncorrectType, "unsupported operation on " + key);
        }
        continue;
      }
      if (client && field->set == FieldRule::Set::kNo) {
        return Fail(call, 403, kOperationForbidden, "clients may not change " + key + " of " + rule.name);
      }
      if (auto failure = CheckValue(*field, key, value, client, field->value)) {
        return Fail(call, failure->status, failure->code, failure->message);
      }
      if (client && field->set == FieldRule::Set::kUnchanged) {
        unchanged.emplace_back(key, value);
        continue;  // repeating the stored value changes nothing
      }
      plan.ops.push_back({FieldOp::Kind::kSet, key, value});
    }
    for (std::size_t i = 0; i < plan.ops.size(); ++i) {
      for (std::size_t j = i + 1; j < plan.ops.size(); ++j) {
        if (plan.ops[i].field == plan.ops[j].field) return Fail(call, 400, kInvalidKeyName, "a field twice");
      }
    }
    if (client && rule.update == UpdateAccess::kVote) {
      for (const auto& name : rule.vote.always) {
        // A name the body does not increment reads as 0 here, so a missing count is refused just
        // like a wrong one.
        if (increments[name] != 1) return Fail(call, 403, kOperationForbidden, "a verdict increments " + name + " by 1");
      }
      int chosen = 0;
      // Counts how many of the alternatives are incremented; one or none is allowed.
      for (const auto& name : rule.vote.oneOf) chosen += increments.count(name) ? 1 : 0;
      if (chosen > 1) return Fail(call, 403, kOperationForbidden, "a verdict counts one rating");
      // Asks the store to accept one verdict per user on this object; Apply recognises a vote by
      // this field.
      plan.onceFor = call->user;
      std::string owner;
      // A known creator is judged at once. Otherwise the condition goes into the plan, which saves
      // reading the object first.
      if (!owners.Find(OwnerKey(plan.className, plan.id), &owner)) {
        plan.notOwnedBy = call->user;  // the store checks it
      } else if (owner == call->user) {
        return Fail(call, 403, kOperationForbidden, "no verdict on one's own entry");
      }
    }
    // The owner condition also goes with the plan, so the usual change needs a single store call.
    if (client && rule.update == UpdateAccess::kOwner) plan.ownedBy = call->user;
    plan.updatedAt = Now();
    // Only fields that must repeat their stored value force a read before the change.
    bool needsObject = client && !unchanged.empty();
    if (!needsObject) return Apply(call, std::move(plan));
    // The id is copied out because plan is moved into the callback within the same call, and the
    // order in which arguments are evaluated is not fixed.
    std::string id = plan.id;
    store.Get(rule.name, std::move(id), [this, call, &rule, plan = std::move(plan), unchanged = std::move(unchanged)](
                                      StoreResult<ObjectRecord> found) mutable {
      if (!found.ok()) return StoreFailure(call, found.error);
      const ObjectRecord& object = found.value;
      // Comes before the comparison below, so a client who does not own the object gets "not
      // found" and no hint about its fields.
      if (rule.update == UpdateAccess::kOwner && object.owner != call->user) {
        return Fail(call, 404, kObjectNotFound, "Object not found.");
      }
      if (rule.update == UpdateAccess::kVote && object.owner == call->user) {
        return Fail(call, 403, kOperationForbidden, "no verdict on one's own entry");
      }
      if (!unchanged.empty()) {
        json stored = json::parse(object.data, nullptr, false);
        for (const auto& [key, value] : unchanged) {
          // Compares parsed values, so spacing and key order do not matter. A field the stored
          // object lacks counts as a change.
          if (!stored.is_object() || !stored.contains(key) || stored[key] != value) {
            return Fail(call, 403, kOperationForbidden, key + " of " + rule.name + " cannot change");
          }
        }
      }
      Apply(call, std::move(plan));
    });
  }

  void Apply(const CallPtr& call, UpdatePlan plan) {
    // Read before plan is moved into the store call.
    bool vote = plan.onceFor.has_value();
    store.Update(std::move(plan), [this, call, vote](StoreResult<ObjectRecord> result) {
      if (result.error.status == StoreStatus::kConflict && vote) {
        // Tells the two vote conflicts apart by the store's message text, so the wording here and
        // in the store must stay the same. Any other text is reported as a repeated verdict.
        bool own = result.error.message == "own object";
        return Fail(call, 403, kOperationForbidden, own ? "no verdict on one's own entry" : "this install has already judged this entry");
      }
      if (!result.ok()) return StoreFailure(call, result.error);
      Reply(call, Ok(200, "{\"updatedAt\":\"" + FormatIsoDate(result.value.updatedAt) + "\"}"));
    });
  }

  // ---- delete ----

  void Delete(const CallPtr& call, const ClassRule& rule) {
    // A client's delete depends on a mark that Query left when it returned this object to the same
    // user; the master key needs none.
    DeleteSpec plan{rule.name, call->path[2], std::nullopt};
    if (!call->master) {
      if (rule.remove != DeleteAccess::kFound) return Fail(call, 403, kOperationForbidden, "clients may not delete " + rule.name);
      // The time given is now less foundSeconds: 60 gives 60,000 ms ago. The LL makes the product
      // 64 bits wide.
      plan.requireMark = Mark{"found", rule.name, plan.id, call->user, Now() - options.limits.foundSeconds * 1000LL};
    }
    // If the delete fails after this, the only cost is that the next verdict leaves the owner
    // check to the store.
    owners.Erase(OwnerKey(plan.className, plan.id));
    store.Delete(std::move(plan), [this, call](StoreResult<Empty> result) {
      if (result.error.status == StoreStatus::kConflict) {
        return Fail(call, 403, kOperationForbidden, "only an object just found may be deleted");
      }
      if (!result.ok()) return StoreFailure(call, result.error);
      Reply(call, Ok(200, "{}"));
    });
  }

  // ---- query ----

  std::optional<Failure> Column(const ClassRule& rule, const std::string& name, FieldKind* kind, const FieldRule** field) {
    *field = nullptr;
    // Tells built-in columns from declared fields. For built-in ones *field stays null, so callers
    // may follow it only when the kind is kJson.
    if (name == "objectId") {
      *kind = FieldKind::kObjectId;
    } else if (name == "createdAt") {
      *kind = FieldKind::kCreatedAt;
    } else if (name == "updatedAt") {
      *kind = FieldKind::kUpdatedAt;
    } else {
      *kind = FieldKind::kJson;
      *field = rule.Field(name);
      if (!*field) return Failure{400, kInvalidKeyName, "undeclared field " + name + " of " + rule.name};
    }
    return std::nullopt;
  }

  // The comparable value of a where operand, checked against the field's type.
  std::optional<Failure> Operand(FieldKind kind, const FieldRule* field, const std::string& name, const json& value,
                                 json* out) {
    auto wrong = [&] { return Failure{400, kInvalidQuery, "wrong type of value for " + name + " in where"}; };
    // Dates become the number that ParseIsoDate yields, as the built-in times are kept as numbers;
    // one second after the Unix epoch is 1000.
    if (kind == FieldKind::kCreatedAt || kind == FieldKind::kUpdatedAt) {
      int64_t millis;
      if (!value.is_object() || value.value("__type", "") != "Date" || !value.contains("iso") || !value["iso"].is_string() ||
          !ParseIsoDate(value["iso"].get<std::string>(), &millis)) {
        return wrong();
      }
      *out = millis;
      return std::nullopt;
    }
    if (kind == FieldKind::kObjectId) {
      if (!value.is_string()) return wrong();
      *out = value;
      return std::nullopt;
    }
    switch (field->type) {
      case FieldType::kString:
        if (!value.is_string()) return wrong();
        break;
      case FieldType::kInt:
      case FieldType::kNumber:
        if (!value.is_number()) return wrong();
        break;
      case FieldType::kBool:
        if (!value.is_boolean()) return wrong();
        break;
      // Declared date and array fields can be stored but not used in a condition, unlike the two
      // built-in times above.
      case FieldType::kArray:
      case FieldType::kDate:
        return Failure{400, kInvalidQuery, name + " cannot be queried"};
    }
    *out = value;
    return std::nullopt;
  }

  // Builds the store's plan from where, order, limit and skip. For a client, each condition and
  // sort key must be listed in the class's query rule, and anything not listed is refused rather
  // than ignored.
  void Query(const CallPtr& call, const ClassRule& rule) {
    const bool client = !call->master;
    if (client && !rule.query.allowed) return Fail(call, 403, kOperationForbidden, "clients may not query " + rule.name);
    QuerySpec plan;
    plan.className = rule.name;
    const json& params = call->params;
    std::set<std::string> equalities;
    if (params.contains("where")) {
      json where = params["where"];
      // A where from the URL is parsed already, but one from a request body may still be JSON
      // text.
      if (where.is_string()) where = json::parse(where.get<std::string>(), nullptr, false);
      if (!where.is_object()) return Fail(call, 400, kInvalidQuery, "where must be a JSON object");
      for (const auto& [name, condition] : where.items()) {
        FieldKind kind;
        const FieldRule* field;
        if (auto failure = Column(rule, name, &kind, &field)) return Fail(call, failure->status, kInvalidQuery, failure->message);
        std::vector<std::pair<CompareOp, json>> comparisons;
        // {"$gt":1,"$lt":5} becomes two comparisons. An object with "__type", such as a Date, is a
        // value and not a set of operators, so it counts as equality like a plain 7.
        if (condition.is_object() && !condition.contains("__type")) {
          for (const auto& [op, operand] : condition.items()) {
            CompareOp compare;
            if (op == "$lt") {
              compare = CompareOp::kLt;
            } else if (op == "$gt") {
              compare = CompareOp::kGt;
            } else if (op == "$eq") {
              compare = CompareOp::kEq;
            } else {
              return Fail(call, 400, kInvalidQuery, "unsupported operator " + op);
            }
            comparisons.emplace_back(compare, operand);
          }
        } else {
          comparisons.emplace_back(CompareOp::kEq, condition);
        }
        for (auto& [op, operand] : comparisons) {
          // Equality on objectId is a fetch by id (the SDK's Query.get), open where fetches are.
          bool fetchById = kind == FieldKind::kObjectId && op == CompareOp::kEq && rule.read == Access::kClient;
          // Permission is given per name and operator, so a field open to $lt may still be closed
          // to $eq.
          if (client && !fetchById) {
            auto allowed = rule.query.where.find(name);
            if (allowed == rule.query.where.end() || !allowed->second.count(op)) {
              return Fail(call, 403, kOperationForbidden, "this condition on " + name + " is not allowed");
            }
          }
          json value;
          if (auto failure = Operand(kind, field, name, operand, &value)) return Fail(call, failure->status, failure->code, failure->message);
          // Only equality counts towards the required fields below; a range on such a field does
          // not satisfy them.
          if (op == CompareOp::kEq) equalities.insert(name);
          plan.where.push_back({name, kind, op, std::move(value)});
        }
      }
    }
    if (client) {
      for (const auto& name : rule.query.required) {
        if (!equalities.count(name)) return Fail(call, 403, kOperationForbidden, "a query of " + rule.name + " names its " + name);
      }
    }
    if (params.contains("order")) {
      if (!params["order"].is_string()) return Fail(call, 400, kInvalidQuery, "order must be a string");
      std::string order = params["order"].get<std::string>();
      std::size_t start = 0;
      while (start <= order.size()) {
        std::size_t comma = order.find(',', start);
        std::string key = order.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // For "-score,createdAt" the first key ends at the comma and start becomes 7. After the
        // last key start is one past the length, which ends the loop. Empty keys are skipped.
        start = comma == std::string::npos ? order.size() + 1 : comma + 1;
        if (key.empty()) continue;
        // The key is looked up with its minus sign, so each direction needs its own permission.
        if (client && !rule.query.order.count(key)) return Fail(call, 403, kOperationForbidden, "order by " + key + " is not allowed");
        bool descending = key[0] == '-';
        std::string name = descending ? key.substr(1) : key;
        FieldKind kind;
        const FieldRule* field;
        if (auto failure = Column(rule, name, &kind, &field)) return Fail(call, failure->status, kInvalidQuery, failure->message);
        plan.order.push_back({name, kind, descending});
      }
    }
    int cap = client ? rule.query.maxLimit : options.limits.maxQueryLimit;
    // With a cap of 20 and a default of 100, a query without a limit gets 20.
    plan.limit = std::min(cap, options.limits.defaultQueryLimit);
    if (params.contains("limit")) {
      if (!params["limit"].is_number_integer() || params["limit"].get<int64_t>() < 0) {
        return Fail(call, 400, kInvalidQuery, "limit must be a whole number");
      }
      int64_t limit = params["limit"].get<int64_t>();
      // Too high a limit is refused, not cut down, so a caller does not mistake a shortened list
      // for the full one.
      if (limit > cap) return Fail(call, 400, kInvalidQuery, "limit above " + std::to_string(cap));
      plan.limit = static_cast<int>(limit);
    }
    if (params.contains("skip")) {
      if (!params["skip"].is_number_integer() || params["skip"].get<int64_t>() < 0 || params["skip"].get<int64_t>() > 100000) {
        return Fail(call, 400, kInvalidQuery, "skip must be a whole number");
      }
      // Clients may send a skip of 0, which changes nothing.
      if (client && params["skip"].get<int64_t>() != 0) return Fail(call, 403, kOperationForbidden, "clients may not skip");
      plan.skip = static_cast<int>(params["skip"].get<int64_t>());
    }
    bool markFound = client && rule.remove == DeleteAccess::kFound;
    store.Query(std::move(plan), [this, call, markFound](StoreResult<std::vector<ObjectRecord>> result) {
      if (!result.ok()) return StoreFailure(call, result.error);
      std::string body = "{\"results\":[";
      // An estimate that spares the text repeated growth; a longer body would still fit, as the
      // string can grow.
      std::size_t size = 16;
      for (const auto& record : result.value) size += record.data.size() + 112;  // with the built-in fields
      body.reserve(size);
      for (std::size_t i = 0; i < result.value.size(); ++i) {
        if (i) body += ',';
        AppendObject(&body, result.value[i]);
      }
      body += "]}";
      // Without marks to leave, the answer goes out at once.
      if (!markFound || result.value.empty()) return Reply(call, Ok(200, std::move(body)));
      std::vector<Mark> marks;
      for (const auto& record : result.value) marks.push_back({"found", record.className, record.id, call->user, Now()});
      // The reply waits until the marks are stored, so a client that deletes an object right after
      // seeing it finds its mark in place. If storing them fails, the client gets the error and
      // not the results.
      store.AddMarks(std::move(marks), [this, call, body = std::move(body)](StoreResult<Empty> marked) mutable {
        if (!marked.ok()) return StoreFailure(call, marked.error);
        Reply(call, Ok(200, std::move(body)));
      });
    });
  }
};

Api::Api(Store& store, Schema schema, ApiOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(schema), std::move(options))) {}

Api::~Api() = default;

void Api::Handle(HttpRequest&& request, HttpResponder respond) { impl_->Handle(std::move(request), std::move(respond)); }

}  // namespace server
