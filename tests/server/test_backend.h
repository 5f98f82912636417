// A backend on loopback for the tests: a store (SQLite in a fresh folder, or a fresh database on the
// test PostgreSQL cluster), the API with the game's schema and an HTTP server on a free port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/api.h"
#include "server/http/http_client.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace server::test {

inline const char* kAppId = "test-app";
inline const char* kRestKey = "test-rest";
inline const char* kMasterKey = "test-master";

// The PostgreSQL server the tests use: $SUSHI_TEST_POSTGRES, else the link the ctest fixture wrote.
std::string PostgresAdminLink();
// The link in a state file that scripts/test-services wrote; empty when it names none.
std::string LinkInStateFile(const std::string& path);

// A fresh store of the kind ("sqlite" or "postgres"); the same location again after Reopen().
class TestStore {
 public:
  explicit TestStore(const std::string& kind);
  ~TestStore();
  const std::string& Link() const { return link_; }
  std::unique_ptr<Store> Open(const StoreOptions& options = {});

 private:
  std::string kind_;
  std::string folder_;
  std::string database_;
  std::string link_;
};

// The reply of one request, with its body parsed when it is JSON.
struct Reply {
  int status = 0;
  nlohmann::json body;
  std::string text;
};

class TestBackend {
 public:
  explicit TestBackend(const std::string& kind, ApiLimits limits = NoLimits(), std::function<int64_t()> clock = {});
  ~TestBackend();

  static ApiLimits NoLimits();
  uint16_t Port() const { return http_->Port(); }
  Store& store() { return *store_; }
  TestStore& location() { return location_; }
  // Stops the server and the store, then starts both again on the same data.
  void Restart();

 private:
  void Start();
  std::string kind_;
  ApiLimits limits_;
  std::function<int64_t()> clock_;
  TestStore location_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<HttpServer> http_;
};

// A client with the keys; `token` empty = no session header; master = operator keys.
class Rest {
 public:
  explicit Rest(uint16_t port) : client_("127.0.0.1", port) {}
  Reply Call(const std::string& method, const std::string& target, const nlohmann::json& body = nullptr,
             const std::string& token = "", bool master = false);
  Reply Get(const std::string& target, const std::string& token = "") { return Call("GET", target, nullptr, token); }
  // A new anonymous install; returns its session token.
  std::string SignUp(const std::string& anonymousId = "");
  Reply Raw(const std::string& bytes);

 private:
  HttpClient client_;
};

// "where" as a query parameter.
std::string Where(const nlohmann::json& where);

}  // namespace server::test
