// The REST semantics of the backend (Parse-style, under /1/): keys, anonymous sessions, the access
// rules of the schema, limits and Parse's error bodies, on top of a Store. Knows nothing of HTTP
// framing: it takes a request value and answers through a responder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/api/schema.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace server {

struct ApiLimits {
  int maxStringLength = 1024;       // any string field without its own cap
  int maxQueryLimit = 1000;         // operators' cap on `limit`
  int defaultQueryLimit = 100;
  double createsPerSecondPerSession = 5, createBurstPerSession = 20;
  double createsPerSecondPerAddress = 50, createBurstPerAddress = 200;
  double signUpsPerSecondPerAddress = 0.2, signUpBurstPerAddress = 20;
  int foundSeconds = 600;           // how long a found gift code may be deleted by its finder
};

struct ApiOptions {
  std::string appId;
  std::string restKey;
  std::string masterKey;            // "" turns operator access off
  ApiLimits limits;
  std::string requestLogLevel = "info";  // level of the one line a request
  std::function<int64_t()> clock;        // milliseconds since 1970; the system clock when empty
};

class Api {
 public:
  Api(Store& store, Schema schema, ApiOptions options);
  ~Api();
  void Handle(HttpRequest&& request, HttpResponder respond);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A random id of `length` letters and digits.
std::string RandomId(std::size_t length);

}  // namespace server
